// GIF pictures through giflib.

#include "platform/widgets/ReportExport.h"

#include <gif_lib.h>

#include <algorithm>
#include <new>
#include <vector>

namespace platform {

namespace {

// giflib's output callback: it appends each chunk to the QByteArray passed to EGifOpen as user
// data and returns the count written. Returning 0 for bad arguments or when memory runs out counts
// as a failed write in giflib, and catching bad_alloc keeps the exception out of giflib's C
// frames.
int AppendToBuffer(GifFileType *gif, const GifByteType *data, int length)
{
    if (!gif || !gif->UserData || !data || length < 0)
        return 0;
    auto *buffer = static_cast<QByteArray *>(gif->UserData);
    try {
        buffer->append(reinterpret_cast<const char *>(data), length);
    } catch (const std::bad_alloc &) {
        return 0;
    }
    return length;
}

// Closes the encoder whatever happened before; giflib frees it.
bool CloseGif(GifFileType *gif)
{
    int error = 0;
    return EGifCloseFile(gif, &error) == GIF_OK;
}

} // namespace

// The picture is converted to 8-bit indexed colour without dithering; the conversion can still
// give a null picture or a palette outside 1 to 256 entries, and such a picture is not encoded.
QByteArray EncodeGif(const QImage &source)
{
    if (source.isNull() || source.width() > 65535 || source.height() > 65535)
        return {};
    const QImage image = source.convertToFormat(QImage::Format_Indexed8, Qt::AvoidDither | Qt::ThresholdDither);
    if (image.isNull() || image.colorCount() < 1 || image.colorCount() > 256)
        return {};

    // A colour map of a power of two entries, unused ones black.
    int mapSize = 2;
    // The map size is the next power of two from 2 upward; for example, 5 colours go 2, 4, 8,
    // giving 8 entries, and a single colour still gets 2.
    while (mapSize < image.colorCount())
        mapSize *= 2;
    std::vector<GifColorType> colours(static_cast<std::size_t>(mapSize), GifColorType{0, 0, 0});
    for (int i = 0; i < image.colorCount(); ++i) {
        const QRgb c = image.color(i);
        colours[static_cast<std::size_t>(i)] =
            GifColorType{static_cast<GifByteType>(qRed(c)), static_cast<GifByteType>(qGreen(c)),
                         static_cast<GifByteType>(qBlue(c))};
    }
    // The map is freed on every path from here, including after EGifCloseFile.
    ColorMapObject *map = GifMakeMapObject(mapSize, colours.data());
    if (!map)
        return {};

    QByteArray bytes;
    int error = 0;
    GifFileType *gif = EGifOpen(&bytes, AppendToBuffer, &error);
    if (!gif) {
        GifFreeMapObject(map);
        return {};
    }
    // There is one global map with an 8-bit colour resolution and background index 0, and one
    // non-interlaced image over the whole screen with no local map, so pixel values index the
    // global map.
    bool ok = EGifPutScreenDesc(gif, image.width(), image.height(), 8, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, image.width(), image.height(), false, nullptr) == GIF_OK;
    // Each row is copied into a buffer because EGifPutLine takes a non-const pointer. Only width
    // bytes of a scan line are passed, so any row padding is left out.
    std::vector<GifPixelType> line(static_cast<std::size_t>(image.width()));
    for (int y = 0; ok && y < image.height(); ++y) {
        const uchar *scan = image.constScanLine(y);
        std::copy(scan, scan + image.width(), line.begin());
        ok = EGifPutLine(gif, line.data(), image.width()) == GIF_OK;
    }
    // The close runs even after a failed put, because it frees the encoder; its result is checked
    // first so that a failed close also fails the picture.
    ok = CloseGif(gif) && ok;
    GifFreeMapObject(map);
    return ok ? bytes : QByteArray();
}

} // namespace platform
