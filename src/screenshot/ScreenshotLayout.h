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

// How the controls stand to the picture.
enum class ControlsPlace {
    Below,  // in a column under the picture, as designed
    Beside, // in a column right of the picture, for a screen too low for the design
};

struct FormLayout {
    QSize Client;
    ControlsPlace Controls = ControlsPlace::Below;
    QSize Picture; // the picture's own size
    // Where the picture is shown (also the bevel's bounds): the picture's
    // size, or less with scroll bars when even the column beside it leaves
    // too little room.
    QRect Image;
    bool Scrolls = false;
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
//
// `room` is the largest client area the screen leaves the window (its
// available area less the window's frame); an empty size sets no limit.
// When the design does not fit into it, the same column stands right of
// the picture, its top level with the picture's, and the file name stays
// under the picture; when that is still too large, the picture is shown
// in a part of its size with scroll bars (`scrollBarExtent` pixels thick)
// that fits, and the controls stay beside it.
FormLayout ComputeFormLayout(bool doubleSize, const ControlSizes &sizes = {}, QSize room = QSize(),
                             int scrollBarExtent = 0);

// The file name as the label shows it: whole when textWidth(name) <=
// maxWidth; otherwise the first keep - 1 characters, " ..." and as much of
// the end as fits, shortened one character at a time. Stops shortening
// once nothing is left after the ellipsis.
QString ShortenFileName(const QString &name, int keep, int maxWidth,
                        const std::function<int(const QString &)> &textWidth);

// The file-name label: the name as ShortenFileName shows it in the room
// the window leaves (its width less the picture's margin on each side, so
// that the label stays clear of a skin's extended border, which is drawn
// over the window's outermost pixels), keeping the first 9 characters in
// single size and 19 in double size; centred at `top`, `height` high.
struct FileNameLabel {
    QString Text;
    QRect Place;
};
FileNameLabel PlaceFileName(const QString &name, bool doubleSize, int clientWidth, int top, int height,
                            const std::function<int(const QString &)> &textWidth);

} // namespace screenshot
