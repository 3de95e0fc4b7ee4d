#include "screenshot/ScreenshotFiles.h"

#include "platform/AtomicFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QRegularExpression>

namespace screenshot {

namespace {

// Russian, English per item.
const char16_t *const kFilters[kFileTypeCount * 2] = {
    u"bmp-файлы (*.bmp)|*.bmp", u"bmp-files (*.bmp)|*.bmp",
    u"png-файлы (*.png)|*.png", u"png-files (*.png)|*.png",
    u"jpg-файлы (*.jpg)|*.jpg", u"jpg-files (*.jpg)|*.jpg",
};

const QString kBmp = QStringLiteral(".bmp");
const QString kPng = QStringLiteral(".png");
const QString kJpg = QStringLiteral(".jpg");

bool EntryExists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

QByteArray EncoderFormat(const QString &defaultExt)
{
    if (defaultExt == kBmp)
        return QByteArrayLiteral("bmp");
    if (defaultExt == kJpg)
        return QByteArrayLiteral("jpeg");
    return QByteArrayLiteral("png");
}

bool IsPlainFile(const QFileInfo &info)
{
    return !info.isSymLink() && info.isFile();
}

} // namespace

QStringList FileTypeItems()
{
    return {QStringLiteral("*.bmp"), QStringLiteral("*.png"), QStringLiteral("*.jpg")};
}

QString ItemExtension(int item)
{
    switch (item) {
    case kItemBmp:
        return kBmp;
    case kItemPng:
        return kPng;
    case kItemJpg:
        return kJpg;
    default:
        return {};
    }
}

int ItemForFileType(const QString &fileType)
{
    const QString head = fileType.left(4);
    if (head == kBmp)
        return kItemBmp;
    if (head == kJpg)
        return kItemJpg;
    return kItemPng;
}

QString ScreenshotFilter(int item, int lang)
{
    if (item < 0 || item >= kFileTypeCount || lang < 0 || lang > 1)
        return {};
    return QString::fromUtf16(kFilters[item * 2 + lang]);
}

QString GenerateFileName(const QString &folder, const QString &base, const QString &ext)
{
    for (int n = 0; n <= 999999; ++n) {
        const QString candidate = folder + base + QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0')) + ext;
        if (!EntryExists(candidate))
            return candidate;
    }
    return {};
}

QString NameWithExtension(const QString &name, const QString &defaultExt)
{
    const int slash = name.lastIndexOf(QLatin1Char('/'));
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot > slash ? name.mid(dot) : QString();
    if (ext == defaultExt)
        return name;
    if (ext == kBmp || ext == kPng || ext == kJpg)
        return name.left(dot) + defaultExt;
    return name + defaultExt;
}

bool WritePictureFile(const QImage &picture, const QString &path, const QString &defaultExt, QString *error)
{
    const auto fail = [&](const QString &reason) {
        if (error)
            *error = QDir::toNativeSeparators(path) + QStringLiteral(": ") + reason;
        return false;
    };
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        if (!buffer.open(QIODevice::WriteOnly))
            return fail(buffer.errorString());
        QImageWriter writer(&buffer, EncoderFormat(defaultExt));
        if (!writer.write(picture))
            return fail(writer.errorString());
    }
    if (bytes.isEmpty())
        return fail(QStringLiteral("the picture could not be encoded"));
    platform::AtomicFileWriter out(path);
    if (!out.Open() || !out.Write(bytes) || !out.Commit())
        return fail(out.Error() != 0 ? qt_error_string(out.Error()) : QStringLiteral("the file could not be written"));
    return true;
}

bool IsScreenshotFileName(const QString &fileName)
{
    static const QRegularExpression pattern(QStringLiteral("^Screenshot([0-9]{6})?\\.(bmp|png|jpg)$"));
    return pattern.match(fileName).hasMatch();
}

QStringList ScreenshotFiles(const QString &folder)
{
    QStringList found;
    const QDir dir(folder);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &info : entries) {
        if (IsScreenshotFileName(info.fileName()) && IsPlainFile(info))
            found << info.absoluteFilePath();
    }
    return found;
}

bool RemoveScreenshotFile(const QString &path)
{
    const QFileInfo info(path);
    if (!IsScreenshotFileName(info.fileName()) || !IsPlainFile(info))
        return false;
    return QFile::remove(path);
}

} // namespace screenshot
