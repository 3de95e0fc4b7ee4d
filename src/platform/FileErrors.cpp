/*
 * Turns an errno value, one of our own cause codes, or a failed QFileDevice into a message in
 * Russian or English. Known causes are looked up in kReasons, a table holding both texts, and
 * other errno values fall back to strerror. A QFileDevice offers only its error text, so that text
 * is compared first with Qt's own English wordings and then with the system text of each table
 * entry. WithReason and the two file messages put such a reason on a line of its own.
 */
#include "platform/FileErrors.h"

#include "platform/Language.h"

#include <QDir>

#include <cerrno>
#include <cstring>

namespace platform {
namespace {

// One row of the table: a code and its text in each language, as UTF-8.
struct Reason {
    int errnoValue;
    const char *russian;
    const char *english;
};

// The causes a user can do something about.
constexpr Reason kReasons[] = {
    {EACCES, "Нет прав на запись или чтение в этой папке", "No permission to read or write in this folder"},
    {EPERM, "Операция запрещена", "Operation not permitted"},
    {ENOSPC, "На диске нет свободного места", "No space left on the disk"},
    {EDQUOT, "Превышена дисковая квота", "Disk quota exceeded"},
    {EROFS, "Файловая система доступна только для чтения", "The file system is read-only"},
    {ENOENT, "Нет такого файла или папки", "No such file or folder"},
    {ENOTDIR, "Часть пути не является папкой", "A part of the path is not a folder"},
    {EISDIR, "Это папка, а не файл", "This is a folder, not a file"},
    {EFBIG, "Файл слишком велик", "The file is too large"},
    {ENAMETOOLONG, "Слишком длинное имя файла", "The file name is too long"},
    {EEXIST, "Файл уже существует", "The file already exists"},
    {EBUSY, "Файл или устройство заняты", "The file or device is busy"},
    {ETXTBSY, "Файл занят", "The file is busy"},
    {EMFILE, "Открыто слишком много файлов", "Too many open files"},
    {ENFILE, "Открыто слишком много файлов", "Too many open files"},
    {EIO, "Ошибка ввода/вывода (диск поврежден или отключен?)", "Input/output error (a damaged or removed disk?)"},
    {ENXIO, "Устройство не найдено (диск отключен?)", "No such device (a removed disk?)"},
    {ENODEV, "Устройство не найдено (диск отключен?)", "No such device (a removed disk?)"},
    {ELOOP, "Слишком много символических ссылок (ссылка указывает сама на себя?)",
     "Too many symbolic links (a link that points to itself?)"},
    {kWriteProtectedFile, "Файл защищен от записи (только для чтения) или нет прав на его изменение",
     "The file is write-protected (read-only), or there is no permission to change it"},
    {kFileLockedByOther, "Файл занят другой программой (другой копией этой программы?)",
     "The file is in use by another program (another copy of this program?)"},
    {kNotRegularFile, "Это не обычный файл", "This is not a regular file"},
    {kNotAFolder, "Это не папка: на её месте файл или символическая ссылка",
     "This is not a folder: a file or a symbolic link stands in its place"},
    {kFolderOfOtherUser, "Папка принадлежит другому пользователю", "The folder belongs to another user"},
};

// Linear search where the first match wins; null for a code not in the table.
const Reason *reasonOf(int errnoValue)
{
    for (const Reason &r : kReasons)
        if (r.errnoValue == errnoValue)
            return &r;
    return nullptr;
}

QString textOf(const Reason &r, int lang)
{
    // Index 0 picks Russian, and any other value, not only 1, picks English.
    return QString::fromUtf8(lang == 0 ? r.russian : r.english);
}

} // namespace

QString FileErrorText(int errnoValue)
{
    return FileErrorText(errnoValue, LangIndex.load());
}

QString FileErrorText(int errnoValue, int lang)
{
    // Zero means no failure, so the reason stays empty and WithReason then adds nothing.
    if (errnoValue == 0)
        return QString();
    if (const Reason *r = reasonOf(errnoValue))
        return textOf(*r, lang);
    // An errno outside the table gets the system's text, decoded in the locale's encoding.
    return QString::fromLocal8Bit(std::strerror(errnoValue));
}

QString FileErrorText(const QFileDevice &file)
{
    return FileErrorText(file, LangIndex.load());
}

QString FileErrorText(const QFileDevice &file, int lang)
{
    // A device without an error gives an empty reason.
    if (file.error() == QFileDevice::NoError)
        return QString();
    // Qt's text of a system failure is the system's text of its errno (in
    // the language of the system's locale), except for four causes that Qt
    // names itself in English.
    static const struct {
        int errnoValue;
        const char *text;
    } qtOwnTexts[] = {
        {EACCES, "Permission denied"},
        {EMFILE, "Too many open files"},
        {ENOENT, "No such file or directory"},
        {ENOSPC, "No space left on device"},
    };
    const QString qtText = file.errorString();
    // Each of these four codes has a row in kReasons, so reasonOf never returns null here.
    for (const auto &own : qtOwnTexts)
        if (qtText == QLatin1String(own.text))
            return textOf(*reasonOf(own.errnoValue), lang);
    // The system text is trimmed before comparing, so a Qt text equal to the system's wording for
    // EROFS, for example, is replaced by the table's read-only file system text.
    for (const Reason &r : kReasons)
        if (qtText == QString::fromLocal8Bit(std::strerror(r.errnoValue)).trimmed())
            return textOf(r, lang);
    // No match, such as a cause missing from the table or a system text worded differently, keeps
    // Qt's own text.
    return qtText;
}

QString WithReason(const QString &text, const QString &reason)
{
    // An empty reason adds no line break, so the text stands alone.
    return reason.isEmpty() ? text : text + QLatin1Char('\n') + reason;
}

QString CannotWriteFileText(const QString &path, const QString &reason)
{
    return CannotWriteFileText(path, reason, LangIndex.load());
}

QString CannotWriteFileText(const QString &path, const QString &reason, int lang)
{
    const QString text = lang == 0 ? QStringLiteral("Не удалось записать файл \"%1\"")
                                   : QStringLiteral("Cannot write the file \"%1\"");
    // Separators are made native before the path fills the quoted %1 placeholder.
    return WithReason(text.arg(QDir::toNativeSeparators(path)), reason);
}

QString CannotReadFileText(const QString &path, const QString &reason, int lang)
{
    const QString text = lang == 0 ? QStringLiteral("Не удалось прочитать файл \"%1\"; он оставлен без изменений")
                                   : QStringLiteral("Cannot read the file \"%1\"; it is left unchanged");
    return WithReason(text.arg(QDir::toNativeSeparators(path)), reason);
}

} // namespace platform
