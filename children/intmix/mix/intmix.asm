; The integer mix as the four programs contain it. Assembled four ways:
;   MIX_LARGE      large mix (MixDriver, BigMix1..15); else small mix
;   MIX_PROTECTED  code placed for 16-bit protected mode; else real mode
BITS 16
CPU 186

%include "mix_symbols.inc"
%include "mix_data.inc"
%include "mix_image.inc"
%include "mix_template.inc"
%include "bigmix_table.inc"

%define COUNT48_0 9
%ifdef MIX_LARGE
  %define TIMED_UNIT MixDriver
%else
  %define TIMED_UNIT SmallMix
  ; The small-mix programs' SmallMix calls FarStub twice per pass.
  %define FC_0_1_9
  %define FC_0_1_124
%endif

; The program's calls of the timed unit.
%macro PROGRAM_ROUTINES 0
FAR_ROUTINE StackWordOdd, SYM_STACK_WORD_ODD    ; AX = bit 1 of SP
        mov ax, sp
        shr ax, 1
        and ax, 1
        retf
FAR_ROUTINE CallMixDirect, SYM_CALL_MIX_DIRECT  ; (passes)
        push bp
        mov bp, sp
        push word [bp + 6]
        FARCALL TIMED_UNIT
        mov sp, bp
        pop bp
        retf
FAR_ROUTINE CallMixPadded, SYM_CALL_MIX_PADDED  ; (dummy, passes)
        push bp
        mov bp, sp
        push word [bp + 8]
        FARCALL TIMED_UNIT
        mov sp, bp
        pop bp
        retf
%endmacro

%macro FAR_STUB 0
FAR_ROUTINE FarStub, SYM_FAR_STUB
        retf
%endmacro

; One iteration: SmallMix with 8 passes, each BigMix with 3, BigMix4 once more.
%macro MIX_DRIVER 0
FAR_ROUTINE MixDriver, SYM_MIX_DRIVER
        FRAME_BEGIN DriverSavedSP, DriverSavedBP
        mov dx, 0x03F8
        mov al, 0x21
        out dx, al
        FRAME_BODY
        push byte 8
        FARCALL SmallMix
  %assign r 1
  %rep 15
        push byte 3
        FARCALL BigMix%[r]
    %assign r r + 1
  %endrep
        push byte 3
        FARCALL BigMix4
        FRAME_LOOP
        mov dx, 0x03F8
        mov al, 0x22
        out dx, al
        FRAME_RETURN
mix_driver_end:
  EXPORT SYM_MIX_DRIVER_END, mix_driver_end
%endmacro

%macro BIG_MIXES 2  ; first, last
  %assign r %1
  %rep %2 - %1 + 1
        MIX_ROUTINE r
    %assign r r + 1
  %endrep
%endmacro

%ifndef MIX_LARGE
  %ifdef MIX_PROTECTED
  ; SmallMix, its MixStep and FarStub share the program's code segment.
  BEGIN_SEGMENT
        PROGRAM_ROUTINES
        MIX_ROUTINE 0
        FAR_STUB
  END_SEGMENT
  %else
  ; Real mode: FarStub in a code segment of its own, so that every far call changes CS.
  BEGIN_SEGMENT
        PROGRAM_ROUTINES
        MIX_ROUTINE 0
  END_SEGMENT
  BEGIN_SEGMENT
        FAR_STUB
  END_SEGMENT
  %endif
%elifndef MIX_PROTECTED
  ; Real mode: every routine in a code segment of its own.
  BEGIN_SEGMENT
        PROGRAM_ROUTINES
  END_SEGMENT
  BEGIN_SEGMENT
        MIX_ROUTINE 0
  END_SEGMENT
  %assign n 1
  %rep 15
    BEGIN_SEGMENT
        MIX_ROUTINE n
    END_SEGMENT
    %assign n n + 1
  %endrep
  BEGIN_SEGMENT
        MIX_DRIVER
  END_SEGMENT
  BEGIN_SEGMENT
        FAR_STUB
  END_SEGMENT
%else
  ; Protected mode: MixDriver with the program's code, the mix in three groups.
  BEGIN_SEGMENT
        PROGRAM_ROUTINES
        MIX_DRIVER
  END_SEGMENT
  BEGIN_SEGMENT
        MIX_ROUTINE 0
        BIG_MIXES 1, 5
  END_SEGMENT
  BEGIN_SEGMENT
        BIG_MIXES 6, 10
  END_SEGMENT
  BEGIN_SEGMENT
        BIG_MIXES 11, 15
        FAR_STUB
  END_SEGMENT
%endif

  EXPORT_DATA SYM_MIX_WORD, MixWord
  EXPORT_DATA SYM_MIX_BYTE, MixByte
  EXPORT_DATA SYM_SAVE_AREA, SaveArea
  EXPORT_DATA SYM_MOVE_AREA, MoveArea
%ifdef MIX_LARGE
  EXPORT_DATA SYM_BYTE_SLOTS, ByteSlots
  EXPORT_DATA SYM_WORD_SLOTS, WordSlots
  EXPORT_DATA SYM_DRIVER_SAVE, DriverSavedSP
%endif
  END_IMAGE
