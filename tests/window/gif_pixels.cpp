// The reference decoding of a picture by giflib: writes the first image's
// palette indexes (width x height bytes, rows top to bottom, placed at the
// image's position on a screen of the screen descriptor's size, index 0
// elsewhere) and then the global colour table as 256 RGB triples.
//
//   gif_pixels PICTURE.gif OUTPUT
//
// The first line of standard output gives "WIDTH HEIGHT".
#include <gif_lib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: gif_pixels PICTURE.gif OUTPUT\n");
        return 2;
    }
    int error = 0;
    GifFileType* gif = DGifOpenFileName(argv[1], &error);
    if (!gif || DGifSlurp(gif) != GIF_OK || gif->ImageCount < 1 || !gif->SColorMap) {
        fprintf(stderr, "gif_pixels: %s: %s\n", argv[1], GifErrorString(gif ? gif->Error : error));
        return 1;
    }
    const int w = gif->SWidth, h = gif->SHeight;
    unsigned char* screen = static_cast<unsigned char*>(calloc((size_t)w * h, 1));
    const SavedImage* image = &gif->SavedImages[0];
    const GifImageDesc* d = &image->ImageDesc;
    for (int y = 0; y < d->Height; ++y)
        for (int x = 0; x < d->Width; ++x)
            if (d->Top + y < h && d->Left + x < w)
                screen[(size_t)(d->Top + y) * w + d->Left + x] = image->RasterBits[(size_t)y * d->Width + x];
    unsigned char palette[768] = {0};
    for (int i = 0; i < gif->SColorMap->ColorCount && i < 256; ++i) {
        palette[3 * i] = gif->SColorMap->Colors[i].Red;
        palette[3 * i + 1] = gif->SColorMap->Colors[i].Green;
        palette[3 * i + 2] = gif->SColorMap->Colors[i].Blue;
    }
    FILE* out = fopen(argv[2], "wb");
    if (!out || fwrite(screen, 1, (size_t)w * h, out) != (size_t)w * h || fwrite(palette, 1, 768, out) != 768 ||
        fclose(out) != 0) {
        fprintf(stderr, "gif_pixels: cannot write %s\n", argv[2]);
        return 1;
    }
    printf("%d %d\n", w, h);
    free(screen);
    DGifCloseFile(gif, &error);
    return 0;
}
