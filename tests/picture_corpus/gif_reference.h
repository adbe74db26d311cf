// The reference decoder and encoder for the picture's comparisons and
// benchmark: giflib, reading and writing GIF streams held in memory.
#pragma once

#include <gif_lib.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

namespace gif_reference {

using Bytes = std::vector<uint8_t>;

struct MemoryReader {
    const Bytes* bytes;
    size_t at = 0;
};

inline int readFromMemory(GifFileType* gif, GifByteType* to, int count) {
    auto* reader = static_cast<MemoryReader*>(gif->UserData);
    size_t left = reader->bytes->size() - reader->at;
    size_t n = static_cast<size_t>(count) < left ? static_cast<size_t>(count) : left;
    memcpy(to, reader->bytes->data() + reader->at, n);
    reader->at += n;
    return static_cast<int>(n);
}

inline int writeToMemory(GifFileType* gif, const GifByteType* from, int count) {
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), from, from + count);
    return count;
}

// The first image's pixels in stream order, as giflib decodes them; false when
// giflib refuses the stream. Interlaced images come back in stream order too.
inline bool decodeFirstImage(const Bytes& stream, Bytes& pixels, std::string& why) {
    MemoryReader reader{&stream};
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, readFromMemory, &error);
    if (!gif) {
        why = GifErrorString(error);
        return false;
    }
    bool ok = DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0;
    if (ok) {
        const SavedImage& image = gif->SavedImages[0];
        const size_t width = static_cast<size_t>(image.ImageDesc.Width);
        const size_t height = static_cast<size_t>(image.ImageDesc.Height);
        pixels.assign(image.RasterBits, image.RasterBits + width * height);
        if (image.ImageDesc.Interlace) {
            // DGifSlurp puts the rows in place; give them back in the order sent.
            Bytes sent;
            static const size_t starts[4] = {0, 4, 2, 1}, steps[4] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (size_t row = starts[pass]; row < height; row += steps[pass])
                    sent.insert(sent.end(), pixels.begin() + static_cast<long>(row * width),
                                pixels.begin() + static_cast<long>((row + 1) * width));
            pixels = sent;
        }
    } else {
        why = GifErrorString(gif->Error);
    }
    DGifCloseFile(gif, &error);
    return ok;
}

// A GIF stream of one image of `width` x `height` with a global table of
// `colours` (a power of two from 2 to 256), made by giflib's encoder.
inline Bytes encode(const Bytes& pixels, int width, int height, int colours) {
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, writeToMemory, &error);
    ColorMapObject* map = GifMakeMapObject(colours, nullptr);
    for (int i = 0; i < colours; ++i)
        map->Colors[i] = GifColorType{static_cast<GifByteType>(i * 37), static_cast<GifByteType>(i * 91),
                                      static_cast<GifByteType>(255 - i)};
    EGifPutScreenDesc(gif, width, height, 8, 0, map);
    EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr);
    Bytes row(static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
        memcpy(row.data(), pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width), row.size());
        EGifPutLine(gif, row.data(), width);
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

}  // namespace gif_reference
