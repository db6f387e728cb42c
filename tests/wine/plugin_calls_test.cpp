// Loads tunelink32.dll as a host does and calls it the way a host would:
// the per-item entry points through cdecl pointers, main/mainA/mainW through
// stdcall, each through the stack probe and many times over. Also checks that
// the chains run on process attach only.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstring>
#include <vector>

#include "host/nemlo/nemlo_host.h"
#include "sim/control.h"
#include "tests/wine/check.h"
#include "tests/wine/stack_probe.h"

namespace {

using MainProc = void(KSTDCALL*)(uint32_t, uint32_t, uint32_t, uint32_t);

std::vector<NemloEntry> Entries() {
    std::vector<NemloEntry> entries;
    NemloEntry e{};
    for (uint32_t i = 0; NemloEntryAt(i, &e) == 0; ++i) entries.push_back(e);
    return entries;
}

std::vector<ItemId> Ids(const std::vector<NemloEntry>& entries) {
    std::vector<ItemId> ids;
    for (const auto& e : entries) {
        ItemDescriptor d{};
        e.info(&d);
        ids.push_back(d.id);
    }
    return ids;
}

DWORD WINAPI IdleThread(LPVOID) { return 0; }

// Live readings: two calls in a row measure two different intervals.
constexpr ItemId kLiveReadings[] = {0x0B060082 /* "PPT Value[W]" */};

bool IsLiveReading(const NemloEntry& e) {
    ItemDescriptor d{};
    e.info(&d);
    for (ItemId id : kLiveReadings)
        if (d.id == id) return true;
    return false;
}

void PerItemEntryPoints(const std::vector<NemloEntry>& entries) {
    constexpr int kInfoRounds = 1000, kGetRounds = 50;
    // Every registered item has entry points of its own.
    for (size_t i = 0; i < entries.size(); ++i)
        for (size_t j = i + 1; j < entries.size(); ++j) {
            CHECK(entries[i].info != entries[j].info);
            CHECK(entries[i].get != entries[j].get);
            CHECK(entries[i].set != entries[j].set);
        }

    for (int round = 0; round < kInfoRounds && wine_test::Failures() == 0; ++round)
        for (const auto& e : entries) {
            ItemDescriptor direct{}, probed{};
            e.info(&direct);
            const ProbeResult r = Probe(e.info, {Word(&probed)});
            CHECK_EQ(r.removedBytes, 0u);
            CHECK(std::memcmp(&direct, &probed, sizeof direct) == 0);
        }

    for (int round = 0; round < kGetRounds && wine_test::Failures() == 0; ++round)
        for (const auto& e : entries) {
            ItemStatus direct{}, probed{};
            e.get(&direct);
            const ProbeResult r = Probe(e.get, {Word(&probed)});
            CHECK_EQ(r.removedBytes, 0u);
            CHECK_EQ(probed.status, direct.status);
            if (!IsLiveReading(e)) CHECK_EQ(probed.value, direct.value);
        }

    // A request that neither stores nor applies, with the value just read.
    for (const auto& e : entries) {
        ItemStatus current{};
        e.get(&current);
        ItemStatus request{};
        request.value = current.value;
        request.status = 0x5A5A;
        const ProbeResult r = Probe(e.set, {Word(&request)});
        CHECK_EQ(r.removedBytes, 0u);
        CHECK(request.status != 0x5A5A);  // the guarded wrapper always answers
    }
}

void NoOpExports(HMODULE plugin) {
    const char* names[] = {"main", "mainA", "mainW"};
    for (const char* name : names) {
        auto proc = reinterpret_cast<MainProc>(reinterpret_cast<void*>(GetProcAddress(plugin, name)));
        CHECK(proc != nullptr);
        if (proc == nullptr) continue;
        for (int round = 0; round < 1000; ++round) {
            const ProbeResult r = Probe(proc, {1, 2, 3, 4});
            CHECK_EQ(r.removedBytes, 16u);
            if (r.removedBytes != 16u) break;
            proc(5, 6, 7, 8);
        }
    }
}

}  // namespace

int main() {
    CHECK_EQ(SimSelectBoard("k900b"), 0);
    NemloClear();
    HMODULE plugin = LoadLibraryA("tunelink32.dll");
    CHECK(plugin != nullptr);
    if (plugin == nullptr) return wine_test::Finish("plugin_calls_test");

    const std::vector<NemloEntry> entries = Entries();
    const std::vector<ItemId> ids = Ids(entries);
    CHECK(!entries.empty());
    CHECK_EQ(ids.front(), 0x000600A0u);  // the first chain's header item

    PerItemEntryPoints(entries);
    NoOpExports(plugin);

    // Thread attach and detach create nothing; neither does a second load of the same library.
    HANDLE thread = CreateThread(nullptr, 0, IdleThread, nullptr, 0, nullptr);
    CHECK(thread != nullptr);
    if (thread != nullptr) {
        CHECK_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
        CloseHandle(thread);
    }
    HMODULE again = LoadLibraryA("tunelink32.dll");
    CHECK(again == plugin);
    CHECK_EQ(NemloEntryCount(), entries.size());
    if (again) FreeLibrary(again);

    // Process detach unregisters nothing; a new load after the unload runs the chains afresh.
    FreeLibrary(plugin);
    CHECK(GetModuleHandleA("tunelink32.dll") == nullptr);
    CHECK_EQ(NemloEntryCount(), entries.size());
    NemloClear();
    plugin = LoadLibraryA("tunelink32.dll");
    CHECK(plugin != nullptr);
    CHECK(Ids(Entries()) == ids);
    if (plugin) FreeLibrary(plugin);
    return wine_test::Finish("plugin_calls_test");
}
