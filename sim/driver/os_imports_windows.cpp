// Under Windows (Wine) the simulated board stands in for the machine as the simulated OS does on
// Linux: a library that drives the board through this driver (it imports KESMO.dll: the plug-in,
// the update module) has its kernel32 imports of the clock and of the firmware-table lookup bound
// to the board's. Its Sleep advances the board's clock, its GetTickCount reads it, and its
// GetProcAddress of kernel32's GetSystemFirmwareTable finds the board's ACPI tables. The processes
// that load them (the hosts, the tests) keep the system's own services.
//
// A library's process attach runs inside LoadLibrary, so its imports are rebound from a loader
// notification: ntdll reports a module loaded after it has bound its imports and before it calls
// its entry point. The notification is registered when this DLL is attached, which is before any
// library that imports it can run.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdint>
#include <cstring>

#include "sim/core/board.h"
#include "sim/driver/simulated_kernel.h"

namespace {

// The loader notification's records, as ntdll passes them.
struct CountedUnicodeString {
    USHORT length;
    USHORT maximumLength;
    PWSTR buffer;
};
struct DllNotificationData {
    ULONG flags;
    const CountedUnicodeString* fullDllName;
    const CountedUnicodeString* baseDllName;
    void* dllBase;
    ULONG sizeOfImage;
};
constexpr ULONG kReasonLoaded = 1;
using DllNotification = VOID(NTAPI*)(ULONG reason, const DllNotificationData* data, void* context);
using RegisterDllNotification = LONG(NTAPI*)(ULONG flags, DllNotification callback, void* context, void** cookie);
using UnregisterDllNotification = LONG(NTAPI*)(void* cookie);

HMODULE Kernel32() {
    static const HMODULE kernel = GetModuleHandleA("kernel32.dll");
    return kernel;
}

VOID WINAPI BoardSleep(DWORD milliseconds) { sim::Board::Instance().Sleep(milliseconds); }

DWORD WINAPI BoardTickCount() { return sim::Board::Instance().TickCount(); }

FARPROC WINAPI BoardGetProcAddress(HMODULE module, LPCSTR name) {
    // A name, not an ordinal (those are below 0x10000), looked up in kernel32.
    if (module == Kernel32() && reinterpret_cast<uintptr_t>(name) > 0xFFFF) {
        void* proc = nullptr;
        if (sim::SimulatedKernelProc(name, &proc)) {
            if (proc == nullptr) SetLastError(ERROR_PROC_NOT_FOUND);
            return reinterpret_cast<FARPROC>(proc);
        }
    }
    return GetProcAddress(module, name);
}

// The kernel32 imports bound to the board. The deliverables import no other clock
// (GetTickCount64, QueryPerformanceCounter): tests/wine/abi_expected.cmake pins their imports.
struct Redirect {
    const char* name;
    void* target;
};
const Redirect kRedirects[] = {
    {"Sleep", reinterpret_cast<void*>(&BoardSleep)},
    {"GetTickCount", reinterpret_cast<void*>(&BoardTickCount)},
    {"GetProcAddress", reinterpret_cast<void*>(&BoardGetProcAddress)},
};

class Image {
public:
    explicit Image(void* base) : base_(static_cast<uint8_t*>(base)) {}

    template <typename T>
    T* At(DWORD rva) const {
        return reinterpret_cast<T*>(base_ + rva);
    }

    const IMAGE_IMPORT_DESCRIPTOR* Imports() const {
        const auto* dos = At<IMAGE_DOS_HEADER>(0);
        const auto* nt = At<IMAGE_NT_HEADERS>(static_cast<DWORD>(dos->e_lfanew));
        const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        return dir.VirtualAddress != 0 ? At<IMAGE_IMPORT_DESCRIPTOR>(dir.VirtualAddress) : nullptr;
    }

    const IMAGE_IMPORT_DESCRIPTOR* ImportOf(const char* dll) const {
        for (const auto* d = Imports(); d != nullptr && d->Name != 0; ++d)
            if (lstrcmpiA(At<const char>(d->Name), dll) == 0) return d;
        return nullptr;
    }

private:
    uint8_t* base_;
};

void WriteSlot(IMAGE_THUNK_DATA* slot, void* target) {
    DWORD old = 0;
    if (!VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old)) return;
    slot->u1.Function = reinterpret_cast<uintptr_t>(target);
    VirtualProtect(slot, sizeof *slot, old, &old);
}

void BindToBoard(void* base) {
    const Image image(base);
    if (image.ImportOf("KESMO.dll") == nullptr) return;
    const IMAGE_IMPORT_DESCRIPTOR* kernel = image.ImportOf("KERNEL32.dll");
    if (kernel == nullptr || kernel->OriginalFirstThunk == 0) return;
    const auto* names = image.At<const IMAGE_THUNK_DATA>(kernel->OriginalFirstThunk);
    auto* slots = image.At<IMAGE_THUNK_DATA>(kernel->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
        if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
        const char* name = image.At<IMAGE_IMPORT_BY_NAME>(static_cast<DWORD>(names->u1.AddressOfData))->Name;
        for (const Redirect& r : kRedirects)
            if (std::strcmp(name, r.name) == 0) WriteSlot(slots, r.target);
    }
}

VOID NTAPI OnDllNotification(ULONG reason, const DllNotificationData* data, void*) {
    if (reason == kReasonLoaded && data != nullptr) BindToBoard(data->dllBase);
}

void* NtdllProc(const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), name));
}

// Registered while this DLL is attached.
struct LoaderNotification {
    LoaderNotification() {
        if (auto reg = reinterpret_cast<RegisterDllNotification>(NtdllProc("LdrRegisterDllNotification")))
            reg(0, &OnDllNotification, nullptr, &cookie);
    }
    ~LoaderNotification() {
        auto unreg = reinterpret_cast<UnregisterDllNotification>(NtdllProc("LdrUnregisterDllNotification"));
        if (unreg != nullptr && cookie != nullptr) unreg(cookie);
    }
    void* cookie = nullptr;
};
const LoaderNotification g_loaderNotification;

}  // namespace
