// The processor probes of the processor check: FLAGS, EFLAGS and CPUID. The
// start-up has already turned away an 8086 and an 80286 in 8086 code, so the
// 32-bit forms here run only where they exist.
#include "platform/dos/machine.h"

namespace platform {

uint16_t readFlags16(Machine&) {
    uint16_t flags;
    asm volatile("pushfw\n\tpopw %0" : "=r"(flags));
    return flags;
}

uint16_t loadAndReadFlags16(Machine&, uint16_t value) {
    uint16_t flags;
    asm volatile("pushfw\n\tpushw %1\n\tpopfw\n\tpushfw\n\tpopw %0\n\tpopfw" : "=r"(flags) : "r"(value) : "cc");
    return flags;
}

uint32_t readFlags32(Machine&) {
    uint32_t flags;
    asm volatile("pushfl\n\tpopl %0" : "=r"(flags));
    return flags;
}

// On a stack aligned to 4 bytes, so no transfer is misaligned while AC may be
// set; ESP comes back as it was.
uint32_t loadAndReadFlags32(Machine&, uint32_t value) {
    uint32_t flags;
    asm volatile(
        "movl %%esp, %%ecx\n\t"
        "andl $0xFFFFFFFC, %%esp\n\t"
        "pushfl\n\t"
        "pushl %1\n\t"
        "popfl\n\t"
        "pushfl\n\t"
        "popl %0\n\t"
        "popfl\n\t"
        "movl %%ecx, %%esp"
        : "=&r"(flags)
        : "r"(value)
        : "ecx", "cc", "memory");
    return flags;
}

uint32_t cpuidEax(Machine&, uint32_t leaf) {
    uint32_t eax = leaf;
    asm volatile("cpuid" : "+a"(eax) : : "ebx", "ecx", "edx");
    return eax;
}

}  // namespace platform
