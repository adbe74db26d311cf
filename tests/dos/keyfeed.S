/*
 * KEYFEED.COM: the key-feeding harness for the DOS program's tests. A resident
 * program that serves the keys of a script file whenever a program asks the
 * firmware for one (INT 16h AH=00h or 10h), and writes what the screen shows to
 * files: at every marker in the script, when the script has no key left (the
 * program is then ended with exit code 0xEE) and when a program exits
 * (INT 21h AH=4Ch). At the exit it also writes MEM.BIN, the 65,536 bytes of
 * the exiting program's segment (from its PSP), for the stack's high-water mark.
 *
 * usage: KEYFEED SCRIPT.KEY [FREE]     (then run the program under test)
 *
 * With FREE (a decimal count of 16-byte paragraphs), it holds all memory but
 * that much, so the next program has only FREE paragraphs to load and run in.
 *
 * Every file is as on a write-protected medium: an open (INT 21h AH=3Dh) for
 * writing or for reading and writing fails with error 5, access denied, as a
 * CD-ROM's or a read-only share's driver answers, whatever DOSBox's drive
 * would allow (its ISO drives quietly open such a file for reading).
 *
 * The script: 16-bit little-endian words. A word is what INT 16h gives in AX
 * (the scan code in AH, the character in AL); the word 0xFFFF is a marker.
 * The word 0xFFFE is Ctrl-Break as the firmware and DOS see it: INT 1Bh (the
 * firmware's break call), INT 23h (what DOS calls on a break it has noticed),
 * then the key 0000h that the firmware leaves in the buffer.
 *
 * Each dump is a file SCRnn.BIN (nn from 00, in order) holding a 16-byte
 * header: "KF", the kind (0 marker, 1 exit, 2 script ended), the exit code,
 * the video mode (0040:0049), the cursor column and row of page 0 (0040:0050),
 * then zeros; and after it, in the text mode the 4,000 bytes of B800:0000
 * (character, attribute), in mode 13h the 64,000 bytes of A000:0000 and the 768
 * bytes of the colour registers (red, green, blue, 6 bits each). At the start
 * it writes FONT.BIN: the firmware's 8x8 font (INT 10h AX=1130h, BH=03h for
 * characters 0-127, BH=04h for 128-255), 8 bytes a character.
 *
 * 8086 code throughout; it keeps every register a caller sees, but AX where a
 * key is given.
 */
    .code16
    .text
    .globl _start
_start:
    jmp     install

oldKeyboard:    .long 0
oldDos:         .long 0
scriptAt:       .word script
scriptEnd:      .word script
dumpNumber:     .byte 0
header:         .ascii "KF"
headerKind:     .byte 0
headerExit:     .byte 0
headerMode:     .byte 0
headerColumn:   .byte 0
headerRow:      .byte 0
                .fill 9, 1, 0
dumpName:       .ascii "SCR00.BIN"
                .byte 0

/* --- INT 16h ------------------------------------------------------------ */
keyboard:
    cmp     $0x00, %ah
    je      1f
    cmp     $0x10, %ah
    je      1f
    cs ljmp *oldKeyboard
1:  push    %si
2:  mov     %cs:scriptAt, %si
    cmp     %cs:scriptEnd, %si
    jae     scriptEnded
    mov     %cs:(%si), %ax
    add     $2, %si
    mov     %si, %cs:scriptAt
    cmp     $0xFFFE, %ax
    jne     4f
    int     $0x1B
    int     $0x23
    xor     %ax, %ax
    jmp     3f
4:  cmp     $0xFFFF, %ax
    jne     3f
    mov     $0, %al                 /* kind: marker */
    call    dump
    jmp     2b
3:  pop     %si
    iret

scriptEnded:
    mov     $2, %al
    call    dump
    mov     $0x4CEE, %ax            /* end the program under test */
    pushf
    cs lcall *oldDos
    /* not reached */

