#pragma once
// The main window's title, which names the product, the open project and
// whether there are unsaved changes.
//
// Public API (namespace archive):
//   ProjectShortName(projectPath)   the name shown for a project
//   ApplicationTitle(product, projectPath, dataChanged)  the whole title
//
// The product name is passed in (the main window's text table, entry 0),
// so that the archive code does not depend on the window's texts.

#include <QString>

namespace archive {

// The file name part of the path with its first ".velor" removed, wherever
// it stands and exactly as spelt (".VELOR" stays): "/x/a.velor.velor" gives
// "a.velor". Empty for an empty path.
QString ProjectShortName(const QString &projectPath);

// Without a project: the product name; with one: the product name, " - "
// and the short name. Either followed by " *" while there are unsaved
// changes.
QString ApplicationTitle(const QString &productName, const QString &projectPath, bool dataChanged);

} // namespace archive
