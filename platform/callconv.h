// Calling conventions and symbol visibility shared by the libraries, the
// simulated driver and the host tools. On 32-bit x86 the exports and imports
// use stdcall (callee removes the arguments) and the per-item entry points
// cdecl; on x86-64 there is one convention and the attributes vanish.
#pragma once

#if defined(__i386__)
#define KSTDCALL __attribute__((stdcall))
#define KCDECL __attribute__((cdecl))
#else
#define KSTDCALL
#define KCDECL
#endif

// KDEFEXPORT marks a function exported under a name given by the library's
// .def file (an alias, or undecorated on 32-bit Windows): on Windows the .def
// alone exports it, so the decorated C name does not appear beside the alias.
#if defined(_WIN32)
#define KEXPORT __declspec(dllexport)
#define KIMPORT __declspec(dllimport)
#define KDEFEXPORT
#else
#define KEXPORT __attribute__((visibility("default")))
#define KIMPORT
#define KDEFEXPORT KEXPORT
#endif
