#pragma once
// Where the screenshot window's controls go, for single and double size,
// and how a long file name is shortened to fit the window's width.

#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

namespace screenshot {

// The controls' design sizes.
struct ControlSizes {
    QSize CheckDouble{110, 17};
    QSize CheckAutoCopy{48, 17};
    QSize CheckAutoSave{48, 17};
    QSize CheckAutoInc{143, 17};
    QSize FileType{56, 21};
    QSize GetPicture{172, 25};
    QSize Delete{172, 25};
    QSize Copy{122, 25};
    QSize Save{122, 25};
    QSize Close{172, 25};
};

struct FormLayout {
    QSize Client;
    QRect Image; // also the bevel's bounds
    int FileNameTop = 0;
    QRect CheckDouble;
    QRect FileType;
    QRect CheckAutoInc;
    QRect GetPicture;
    QRect Delete;
    QRect Copy;
    QRect CheckAutoCopy;
    QRect Save;
    QRect CheckAutoSave;
    QRect Close;
};

// The picture at (16, 16), the controls in a column below it, the capture
// button centred: a client area of 276 x 574 in single size and 520 x 898
// in double size.
FormLayout ComputeFormLayout(bool doubleSize, const ControlSizes &sizes = {});

// The file name as the label shows it: whole when textWidth(name) <=
// maxWidth; otherwise the first keep - 1 characters, " ..." and as much of
// the end as fits, shortened one character at a time. Stops shortening
// once nothing is left after the ellipsis.
QString ShortenFileName(const QString &name, int keep, int maxWidth,
                        const std::function<int(const QString &)> &textWidth);

} // namespace screenshot
