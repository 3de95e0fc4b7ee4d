/*
 * Builds the path of a language's guide and opens it as a file URL through a replaceable opener,
 * held in a function-local static, falling back to the desktop's handler when that opener is
 * empty.
 */
#include "mainwindow/Help.h"

#include <QDesktopServices>

namespace {

HelpOpener &opener()
{
    static HelpOpener instance;
    return instance;
}

} // namespace

QString HelpFileFor(const QString &dataDir, int lang)
{
    return dataDir + QLatin1String(lang == 0 ? HelpFileRussian : HelpFileEnglish);
}

void SetHelpOpener(HelpOpener replacement)
{
    opener() = std::move(replacement);
}

void OpenHelpFile(const QString &path)
{
    if (path.isEmpty())
        return;
    const QUrl url = QUrl::fromLocalFile(path);
    if (const HelpOpener &open = opener())
        open(url);
    else
        QDesktopServices::openUrl(url);
}
