// The screenshot files: numbered names, the extension rule, the write of a
// picture in each type, and which files count as our screenshots.

#include <gtest/gtest.h>

#include "screenshot/ScreenshotFiles.h"
#include "screenshot/ScreenshotImage.h"
#include "screenshot/ScreenshotTexts.h"

#include "platform/FileErrors.h"
#include "platform/Language.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

using namespace screenshot;

namespace {

// Writes the bytes (one "x" by default) to a new or truncated file. A failed ASSERT here leaves
// only this helper, but the calling test is still marked failed.
void Touch(const QString &path, const QByteArray &bytes = "x")
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// The trailing slash lets callers add a bare file name, and GenerateFileName's expected results
// are simply folder + name.
QString Folder(const QTemporaryDir &dir)
{
    return dir.path() + QLatin1Char('/');
}

} // namespace

// GenerateFileName counts up from a six-digit 000000 and returns the first number with no entry
// under that base and extension.
TEST(ScreenshotFiles, NumberedNameTakesTheLowestFreeNumber)
{
    QTemporaryDir dir;
    const QString folder = Folder(dir);
    const QString base = QStringLiteral("Screenshot");
    // An empty folder gives number 000000.
    EXPECT_EQ(GenerateFileName(folder, base, QStringLiteral(".png")), folder + "Screenshot000000.png");

    Touch(folder + "Screenshot000000.png");
    Touch(folder + "Screenshot000002.png");
    Touch(folder + "Screenshot000001.jpg"); // another type does not take the number
    // Here .png has 000000 and 000002 taken, so it gets 000001. The .jpg file holds only 000001,
    // so .jpg still gets 000000.
    EXPECT_EQ(GenerateFileName(folder, base, QStringLiteral(".png")), folder + "Screenshot000001.png");
    EXPECT_EQ(GenerateFileName(folder, base, QStringLiteral(".jpg")), folder + "Screenshot000000.jpg");

    // A link that leads nowhere still takes its number, and is not written
    // through.
    ASSERT_TRUE(QFile::link(folder + "nowhere/x.png", folder + "Screenshot000001.png"));
    // This link leads to an existing file. Together with the dangling link, numbers 000000 to
    // 000003 are all taken by two files and two links.
    ASSERT_TRUE(QFile::link(folder + "Screenshot000000.png", folder + "Screenshot000003.png"));
    // Number 000004 is returned, so an entry counts as taken whether it is a file, a working link
    // or a broken link.
    EXPECT_EQ(GenerateFileName(folder, base, QStringLiteral(".png")), folder + "Screenshot000004.png");
}

TEST(ScreenshotFiles, SaveNameGetsTheChosenTypesExtension)
{
    // The cases show that only a final ".png", ".bmp" or ".jpg" is swapped for the chosen one.
    // ".jpeg", an upper-case ".PNG" and a missing extension all get the new one appended instead.
    // A dot in the folder name is ignored, and in "a.b.png" only the last part is replaced.
    const struct {
        const char *name;
        const char *ext;
        const char *expected;
    } cases[] = {
        {"/d/a.png", ".png", "/d/a.png"},       {"/d/a.bmp", ".png", "/d/a.png"},
        {"/d/a.jpeg", ".png", "/d/a.jpeg.png"}, {"/d/a", ".png", "/d/a.png"},
        {"/d/a.PNG", ".png", "/d/a.PNG.png"},   {"/d/a.jpg", ".bmp", "/d/a.bmp"},
        {"/d.x/a", ".jpg", "/d.x/a.jpg"},       {"/d/a.b.png", ".jpg", "/d/a.b.jpg"},
    };
    // Each case prints its name and extension when it fails, so a broken row can be found.
    for (const auto &c : cases)
        EXPECT_EQ(NameWithExtension(QString::fromUtf8(c.name), QString::fromUtf8(c.ext)), QString::fromUtf8(c.expected))
            << c.name << " " << c.ext;
}

