#pragma once
// The instrument's screen as the window shows it: the 240 x 320 RGB565
// picture inside a blue and white frame, 244 x 324 pixels in single size and
// 488 x 648 in double size (every screen pixel a 2 x 2 block).
//
// The pixel word is read as 5 bits red (15..11), 5 bits green (10..6) and
// 5 bits blue (4..0); bit 5 takes no part. Each 5-bit value v becomes
// v * 255 / 31, truncated: 0 -> 0, 1 -> 8, 16 -> 131, 31 -> 255.

#include "device/DeviceState.h"

#include <QImage>
#include <QRgb>
#include <QSize>

namespace screenshot {

// Size of the shown picture, frame included.
QSize PictureSize(bool doubleSize);

// The colour of one pixel word.
QRgb Rgb565ToRgb(quint16 word);

// Paints the frame on a picture of PictureSize(doubleSize): the blue ring
// (one pixel wide, two in double size) outside, the white ring inside it.
// The pixels inside the frame stay as they are.
void DrawFrame(QImage &picture, bool doubleSize);

// The whole picture: the frame, and the screen at (2, 2) in single size or
// at (4, 4) in double size. Format RGB32, opaque.
QImage ScreenPicture(const device::ScreenImage &screen, bool doubleSize);

} // namespace screenshot
