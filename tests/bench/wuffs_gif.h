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
/* The first frame's palette indexes, every row into the same `rowBytes` of
 * `row` (a stride of 0), so that what it writes stays in the cache; its
 * palette goes into memory of its own. 1 when decoded. */
int wuffsGifDecode(WuffsGif* gif, const uint8_t* data, size_t size, uint8_t* row, size_t rowBytes);

#ifdef __cplusplus
}
#endif
