// pe_checksum FILE...: the PE checksum of each file as the system's image
// helper library computes it, against the one the file's header carries.
// Exit status 0 when every file's header checksum is right.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <imagehlp.h>

#include <cstdio>

int main(int argc, char** argv) {
    int bad = 0;
    for (int i = 1; i < argc; ++i) {
        DWORD header = 0, computed = 0;
        const DWORD rc = MapFileAndCheckSumA(argv[i], &header, &computed);
        const bool ok = rc == CHECKSUM_SUCCESS && header == computed && computed != 0;
        std::printf("%s: header %08lX, computed %08lX (%s)\n", argv[i], header, computed,
                    rc != CHECKSUM_SUCCESS ? "cannot read" : ok ? "valid" : "INVALID");
        if (!ok) ++bad;
    }
    return argc > 1 && bad == 0 ? 0 : 1;
}