/* --- INT 21h ------------------------------------------------------------ */
dosCall:
    cmp     $0x3D, %ah              /* an open with write access: refused */
    jne     2f
    test    $0x03, %al
    jz      2f
    mov     $5, %ax                 /* access denied, carry set */
    sti
    stc
    lret    $2                      /* the caller's flags but for carry */
2:  cmp     $0x4C, %ah
    jne     1f
    push    %ax
    mov     %al, %cs:headerExit
    mov     $1, %al
    call    dump
    call    dumpSegment
    pop     %ax
1:  cs ljmp *oldDos

/* --- dump: the screen to the next SCRnn.BIN; AL = kind ---------------------- */
dump:
    push    %ax
    push    %bx
    push    %cx
    push    %dx
    push    %si
    push    %di
    push    %ds
    push    %es
    push    %cs
    pop     %ds
    mov     %al, headerKind
    xor     %ax, %ax
    mov     %ax, %es
    mov     %es:0x449, %al
    mov     %al, headerMode
    mov     %es:0x450, %ax
    mov     %al, headerColumn
    mov     %ah, headerRow
    mov     dumpNumber, %al         /* the name's two digits */
    aam
    add     $0x3030, %ax
    mov     %ah, dumpName + 3
    mov     %al, dumpName + 4
    incb    dumpNumber
    mov     $0x3C, %ah              /* create */
    xor     %cx, %cx
    mov     $dumpName, %dx
    call    callDos
    jc      9f
    mov     %ax, %bx
    mov     $16, %cx
    mov     $header, %dx
    call    writeHere
    cmpb    $0x13, headerMode
    je      5f
    mov     $0xB800, %ax
    mov     $4000, %cx
    call    writeFar
    jmp     8f
5:  mov     $0xA000, %ax
    mov     $64000, %cx
    call    writeFar
    mov     $0x3C7, %dx             /* colour registers from 0 */
    xor     %al, %al
    out     %al, %dx
    mov     $0x3C9, %dx
    mov     $dac, %di
    push    %cs
    pop     %es
    mov     $768, %cx
6:  in      %dx, %al
    stosb
    loop    6b
    mov     $768, %cx
    mov     $dac, %dx
    call    writeHere
8:  mov     $0x3E, %ah              /* close */
    call    callDos
9:  pop     %es
    pop     %ds
    pop     %di
    pop     %si
    pop     %dx
    pop     %cx
    pop     %bx
    pop     %ax
    ret

/* dumpSegment: the exiting program's 64 KiB segment (its PSP's) to MEM.BIN. */
dumpSegment:
    push    %bx
    push    %cx
    push    %dx
    push    %ds
    push    %cs
    pop     %ds
    mov     $0x62, %ah              /* BX: the current PSP */
    call    callDos
    push    %bx
    mov     $0x3C, %ah
    xor     %cx, %cx
    mov     $memName, %dx
    call    callDos
    pop     %dx                     /* the segment */
    jc      9f
    mov     %ax, %bx
    mov     %dx, %ax
    push    %ax
    mov     $0x8000, %cx
    call    writeFar
    pop     %ax
    add     $0x800, %ax
    mov     $0x8000, %cx
    call    writeFar
    mov     $0x3E, %ah
    call    callDos
9:  pop     %ds
    pop     %dx
    pop     %cx
    pop     %bx
    ret

memName:    .asciz "MEM.BIN"

/* writeFar: CX bytes from AX:0000 to handle BX. writeHere: from DS:DX. */
writeFar:
    push    %ds
    mov     %ax, %ds
    xor     %dx, %dx
    mov     $0x40, %ah
    call    callDos
    pop     %ds
    ret
writeHere:
    mov     $0x40, %ah
callDos:                            /* DOS itself, past the hook */
    pushf
    cs lcall *oldDos
    ret

/* --- resident data ----------------------------------------------------------- */
dac:    .fill 768, 1, 0
script: .fill 4096, 1, 0
scriptLimit:
residentEnd:

