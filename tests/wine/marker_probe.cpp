// A small DLL that carries the DOS-stub marker, to test the marker step the
// update module's files go through after their link.
#include <cstdint>

extern "C" __declspec(dllexport) uint32_t MarkerProbe(uint32_t v) { return v * 3 + 1; }
