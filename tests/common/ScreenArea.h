#pragma once
// The screen's area for windows as the program's windows take it, set for
// the length of a scope: windows laid out for screens of other sizes than
// the test platform's (800 x 800 offscreen).

#include "platform/widgets/ScreenRoom.h"

#include <QRect>

namespace velortest {

class ScreenAreaForTest
{
public:
    explicit ScreenAreaForTest(const QRect &area) { platform::SetAvailableScreenAreaForTests(area); }
    ~ScreenAreaForTest() { platform::SetAvailableScreenAreaForTests(QRect()); }
    ScreenAreaForTest(const ScreenAreaForTest &) = delete;
    ScreenAreaForTest &operator=(const ScreenAreaForTest &) = delete;
};

} // namespace velortest
