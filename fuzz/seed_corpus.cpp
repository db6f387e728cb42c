// With libFuzzer: `<target> -write_seeds=DIR` writes the target's hand-made
// seeds into DIR, one file each, and ends; the fuzzer then starts from them.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "replay_seeds.h"

namespace {

constexpr char kFlag[] = "-write_seeds=";

int WriteSeeds(const std::string& dir) {
    const ReplaySeeds seeds = TargetSeeds();
    for (size_t i = 0; i < seeds.inputs.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/seed-%04zu", i);
        const std::string path = dir + name;
        const auto& s = seeds.inputs[i];
        std::FILE* f = std::fopen(path.c_str(), "wb");
        const bool written = f != nullptr && std::fwrite(s.data(), 1, s.size(), f) == s.size();
        if (f == nullptr || std::fclose(f) != 0 || !written) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    std::printf("%zu seeds written to %s\n", seeds.inputs.size(), dir.c_str());
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    for (int i = 1; i < *argc; ++i)
        if (std::strncmp((*argv)[i], kFlag, sizeof kFlag - 1) == 0) std::exit(WriteSeeds((*argv)[i] + sizeof kFlag - 1));
    return 0;
}
