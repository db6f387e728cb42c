// Loads and unloads a library as a host or updater does (dlopen / LoadLibrary).
#pragma once
#include <string>

class LoadedLibrary {
public:
    LoadedLibrary() = default;
    ~LoadedLibrary();
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    // `baseName` without prefix or suffix ("tunelink32"), looked for beside the program.
    bool Load(const std::string& baseName);
    void Unload();
    void* Symbol(const char* name) const;
    bool Loaded() const { return handle_ != nullptr; }
    const std::string& Error() const { return error_; }
    const std::string& Path() const { return path_; }

private:
    void* handle_ = nullptr;
    std::string error_;
    std::string path_;
};

// The folder that holds the running program.
std::string ProgramDirectory();
