/* The peer decoder for the bench only: one GIF's first frame, one palette
 * index a pixel, every row into one row's memory, through the single-file C
 * release that the bench's CMake file finds beside the project (never part of
 * the program). */
#define WUFFS_IMPLEMENTATION
#define WUFFS_CONFIG__MODULES
#define WUFFS_CONFIG__MODULE__BASE
#define WUFFS_CONFIG__MODULE__GIF
#define WUFFS_CONFIG__MODULE__LZW
#include WUFFS_SOURCE_FILE

#include <stdlib.h>

#include "wuffs_gif.h"

/* One decoder with the memory it reuses from one decode to the next, all owned by the struct and
   released in wuffsGifFree. */
struct WuffsGif {
    wuffs_gif__decoder* decoder;
    uint8_t* workbuf;
    size_t workbufBytes;
    uint8_t palette[WUFFS_BASE__PIXEL_FORMAT__INDEXED__PALETTE_BYTE_LENGTH];
};

/* The zeroed struct starts with no work buffer and a size of 0, which is what lets wuffsGifDecode
   compare and free them on its first call. The decoder's own memory is left unset here, as each
   decode initializes it anew. Returns NULL if either allocation fails. */
WuffsGif* wuffsGifNew(void) {
    WuffsGif* gif = (WuffsGif*)calloc(1, sizeof *gif);
    if (gif) gif->decoder = (wuffs_gif__decoder*)malloc(sizeof__wuffs_gif__decoder());
    if (gif && !gif->decoder) {
        free(gif);
        return NULL;
    }
    return gif;
}

void wuffsGifFree(WuffsGif* gif) {
    if (!gif) return;
    free(gif->workbuf);
    free(gif->decoder);
    free(gif);
}

/* Reads the image's header, then its first frame, from one buffer whose read position carries over
   between the two. Returns 0 at the first step that fails, and `row` may by then be partly
   written. */
int wuffsGifDecode(WuffsGif* gif, const uint8_t* data, size_t size, uint8_t* row, size_t rowBytes) {
    wuffs_base__status status = wuffs_gif__decoder__initialize(
        gif->decoder, sizeof__wuffs_gif__decoder(), WUFFS_VERSION, WUFFS_INITIALIZE__LEAVE_INTERNAL_BUFFERS_UNINITIALIZED);
    if (!wuffs_base__status__is_ok(&status)) return 0;
    /* The last argument marks the input as complete, so the decoder does not wait for more bytes
       when the data is cut short. */
    wuffs_base__io_buffer source = wuffs_base__ptr_u8__reader((uint8_t*)data, size, true);
    wuffs_base__image_config config;
    status = wuffs_gif__decoder__decode_image_config(gif->decoder, &config, &source);
    if (!wuffs_base__status__is_ok(&status)) return 0;
    const uint32_t width = wuffs_base__pixel_config__width(&config.pixcfg);
    const uint32_t height = wuffs_base__pixel_config__height(&config.pixcfg);
    /* Only the width needs room: with a stride of 0, a 320x200 image takes 320 bytes of `row`, not
       64000. */
    if (width > rowBytes) return 0;
    wuffs_base__pixel_config__set(&config.pixcfg, WUFFS_BASE__PIXEL_FORMAT__INDEXED__BGRA_BINARY,
                                  WUFFS_BASE__PIXEL_SUBSAMPLING__NONE, width, height);
    wuffs_base__pixel_buffer pixels;
    /* A table of `height` rows that all start at `row`. */
    status = wuffs_base__pixel_buffer__set_interleaved(&pixels, &config.pixcfg,
                                                       wuffs_base__make_table_u8(row, width, height, 0),
                                                       wuffs_base__make_slice_u8(gif->palette, sizeof gif->palette));
    if (!wuffs_base__status__is_ok(&status)) return 0;
    const size_t wanted = (size_t)wuffs_gif__decoder__workbuf_len(gif->decoder).max_incl;
    if (wanted > gif->workbufBytes) {
        free(gif->workbuf);
        gif->workbuf = (uint8_t*)malloc(wanted ? wanted : 1);
        if (!gif->workbuf) return 0;
        gif->workbufBytes = wanted;
    }
    status = wuffs_gif__decoder__decode_frame(gif->decoder, &pixels, &source, WUFFS_BASE__PIXEL_BLEND__SRC,
                                              wuffs_base__make_slice_u8(gif->workbuf, gif->workbufBytes), NULL);
    /* Only a plain OK counts: a note such as the end of the data, or a suspension, gives 0 as an
       error does. */
    return wuffs_base__status__is_ok(&status);
}
