#pragma once
// The program's help: a short user guide in HTML for each language, kept in
// the Help folder of the program's data folder and shown by the desktop's
// web browser.

#include <QString>
#include <QUrl>

#include <functional>

// The guides inside the program's data folder.
inline constexpr const char *HelpFileRussian = "Help/Velor41help.html";
inline constexpr const char *HelpFileEnglish = "Help/Velor41Enghelp.html";

// The guide of a language (0 Russian, anything else English) in dataDir
// (ending in "/").
QString HelpFileFor(const QString &dataDir, int lang);

// Asks the desktop to show the file with its own viewer. The file is handed
// over as a file URL, never through a command line. An empty path does
// nothing; whether the desktop managed to show it is not examined.
void OpenHelpFile(const QString &path);

// How OpenHelpFile reaches the desktop (QDesktopServices::openUrl unless
// replaced); tests replace it. An empty function restores the desktop's.
using HelpOpener = std::function<void(const QUrl &)>;
void SetHelpOpener(HelpOpener opener);