TEST(ScreenshotFiles, FileTypeSettingAndItems)
{
    const struct {
        const char *text;
        int item;
    } cases[] = {{".bmp", kItemBmp}, {".jpg", kItemJpg}, {".png", kItemPng}, {"", kItemPng},
                 {".BMP", kItemPng}, {".bmpx", kItemBmp}, {".jpeg", kItemPng}, {"bmp", kItemPng}};
    // ".bmpx" still maps to the bmp item, while ".BMP", ".jpeg", "bmp" and the empty text fall
    // back to png. The match is therefore on leading, case-sensitive text, with png as the
    // default.
    for (const auto &c : cases)
        EXPECT_EQ(ItemForFileType(QString::fromUtf8(c.text)), c.item) << c.text;
    EXPECT_EQ(ItemExtension(kItemBmp), ".bmp");
    EXPECT_EQ(ItemExtension(kItemPng), ".png");
    EXPECT_EQ(ItemExtension(kItemJpg), ".jpg");
    // An item outside the three known ones has no extension.
    EXPECT_TRUE(ItemExtension(3).isEmpty());
    EXPECT_TRUE(ItemExtension(-1).isEmpty());
    // The second argument picks the language: 0 gives the Russian label and 1 the English one.
    // Each filter is "label|pattern".
    EXPECT_EQ(ScreenshotFilter(kItemPng, 1), "png-files (*.png)|*.png");
    EXPECT_EQ(ScreenshotFilter(kItemBmp, 0), QString::fromUtf8("bmp-файлы (*.bmp)|*.bmp"));
    EXPECT_EQ(ScreenshotFilter(kItemJpg, 1), "jpg-files (*.jpg)|*.jpg");
    // An unknown item (3) or an unknown language (2) gives an empty filter.
    EXPECT_TRUE(ScreenshotFilter(3, 1).isEmpty());
    EXPECT_TRUE(ScreenshotFilter(0, 2).isEmpty());
}

TEST(ScreenshotFiles, PictureIsWrittenInEachTypeAndDecodes)
{
    QTemporaryDir dir;
    device::ScreenImage screen{};
    for (std::size_t i = 0; i < screen.size(); ++i)
        screen[i] = quint8(i * 13);
    const QImage picture = ScreenPicture(screen, false);

    const struct {
        const char *ext;
        const char *format;
    } types[] = {{".png", "png"}, {".bmp", "bmp"}, {".jpg", "jpeg"}};
    for (const auto &t : types) {
        const QString path = Folder(dir) + "Screenshot" + QString::fromUtf8(t.ext);
        QString error;
        ASSERT_TRUE(WritePictureFile(picture, path, QString::fromUtf8(t.ext), &error)) << error.toStdString();
        QImageReader reader(path);
        EXPECT_EQ(reader.format(), QByteArray(t.format)) << t.ext;
        const QImage back = reader.read();
        // Size 244x324 is the 240x320 screen plus the two-pixel frame on each side.
        ASSERT_EQ(back.size(), QSize(244, 324)) << t.ext;
        // JPEG is lossy, so for it only the format and the size are checked.
        if (QByteArray(t.format) != "jpeg") {
            EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), picture) << t.ext; // lossless
        }
    }
    // Nothing but the three files is left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

// The instrument's screen is mostly one-pixel coloured text on a plain
// background: a JPEG must keep it (quality and full colour resolution).
TEST(ScreenshotFiles, JpegKeepsOnePixelColouredText)
{
    QTemporaryDir dir;
    device::ScreenImage screen{};
    const quint16 colours[] = {0xF800, 0xFFC0, 0x07DF, 0x001F, 0xFFFF};
    // Rows run from 8 in steps of 6. A pixel is drawn where (x*7+y)%5 is below 2. For y=8, x=4 is
    // drawn ((28+8)%5 is 1) and x=5 is not ((35+8)%5 is 3).
    for (int y = 8; y < 312; y += 6) {
        for (int x = 4; x < 236; ++x) {
            if ((x * 7 + y) % 5 >= 2)
                continue;
            // The colour changes every three columns and shifts from row to row, so neighbouring
            // strokes differ in colour.
            const quint16 word = colours[(x / 3 + y) % 5];
            // Each pixel word takes two bytes with the low byte first, and a line is 240 words
            // long.
            const std::size_t at = (std::size_t(y) * 240 + std::size_t(x)) * 2;
            screen[at] = quint8(word & 0xFF);
            screen[at + 1] = quint8(word >> 8);
        }
    }
    const QImage picture = ScreenPicture(screen, false);
    const QString path = Folder(dir) + "Screenshot.jpg";
    QString error;
    ASSERT_TRUE(WritePictureFile(picture, path, ".jpg", &error)) << error.toStdString();
    QImageReader reader(path);
    ASSERT_EQ(reader.format(), QByteArray("jpeg"));
    const QImage back = reader.read().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(back.size(), picture.size());
    long long total = 0;
    int worst = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb a = picture.pixel(x, y);
            const QRgb b = back.pixel(x, y);
            // d is the largest difference over the three channels at one pixel.
            const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                    std::abs(qBlue(a) - qBlue(b))});
            total += d;
            worst = std::max(worst, d);
        }
    }
    // The mean runs over the whole picture, frame and background included.
    const double mean = double(total) / double(picture.width() * picture.height());
    // Quality 75 with 4:2:0 colours gives a mean of about 15 and strokes
    // off by up to 250; what is written here keeps every stroke's colour.
    EXPECT_LT(mean, 6.0);
    // Besides the low mean, no single channel may be off by 64 or more anywhere.
    EXPECT_LT(worst, 64);
}

