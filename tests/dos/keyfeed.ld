OUTPUT_FORMAT(binary)
ENTRY(_start)
SECTIONS { . = 0x100; .text : { *(.text) *(.data) *(.rodata*) } /DISCARD/ : { *(.note*) } }
