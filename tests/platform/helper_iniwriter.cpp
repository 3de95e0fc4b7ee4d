// A second program writing the same INI file, for the lock tests: waits
// for a line on its standard input, then writes the keys <prefix>0 to
// <prefix><count - 1> of section "Keys", one write each, through one
// object. Exits 0 when every write went through, 1 on the first that did
// not (its message on standard error).

#include "platform/IniFile.h"

#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc != 4)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    const QString prefix = QString::fromLocal8Bit(argv[2]);
    const int count = QByteArray(argv[3]).toInt();
    char go;
    if (::read(0, &go, 1) != 1)
        return 2;
    platform::IniFile ini(path);
    try {
        for (int i = 0; i < count; ++i)
            ini.WriteInteger(QStringLiteral("Keys"), prefix + QString::number(i), i);
    } catch (const platform::IniError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
