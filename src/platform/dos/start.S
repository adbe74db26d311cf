/*
 * The program's first instructions. DOS loads the .COM at offset 0x100 of one
 * segment, with CS = DS = ES = SS and the PSP at offset 0.
 *
 * Everything up to `processorReady` is 8086 code (assembled as .code16 for the
 * 8086, no operand-size prefixes). First it checks that the image is whole:
 * DOS loads the file as long as it is, and a copy cut short (a short download,
 * a bad floppy) would run into whatever lies past its end. The build seals the
 * words from 0x100 to the picture's offset so that this check value over them
 * comes out 0 (tools/dos/seal_image.cpp); a copy whose check value does not is
 * refused with the program's own damage message in colour 12, on the cursor's
 * row, and exit code 0. The check, its message and the code that shows it lie
 * in the file's first 512 bytes (chatter.ld), and read nothing beyond them.
 *
 * Then it tells the 8086 and the 80186/80286 from the 80386 on by which of
 * FLAGS bits 12-15 can be loaded, and turns both away with the title rows, the
 * processor line and the refusal in colour 12, the form of a fatal message,
 * reading the same texts as the program (refusalTexts in refusal_texts.cpp).
 * The rest of the program is 386 code.
 *
 * Then, on a 386: the program's DOS block is cut to its image, data and stack
 * (AH=4Ah; a .COM owns all memory until it does), the stack moves to the top
 * of that block with the upper half of ESP zero (the compiler addresses locals
 * through ESP), the data after the image and the stack are cleared, and the
 * program runs.
 */
#undef i386                         /* the preprocessor's, not the assembler's .arch name */
    .code16
    .arch   i8086
    .section .start, "ax"
    .globl _start
_start:
    cld
    /* The check value: for every word, rotated left by one and the word added. */
    mov     $0x100, %si
    mov     $__sealed_words, %cx
    xor     %dx, %dx
1:  lodsw
    rol     $1, %dx
    add     %ax, %dx
    loop    1b
    test    %dx, %dx
    jnz     damaged
#ifdef CHATTERLODE_PRETEND_CPU_CLASS
    /* Tests only: DOSBox emulates no processor older than the 80386. */
#if CHATTERLODE_PRETEND_CPU_CLASS == 0
    jmp     refuse8086
#else
    jmp     refuse286
#endif
#endif
    pushf
    pop     %ax
    mov     %ax, %cx                /* the flags as found */
    and     $0x0FFF, %ax
    push    %ax
    popf
    pushf
    pop     %ax
    and     $0xF000, %ax
    cmp     $0xF000, %ax
    je      refuse8086              /* bits 12-15 stay set: an 8086 */
    mov     %cx, %ax
    or      $0xF000, %ax
    push    %ax
    popf
    pushf
    pop     %ax
    push    %cx
    popf
    test    $0xF000, %ax
    jz      refuse286               /* they stay clear: an 80186 or 80286 */

    .arch   i386
processorReady:
    mov     $__program_paragraphs, %bx
    mov     $0x4A, %ah              /* resize the program's block, ES = PSP */
    int     $0x21
    jc      noMemory
    movl    $__stack_top, %esp
    mov     $__bss_start, %di       /* the stack too: its untouched part stays 0 */
    mov     $__stack_top, %cx
    sub     %di, %cx
    xor     %al, %al
    rep stosb
    calll   dosMain                 /* does not return */

noMemory:
    mov     $noMemoryReport, %dx
    mov     $0x09, %ah
    int     $0x21
    mov     $0x4CCB, %ax            /* exit 203 */
    int     $0x21

/* The break handlers: return at once, so neither break ends the program. */
    .globl ignoreBreak
ignoreBreak:
    iret

/* The critical-error handler: the DOS call fails (AL = 3) rather than ask
   "Abort, Retry, Fail?" over the screen; a file that cannot be read then
   shows as the program's own file access message. */
    .globl failCriticalError
failCriticalError:
    mov     $3, %al
    iret

/* --- The refusals, in 8086 code ------------------------------------------ */
    .arch   i8086

/* The rows of refusalTexts, 8 bytes each: a 32-bit pointer and a length. */
    .set TITLE,     0 * 8
    .set CREDIT,    1 * 8
    .set WELCOME,   2 * 8
    .set CPU_START, 3 * 8
    .set CPU_END,   4 * 8
    .set NAME_8086, 5 * 8
    .set NAME_286,  6 * 8
    .set MSG_8086,  7 * 8
    .set MSG_286,   8 * 8

refuse8086:
    mov     $refusalTexts + NAME_8086, %si
    mov     $refusalTexts + MSG_8086, %di
    jmp     refuse
refuse286:
    mov     $refusalTexts + NAME_286, %si
    mov     $refusalTexts + MSG_286, %di
refuse:
    push    %di
    push    %si
    mov     $0x0003, %ax            /* text mode 3, cleared, cursor home */
    int     $0x10
    call    newLine                                         /* row 1 */
    mov     $9, %al
    mov     $refusalTexts + TITLE, %si
    call    line                                            /* 2 */
    mov     $15, %al
    mov     $refusalTexts + CREDIT, %si
    call    line                                            /* 3 */
    call    newLine                                         /* 4 */
    mov     $13, %al
    mov     $refusalTexts + WELCOME, %si
    call    line                                            /* 5 */
    mov     $14, %al
    mov     $refusalTexts + CPU_START, %si
    call    text                                            /* 6 */
    pop     %si
    call    text
    mov     $refusalTexts + CPU_END, %si
    call    line
    pop     %si
    jmp     fatalLine                                       /* 7 */

/* The damaged image: its message at the cursor, in the text mode (set only
   where another mode shows, as every late refusal does), and DOS's prompt
   below it. */
damaged:
    mov     $0x0F, %ah              /* AL: the current video mode */
    int     $0x10
    cmp     $0x03, %al
    je      1f
    mov     $0x0003, %ax
    int     $0x10
1:  mov     $damagedMessage, %si
/* How every refusal ends: the row SI points at in colour 12, and exit 0. */
fatalLine:
    mov     $12, %al
    call    line
    mov     $0x4C00, %ax
    int     $0x21

/* line: text, then newLine. */
line:
    call    text
newLine:                            /* column 0 of the next row; the last row scrolls */
    xor     %bh, %bh
    mov     $0x0E0D, %ax
    int     $0x10
    mov     $0x0E0A, %ax
    int     $0x10
    ret

/* text: the text whose row SI points at, from the cursor, in attribute AL. */
text:
    mov     %al, %bl
    mov     4(%si), %cl
    xor     %ch, %ch
    mov     (%si), %si
    jcxz    2f
1:  push    %cx
    mov     $0x03, %ah              /* DH, DL: the cursor */
    xor     %bh, %bh
    int     $0x10
    lodsb
    mov     $0x09, %ah              /* the character and attribute, once */
    mov     $1, %cx
    int     $0x10
    inc     %dl
    mov     $0x02, %ah
    int     $0x10
    pop     %cx
    loop    1b
2:  mov     %bl, %al
    ret

    .section .rodata
noMemoryReport:
    .ascii  "Runtime error 203: not enough memory for the program.\r\n$"
