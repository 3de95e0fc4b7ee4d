#pragma once
// The report preview's own texts (buttons, labels, dialogs, messages) in
// the interface language, read from a language resource (".frc") that the
// program ships beside itself, Language/Russian.frc and Language/English.frc.
//
// Resource format: UTF-8 text (a byte-order mark is allowed), one
// "key=value" per line; blanks around key and value are dropped; empty
// lines and lines starting with "#" or ";" are comments; the first "=" ends
// the key, so a value may hold "=". Keys are the names of keyName() below,
// matched exactly. A file is outside input: a resource larger than
// MaxResourceBytes is not read at all; unknown keys, lines without "=",
// empty values, values longer than MaxValueChars and values with control
// characters or bytes that are not UTF-8 are ignored; every text the
// resource does not give keeps its built-in English form. A key given twice
// takes its last value.

#include <QByteArray>
#include <QString>

#include <array>

namespace platform {

enum class ReportTextId {
    PreviewCaption,
    Print,
    Export,
    ZoomIn,
    ZoomOut,
    PageWidth,
    WholePage,
    FindText,
    FindNext,
    TextNotFound,
    FirstPage,
    PriorPage,
    NextPage,
    LastPage,
    PageLabel,
    OfLabel,
    ExportBmp,
    ExportJpeg,
    ExportGif,
    ExportPdf,
    ExportHtml,
    ExportText,
    ExportFailed,
    PrintFailed,
};
inline constexpr int ReportTextCount = static_cast<int>(ReportTextId::PrintFailed) + 1;

class ReportLanguage {
public:
    static constexpr qsizetype MaxResourceBytes = 64 * 1024;
    static constexpr qsizetype MaxValueChars = 256;

    // The built-in English texts.
    ReportLanguage();
    // The texts a resource gives, English for the rest.
    static ReportLanguage fromResource(const QByteArray &resource);

    QString text(ReportTextId id) const { return texts_[static_cast<std::size_t>(id)]; }

    // The key of a text in a resource ("Preview.Caption", ...), and its
    // built-in English form.
    static QString keyName(ReportTextId id);
    static QString englishText(ReportTextId id);

private:
    std::array<QString, ReportTextCount> texts_;
};

} // namespace platform
