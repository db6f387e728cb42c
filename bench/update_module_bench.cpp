// CPU time of the update module's two runs over the 32 MiB image on the
// simulated board: a validation run, and a flash run over an image that
// differs from the flash in one 4 KiB block. Beside them, in the same run,
// what a memcmp and a memcpy over the same 32 MiB cost, one round beside each
// call; each run reports its time as a multiple of that baseline ("x_baseline"). That time includes the
// simulated BIOS's work on the module's requests (the capsule load and its
// digest, the flash requests), which the board accounts per SMI: each run also
// reports the firmware's share ("bios_x_baseline") and the module's own, the
// rest ("module_x_baseline"), which carries the accounting's own cost (two
// reads of the thread's CPU clock per SMI).
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "flash/exports.h"
#include "sim/flash/bios_image.h"
#include "sim/core/board.h"
#include "sim/control.h"

namespace {

constexpr uint32_t kImageSize = 0x02000000;
constexpr uint32_t kChangedBlock = 0x012D0000 + 0x1000;  // FV_MAIN, its second block

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Module {
    void* handle = nullptr;
    FloqImageFn check = nullptr, update = nullptr;
    uint32_t* callerId = nullptr;

    static Module& Instance() {
        static Module m = Load();
        return m;
    }
    // One board for the module's life: it keeps its secure-flash buffers from its first call on.
    static Module Load() {
        SimSelectBoard("k900b");
        sim::Board::Instance().TimeSmiService(true);
        Module m;
        m.handle = dlopen(UPDATE_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        if (m.handle == nullptr) {
            std::fprintf(stderr, "%s\n", dlerror());
            std::exit(1);
        }
        m.check = reinterpret_cast<FloqImageFn>(dlsym(m.handle, "FLOQ_check_bios_image"));
        m.update = reinterpret_cast<FloqImageFn>(dlsym(m.handle, "FLOQ_update_bios_firmware"));
        m.callerId = static_cast<uint32_t*>(dlsym(m.handle, "FLOQ_caller_id"));
        *m.callerId = 0x0100;
        return m;
    }
};

// The board's image with one block changed, in a capsule.
std::vector<uint8_t> OneBlockCapsule() {
    std::vector<uint8_t> image = sim::image::BuildBiosImage();
    for (uint32_t i = 0x200; i < 0x1000; i += 64) image[kChangedBlock + i] ^= 0xA5;
    return sim::image::BuildCapsule(image);
}

// memcmp of the 32 MiB image against a copy that differs only in its last byte, and a memcpy of it:
// the least any run over the image costs.
struct Baseline {
    std::vector<uint8_t> image = sim::image::BuildBiosImage(), other = image, target = std::vector<uint8_t>(kImageSize);
    Baseline() { other.back() ^= 1; }
    double Once() {
        const double start = CpuSeconds();
        benchmark::DoNotOptimize(std::memcmp(image.data(), other.data(), kImageSize));
        std::memcpy(target.data(), image.data(), kImageSize);
        benchmark::ClobberMemory();
        return CpuSeconds() - start;
    }
    static Baseline& Instance() {
        static Baseline b;
        return b;
    }
};

// CPU time of a call and the part of it the simulated BIOS spent serving SMIs, with one baseline
// round beside each call: the machine is shared, so each run is paired with a baseline of its moment.
struct Split {
    double total = 0, bios = 0, baseline = 0;
    template <class F>
    void Time(benchmark::State& state, F call) {
        const uint64_t biosBefore = sim::Board::Instance().SmiServiceCpuNs();
        const double start = CpuSeconds();
        call();
        total += CpuSeconds() - start;
        bios += static_cast<double>(sim::Board::Instance().SmiServiceCpuNs() - biosBefore) * 1e-9;
        state.PauseTiming();
        baseline += Baseline::Instance().Once();
        state.ResumeTiming();
    }
};

void Report(benchmark::State& state, const Split& split) {
    state.counters["baseline_ms"] = split.baseline / static_cast<double>(state.iterations()) * 1e3;
    state.counters["x_baseline"] = split.total / split.baseline;
    state.counters["bios_x_baseline"] = split.bios / split.baseline;
    state.counters["module_x_baseline"] = (split.total - split.bios) / split.baseline;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kImageSize);
}

void BM_MemcmpAndMemcpy32MiB(benchmark::State& state) {
    const std::vector<uint8_t> image = sim::image::BuildBiosImage();
    std::vector<uint8_t> other = image, target(kImageSize);
    other.back() ^= 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::memcmp(image.data(), other.data(), kImageSize));
        std::memcpy(target.data(), image.data(), kImageSize);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kImageSize);
}

void BM_ValidationRun(benchmark::State& state) {
    Module& m = Module::Instance();
    std::vector<uint8_t> capsule = OneBlockCapsule();
    Split split;
    for (auto _ : state) {
        uint32_t r = 0;
        split.Time(state, [&] { r = m.check(capsule.data(), 0x4000, 0); });
        if (r != 0) state.SkipWithError("validation run failed");
    }
    Report(state, split);
}

void BM_FlashRunOneBlockChanged(benchmark::State& state) {
    Module& m = Module::Instance();
    std::vector<uint8_t> capsule = OneBlockCapsule();
    std::vector<uint8_t> original(0x1000);
    SimFlashRead(kChangedBlock, original.data(), 0x1000);
    if (m.check(capsule.data(), 0x4000, 0) != 0) state.SkipWithError("validation run failed");
    Split split;
    for (auto _ : state) {
        // The flash differs from the image in that block again.
        state.PauseTiming();
        SimFlashWrite(kChangedBlock, original.data(), 0x1000);
        state.ResumeTiming();
        uint32_t r = 0;
        split.Time(state, [&] { r = m.update(capsule.data(), 0x4000, 0); });
        if (r != 0) state.SkipWithError("flash run failed");
    }
    Report(state, split);
}

}  // namespace

// The largest single piece of the simulated BIOS's work: its verification request digests the whole
// capsule.
void BM_SimulatedBiosDigest(benchmark::State& state) {
    const std::vector<uint8_t> capsule = OneBlockCapsule();
    for (auto _ : state) benchmark::DoNotOptimize(sim::image::CapsuleDigest(capsule.data()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kImageSize);
}

BENCHMARK(BM_MemcmpAndMemcpy32MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimulatedBiosDigest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValidationRun)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlashRunOneBlockChanged)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
