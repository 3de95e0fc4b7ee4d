#pragma once
// A text as the value of an INI key line so that it reads back as the same
// text. The INI readers, ours (IniFile) and the Windows profile functions
// the Windows-era program reads with, trim blanks at both ends of a value
// and drop one pair of enclosing quotes (" or '). A text with a blank at
// either end, or enclosed in a pair of quotes, is therefore written in a
// pair of double quotes of its own, which the reader drops again; any
// other text is written as it is. Line breaks cannot be part of an INI line:
// they are the caller's to escape or replace.

#include <QString>

namespace platform {

QString IniValueAsTyped(const QString &text);

} // namespace platform
