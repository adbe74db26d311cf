/*
 * CHATTER.COM: one segment, loaded at offset 0x100 behind the PSP.
 *
 *   0x0000  PSP
 *   0x0100  code, read-only data, data       the file's bytes up to the picture
 *           padding up to the picture's offset (the link fails if there is none left)
 *   ...     the picture block (in the file; in memory it is overwritten by:)
 *           cleared data (.bss), then the stack
 *   above   the buffers that DOS hands out, inside the same segment
 *
 * PICTURE_OFFSET, STACK_BYTES and CHUNK_BYTES come from the build (--defsym).
 */
OUTPUT_FORMAT(elf32-i386)
ENTRY(_start)

SECTIONS
{
    . = 0x100;
    .text : { KEEP(*(.start)) *(.text .text.*) }
    .rodata : { *(.rodata .rodata.*) }
    .data : { *(.data .data.*) }
    .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }
    __image_end = .;
    .pad : {
        BYTE(0)
        . += __image_end < 0x100 + PICTURE_OFFSET ? 0x100 + PICTURE_OFFSET - __image_end - 1 : 0;
    }
    .bss ALIGN(16) (NOLOAD) : { __bss_start = .; *(.bss .bss.* COMMON) __bss_end = .; }
    .stack ALIGN(__bss_end, 16) (NOLOAD) : { . += STACK_BYTES; __stack_top = .; }
    __program_paragraphs = (__stack_top + 15) / 16;
    /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) }
}

ASSERT(SIZEOF(.init_array) == 0, "CHATTER.COM: a static object needs a constructor; make it constinit")
ASSERT(__image_end < 0x100 + PICTURE_OFFSET,
       "CHATTER.COM: code and data no longer fit before the picture offset")
/* The chunk and the code bytes: two DOS blocks above the program, each behind
   its 16-byte arena header, all inside the segment. */
__buffer_paragraphs = (CHUNK_BYTES + 15) / 16;
ASSERT(__program_paragraphs + 2 * (1 + __buffer_paragraphs) <= 0x1000,
       "CHATTER.COM: the stack and the two picture buffers do not fit in the segment")
