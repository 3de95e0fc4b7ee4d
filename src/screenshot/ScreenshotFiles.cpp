/*
 * Chooses, encodes and stores screenshot files, and finds and removes earlier ones. A file-type
 * item (bmp, png, jpg) gives the extension and the dialog filter. WritePictureFile first encodes
 * the whole picture in memory, JPEG through libjpeg and BMP or PNG through QImageWriter, and only
 * then hands the bytes to AtomicFileWriter, so an encoding failure opens no file. Listing and
 * removal accept only names of the form "Screenshot", optional six digits and one of the three
 * extensions, and only plain files, not symbolic links. Failures come back as the user's message
 * text with the reason appended.
 */
#include "screenshot/ScreenshotFiles.h"

#include "platform/AtomicFile.h"
#include "platform/FileErrors.h"
#include "screenshot/ScreenshotTexts.h"

#include <jpeglib.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QRegularExpression>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace screenshot {

namespace {

// Russian, English per item.
const char16_t *const kFilters[kFileTypeCount * 2] = {
    u"bmp-файлы (*.bmp)|*.bmp", u"bmp-files (*.bmp)|*.bmp",
    u"png-файлы (*.png)|*.png", u"png-files (*.png)|*.png",
    u"jpg-файлы (*.jpg)|*.jpg", u"jpg-files (*.jpg)|*.jpg",
};

// The extensions are lower case and compared case-sensitively throughout, so ".PNG" counts as no
// known extension.
const QString kBmp = QStringLiteral(".bmp");
const QString kPng = QStringLiteral(".png");
const QString kJpg = QStringLiteral(".jpg");

bool EntryExists(const QString &path)
{
    const QFileInfo info(path);
    // exists() follows links, so a link whose target is gone reads as absent; isSymLink keeps such
    // a name from being reused.
    return info.exists() || info.isSymLink();
}

QByteArray EncoderFormat(const QString &defaultExt)
{
    // Every extension other than ".bmp" encodes as PNG; ".jpg" is handled before this is reached.
    if (defaultExt == kBmp)
        return QByteArrayLiteral("bmp");
    return QByteArrayLiteral("png");
}

bool IsPlainFile(const QFileInfo &info)
{
    // isFile follows links, so the isSymLink test is what excludes a link to a regular file.
    return !info.isSymLink() && info.isFile();
}

// libjpeg's way out of a failure: back to the encoder's setjmp.
struct JpegErrors {
    // The cast of info->err back to JpegErrors relies on manager being the first member:
    // jpeg_std_error gets &errors->manager, which has the same address as the whole struct.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void JpegFail(j_common_ptr info)
{
    // error_exit must not return to libjpeg; the jump goes to the setjmp in EncodeJpeg.
    std::longjmp(reinterpret_cast<JpegErrors *>(info->err)->jump, 1);
}

// Drops libjpeg's warning and error messages instead of printing them.
void JpegQuiet(j_common_ptr) {}

// What the encoder fills; kept off the stack frame that setjmp returns to.
struct JpegOutput {
    unsigned char *bytes = nullptr;
    unsigned long size = 0;
    // jpeg_mem_dest fills in bytes with a buffer that libjpeg allocates; it is freed here whether
    // encoding succeeded or jumped out.
    ~JpegOutput() { std::free(bytes); }
};

// The picture as JPEG at kJpegQuality with every colour at full
// resolution: the default 4:2:0 colour subsampling smears the instrument's
// one-pixel coloured text. False when libjpeg fails.
bool EncodeJpeg(const QImage &picture, QByteArray *out)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    if (rgb.isNull())
        return false;
    const auto output = std::make_unique<JpegOutput>();
    const auto errors = std::make_unique<JpegErrors>();
    const auto info = std::make_unique<jpeg_compress_struct>();
    info->err = jpeg_std_error(&errors->manager);
    errors->manager.error_exit = JpegFail;
    errors->manager.output_message = JpegQuiet;
    // One row of samples, made before the jump point: nothing the jump
    // back skips owns memory.
    const std::size_t rowSize = static_cast<std::size_t>(rgb.width()) * 3;
    const auto row = std::make_unique<JSAMPLE[]>(rowSize);
    // Returns nonzero when JpegFail jumps back. Destroying the compressor frees libjpeg's own
    // memory, and the unique_ptrs free the rest as the function returns.
    if (setjmp(errors->jump) != 0) {
        jpeg_destroy_compress(info.get());
        return false;
    }
    jpeg_create_compress(info.get());
    jpeg_mem_dest(info.get(), &output->bytes, &output->size);
    info->image_width = static_cast<JDIMENSION>(rgb.width());
    info->image_height = static_cast<JDIMENSION>(rgb.height());
    info->input_components = 3;
    info->in_color_space = JCS_RGB;
    jpeg_set_defaults(info.get());
    jpeg_set_quality(info.get(), kJpegQuality, TRUE);
    for (int c = 0; c < info->num_components; ++c) {
        info->comp_info[c].h_samp_factor = 1;
        info->comp_info[c].v_samp_factor = 1;
    }
    jpeg_start_compress(info.get(), TRUE);
    // Each scanline is copied into the writable row because JSAMPROW is non-const, and only
    // rowSize bytes are taken because QImage pads its lines.
    while (info->next_scanline < info->image_height) {
        const uchar *line = rgb.constScanLine(static_cast<int>(info->next_scanline));
        std::copy(line, line + rowSize, row.get());
        JSAMPROW rows[1] = {row.get()};
        jpeg_write_scanlines(info.get(), rows, 1);
    }
    jpeg_finish_compress(info.get());
    jpeg_destroy_compress(info.get());
    *out = QByteArray(reinterpret_cast<const char *>(output->bytes), static_cast<qsizetype>(output->size));
    // An encoding that produced no bytes counts as a failure.
    return !out->isEmpty();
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
    // Only the first four characters are compared, so ".jpgX" means JPEG. Anything unrecognised,
    // including an empty string, falls to PNG.
    const QString head = fileType.left(4);
    if (head == kBmp)
        return kItemBmp;
    if (head == kJpg)
        return kItemJpg;
    return kItemPng;
}

QString ScreenshotFilter(int item, int lang)
{
    // lang is 0 for Russian and 1 for English, matching the order of the pairs in kFilters.
    if (item < 0 || item >= kFileTypeCount || lang < 0 || lang > 1)
        return {};
    return QString::fromUtf16(kFilters[item * 2 + lang]);
}

QString GenerateFileName(const QString &folder, const QString &base, const QString &ext)
{
    for (int n = 0; n <= 999999; ++n) {
        // folder must end in a separator. For example "/tmp/", "Screenshot", 7 and ".png" give
        // "/tmp/Screenshot000007.png". When all 1,000,000 numbers are taken the result is empty.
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
    // Only a dot after the last '/' counts: "my.dir/shot" has no extension and becomes
    // "my.dir/shot.png".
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
        // The message is built only when the caller asks for it, with the path in native
        // separators.
        if (error)
            *error = platform::WithReason(OwnText(WindowText::CannotWriteFile).arg(QDir::toNativeSeparators(path)),
                                          reason);
        return false;
    };
    QByteArray bytes;
    if (defaultExt == kJpg) {
        if (!EncodeJpeg(picture, &bytes))
            return fail(OwnText(WindowText::CannotEncode));
    } else {
        QBuffer buffer(&bytes);
        if (!buffer.open(QIODevice::WriteOnly))
            return fail(OwnText(WindowText::CannotEncode));
        QImageWriter writer(&buffer, EncoderFormat(defaultExt));
        if (!writer.write(picture))
            return fail(OwnText(WindowText::CannotEncode));
    }
    if (bytes.isEmpty())
        return fail(OwnText(WindowText::CannotEncode));
    platform::AtomicFileWriter out(path);
    // A failure at any of the three steps reports the writer's own error as the reason.
    if (!out.Open() || !out.Write(bytes) || !out.Commit())
        return fail(platform::FileErrorText(out.Error()));
    return true;
}

bool IsScreenshotFileName(const QString &fileName)
{
    // Also matches "Screenshot.png" without digits; the match is case-sensitive, so
    // "screenshot000001.PNG" does not count.
    static const QRegularExpression pattern(QStringLiteral("^Screenshot([0-9]{6})?\\.(bmp|png|jpg)$"));
    return pattern.match(fileName).hasMatch();
}

QStringList ScreenshotFiles(const QString &folder)
{
    QStringList found;
    const QDir dir(folder);
    // Hidden and system files are listed too; the result is sorted by name.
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
    // The name and plain-file checks are repeated here, so a path that the list would not show is
    // not removed.
    if (!IsScreenshotFileName(info.fileName()) || !IsPlainFile(info))
        return false;
    return QFile::remove(path);
}

} // namespace screenshot
