// Windows build of the plug-in: DllMain delivers the loader's notices.
#include "plugin/library_entry.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    return plugin::TunelinkEntry(instance, reason, reserved);
}
