// Calls a 32-bit x86 function with its arguments laid out on the stack as
// 32-bit words and measures how many bytes of them the function removed on
// return: the argument size for stdcall, 0 for cdecl. Everything else about
// the stack and the callee-saved registers is restored by the probe itself,
// so a wrong convention shows as a number, not as a crash later on.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <vector>

extern "C" uint32_t StackProbeCall(const void* function, uint32_t wordCount, const uint32_t* words,
                                   uint32_t* result);

struct ProbeResult {
    uint32_t removedBytes;
    uint32_t eax;  // the function's result
};

template <class F>
ProbeResult Probe(F* function, std::initializer_list<uint32_t> words) {
    std::vector<uint32_t> w(words);
    ProbeResult r{};
    r.removedBytes = StackProbeCall(reinterpret_cast<const void*>(function), static_cast<uint32_t>(w.size()),
                                    w.data(), &r.eax);
    return r;
}

template <class T>
uint32_t Word(T* pointer) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer));
}
