#pragma once
// Project files (".velor"): one archive with its comments, the layout the
// Windows-era program wrote and reads, so files go both ways unchanged.
//
// Layout (little-endian):
//   offset        size      field
//   0             13        signature "VELOR-4.1TFT" and one zero byte
//   13            4         IndexSize, u32, 4232
//   17            4         DataSize, u32, 8,192,000
//   21            4         CommentLength, u32, N (0: no comments)
//   25            4232      the archive index, byte for byte
//   4257          8192000   all 1024 record slots, used or not, byte for byte
//   8196257       N         the comment file "Comment.ini" as it is on disk
// A valid file is exactly N + 8,196,257 bytes long.
//
// Public API (namespace archive):
//   ReadProjectFile(path)    reads and checks a whole file into a new store
//                            and the comment bytes; changes nothing else
//   WriteProjectFile(path, store, commentBytes)  writes a file whole or not
//   SaveProjectFile(path, store, commentPath, edits)  the same with the
//                            comment bytes taken from the comment file (and
//                            the comments it could not take yet)
//   ProjectFileName, WithProjectExtension, IsMaterialTableFile,
//   ToProjectExtension, DefaultProjectFileName   names for the dialogs
//   ProjectStatusText        "File readed"/"File saved" status texts
//
// Opening: nothing is applied by ReadProjectFile. The caller takes the new
// store and the comments only when it answers Read, and assigns the store
// to Archive (Archive = *result.Store) after the comments are in place, so
// a refused file leaves the archive, the project name and the title as they
// were. Sizes are checked in 64 bits against the file's real length before
// anything is read.
//
// Saving: the bytes go into a temporary file beside the target, every write
// checked, and only a complete file is renamed over the target; on any
// failure the old file stays as it was.

#include "archive/ArchiveStore.h"
#include "archive/CommentFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QLatin1String>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace archive {

inline constexpr char kProjectSignature[] = "VELOR-4.1TFT";
inline constexpr std::size_t kProjectSignatureBytes = 13; // with its zero byte
inline constexpr std::size_t kProjectHeaderBytes = 25;
inline constexpr std::uint64_t kProjectFixedBytes = kProjectHeaderBytes + kIndexBytes + kDataBytes; // 8,196,257
// The largest comment part accepted or saved: 16 MiB, far above what the
// comments of 1024 series take (a comment reads back at most 2047
// characters, so a full comment file of 1024 keys stays near 2 MiB). A
// larger claim comes only from a damaged file, and reading it would hold
// the window for seconds.
inline constexpr std::uint32_t kMaxCommentBytes = 16u * 1024u * 1024u;

inline constexpr QLatin1String kProjectExtension(".velor");
inline constexpr QLatin1String kMaterialTableExtension(".mtvelor");

static_assert(sizeof(kProjectSignature) == kProjectSignatureBytes);
static_assert(kProjectFixedBytes == 8196257);

enum class ProjectReadStatus {
    Read,       // checked and read whole
    CannotOpen, // the file cannot be opened for reading
    Damaged,    // a check failed or a read came up short
};

struct ProjectReadResult {
    ProjectReadStatus Status = ProjectReadStatus::CannotOpen;
    // Read: the archive of the file with RecordCount counted as for the
    // newer instrument generation (the bitmap). Null otherwise.
    std::unique_ptr<ArchiveStore> Store;
    // Read: the N comment bytes (empty when the file has none).
    QByteArray Comments;

    bool ok() const { return Status == ProjectReadStatus::Read; }
};

// Reads a project file whole. Only a regular file is read: a named pipe or
// a device is Damaged at once, without waiting on it; a folder cannot be
// opened. Checks, in order: 25 header bytes, the signature (up to its zero
// byte), IndexSize, DataSize, the comment length (at most kMaxCommentBytes)
// and the file's length; then reads the index, the slots and the comments,
// each of which must arrive whole. Touches no global.
ProjectReadResult ReadProjectFile(const QString &path);

enum class ProjectWriteStatus {
    Written,      // complete and in place
    CannotCreate, // no file can be made beside the target, or the target
                  // is a folder or a file we may not write
    WriteFailed,  // a write, the flush or the rename failed, or the
                  // comments could not be read: the target is as it was
    CommentsTooLarge, // the comments are longer than a project carries
                      // (kMaxCommentBytes): nothing was written
};

// Writes the header, the index, the 1024 slots and the comment bytes into
// a temporary file beside path and renames it over path. error (if given)
// gets the errno of the failure, 0 when there is none to name.
ProjectWriteStatus WriteProjectFile(const QString &path, const ArchiveStore &store, QByteArrayView comments,
                                    int *error = nullptr);

// WriteProjectFile with the bytes of the comment file at commentPath (no
// comments for an empty path or a missing file), and with the edits made
// in them when there are any (comments the comment file could not take:
// see CommentBytesWithEdits).
// A comment file that exists but cannot be read whole fails the save
// (WriteFailed), so that no project is saved without its comments; one
// that is too long for a project gives CommentsTooLarge.
ProjectWriteStatus SaveProjectFile(const QString &path, const ArchiveStore &store, const QString &commentPath,
                                   int *error = nullptr);
ProjectWriteStatus SaveProjectFile(const QString &path, const ArchiveStore &store, const QString &commentPath,
                                   const CommentEdits &edits, int *error = nullptr);

// The file name part of a path (after the last "/").
QString ProjectFileName(const QString &path);

// The path with ".velor" appended unless its extension is exactly ".velor"
// ("site" and "a.VELOR" get it, "a.velor" keeps its name).
QString WithProjectExtension(const QString &path);

// True when the extension is exactly ".mtvelor" (a material-table file).
bool IsMaterialTableFile(const QString &path);

// The path with its extension (if any) replaced by ".velor".
QString ToProjectExtension(const QString &path);

// The name offered for a new project: the time as "yymmdd.hhmm" and
// ".velor", e.g. "240917.1405.velor".
QString DefaultProjectFileName(const QDateTime &now);

// lead (the status text entry, ending with a quotation mark), the file name
// part of path, a quotation mark, " (", the series count and ")":
// File readed "a.velor" (3)
QString ProjectStatusText(const QString &lead, const QString &path, std::uint32_t recordCount);

} // namespace archive
