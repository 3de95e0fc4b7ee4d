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

FormLayout ComputeFormLayout(bool doubleSize, const ControlSizes &sizes)
{
    FormLayout l;
    const QSize picture = PictureSize(doubleSize);
    // The column is centred; the automatic boxes stand right of the copy
    // and save buttons, and everything keeps the picture's margin.
    const int column = sizes.GetPicture.width();
    const int rightOfColumn = std::max({column, sizes.Copy.width() + 5 + sizes.CheckAutoCopy.width(),
                                        sizes.Save.width() + 5 + sizes.CheckAutoSave.width()});
    int clientWidth = picture.width() + 2 * kImageLeft;
    while (clientWidth / 2 - column / 2 < kImageLeft ||
           clientWidth / 2 - column / 2 + rightOfColumn > clientWidth - kImageLeft)
        ++clientWidth;
    l.Image = QRect(QPoint((clientWidth - picture.width()) / 2, kImageTop), picture);

    l.FileNameTop = l.Image.top() + l.Image.height() + 5;
    const int doubleTop = l.FileNameTop + 20;
    const int fileTypeTop = doubleTop - 2;
    const int autoIncTop = doubleTop + 16;
    const int getPictureTop = autoIncTop + 24;
    const int deleteTop = getPictureTop + 32;
    const int copyTop = deleteTop + 32;
    const int autoCopyTop = copyTop + 4;
    const int saveTop = copyTop + 32;
    const int autoSaveTop = saveTop + 4;
    const int closeTop = saveTop + 32;
    l.Client = QSize(clientWidth, closeTop + sizes.Close.height() + kImageTop);

    const int left = clientWidth / 2 - sizes.GetPicture.width() / 2;
    l.GetPicture = At(left, getPictureTop, sizes.GetPicture);
    l.CheckDouble = At(left, doubleTop, sizes.CheckDouble);
    l.CheckAutoInc = At(left, autoIncTop, sizes.CheckAutoInc);
    l.Delete = At(left, deleteTop, sizes.Delete);
    l.Copy = At(left, copyTop, sizes.Copy);
    l.Save = At(left, saveTop, sizes.Save);
    l.Close = At(left, closeTop, sizes.Close);
    l.FileType = At(RightEdge(l.GetPicture) - sizes.FileType.width(), fileTypeTop, sizes.FileType);
    l.CheckAutoCopy = At(RightEdge(l.Copy) + 5, autoCopyTop, sizes.CheckAutoCopy);
    l.CheckAutoSave = At(RightEdge(l.Save) + 5, autoSaveTop, sizes.CheckAutoSave);
    return l;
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

} // namespace screenshot