TEST(ScreenshotFiles, FailedWriteIsReportedAndLeavesTheOldFile)
{
    QTemporaryDir dir;
    const QImage picture = ScreenPicture(device::ScreenImage{}, false);
    QString error;
    // A folder that is a file.
    Touch(Folder(dir) + "plain");
    // A path that passes through a plain file fails with ENOTDIR.
    const QString throughFile = Folder(dir) + "plain/Screenshot.png";
    // The reason in the user's language.
    for (const int lang : {0, 1}) {
        // LangIndex is process-wide. Both languages are tried, and the reason text must come in
        // the language that is set.
        platform::LangIndex = lang;
        EXPECT_FALSE(WritePictureFile(picture, throughFile, ".png", &error));
        EXPECT_EQ(error, platform::WithReason(OwnText(WindowText::CannotWriteFile, lang).arg(throughFile),
                                              platform::FileErrorText(ENOTDIR, lang)));
    }
    // The language is left at 1 for whatever runs later in the process.
    platform::LangIndex = 1;
    // A target that is a folder is never replaced.
    ASSERT_TRUE(QDir().mkpath(Folder(dir) + "Screenshot.png"));
    // The error is cleared so the check that it is non-empty proves this call set it.
    error.clear();
    EXPECT_FALSE(WritePictureFile(picture, Folder(dir) + "Screenshot.png", ".png", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QFileInfo(Folder(dir) + "Screenshot.png").isDir());
}

TEST(ScreenshotFiles, OnlyOurScreenshotsAreListedAndRemoved)
{
    QTemporaryDir dir;
    QTemporaryDir outside;
    const QString f = Folder(dir);
    // These names are counted: the bare base or exactly six digits, then a lower-case .png, .bmp
    // or .jpg.
    for (const char *name : {"Screenshot.png", "Screenshot.bmp", "Screenshot.jpg", "Screenshot000000.png",
                             "Screenshot999999.jpg"})
        Touch(f + name);
    // Not ours.
    for (const char *name : {"Screenshot notes.txt", "Screenshot", "Screenshot.PNG", "screenshot.png",
                             "Screenshot00001.png", "Screenshot0000001.png", "Screenshot000000.png.bak",
                             "Screenshot000000.gif", "VELOR41TFT.ini", "LogUSB.log"})
        Touch(f + name);
    // This entry has a screenshot name but is a folder, so it must not be listed.
    ASSERT_TRUE(QDir().mkpath(f + "Screenshot000001.png")); // a folder
    // A link with our name: neither it nor what it leads to is touched.
    Touch(Folder(outside) + "precious.png", "keep me");
    ASSERT_TRUE(QFile::link(Folder(outside) + "precious.png", f + "Screenshot000002.png"));
    // Ours, but in a subfolder.
    ASSERT_TRUE(QDir().mkpath(f + "sub"));
    Touch(f + "sub/Screenshot.png");

    QStringList names;
    // The listing covers only regular files directly in the folder, and it is sorted by name, as
    // the expected order shows. Five- and seven-digit numbers, .gif files, upper-case extensions,
    // folders, links and the subfolder are all excluded.
    const QStringList listed = ScreenshotFiles(f);
    for (const QString &p : listed)
        names << QFileInfo(p).fileName();
    EXPECT_EQ(names, (QStringList{"Screenshot.bmp", "Screenshot.jpg", "Screenshot.png", "Screenshot000000.png",
                                  "Screenshot999999.jpg"}));
    // Every listed file must be removable.
    for (const QString &p : listed)
        EXPECT_TRUE(RemoveScreenshotFile(p)) << p.toStdString();
    // A link with a screenshot name is refused, and so is a name that is not a screenshot. Both
    // calls return false and touch nothing.
    EXPECT_FALSE(RemoveScreenshotFile(f + "Screenshot000002.png"));
    EXPECT_FALSE(RemoveScreenshotFile(f + "LogUSB.log"));

    EXPECT_TRUE(ScreenshotFiles(f).isEmpty());
    EXPECT_TRUE(QFileInfo(f + "Screenshot000002.png").isSymLink());
    QFile kept(Folder(outside) + "precious.png");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The link's target keeps its contents, so the removal did not follow the link.
    EXPECT_EQ(kept.readAll(), QByteArray("keep me"));
    for (const char *name : {"Screenshot notes.txt", "Screenshot", "Screenshot.PNG", "screenshot.png",
                             "Screenshot000000.png.bak", "VELOR41TFT.ini", "sub/Screenshot.png"})
        EXPECT_TRUE(QFileInfo::exists(f + name)) << name;
    EXPECT_TRUE(QFileInfo(f + "Screenshot000001.png").isDir());
}
