/* The peer decoder as the bench calls it (wuffs_gif.c). */
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct WuffsGif WuffsGif;

WuffsGif* wuffsGifNew(void);
void wuffsGifFree(WuffsGif* gif);
/* The first frame's palette indexes into `raster`, row by row, and its palette
 * behind them (1,024 bytes); 1 when decoded. */
int wuffsGifDecode(WuffsGif* gif, const uint8_t* data, size_t size, uint8_t* raster, size_t rasterBytes);

#ifdef __cplusplus
}
#endif
