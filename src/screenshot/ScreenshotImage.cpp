/*
 * Turns the instrument's 240 x 320 RGB565 screen buffer into the framed picture the window shows.
 * ScreenPicture makes an opaque picture of PictureSize, fills it black, has DrawFrame paint two
 * rings through Ring, then copies every screen pixel, converted by Rgb565ToRgb, as a 1 x 1 or 2 x
 * 2 block inside the frame.
 */
#include "screenshot/ScreenshotImage.h"

#include <cstddef>

namespace screenshot {

namespace {

constexpr int kScreenWidth = 240;
constexpr int kScreenHeight = 320;
constexpr QRgb kFrameBlue = 0xFF0000FFu;
constexpr QRgb kFrameWhite = 0xFFFFFFFFu;

int Scale5(unsigned v)
{
    // Masks to 5 bits itself, so callers pass the shifted word unmasked; e.g. v = 8 gives 2040 /
    // 31 = 65.
    return static_cast<int>((v & 31u) * 255u / 31u);
}

// One ring of the given thickness whose outer edge lies `inset` pixels
// inside the picture's edge.
void Ring(QImage &picture, int inset, int thickness, QRgb colour)
{
    const int w = picture.width();
    const int h = picture.height();
    for (int t = 0; t < thickness; ++t) {
        const int top = inset + t;
        const int bottom = h - 1 - inset - t;
        const int left = inset + t;
        const int right = w - 1 - inset - t;
        // Each pass spans the ring's full outer width and height, so the corners are filled.
        for (int x = inset; x < w - inset; ++x) {
            picture.setPixel(x, top, colour);
            picture.setPixel(x, bottom, colour);
        }
        for (int y = inset; y < h - inset; ++y) {
            picture.setPixel(left, y, colour);
            picture.setPixel(right, y, colour);
        }
    }
}

} // namespace

QSize PictureSize(bool doubleSize)
{
    // The frame takes 2 pixels a side (4 in double size): 240 + 4 = 244, 2 * 240 + 8 = 488.
    return doubleSize ? QSize(2 * kScreenWidth + 8, 2 * kScreenHeight + 8) : QSize(kScreenWidth + 4, kScreenHeight + 4);
}

QRgb Rgb565ToRgb(quint16 word)
{
    return qRgb(Scale5(word >> 11), Scale5(word >> 6), Scale5(word));
}

void DrawFrame(QImage &picture, bool doubleSize)
{
    const int thickness = doubleSize ? 2 : 1;
    Ring(picture, 0, thickness, kFrameBlue);
    // The white ring begins where the blue one ends.
    Ring(picture, thickness, thickness, kFrameWhite);
}

QImage ScreenPicture(const device::ScreenImage &screen, bool doubleSize)
{
    QImage picture(PictureSize(doubleSize), QImage::Format_RGB32);
    picture.fill(Qt::black);
    DrawFrame(picture, doubleSize);
    const int scale = doubleSize ? 2 : 1;
    // The frame's total thickness, 2 or 4.
    const int origin = 2 * scale;
    for (int y = 0; y < kScreenHeight; ++y) {
        // Each screen row is 480 bytes, two per pixel.
        const quint8 *line = screen.data() + static_cast<std::size_t>(y) * kScreenWidth * 2;
        for (int dy = 0; dy < scale; ++dy) {
            auto *row = reinterpret_cast<QRgb *>(picture.scanLine(origin + y * scale + dy));
            for (int x = 0; x < kScreenWidth; ++x) {
                // Low byte first: bytes 0x1F, 0x00 give 0x001F, blue 31, shown as 255.
                const quint16 word = static_cast<quint16>(line[2 * x] | (line[2 * x + 1] << 8));
                const QRgb colour = Rgb565ToRgb(word);
                for (int dx = 0; dx < scale; ++dx)
                    row[origin + x * scale + dx] = colour;
            }
        }
    }
    return picture;
}

} // namespace screenshot
