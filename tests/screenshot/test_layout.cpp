// Where the controls go at single and double size, and how a long file
// name is shortened for the label.

#include <gtest/gtest.h>

#include "screenshot/ScreenshotLayout.h"

using namespace screenshot;

TEST(ScreenshotLayout, SingleAndDoubleSize)
{
    const struct {
        bool doubleSize;
        QSize client;
        QRect image;
        int fileNameTop;
        QRect getPicture, close, fileType, autoCopy, autoSave, autoInc;
    } cases[] = {
        {false, {276, 574}, {16, 16, 244, 324}, 345, {52, 405, 172, 25}, {52, 533, 172, 25}, {168, 363, 56, 21},
         {179, 473, 48, 17}, {179, 505, 48, 17}, {52, 381, 143, 17}},
        {true, {520, 898}, {16, 16, 488, 648}, 669, {174, 729, 172, 25}, {174, 857, 172, 25}, {290, 687, 56, 21},
         {301, 797, 48, 17}, {301, 829, 48, 17}, {174, 705, 143, 17}},
    };
    for (const auto &c : cases) {
        const FormLayout l = ComputeFormLayout(c.doubleSize);
        EXPECT_EQ(l.Client, c.client) << c.doubleSize;
        EXPECT_EQ(l.Image, c.image) << c.doubleSize;
        EXPECT_EQ(l.FileNameTop, c.fileNameTop) << c.doubleSize;
        EXPECT_EQ(l.GetPicture, c.getPicture) << c.doubleSize;
        EXPECT_EQ(l.Close, c.close) << c.doubleSize;
        EXPECT_EQ(l.FileType, c.fileType) << c.doubleSize;
        EXPECT_EQ(l.CheckAutoCopy, c.autoCopy) << c.doubleSize;
        EXPECT_EQ(l.CheckAutoSave, c.autoSave) << c.doubleSize;
        EXPECT_EQ(l.CheckAutoInc, c.autoInc) << c.doubleSize;
        // The column under the capture button.
        for (const QRect &r : {l.CheckDouble, l.Delete, l.Copy, l.Save})
            EXPECT_EQ(r.left(), c.getPicture.left()) << c.doubleSize;
        EXPECT_EQ(l.Delete.top(), l.GetPicture.top() + 32);
        EXPECT_EQ(l.Copy.top(), l.Delete.top() + 32);
        EXPECT_EQ(l.Save.top(), l.Copy.top() + 32);
    }
}

TEST(ScreenshotLayout, LongNamesKeepTheirStartAndEnd)
{
    // One unit per character.
    const auto chars = [](const QString &s) { return int(s.size()); };
    const QString name = QStringLiteral("/home/user/Documents/Tavrolix/VELOR41TFT/Screenshot000042.png");

    EXPECT_EQ(ShortenFileName(name, 10, 200, chars), name); // fits whole
    EXPECT_EQ(ShortenFileName(name, 10, int(name.size()), chars), name);

    const QString single = ShortenFileName(name, 10, 30, chars);
    EXPECT_EQ(single, name.left(9) + " ..." + name.right(30 - 13));
    const QString twice = ShortenFileName(name, 20, 40, chars);
    EXPECT_EQ(twice, name.left(19) + " ..." + name.right(40 - 23));

    // Too narrow for even the start and the ellipsis: the shortening stops
    // once nothing follows the ellipsis.
    EXPECT_EQ(ShortenFileName(name, 10, 5, chars), name.left(9) + " ...");
    // A name shorter than the part that is kept is left as it is.
    EXPECT_EQ(ShortenFileName(QStringLiteral("abc"), 10, 1, chars), QStringLiteral("abc"));
}

// Texts wider than the design: the column takes the widest of its
// buttons, the size box and the file-type box beside each other; the
// window grows until everything keeps the picture's margin, and the
// picture is centred above.
TEST(ScreenshotLayout, WideTextsWidenTheColumnAndTheWindow)
{
    ControlSizes needed;
    needed.CheckDouble = {130, 19};
    needed.FileType = {70, 24};
    needed.CheckAutoInc = {150, 19};
    needed.GetPicture = {160, 27};
    needed.Delete = {230, 27};
    needed.Close = {80, 27};
    needed.Copy = {190, 27};
    needed.Save = {140, 27};
    needed.CheckAutoCopy = {60, 19};
    needed.CheckAutoSave = {60, 19};
    const ControlSizes fitted = FitControlSizes(needed);
    EXPECT_EQ(fitted.GetPicture, QSize(230, 25));
    EXPECT_EQ(fitted.Delete, QSize(230, 25));
    EXPECT_EQ(fitted.Close, QSize(230, 25));
    EXPECT_EQ(fitted.Copy, QSize(190, 25));
    EXPECT_EQ(fitted.Save, QSize(190, 25));
    EXPECT_EQ(fitted.CheckDouble, QSize(130, 17));
    EXPECT_EQ(fitted.FileType, QSize(70, 21));
    EXPECT_EQ(fitted.CheckAutoCopy, QSize(60, 17));
    // Narrow needs keep the design.
    EXPECT_EQ(FitControlSizes(ControlSizes{}).GetPicture, QSize(172, 25));
    EXPECT_EQ(FitControlSizes(ControlSizes{}).Copy, QSize(122, 25));

    for (const bool doubleSize : {false, true}) {
        const FormLayout l = ComputeFormLayout(doubleSize, fitted);
        const int pictureWidth = doubleSize ? 488 : 244;
        EXPECT_GE(l.Client.width(), pictureWidth + 32);
        EXPECT_EQ(l.Client.height(), doubleSize ? 898 : 574);
        EXPECT_EQ(l.Image.left(), (l.Client.width() - pictureWidth) / 2);
        EXPECT_EQ(l.GetPicture.left(), l.Client.width() / 2 - 230 / 2);
        EXPECT_GE(l.GetPicture.left(), 16);
        EXPECT_LE(l.CheckAutoCopy.left() + l.CheckAutoCopy.width(), l.Client.width() - 16);
        EXPECT_EQ(l.CheckAutoCopy.left(), l.Copy.left() + 190 + 5);
        EXPECT_EQ(l.FileType.left() + 70, l.GetPicture.left() + 230);
        EXPECT_LT(l.CheckDouble.left() + 130, l.FileType.left());
        // No wider than it needs.
        if (l.Client.width() > pictureWidth + 32) {
            EXPECT_EQ(l.CheckAutoCopy.left() + l.CheckAutoCopy.width(), l.Client.width() - 16);
        }
    }
}
