// The probe of stack_probe.h: pushes the words last to first, calls, and
// compares the stack pointer after the return with the one at the call.
#include "tests/wine/stack_probe.h"

asm(R"(
    .text
    .globl _StackProbeCall
_StackProbeCall:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl 12(%ebp), %ecx          # word count
    movl 16(%ebp), %edx          # words
    movl %esp, %esi              # stack pointer before the arguments
    leal -4(%edx,%ecx,4), %edi   # last word
1:  testl %ecx, %ecx
    jz 2f
    pushl (%edi)
    subl $4, %edi
    decl %ecx
    jmp 1b
2:  movl %esp, %ebx              # stack pointer at the call
    call *8(%ebp)
    movl 20(%ebp), %ecx
    movl %eax, (%ecx)            # the function's result
    movl %esp, %eax
    subl %ebx, %eax              # bytes the function removed
    movl %esi, %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
)");
