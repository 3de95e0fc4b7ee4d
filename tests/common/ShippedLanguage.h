#pragma once
// The path of a language resource file the program ships ("English.frc",
// "Russian.frc"): in the source tree beside the tests, or, when the
// compiler was given the sources by a relative name (a compiler cache
// does that), the copy the build puts beside the program.

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QString>

namespace velortest {

inline QString ShippedLanguageFile(const char *name)
{
    const QString source =
        QFileInfo(QStringLiteral(__FILE__)).absoluteDir().filePath(QStringLiteral("../../resources/language/")) +
        QLatin1String(name);
    if (QFileInfo::exists(source))
        return source;
    // Test programs lie two folders below the build's top, where Language/ is.
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../../Language/")) +
           QLatin1String(name);
}

} // namespace velortest
