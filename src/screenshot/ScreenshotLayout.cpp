#include "screenshot/ScreenshotLayout.h"

#include "screenshot/ScreenshotImage.h"

#include <algorithm>

namespace screenshot {

namespace {

constexpr int kImageLeft = 16;
constexpr int kImageTop = 16;
// Least room between the double-size box and the file-type box beside it.
constexpr int kRowGap = 6;

QRect At(int left, int top, QSize size)
{
    return QRect(QPoint(left, top), size);
}

int RightEdge(const QRect &r)
{
    return r.left() + r.width();
}

} // namespace

ControlSizes FitControlSizes(const ControlSizes &needed, const ControlSizes &design)
{
    const auto wider = [](QSize designSize, QSize neededSize) {
        return QSize(std::max(designSize.width(), neededSize.width()), designSize.height());
    };
    ControlSizes s;
    s.CheckDouble = wider(design.CheckDouble, needed.CheckDouble);
    s.CheckAutoCopy = wider(design.CheckAutoCopy, needed.CheckAutoCopy);
    s.CheckAutoSave = wider(design.CheckAutoSave, needed.CheckAutoSave);
    s.CheckAutoInc = wider(design.CheckAutoInc, needed.CheckAutoInc);
    s.FileType = wider(design.FileType, needed.FileType);
    const int column = std::max({design.GetPicture.width(), needed.GetPicture.width(), needed.Delete.width(),
                                 needed.Close.width(), s.CheckAutoInc.width(),
                                 s.CheckDouble.width() + kRowGap + s.FileType.width()});
    s.GetPicture = QSize(column, design.GetPicture.height());
    s.Delete = QSize(column, design.Delete.height());
    s.Close = QSize(column, design.Close.height());
    const int copySave = std::max({design.Copy.width(), needed.Copy.width(), needed.Save.width()});
    s.Copy = QSize(copySave, design.Copy.height());
    s.Save = QSize(copySave, design.Save.height());
    return s;
}

namespace {

// The column's controls from the double-size box's top down, as designed.
struct ColumnTops {
    int Double = 0;
    int FileType = 0;
    int AutoInc = 0;
    int GetPicture = 0;
    int Delete = 0;
    int Copy = 0;
    int AutoCopy = 0;
    int Save = 0;
    int AutoSave = 0;
    int Close = 0;
};

ColumnTops TopsFrom(int doubleTop)
{
    ColumnTops t;
    t.Double = doubleTop;
    t.FileType = t.Double - 2;
    t.AutoInc = t.Double + 16;
    t.GetPicture = t.AutoInc + 24;
    t.Delete = t.GetPicture + 32;
    t.Copy = t.Delete + 32;
    t.AutoCopy = t.Copy + 4;
    t.Save = t.Copy + 32;
    t.AutoSave = t.Save + 4;
    t.Close = t.Save + 32;
    return t;
}

// The double-size box stands this far below the file name's top.
constexpr int kFileNameRow = 20;
// The file name's top below the picture.
constexpr int kFileNameGap = 5;

// The column with its left edge at `left`.
void PlaceColumn(FormLayout &l, int left, const ColumnTops &t, const ControlSizes &sizes)
{
    l.GetPicture = At(left, t.GetPicture, sizes.GetPicture);
    l.CheckDouble = At(left, t.Double, sizes.CheckDouble);
    l.CheckAutoInc = At(left, t.AutoInc, sizes.CheckAutoInc);
    l.Delete = At(left, t.Delete, sizes.Delete);
    l.Copy = At(left, t.Copy, sizes.Copy);
    l.Save = At(left, t.Save, sizes.Save);
    l.Close = At(left, t.Close, sizes.Close);
    l.FileType = At(RightEdge(l.GetPicture) - sizes.FileType.width(), t.FileType, sizes.FileType);
    l.CheckAutoCopy = At(RightEdge(l.Copy) + 5, t.AutoCopy, sizes.CheckAutoCopy);
    l.CheckAutoSave = At(RightEdge(l.Save) + 5, t.AutoSave, sizes.CheckAutoSave);
}

bool Fits(QSize client, QSize room)
{
    return room.isEmpty() || (client.width() <= room.width() && client.height() <= room.height());
}

// The column's width, the automatic boxes beside their buttons included.
int ColumnWidth(const ControlSizes &sizes)
{
    return std::max({sizes.GetPicture.width(), sizes.Copy.width() + 5 + sizes.CheckAutoCopy.width(),
                     sizes.Save.width() + 5 + sizes.CheckAutoSave.width()});
}

FormLayout BelowThePicture(QSize picture, const ControlSizes &sizes)
{
    FormLayout l;
    l.Controls = ControlsPlace::Below;
    l.Picture = picture;
    // The column is centred; the automatic boxes stand right of the copy
    // and save buttons, and everything keeps the picture's margin.
    const int column = sizes.GetPicture.width();
    const int rightOfColumn = ColumnWidth(sizes);
    int clientWidth = picture.width() + 2 * kImageLeft;
    while (clientWidth / 2 - column / 2 < kImageLeft ||
           clientWidth / 2 - column / 2 + rightOfColumn > clientWidth - kImageLeft)
        ++clientWidth;
    l.Image = QRect(QPoint((clientWidth - picture.width()) / 2, kImageTop), picture);
    l.FileNameTop = l.Image.top() + l.Image.height() + kFileNameGap;
    const ColumnTops t = TopsFrom(l.FileNameTop + kFileNameRow);
    l.Client = QSize(clientWidth, t.Close + sizes.Close.height() + kImageTop);
    PlaceColumn(l, clientWidth / 2 - column / 2, t, sizes);
    return l;
}

// The picture (or the part of it shown) at (16, 16), the column right of
// it with the file-type box level with the picture's top.
FormLayout BesideThePicture(QSize picture, QSize shown, const ControlSizes &sizes)
{
    FormLayout l;
    l.Controls = ControlsPlace::Beside;
    l.Picture = picture;
    l.Image = QRect(QPoint(kImageLeft, kImageTop), shown);
    l.Scrolls = shown != picture;
    l.FileNameTop = l.Image.top() + l.Image.height() + kFileNameGap;
    const ColumnTops t = TopsFrom(kImageTop + 2);
    const int columnLeft = RightEdge(l.Image) + kImageLeft;
    l.Client = QSize(columnLeft + ColumnWidth(sizes) + kImageLeft,
                     std::max(l.FileNameTop + kFileNameRow, t.Close + sizes.Close.height()) + kImageTop);
    PlaceColumn(l, columnLeft, t, sizes);
    return l;
}

} // namespace

FormLayout ComputeFormLayout(bool doubleSize, const ControlSizes &sizes, QSize room, int scrollBarExtent)
{
    const QSize picture = PictureSize(doubleSize);
    const FormLayout below = BelowThePicture(picture, sizes);
    if (Fits(below.Client, room))
        return below;
    const FormLayout beside = BesideThePicture(picture, picture, sizes);
    if (Fits(beside.Client, room))
        return beside;

    // The part of the picture that leaves room for the column beside it and
    // the file name under it; a scroll bar takes room across from itself.
    const int widest = room.width() - 3 * kImageLeft - ColumnWidth(sizes);
    const int highest = room.height() - 2 * kImageTop - kFileNameGap - kFileNameRow;
    bool vertical = false;
    bool horizontal = false;
    for (int pass = 0; pass < 2; ++pass) {
        vertical = picture.height() + (horizontal ? scrollBarExtent : 0) > highest;
        horizontal = picture.width() + (vertical ? scrollBarExtent : 0) > widest;
    }
    // Never so small that the scroll bars leave nothing of the picture.
    const int least = 2 * scrollBarExtent + kImageLeft;
    const QSize shown(std::max(least, std::min(picture.width() + (vertical ? scrollBarExtent : 0), widest)),
                      std::max(least, std::min(picture.height() + (horizontal ? scrollBarExtent : 0), highest)));
    return BesideThePicture(picture, shown, sizes);
}

QString ShortenFileName(const QString &name, int keep, int maxWidth,
                        const std::function<int(const QString &)> &textWidth)
{
    static const QString ellipsis = QStringLiteral(" ...");
    QString text = name;
    const int at = keep - 1;
    while (textWidth(text) > maxWidth) {
        if (at < 0 || at > text.size())
            break;
        QString shorter = text;
        shorter.remove(at, 5);
        shorter.insert(at, ellipsis);
        if (shorter.size() >= text.size())
            break;
        text = shorter;
    }
    return text;
}

FileNameLabel PlaceFileName(const QString &name, bool doubleSize, int clientWidth, int top, int height,
                            const std::function<int(const QString &)> &textWidth)
{
    const int room = std::max(0, clientWidth - 2 * kImageLeft);
    FileNameLabel label;
    label.Text = ShortenFileName(name, doubleSize ? 20 : 10, room, textWidth);
    const int width = std::min(textWidth(label.Text), room);
    label.Place = QRect(clientWidth / 2 - width / 2, top, width, height);
    return label;
}

} // namespace screenshot
