#include "archive/CommentFile.h"

#include "archive/ProjectFile.h"
#include "platform/AtomicFile.h"
#include "platform/IniFile.h"
#include "platform/IniValue.h"
#include "platform/RegularFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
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

// Writes a comment under its key, or removes the key when the escaped text
// is empty (throws platform::IniError). The value is quoted when its blanks
// at the ends or its enclosing quotes would otherwise be lost, so that the
// comment reads back as typed.
void writeComment(platform::IniFile &ini, const QString &key, const QString &text)
{
    const QString value = EscapeComment(text);
    if (value.isEmpty())
        ini.DeleteKey(kCommentSection, key);
    else
        ini.WriteString(kCommentSection, key, platform::IniValueAsTyped(value));
}

// The edits as one write of the file (throws platform::IniError).
void applyEdits(platform::IniFile &ini, const CommentEdits &edits)
{
    ini.Update([&] {
        for (const CommentEdit &edit : edits)
            writeComment(ini, edit.Key, edit.Text);
    });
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

qsizetype CommentFitLength(QStringView text)
{
    qsizetype stored = 0;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype n = (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ? 2 : 1;
        if (text[i] != u'\r') {
            if (stored == kMaxCommentLength)
                return i;
            ++stored;
        }
        i += n;
    }
    return text.size();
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
    writeComment(commentIni(commentPath), *key, text);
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

void WriteComments(const QString &commentPath, const CommentEdits &edits)
{
    if (commentPath.isEmpty() || edits.isEmpty())
        return;
    platform::IniFile &ini = commentIni(commentPath);
    applyEdits(ini, edits);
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

std::optional<QByteArray> ReadCommentFileBytes(const QString &commentPath, CommentBytesProblem *problem)
{
    const auto refuse = [problem](CommentBytesProblem why) -> std::optional<QByteArray> {
        if (problem)
            *problem = why;
        return std::nullopt;
    };
    if (problem)
        *problem = CommentBytesProblem::None;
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
        return refuse(CommentBytesProblem::Unreadable);
    }
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const qint64 n = file.read(buffer, sizeof buffer);
        if (n < 0)
            return refuse(CommentBytesProblem::Unreadable);
        if (n == 0)
            break;
        if (static_cast<std::uint64_t>(bytes.size()) + static_cast<std::uint64_t>(n) > kMaxCommentBytes)
            return refuse(CommentBytesProblem::TooLarge);
        bytes.append(buffer, static_cast<qsizetype>(n));
    }
    return bytes;
}

std::optional<QByteArray> CommentBytesWithEdits(const QString &commentPath, const CommentEdits &edits,
                                                CommentBytesProblem *problem, int *error)
{
    if (error)
        *error = 0;
    std::optional<QByteArray> bytes = ReadCommentFileBytes(commentPath, problem);
    if (!bytes || edits.isEmpty())
        return bytes;
    // The same INI class makes the edits (in memory) as in the comment file
    // itself, so the project carries exactly what the comment file would
    // hold.
    QByteArray edited;
    try {
        platform::IniFile ini(platform::IniFile::InMemory{*bytes}, platform::IniFile::Encoding::Windows1251);
        applyEdits(ini, edits);
        edited = ini.Bytes();
    } catch (const platform::IniError &e) {
        if (error)
            *error = e.Error();
        return std::nullopt;
    }
    if (static_cast<std::uint64_t>(edited.size()) > kMaxCommentBytes) {
        if (problem)
            *problem = CommentBytesProblem::TooLarge;
        return std::nullopt;
    }
    return edited;
}

} // namespace archive
