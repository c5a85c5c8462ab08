; LOOP16 as a program of its own, for timing other x86 emulators on the same loop:
; `-DCOM` builds a DOS .COM program (exit through INT 21h), otherwise a boot sector
; (exit through QEMU's isa-debug-exit port F4h). Fills the 64 KiB segment after the
; program's with the bench's data (-DRANDOM: xorshift bytes; else the same bytes
; below 80h), then runs OUTER rounds of LOOP16 with ITERATIONS iterations each, the
; registers set as the bench's routine sets them. One round executes
; 16 * ITERATIONS + 8 instructions.
%ifndef OUTER
%define OUTER 100
%endif
%ifndef ITERATIONS
%define ITERATIONS 50000
%endif

BITS 16
CPU 386
%ifdef COM
    org 0x100
%else
    org 0x7C00
    jmp 0:start              ; CS = 0
start:
%endif
%include "loop16.inc"

    ; data at CS + 1000h; the stack and the round count at CS + 2000h, so that no
    ; write of the loop lands on the page of its code
    mov ax, cs
    add ax, 0x2000
    mov ss, ax
    mov sp, 0xFFFE
    mov es, ax
    mov ax, cs
    add ax, 0x1000
    mov ds, ax
    ; the bench's xorshift from 9E3779B9h, one byte per step
    mov ebx, 0x9E3779B9
    xor si, si
fill:
    mov eax, ebx
    shl eax, 13
    xor ebx, eax
    mov eax, ebx
    shr eax, 17
    xor ebx, eax
    mov eax, ebx
    shl eax, 5
    xor ebx, eax
%ifdef RANDOM
    mov eax, ebx
    shr eax, 24
%else
    mov al, bl
    and al, 0x7F
%endif
    mov [si], al
    inc si
    jnz fill

    mov word [es:0], OUTER
round:
    mov cx, ITERATIONS       ; 1
    xor ax, ax               ; 2
    xor si, si               ; 3
    mov bx, LOOP16_SCRATCH   ; 4
    xor di, di               ; 5
    xor bp, bp               ; 6
    LOOP16
    dec word [es:0]          ; 7
    jnz round                ; 8

%ifdef COM
    mov ax, 0x4C00
    int 0x21
%else
    mov al, 0
    out 0xF4, al
    cli
    hlt
%endif
    LOOP16_STEP

%ifndef COM
    times 510 - ($ - $$) db 0
    dw 0xAA55
%endif
