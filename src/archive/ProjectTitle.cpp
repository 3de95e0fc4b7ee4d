/*
 * Builds the main window title from the product name, the project's short name and a trailing " *"
 * for unsaved changes, taking the file name part from ProjectFileName.
 */
#include "archive/ProjectTitle.h"

#include "archive/ProjectFile.h"

namespace archive {

QString ProjectShortName(const QString &projectPath)
{
    QString name = ProjectFileName(projectPath);
    // indexOf finds the extension anywhere in the name, not only at its end.
    const qsizetype at = name.indexOf(kProjectExtension, 0, Qt::CaseSensitive);
    if (at >= 0)
        name.remove(at, kProjectExtension.size());
    return name;
}

QString ApplicationTitle(const QString &productName, const QString &projectPath, bool dataChanged)
{
    QString title = productName;
    if (!projectPath.isEmpty())
        title += QStringLiteral(" - ") + ProjectShortName(projectPath);
    if (dataChanged)
        title += QStringLiteral(" *");
    return title;
}

} // namespace archive
