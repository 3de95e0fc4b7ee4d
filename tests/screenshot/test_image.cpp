// The shown picture: RGB565 words to colours, the blue and white frame, and
// where the screen lands inside it at single and double size.

#include <gtest/gtest.h>

#include "screenshot/ScreenshotImage.h"

#include <QColor>

using namespace screenshot;

namespace {

// The struct compares all three channels, and its operator<< below lets EXPECT_EQ print a mismatch
// readably.
struct Rgb {
    int r, g, b;
    bool operator==(const Rgb &) const = default;
};

Rgb RgbOf(QRgb c)
{
    return {qRed(c), qGreen(c), qBlue(c)};
}

// This matches the layout ScreenPicture reads: 240 words per line, two bytes per word, low byte
// first.
void PutWord(device::ScreenImage &screen, int x, int y, quint16 word)
{
    const std::size_t at = (std::size_t(y) * 240 + std::size_t(x)) * 2;
    screen[at] = quint8(word & 0xFF);
    screen[at + 1] = quint8(word >> 8);
}

std::ostream &operator<<(std::ostream &os, const Rgb &c)
{
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

} // namespace

TEST(ScreenshotImage, PixelWordsGiveTheirColours)
{
    const struct {
        quint16 word;
        Rgb rgb;
    } cases[] = {
        {0x0000, {0, 0, 0}},       {0xFFFF, {255, 255, 255}}, {0xF800, {255, 0, 0}},
        {0x07C0, {0, 255, 0}},     {0x0020, {0, 0, 0}},       {0x001F, {0, 0, 255}},
        {0x0841, {8, 8, 8}},       {0x8410, {131, 131, 131}}, {0x07E0, {0, 255, 0}},
    };
    // The cases show that green keeps only its top five bits: 0x0020 gives black and 0x07C0 full
    // green. Each five-bit value v becomes v*255/31, rounded down. For example, 0x8410 has 16 in
    // every channel, which gives 131; 0x0841 has 1, which gives 8.
    for (const auto &c : cases)
        EXPECT_EQ(RgbOf(Rgb565ToRgb(c.word)), c.rgb) << std::hex << c.word;
}

TEST(ScreenshotImage, FrameRingsAreClosedAndTheScreenSitsInside)
{
    for (bool doubleSize : {false, true}) {
        device::ScreenImage screen{};
        PutWord(screen, 0, 0, 0xF800);     // first word red
        PutWord(screen, 239, 319, 0x001F); // last word blue
        PutWord(screen, 1, 0, 0x0841);
        const QImage p = ScreenPicture(screen, doubleSize);
        const int s = doubleSize ? 2 : 1;
        ASSERT_EQ(p.size(), doubleSize ? QSize(488, 648) : QSize(244, 324));
        EXPECT_EQ(p.format(), QImage::Format_RGB32);

        const Rgb blue{0, 0, 255}, white{255, 255, 255};
        const int w = p.width(), h = p.height();
        // Every pixel of the rings, corners included.
        for (int ring = 0; ring < 2; ++ring) {
            const Rgb colour = ring == 0 ? blue : white;
            for (int t = 0; t < s; ++t) {
                // "in" is the inset from the edge. Ring 0 (blue) covers insets 0 to s-1 and ring 1
                // (white) covers s to 2s-1. At double size that is blue at 0-1, white at 2-3, and
                // the screen from 4.
                const int in = ring * s + t;
                for (int x = in; x < w - in; ++x) {
                    ASSERT_EQ(RgbOf(p.pixel(x, in)), colour) << doubleSize << " x " << x << " row " << in;
                    ASSERT_EQ(RgbOf(p.pixel(x, h - 1 - in)), colour) << doubleSize << " x " << x;
                }
                for (int y = in; y < h - in; ++y) {
                    ASSERT_EQ(RgbOf(p.pixel(in, y)), colour) << doubleSize << " y " << y;
                    ASSERT_EQ(RgbOf(p.pixel(w - 1 - in, y)), colour) << doubleSize << " y " << y;
                }
            }
        }
        // The first word at (2, 2) or the block (4, 4)..(5, 5); the last at
        // (241, 321) or (482, 642)..(483, 643).
        for (int dy = 0; dy < s; ++dy) {
            for (int dx = 0; dx < s; ++dx) {
                EXPECT_EQ(RgbOf(p.pixel(2 * s + dx, 2 * s + dy)), (Rgb{255, 0, 0})) << doubleSize;
                EXPECT_EQ(RgbOf(p.pixel(2 * s + s + dx, 2 * s + dy)), (Rgb{8, 8, 8})) << doubleSize;
                EXPECT_EQ(RgbOf(p.pixel(2 * s + 239 * s + dx, 2 * s + 319 * s + dy)), blue) << doubleSize;
            }
        }
        // Just inside the white ring: a black screen pixel, not frame.
        EXPECT_EQ(RgbOf(p.pixel(2 * s + 2 * s, 2 * s)), (Rgb{0, 0, 0}));
        EXPECT_EQ(RgbOf(p.pixel(w - 1 - 2 * s, h - 1 - 2 * s - s)), (Rgb{0, 0, 0}));
    }
}

TEST(ScreenshotImage, DoubleSizeIsTheSinglePictureScaledByTwo)
{
    device::ScreenImage screen{};
    for (std::size_t i = 0; i < screen.size(); ++i)
        screen[i] = quint8(i * 37 + (i >> 9));
    const QImage single = ScreenPicture(screen, false);
    const QImage twice = ScreenPicture(screen, true);
    for (int y = 0; y < 320; ++y)
        for (int x = 0; x < 240; ++x) {
            const QRgb c = single.pixel(x + 2, y + 2);
            // Each single-size screen pixel at (x+2, y+2) must fill the whole 2x2 block that
            // starts at (2x+4, 2y+4) in the double picture.
            ASSERT_EQ(twice.pixel(2 * x + 4, 2 * y + 4), c);
            ASSERT_EQ(twice.pixel(2 * x + 5, 2 * y + 5), c);
            ASSERT_EQ(twice.pixel(2 * x + 5, 2 * y + 4), c);
            ASSERT_EQ(twice.pixel(2 * x + 4, 2 * y + 5), c);
        }
}
