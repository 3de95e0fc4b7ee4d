/*
 * Builds the preview's texts from one constant table that gives each ReportTextId its resource key
 * and English form. The table is checked at compile time to follow the enum's order, so an id
 * indexes it directly. The constructor fills every text with English, and fromResource starts from
 * those and overwrites the texts whose values it reads line by line from the resource, finding
 * keys in a hash built from the same table. keyName and englishText read the table as it stands.
 */
#include "platform/widgets/ReportLanguage.h"

#include <QHash>
#include <QList>
#include <QStringDecoder>

namespace platform {

namespace {

struct TextEntry {
    ReportTextId id;
    const char *key;
    const char *english;
};

constexpr TextEntry Entries[ReportTextCount] = {
    {ReportTextId::PreviewCaption, "Preview.Caption", "Preview"},
    {ReportTextId::Print, "Preview.Print", "Print"},
    {ReportTextId::Export, "Preview.Export", "Export"},
    {ReportTextId::ZoomIn, "Preview.ZoomIn", "Zoom in"},
    {ReportTextId::ZoomOut, "Preview.ZoomOut", "Zoom out"},
    {ReportTextId::PageWidth, "Preview.PageWidth", "Page width"},
    {ReportTextId::WholePage, "Preview.WholePage", "Whole page"},
    {ReportTextId::FindText, "Preview.FindText", "Find"},
    {ReportTextId::FindNext, "Preview.FindNext", "Find next"},
    {ReportTextId::TextNotFound, "Preview.TextNotFound", "Text not found"},
    {ReportTextId::FirstPage, "Preview.FirstPage", "First page"},
    {ReportTextId::PriorPage, "Preview.PriorPage", "Previous page"},
    {ReportTextId::NextPage, "Preview.NextPage", "Next page"},
    {ReportTextId::LastPage, "Preview.LastPage", "Last page"},
    {ReportTextId::PageLabel, "Preview.Page", "Page"},
    {ReportTextId::OfLabel, "Preview.Of", "of"},
    {ReportTextId::ExportBmp, "Export.Bmp", "BMP image"},
    {ReportTextId::ExportJpeg, "Export.Jpeg", "JPEG image"},
    {ReportTextId::ExportGif, "Export.Gif", "GIF image"},
    {ReportTextId::ExportPdf, "Export.Pdf", "PDF file"},
    {ReportTextId::ExportHtml, "Export.Html", "HTML file"},
    {ReportTextId::ExportText, "Export.Text", "Text file"},
    {ReportTextId::ExportFailed, "Export.Failed", "The report could not be written to the file"},
    {ReportTextId::PrintFailed, "Print.Failed", "The report could not be printed"},
};

// A table shorter than the enum leaves value-initialized entries whose id 0 does not match their
// index, so a missing, misplaced or doubled entry fails the build.
constexpr bool EntriesInOrder()
{
    for (int i = 0; i < ReportTextCount; ++i)
        if (static_cast<int>(Entries[i].id) != i)
            return false;
    return true;
}
static_assert(EntriesInOrder(), "one entry per text, in the order of ReportTextId");

// No bounds check is made: id must be one of the enum's values.
const TextEntry &EntryOf(ReportTextId id)
{
    return Entries[static_cast<int>(id)];
}

// This rejects every C0 control (tab included), DEL and U+FFFD, which marks text that was not
// clean in its source. The length counts UTF-16 code units, so characters outside the BMP use two
// of MaxValueChars.
bool AcceptableValue(const QString &value)
{
    if (value.isEmpty() || value.size() > ReportLanguage::MaxValueChars)
        return false;
    for (const QChar c : value) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == QChar::ReplacementCharacter)
            return false;
    }
    return true;
}

} // namespace

ReportLanguage::ReportLanguage()
{
    for (const TextEntry &e : Entries)
        texts_[static_cast<std::size_t>(e.id)] = QString::fromLatin1(e.english);
}

QString ReportLanguage::keyName(ReportTextId id)
{
    return QString::fromLatin1(EntryOf(id).key);
}

QString ReportLanguage::englishText(ReportTextId id)
{
    return QString::fromLatin1(EntryOf(id).english);
}

ReportLanguage ReportLanguage::fromResource(const QByteArray &resource)
{
    ReportLanguage language;
    // An oversized resource gives all-English texts without a single line read.
    if (resource.size() > MaxResourceBytes)
        return language;
    QHash<QString, ReportTextId> byKey;
    for (const TextEntry &e : Entries)
        byKey.insert(QString::fromLatin1(e.key), e.id);

    QByteArray bytes = resource;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // Lines split on '\n' only; the '\r' removed next makes CRLF files read the same.
    const QList<QByteArray> lines = bytes.split('\n');
    for (QByteArray line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        // Each line on its own, so that a broken byte spoils one line only.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(line);
        if (decoder.hasError())
            continue;
        const QString trimmed = text.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')) || trimmed.startsWith(QLatin1Char(';')))
            continue;
        // A result of -1 (no "=") or 0 (empty key, as in "=x") skips the line. The first "="
        // splits the line, so "Export.Pdf = A=B" gives the key "Export.Pdf" and the value "A=B".
        const qsizetype eq = trimmed.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const auto it = byKey.constFind(trimmed.left(eq).trimmed());
        if (it == byKey.constEnd())
            continue;
        const QString value = trimmed.mid(eq + 1).trimmed();
        // A later line for the same key overwrites an earlier one, but only with an acceptable
        // value; a rejected value leaves the earlier or English text in place.
        if (AcceptableValue(value))
            language.texts_[static_cast<std::size_t>(*it)] = value;
    }
    return language;
}

} // namespace platform
