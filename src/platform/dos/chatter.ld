/*
 * CHATTER.COM: one segment, loaded at offset 0x100 behind the PSP.
 *
 *   0x0000  PSP
 *   0x0100  the start-up with the texts it shows, then code, read-only data, data
 *           padding up to the picture's offset (the link fails if there is none left)
 *           and in its last word the seal, which makes the start-up's check value 0
 *   ...     the picture block (in the file; in memory it is overwritten by:)
 *           cleared data (.bss), then the stack
 *   above   the buffers that DOS hands out, inside the same segment
 *
 * PICTURE_OFFSET, STACK_BYTES and CHUNK_BYTES come from the build (--defsym).
 */
OUTPUT_FORMAT(elf32-i386)
ENTRY(_start)

/* The seal: the last word before the picture, which tools/dos/seal_image.cpp
   writes; the start-up's check runs over the words up to it and it. */
__seal = 0x100 + PICTURE_OFFSET - 2;
__sealed_words = PICTURE_OFFSET / 2;

SECTIONS
{
    . = 0x100;
    .text : { KEEP(*(.start)) KEEP(*(.start.texts)) __start_end = .; *(.text .text.*) }
    .rodata : { *(.rodata .rodata.*) }
    .data : { *(.data .data.*) }
    .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }
    __image_end = .;
    .pad : {
        BYTE(0)
        . += __image_end < __seal ? __seal - __image_end - 1 : 0;
        SHORT(0)
    }
    .bss ALIGN(16) (NOLOAD) : { __bss_start = .; *(.bss .bss.* COMMON) __bss_end = .; }
    .stack ALIGN(__bss_end, 16) (NOLOAD) : { . += STACK_BYTES; __stack_top = .; }
    __program_paragraphs = (__stack_top + 15) / 16;
    /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) }
}

ASSERT(SIZEOF(.init_array) == 0, "CHATTER.COM: a static object needs a constructor; make it constinit")
ASSERT(PICTURE_OFFSET % 2 == 0, "CHATTER.COM: the picture's offset must be even: the start-up checks words")
/* A cut copy whose first 512 bytes (a sector) are there is refused by the
   start-up: its check and the message it shows lie in them. */
ASSERT(__start_end <= 0x100 + 512, "CHATTER.COM: the start-up and its texts pass the file's first 512 bytes")
ASSERT(__image_end < __seal,
       "CHATTER.COM: code and data no longer fit before the picture offset")
/* The chunk and the code bytes: two DOS blocks above the program, each behind
   its 16-byte arena header, all inside the segment. */
__buffer_paragraphs = (CHUNK_BYTES + 15) / 16;
ASSERT(__program_paragraphs + 2 * (1 + __buffer_paragraphs) <= 0x1000,
       "CHATTER.COM: the stack and the two picture buffers do not fit in the segment")
