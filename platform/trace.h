// The plug-in's always-on debug trace: one static 128-byte buffer, handed to
// the OS debug-output call line by line.
#pragma once
#include <cstdarg>

inline constexpr unsigned kTraceBufferSize = 128;

// Formats into the shared static buffer and returns it (a null format gives "Null").
// Conversions: %[0][width]d u x X c s %; each of d u x X c s takes one 32-bit argument.
const char* FormatTrace(const char* format, ...);
const char* FormatTraceV(const char* format, va_list args);

// FormatTrace followed by OutputDebugStringA.
void Trace(const char* format, ...);
