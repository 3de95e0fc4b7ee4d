#include "platform/IniValue.h"

namespace platform {

QString IniValueAsTyped(const QString &text)
{
    // The blanks QString::trimmed() takes away, as the reader does.
    const bool blankAtEnd = !text.isEmpty() && (text.front().isSpace() || text.back().isSpace());
    const bool enclosed = text.size() >= 2 && (text.front() == u'"' || text.front() == u'\'') && text.back() == text.front();
    return blankAtEnd || enclosed ? QLatin1Char('"') + text + QLatin1Char('"') : text;
}

} // namespace platform
