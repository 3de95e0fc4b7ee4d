#pragma once
// The path of a language resource file the program ships ("English.frc",
// "Russian.frc") in the source tree (VELOR_SOURCE_DIR, given to every test
// program by the build).

#include <QString>

namespace velortest {

inline QString ShippedLanguageFile(const char *name)
{
    return QStringLiteral(VELOR_SOURCE_DIR "/resources/language/") + QLatin1String(name);
}

} // namespace velortest
