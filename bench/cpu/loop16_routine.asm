; The loop as a far-callable routine for the loop bench: loop16(iterations, segment)
; runs LOOP16 over that 64 KiB data segment from SI = 0 with AX, BP and DI at 0 and
; returns DI in AX. Outside the loop it executes 14 instructions: 16 * iterations + 14
; in all.
BITS 16
CPU 286
%include "loop16.inc"

loop16_routine:
    push bp
    mov bp, sp
    push ds
    mov cx, [bp+6]
    mov ds, [bp+8]
    xor ax, ax
    xor si, si
    mov bx, LOOP16_SCRATCH
    xor di, di
    xor bp, bp
    LOOP16
    mov ax, di
    pop ds
    pop bp
    retf
    LOOP16_STEP
