/*
 * Reads and writes project files: a fixed header holding the signature and, at bytes 13, 17 and
 * 21, the index size, the data size and the comment length, then the store's index bytes, its data
 * bytes and the comment bytes. ReadProjectFile checks every header field and the exact file size
 * before reading into a fresh store, so the caller gets a store only when the whole file was read.
 * SaveProjectFile gathers the comment bytes, with pending edits made in memory, through
 * CommentBytesWithEdits and hands them to WriteProjectFile, which commits its atomic writer only
 * after every part is written. The remaining functions derive names and status text from paths.
 */
#include "archive/ProjectFile.h"

#include "archive/CommentFile.h"
#include "platform/AtomicFile.h"
#include "platform/Format.h"
#include "platform/RegularFile.h"

#include <QFile>
#include <QFileInfo>

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>

namespace archive {

namespace {

// The fixed sizes a readable file must carry at bytes 13 and 17, and that every written file gets.
inline constexpr std::uint32_t kIndexSize32 = static_cast<std::uint32_t>(kIndexBytes);
inline constexpr std::uint32_t kDataSize32 = static_cast<std::uint32_t>(kDataBytes);

using Header = std::array<char, kProjectHeaderBytes>;

std::uint32_t readU32(const Header &h, std::size_t offset)
{
    std::uint32_t v;
    std::memcpy(&v, h.data() + offset, sizeof v); // little-endian, as the layouts
    return v;
}

void writeU32(Header &h, std::size_t offset, std::uint32_t v)
{
    std::memcpy(h.data() + offset, &v, sizeof v);
}

// Reads exactly size bytes; false on a short read or an error.
bool readExactly(QFile &file, void *out, qint64 size)
{
    char *p = static_cast<char *>(out);
    while (size > 0) {
        const qint64 n = file.read(p, size);
        // Both 0 at the end of the file and -1 on an error stop here; without this a short file
        // would loop forever.
        if (n <= 0)
            return false;
        p += n;
        size -= n;
    }
    return true;
}

// The extension of the file name part: from its last "." on, or empty.
qsizetype extensionStart(const QString &path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // The dot must follow the last slash: "dir.v2/name" gives -1, while with no slash (slash -1)
    // any dot counts, a leading dot of the name included.
    return dot > slash ? dot : -1;
}

bool hasExtension(const QString &path, QLatin1String extension)
{
    const qsizetype at = extensionStart(path);
    return at >= 0 && QStringView(path).mid(at) == extension;
}

} // namespace

ProjectReadResult ReadProjectFile(const QString &path)
{
    ProjectReadResult result;
    QFile file;
    switch (platform::OpenRegularFile(path, file)) {
    case platform::RegularFileOpen::Opened:
        break;
    case platform::RegularFileOpen::NotRegular:
        // A pipe or a device is no project file; it is never waited on.
        result.Status = ProjectReadStatus::Damaged;
        return result;
    case platform::RegularFileOpen::Folder:
    case platform::RegularFileOpen::Missing:
    case platform::RegularFileOpen::Failed:
        result.Status = ProjectReadStatus::CannotOpen;
        return result;
    }
    // Set before the checks so that every early return below reports a damaged file.
    result.Status = ProjectReadStatus::Damaged;

    Header header{};
    if (!readExactly(file, header.data(), static_cast<qint64>(header.size())))
        return result;
    // The signature compares as a zero-terminated string: its twelve
    // characters and then the zero byte.
    if (std::memcmp(header.data(), kProjectSignature, kProjectSignatureBytes) != 0)
        return result;
    if (readU32(header, 13) != kIndexSize32 || readU32(header, 17) != kDataSize32)
        return result;
    const std::uint32_t commentLength = readU32(header, 21);
    if (commentLength > kMaxCommentBytes)
        return result;
    const qint64 fileSize = file.size();
    // The size must match exactly: with a comment length of 100 the file must be
    // kProjectFixedBytes + 100 bytes, and one byte more or less is damaged. Checking first means
    // no read below can run short on a well-formed header.
    if (fileSize < 0 || static_cast<std::uint64_t>(fileSize) != kProjectFixedBytes + std::uint64_t{commentLength})
        return result;

    // Every field is within the file's real length; read into scratch
    // space so that a short read changes nothing of the caller's.
    auto store = std::make_unique_for_overwrite<ArchiveStore>();
    const auto index = IndexBytes(*store);
    const auto data = DataBytes(*store);
    if (!readExactly(file, index.data(), static_cast<qint64>(index.size())) ||
        !readExactly(file, data.data(), static_cast<qint64>(data.size())))
        return result;
    QByteArray comments(static_cast<qsizetype>(commentLength), Qt::Uninitialized);
    if (commentLength > 0 && !readExactly(file, comments.data(), comments.size()))
        return result;

    // The file holds no record count, so it is counted from the index just read, as generation 2.
    CountArchiveRecords(*store, 2);
    result.Status = ProjectReadStatus::Read;
    result.Store = std::move(store);
    result.Comments = std::move(comments);
    return result;
}

ProjectWriteStatus WriteProjectFile(const QString &path, const ArchiveStore &store, QByteArrayView comments,
                                    int *error)
{
    if (error)
        *error = 0;
    // Checked before the writer exists, so too many comment bytes leave any file at the path
    // untouched.
    if (comments.size() < 0 || static_cast<std::uint64_t>(comments.size()) > kMaxCommentBytes)
        return ProjectWriteStatus::CommentsTooLarge;

    Header header{};
    std::memcpy(header.data(), kProjectSignature, kProjectSignatureBytes);
    writeU32(header, 13, kIndexSize32);
    writeU32(header, 17, kDataSize32);
    writeU32(header, 21, static_cast<std::uint32_t>(comments.size()));

    platform::AtomicFileWriter out(path);
    if (path.isEmpty() || !out.Open()) {
        // An empty path never reaches Open, so there is no writer error to report and ENOENT is
        // given instead.
        if (error)
            *error = path.isEmpty() ? ENOENT : out.Error();
        return ProjectWriteStatus::CannotCreate;
    }
    const auto index = IndexBytes(store);
    const auto data = DataBytes(store);
    const bool written = out.Write(header.data(), header.size()) && out.Write(index.data(), index.size()) &&
                         out.Write(data.data(), data.size()) && out.Write(comments);
    // Commit is reached only when every Write succeeded; a failure at any step skips it.
    if (!written || !out.Commit()) {
        if (error)
            *error = out.Error();
        return ProjectWriteStatus::WriteFailed;
    }
    return ProjectWriteStatus::Written;
}

ProjectWriteStatus SaveProjectFile(const QString &path, const ArchiveStore &store, const QString &commentPath,
                                   int *error)
{
    return SaveProjectFile(path, store, commentPath, CommentEdits(), error);
}

ProjectWriteStatus SaveProjectFile(const QString &path, const ArchiveStore &store, const QString &commentPath,
                                   const CommentEdits &edits, int *error)
{
    if (error)
        *error = 0;
    CommentBytesProblem problem = CommentBytesProblem::None;
    int editError = 0;
    // With no edits (the overload above) this is just the comment file's bytes.
    const std::optional<QByteArray> comments = CommentBytesWithEdits(commentPath, edits, &problem, &editError);
    if (!comments) {
        if (problem == CommentBytesProblem::TooLarge)
            return ProjectWriteStatus::CommentsTooLarge;
        // An unreadable comment file has no system reason to show.
        if (error)
            *error = problem == CommentBytesProblem::None ? editError : 0;
        return ProjectWriteStatus::WriteFailed;
    }
    return WriteProjectFile(path, store, *comments, error);
}

QString ProjectFileName(const QString &path)
{
    // With no slash lastIndexOf gives -1, so the name starts at 0 and is the whole path.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString WithProjectExtension(const QString &path)
{
    // The comparison is exact, so an extension in a different letter case gets the project
    // extension appended again.
    return hasExtension(path, kProjectExtension) ? path : path + kProjectExtension;
}

bool IsMaterialTableFile(const QString &path)
{
    return hasExtension(path, kMaterialTableExtension);
}

QString ToProjectExtension(const QString &path)
{
    const qsizetype at = extensionStart(path);
    // "a/b.txt" loses ".txt" before the project extension is added, while "a.d/b" only has it
    // appended, because the dot precedes the last slash.
    return (at >= 0 ? path.left(at) : path) + kProjectExtension;
}

QString DefaultProjectFileName(const QDateTime &now)
{
    return platform::FormatDateTime(u"yymmdd.hhmm", now) + kProjectExtension;
}

QString ProjectStatusText(const QString &lead, const QString &path, std::uint32_t recordCount)
{
    // The lead supplies the opening quote: path "/p/a.b" with 12 records gives lead + "a.b\"
    // (12)".
    return lead + ProjectFileName(path) + QStringLiteral("\" (") + QString::number(recordCount) + QLatin1Char(')');
}

} // namespace archive
