// Writes the program's icon before the picture shows (the window's
// placeholder, the title's "][") as raw pixels, red, green, blue and alpha
// bytes, row by row: a build step, from which make_app_files.cjs makes the
// page's app icon. Built by the page's toolchain and run by node (NODERAWFS).
//
// usage: write_icon SIZE OUTPUT.rgba
#include <stdio.h>
#include <stdlib.h>

#include "platform/host/present/icon.h"

int main(int argc, char** argv) {
    const int size = argc == 3 ? atoi(argv[1]) : 0;
    if (size < 16 || size > 1024) {
        fprintf(stderr, "usage: write_icon SIZE(16-1024) OUTPUT.rgba\n");
        return 2;
    }
    host::present::Image icon;
    host::present::placeholderIcon(size, icon);
    FILE* out = fopen(argv[2], "wb");
    if (!out) {
        perror(argv[2]);
        return 1;
    }
    for (const uint32_t pixel : icon.pixels) {
        const unsigned char rgba[4] = {static_cast<unsigned char>(pixel >> 16), static_cast<unsigned char>(pixel >> 8),
                                       static_cast<unsigned char>(pixel), static_cast<unsigned char>(pixel >> 24)};
        fwrite(rgba, 1, 4, out);
    }
    return fclose(out) == 0 ? 0 : 1;
}
