#pragma once
// The folders the program works with. Every folder path returned here ends
// with "/".
//
// - Profile folder: the user's home folder, $HOME when it is an absolute
//   path, else the home folder of the password database. Empty only when
//   neither gives one.
// - Documents folder: the desktop's documents folder of the user
//   (XDG_DOCUMENTS_DIR in $XDG_CONFIG_HOME/user-dirs.dirs), else the profile
//   folder + "Documents/". It may not exist; nothing here creates it.
// - Program folder: the folder of the running executable.
// - Program data folder: help files and language resources. They sit beside
//   the executable in the build tree, or in ../share/velor41tft/ next to the
//   executable's folder when the program is installed.

#include <QByteArray>
#include <QString>

namespace platform {

QString ProfileFolder();
QString DocumentsFolder();
QString ProgramFolder();
QString ProgramDataFolder();

// The documents folder named by the text of a user-dirs.dirs file, for the
// given profile folder (ending in "/"); empty when the text does not name
// one. Lines look like XDG_DOCUMENTS_DIR="$HOME/Documents"; the value is
// either "$HOME/..." or an absolute path.
QString DocumentsFolderFromUserDirs(const QByteArray &userDirsText, const QString &profileFolder);

// The folder with every missing parent created; true when it exists after.
bool MakeFolder(const QString &path);

bool FolderExists(const QString &path);

} // namespace platform
