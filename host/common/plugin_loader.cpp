/*
 * Finds a library by its place relative to the running program, not the current folder, and keeps
 * its handle until Unload, another Load or the destructor. Pointers from Symbol must not be used
 * after that.
 */
#include "host/common/plugin_loader.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#endif

std::string ProgramDirectory() {
#if defined(_WIN32)
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s(path, n);
    return s.substr(0, s.find_last_of("\\/"));
#else
    char path[PATH_MAX];
    // readlink adds no terminating zero, so the string is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    std::string s(path, static_cast<size_t>(n));
    return s.substr(0, s.find_last_of('/'));
#endif
}

LoadedLibrary::~LoadedLibrary() { Unload(); }

bool LoadedLibrary::Load(const std::string& baseName) {
    // The old library goes first, even if the new one then fails to load.
    Unload();
#if defined(_WIN32)
    path_ = ProgramDirectory() + "\\" + baseName + ".dll";
    handle_ = reinterpret_cast<void*>(LoadLibraryA(path_.c_str()));
    if (handle_ == nullptr) error_ = "cannot load " + path_ + " (error " + std::to_string(GetLastError()) + ")";
#else
    // Binaries sit in bin/, libraries in lib/ beside it; a library beside the program also serves.
    const std::string dir = ProgramDirectory();
    for (const std::string& candidate : {dir + "/../lib/lib" + baseName + ".so", dir + "/lib" + baseName + ".so"}) {
        path_ = candidate;
        // RTLD_NOW makes an unresolved function fail here and not at its first call; RTLD_LOCAL
        // keeps the library's symbols out of later lookups by others.
        handle_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle_ != nullptr) break;
        error_ = dlerror();
    }
#endif
    // The second candidate may have loaded after the first left its error.
    if (handle_ != nullptr) error_.clear();
    return handle_ != nullptr;
}

void LoadedLibrary::Unload() {
    if (handle_ == nullptr) return;
#if defined(_WIN32)
    FreeLibrary(static_cast<HMODULE>(handle_));
#else
    dlclose(handle_);
#endif
    // Cleared so that a second Unload, or the destructor after it, does nothing.
    handle_ = nullptr;
}

void* LoadedLibrary::Symbol(const char* name) const {
    if (handle_ == nullptr) return nullptr;
#if defined(_WIN32)
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
#else
    return dlsym(handle_, name);
#endif
}
