#include "archive/CommentFile.h"

#include "archive/ProjectFile.h"
#include "platform/AtomicFile.h"
#include "platform/IniFile.h"
#include "platform/RegularFile.h"

#include <QFile>
#include <QFileInfo>

#include <memory>

namespace archive {

namespace {

constexpr char16_t kLineFeedMark = 0x01;

// The comment file, kept parsed between reads: a click in the series table
// reads one key of a file that may hold a thousand comments. The INI class
// notices when the file changes on disk (a project opened, the file
// removed) and reads it again.
platform::IniFile &commentIni(const QString &commentPath)
{
    thread_local std::unique_ptr<platform::IniFile> ini;
    if (!ini || ini->FileName() != commentPath)
        ini = std::make_unique<platform::IniFile>(commentPath, platform::IniFile::Encoding::Windows1251);
    return *ini;
}

} // namespace

QString CommentFilePath(const QString &tempDir)
{
    return tempDir + QLatin1Char('/') + kCommentFileName;
}

QString EscapeComment(const QString &text)
{
    QString out = text;
    out.replace(QChar(u'\n'), QChar(kLineFeedMark));
    out.remove(QChar(u'\r'));
    return out;
}

QString UnescapeComment(const QString &text)
{
    QString out = text;
    out.replace(QChar(kLineFeedMark), QStringLiteral("\r\n"));
    return out;
}

QString CommentKey(const ArchiveRecord &record)
{
    return QString::number(static_cast<int>(record.SeriesNumber) + 1);
}

std::optional<QString> CommentKeyAt(const ArchiveStore &store, std::uint32_t ordinal)
{
    const std::optional<std::uint32_t> slot = FindRecordSlot(store, ordinal);
    if (!slot)
        return std::nullopt;
    return CommentKey(store.Data[*slot]);
}

QString GetComment(const QString &commentPath, const ArchiveStore &store, std::uint32_t ordinal)
{
    if (commentPath.isEmpty())
        return {};
    const std::optional<QString> key = CommentKeyAt(store, ordinal);
    if (!key)
        return {};
    return UnescapeComment(commentIni(commentPath).ReadString(kCommentSection, *key, QString()));
}

bool SetComment(const QString &commentPath, const ArchiveStore &store, std::uint32_t ordinal,
                const QString &text)
{
    const std::optional<QString> key = CommentKeyAt(store, ordinal);
    if (commentPath.isEmpty() || !key)
        return false;
    const QString value = EscapeComment(text);
    platform::IniFile &ini = commentIni(commentPath);
    if (value.isEmpty())
        ini.DeleteKey(kCommentSection, *key);
    else
        ini.WriteString(kCommentSection, *key, value);
    return true;
}

void DeleteComment(const QString &commentPath, const QString &key)
{
    if (commentPath.isEmpty())
        return;
    commentIni(commentPath).DeleteKey(kCommentSection, key);
}

void UpdateComments(const QString &commentPath, const std::function<void()> &edits)
{
    if (commentPath.isEmpty())
        edits();
    else
        commentIni(commentPath).Update(edits);
}

bool RemoveCommentFile(const QString &commentPath)
{
    if (commentPath.isEmpty())
        return true;
    QFile::remove(commentPath);
    return !QFileInfo(commentPath).exists() && !QFileInfo(commentPath).isSymLink();
}

bool PlaceCommentFile(const QString &commentPath, QByteArrayView bytes, int *error)
{
    if (error)
        *error = 0;
    if (commentPath.isEmpty())
        return false;
    platform::AtomicFileWriter out(commentPath);
    if (out.Open() && out.Write(bytes) && out.Commit())
        return true;
    if (error)
        *error = out.Error();
    return false;
}

std::optional<QByteArray> ReadCommentFileBytes(const QString &commentPath)
{
    if (commentPath.isEmpty())
        return QByteArray();
    QFile file;
    switch (platform::OpenRegularFile(commentPath, file)) {
    case platform::RegularFileOpen::Opened:
        break;
    case platform::RegularFileOpen::Missing:
        return QByteArray();
    case platform::RegularFileOpen::Folder:
    case platform::RegularFileOpen::NotRegular:
    case platform::RegularFileOpen::Failed:
        return std::nullopt;
    }
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const qint64 n = file.read(buffer, sizeof buffer);
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        if (static_cast<std::uint64_t>(bytes.size()) + static_cast<std::uint64_t>(n) > kMaxCommentBytes)
            return std::nullopt;
        bytes.append(buffer, static_cast<qsizetype>(n));
    }
    return bytes;
}

} // namespace archive
