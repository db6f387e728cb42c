// Loads the update module's DLL (romwright32.dll or romwright64.dll) as an
// updater does and runs it on the simulated board behind KESMO.dll: the
// exported objects by name with their initial values, the interface version,
// a validation run, a flash run over a capsule that changes one block, and
// the image read-back. Under Wine a missing import only fails when it is
// called, so every driver operation the module imports is called here; on
// 32-bit each function is called through the stack probe, which shows that
// it removes exactly its argument bytes (stdcall).
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstring>
#include <vector>

#include "flash/exports.h"
#include "sim/flash/bios_image.h"
#include "sim/control.h"
#include "tests/wine/check.h"

#if defined(__i386__)
#include "tests/wine/stack_probe.h"
#endif

namespace {

constexpr uint32_t kCallerId = 0x0100;
constexpr uintptr_t kCallbackValue = 0x4000;
constexpr uint32_t kChangedBlock = 0x01500000;  // inside FV_MAIN
constexpr uint32_t kRecordStore = 0x01064000, kRecordStoreSize = 0x4000;
constexpr uint32_t kUpperHalf = 0x01000000;

uint64_t CounterValue(const char* name) {
    const int c = SimCounterByName(name);
    CHECK(c >= 0);
    return c < 0 ? 0 : SimCounterValue(static_cast<uint32_t>(c));
}

// Calls one exported function with 32-bit words on 32-bit x86 (through the probe, checking the bytes it
// removed) and with its own signature on x86-64.
struct Module {
    HMODULE dll;
    FloqVersionFn version;
    FloqImageFn check, update;
    FloqGetImageFn getImage;
    FloqPreCheckFn preCheck;

    template <class T>
    T* Data(const char* name) const {
        T* p = reinterpret_cast<T*>(GetProcAddress(dll, name));
        if (p == nullptr) wine_test::Fail(__FILE__, __LINE__, name);
        return p;
    }

    uint32_t Version() const {
#if defined(__i386__)
        const ProbeResult r = Probe(version, {});
        CHECK_EQ(r.removedBytes, 0u);
        return r.eax;
#else
        return version();
#endif
    }
    uint32_t Image(FloqImageFn f, uint8_t* capsule, uint32_t flags) const {
#if defined(__i386__)
        const ProbeResult r = Probe(f, {Word(capsule), static_cast<uint32_t>(kCallbackValue), flags});
        CHECK_EQ(r.removedBytes, 12u);
        return r.eax;
#else
        return f(capsule, kCallbackValue, flags);
#endif
    }
    uint32_t GetImage(uint8_t* buffer, uint32_t* size) const {
#if defined(__i386__)
        const ProbeResult r = Probe(getImage, {Word(buffer), Word(size)});
        CHECK_EQ(r.removedBytes, 8u);
        return r.eax;
#else
        return getImage(buffer, size);
#endif
    }
    uint32_t PreCheck(uint32_t type, uint32_t* answer) const {
#if defined(__i386__)
        const ProbeResult r = Probe(preCheck, {type, Word(answer)});
        CHECK_EQ(r.removedBytes, 8u);
        return r.eax;
#else
        return preCheck(type, answer);
#endif
    }
};

template <class F>
F Function(HMODULE dll, const char* name) {
    FARPROC p = GetProcAddress(dll, name);
    if (p == nullptr) wine_test::Fail(__FILE__, __LINE__, name);
    return reinterpret_cast<F>(reinterpret_cast<void*>(p));
}

void InitialValues(const Module& m) {
    const struct {
        const char* name;
        const char* text;
    } texts[] = {
        {"FLOQ_mb", "VELDOR-K900-B-NET"}, {"FLOQ_customer", "QUOR"},       {"FLOQ_major_version", "90"},
        {"FLOQ_minor_version", "50"},     {"FLOQ_date", "10/11/2024"},     {"FLOQ_Model_String", "VELDOR K900-B NET"},
        {"FLOQ_message", ""},
    };
    for (const auto& t : texts) {
        const char* p = m.Data<const char>(t.name);
        CHECK(p != nullptr && std::strcmp(p, t.text) == 0);
    }
    const struct {
        const char* name;
        uint32_t value;
    } words[] = {
        {"FLOQ_hardware_compatible_version", 1}, {"FLOQ_flash_size", 0x02000000}, {"FLOQ_caller_id", 0xFFFFFFFF},
        {"FLOQ_systemflag", 6},  {"FLOQ_pmbase", 0x1800}, {"FLOQ_A_S5_Pkg", 7},
        {"FLOQ_logo", 1},        {"FLOQ_boot_block_version", 0}, {"FLOQ_block_count", 0},
    };
    for (const auto& w : words) {
        const uint32_t* p = m.Data<const uint32_t>(w.name);
        if (p != nullptr) CHECK_EQ(*p, w.value);
    }
    if (const uint8_t* product = m.Data<const uint8_t>("FLOQ_product")) CHECK_EQ(*product, 0);
}

std::vector<uint8_t> FlashContents() {
    std::vector<uint8_t> f(SimFlashSize());
    CHECK_EQ(SimFlashRead(0, f.data(), static_cast<uint32_t>(f.size())), 0);
    return f;
}

void Update(const Module& m) {
    uint32_t* callerId = m.Data<uint32_t>("FLOQ_caller_id");
    const uint32_t* blockCount = m.Data<const uint32_t>("FLOQ_block_count");
    const char* message = m.Data<const char>("FLOQ_message");
    if (callerId == nullptr || blockCount == nullptr || message == nullptr) return;

    CHECK_EQ(m.Version(), 4u);
    CHECK_EQ(m.Image(m.check, nullptr, 0), 0x80000022u);  // the initial caller id is refused
    *callerId = kCallerId;

    std::vector<uint8_t> image = sim::image::BuildBiosImage();
    const std::vector<uint8_t> before = FlashContents();
    CHECK(image == before);
    for (uint32_t i = 0; i < 0x1000; i += 64) image[kChangedBlock + i] ^= 0x5A;
    std::vector<uint8_t> capsule = sim::image::BuildCapsule(image);

    CHECK_EQ(m.Image(m.check, capsule.data(), 0), 0u);
    CHECK(std::strcmp(message, "Image validation sucessfully completed. ") == 0);
    CHECK_EQ(*blockCount, 4053u);
    CHECK(FlashContents() == before);  // a validation run writes nothing

    const uint64_t erasesBefore = CounterValue("flash_erase");
    CHECK_EQ(m.Image(m.update, capsule.data(), 0), 0u);
    CHECK(std::strcmp(message, "BIOS update successfully completed. ") == 0);
    CHECK_EQ(*blockCount, 0u);
    const std::vector<uint8_t> after = FlashContents();
    // The flash holds the image, the record store merged with the board's own records.
    CHECK(std::memcmp(after.data(), image.data(), kRecordStore) == 0);
    CHECK(std::memcmp(after.data() + kRecordStore + kRecordStoreSize, image.data() + kRecordStore + kRecordStoreSize,
                      after.size() - kRecordStore - kRecordStoreSize) == 0);
    CHECK(std::memcmp(after.data() + kRecordStore, capsule.data() + 0x1000 + kRecordStore, kRecordStoreSize) == 0);
    CHECK(CounterValue("flash_erase") > erasesBefore);
    CHECK(SimSegmentCallbackCount() > 0);

    std::vector<uint8_t> read(0x02000000, 0xA5);
    uint32_t size = 0x01FFFFFF;
    CHECK_EQ(m.GetImage(read.data(), &size), 0x80000021u);
    CHECK_EQ(size, 0x01FFFFFFu);
    size = 0x02000000;
    CHECK_EQ(m.GetImage(read.data(), &size), 0u);
    CHECK_EQ(size, 0x02000000u);
    CHECK(std::strcmp(message, "Image read successfully completed.") == 0);
    CHECK(std::memcmp(read.data() + kUpperHalf, after.data() + kUpperHalf, kUpperHalf) == 0);
    CHECK(read[0] == 0xA5 && read[kUpperHalf - 1] == 0xA5);

    uint32_t answer = 7;
    CHECK_EQ(m.PreCheck(2, &answer), 0u);
    CHECK_EQ(answer, 1u);
    CHECK_EQ(m.PreCheck(4, &answer), 0xFFFFFFFFu);
    CHECK_EQ(answer, 0u);
}

}  // namespace

