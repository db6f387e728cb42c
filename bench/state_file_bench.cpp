// What a board state file costs: its size, and the best of N rounds of each
// step the tools take with it on the default board: the board's encoding of
// its state (SimStatePieces, the checksum included), the save (a new file
// flushed to the disk and renamed over the old), the read of the file and the
// board's load of its bytes (SimLoadStateBytes, every section checked first).
// Built with the presets; run by hand or with `make bench`, never as a test.
//
//   state_file_bench [--runs N] [--folder DIR]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "host/common/files.h"
#include "sim/control.h"

namespace {

double BestMs(int runs, const std::function<void()>& step) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        step();
        best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "state_file_bench: %s\n", what.c_str());
    std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 10;
    std::string folder = std::filesystem::temp_directory_path().string();
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--folder") == 0) folder = argv[i + 1];
        else Fail(std::string("unknown option ") + argv[i]);
    }
    if (SimSelectBoard("k900b") != 0) Fail("no default board");
    const std::string path = folder + "/state_file_bench.state";

    std::vector<std::span<const uint8_t>> pieces;
    size_t size = 0;
    const double encode = BestMs(runs, [&] {
        const SimStatePiece* given = nullptr;
        uint32_t count = 0;
        SimStatePieces(&given, &count);
        pieces.clear();
        size = 0;
        for (uint32_t i = 0; i < count; ++i) {
            pieces.emplace_back(given[i].data, given[i].size);
            size += given[i].size;
        }
    });
    const double save = BestMs(runs, [&] {
        if (std::string error; !host::ReplaceFile(path, pieces, error)) Fail(error);
    });
    host::FileBytes file;
    const double read = BestMs(runs, [&] {
        file = host::ReadRegularFile(path, 64ull << 20);
        if (!file.error.empty()) Fail(file.error);
    });
    const double load = BestMs(runs, [&] {
        char reason[256] = "";
        if (SimLoadStateBytes(file.bytes.data(), static_cast<uint32_t>(file.bytes.size()), reason, sizeof reason) != 0)
            Fail(reason);
    });
    std::filesystem::remove(path);
    std::printf("state file %zu bytes; best of %d: encode %.3f ms, save %.3f ms, read %.3f ms, load %.3f ms\n", size,
                runs, encode, save, read, load);
    return 0;
}
