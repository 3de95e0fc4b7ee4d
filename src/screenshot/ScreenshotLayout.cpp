#include "screenshot/ScreenshotLayout.h"

#include "screenshot/ScreenshotImage.h"

namespace screenshot {

namespace {

constexpr int kImageLeft = 16;
constexpr int kImageTop = 16;

QRect At(int left, int top, QSize size)
{
    return QRect(QPoint(left, top), size);
}

int RightEdge(const QRect &r)
{
    return r.left() + r.width();
}

} // namespace

FormLayout ComputeFormLayout(bool doubleSize, const ControlSizes &sizes)
{
    FormLayout l;
    l.Image = QRect(QPoint(kImageLeft, kImageTop), PictureSize(doubleSize));
    const int clientWidth = l.Image.width() + 2 * kImageLeft;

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
