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

// The sizes for controls that need `needed` for their texts (their size
// hints in the window's font and language), never below the design sizes,
// in the design's arrangement: the capture, delete and close buttons share
// one column width, wide enough for each of them, for the counter box and
// for the double-size box with the file-type box beside it; the copy and
// save buttons share one width. Heights stay as designed.
ControlSizes FitControlSizes(const ControlSizes &needed, const ControlSizes &design = {});

// The picture at (16, 16), the controls in a column below it, the capture
// button centred: a client area of 276 x 574 in single size and 520 x 898
// in double size with the design sizes. Wider controls widen the client
// area until every control lies at least 16 pixels inside it; the picture
// is then centred above them.
FormLayout ComputeFormLayout(bool doubleSize, const ControlSizes &sizes = {});

// The file name as the label shows it: whole when textWidth(name) <=
// maxWidth; otherwise the first keep - 1 characters, " ..." and as much of
// the end as fits, shortened one character at a time. Stops shortening
// once nothing is left after the ellipsis.
QString ShortenFileName(const QString &name, int keep, int maxWidth,
                        const std::function<int(const QString &)> &textWidth);

} // namespace screenshot