/* --- installation (not kept) ------------------------------------------------- */
install:
    mov     $0x81, %si              /* the command tail: skip spaces, end the name */
1:  lodsb
    cmp     $' ', %al
    je      1b
    dec     %si
    mov     %si, %dx
2:  lodsb
    cmp     $' ', %al
    jbe     3f
    jmp     2b
3:  movb    $0, -1(%si)
    dec     %si                     /* on the NUL, or past it on a space */
    xor     %bp, %bp                /* FREE: decimal digits after spaces */
4:  inc     %si
    mov     (%si), %al
    cmp     $' ', %al
    je      4b
5:  mov     (%si), %al
    sub     $'0', %al
    cmp     $9, %al
    ja      6f
    cbw
    mov     %ax, %cx
    mov     %bp, %ax
    mov     $10, %bx
    push    %dx
    mul     %bx
    pop     %dx
    add     %cx, %ax
    mov     %ax, %bp
    inc     %si
    jmp     5b
6:  mov     %bp, freeParagraphs
    mov     $0x3D00, %ax            /* open the script */
    int     $0x21
    jc      failed
    mov     %ax, %bx
    mov     $0x3F, %ah
    mov     $scriptLimit - script, %cx
    mov     $script, %dx
    int     $0x21
    jc      failed
    add     $script, %ax
    mov     %ax, scriptEnd
    mov     $0x3E, %ah
    int     $0x21

    mov     $0x3C, %ah              /* FONT.BIN */
    xor     %cx, %cx
    mov     $fontName, %dx
    int     $0x21
    jc      failed
    mov     %ax, %bx
    mov     $0x03, %dh
    call    writeFont
    mov     $0x04, %dh
    call    writeFont
    mov     $0x3E, %ah
    int     $0x21

    mov     $0x3516, %ax
    int     $0x21
    mov     %bx, oldKeyboard
    mov     %es, oldKeyboard + 2
    mov     $0x3521, %ax
    int     $0x21
    mov     %bx, oldDos
    mov     %es, oldDos + 2
    push    %cs
    pop     %es
    mov     $0x2516, %ax
    mov     $keyboard, %dx
    int     $0x21
    mov     $0x2521, %ax
    mov     $dosCall, %dx
    int     $0x21
    mov     $residentEnd + 15, %bx  /* the resident size, in paragraphs */
    mov     $4, %cl
    shr     %cl, %bx
    push    %bx
    cmpw    $0, freeParagraphs
    je      7f
    mov     $0x4A, %ah              /* shrink to it, then hold all but FREE */
    int     $0x21
    mov     $0xFFFF, %bx
    mov     $0x48, %ah
    int     $0x21                   /* fails; BX = the largest block */
    sub     freeParagraphs, %bx
    jbe     7f
    dec     %bx                     /* the next block's header */
    jz      7f
    mov     $0x48, %ah
    int     $0x21
7:  pop     %dx
    mov     $0x3100, %ax            /* stay resident */
    int     $0x21

/* writeFont: the 1,024 font bytes that AX=1130h with BH=DH points at. */
writeFont:
    push    %bx
    push    %bp
    mov     %dh, %bh
    mov     $0x1130, %ax
    int     $0x10                   /* ES:BP */
    mov     %bp, %dx
    pop     %bp
    pop     %bx
    push    %ds
    push    %es
    pop     %ds
    mov     $0x40, %ah
    mov     $1024, %cx
    int     $0x21
    pop     %ds
    push    %cs
    pop     %es
    ret

failed:
    mov     $failedText, %dx
    mov     $0x09, %ah
    int     $0x21
    mov     $0x4C01, %ax
    int     $0x21

freeParagraphs: .word 0
fontName:   .asciz "FONT.BIN"
failedText: .ascii "KEYFEED: cannot read the script or write FONT.BIN\r\n$"