int main() {
    CHECK_EQ(SimSelectBoard("k900b"), 0);
    SimResetCounters();
    HMODULE dll = LoadLibraryA(UPDATE_MODULE_DLL);
    CHECK(dll != nullptr);
    if (dll == nullptr) return wine_test::Finish("update_module_calls_test");
    // The module runs no code at load.
    for (uint32_t c = 0; c < SimCounterCount(); ++c) CHECK_EQ(SimCounterValue(c), 0u);

    Module m{dll,
             Function<FloqVersionFn>(dll, "FLOQ_check_bios_sw_version"),
             Function<FloqImageFn>(dll, "FLOQ_check_bios_image"),
             Function<FloqImageFn>(dll, "FLOQ_update_bios_firmware"),
             Function<FloqGetImageFn>(dll, "FLOQ_get_bios_image"),
             Function<FloqPreCheckFn>(dll, "FLOQ_platform_specific_update_pre_check")};
    // Only the plain names are exported.
    CHECK(GetProcAddress(dll, "FLOQ_check_bios_image@12") == nullptr);
    CHECK(GetProcAddress(dll, "_FLOQ_check_bios_image@12") == nullptr);
    InitialValues(m);
    if (m.version && m.check && m.update && m.getImage && m.preCheck) Update(m);

    // Every driver operation the module imports was called.
    for (const char* counter : {"map", "unmap", "allocate", "free", "smi", "segment_callback"})
        if (CounterValue(counter) == 0) wine_test::Fail(__FILE__, __LINE__, counter);
    CHECK(SimPortHistoryCount(0x80) > 0);  // POST codes go out with SetPortVal
    // Only the secure-flash buffers outlive the calls: the four mappings, and their allocations when the
    // module found no BIOS buffers (Wine answers the firmware-table call with tables of its own).
    CHECK_EQ(SimOpenMappingCount(), 4u);
    CHECK(SimLiveAllocationCount() == 0 || SimLiveAllocationCount() == 4);

    FreeLibrary(dll);
    CHECK(GetModuleHandleA(UPDATE_MODULE_DLL) == nullptr);
    return wine_test::Finish("update_module_calls_test");
}
