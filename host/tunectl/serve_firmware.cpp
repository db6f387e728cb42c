#include "host/tunectl/serve_firmware.h"

#include <cstring>

#include "flash/module_state.h"
#include "flash/region_table.h"
#include "host/romflash/capsule_file.h"
#include "host/romflash/messages.h"
#include "host/romflash/progress.h"
#include "host/tunectl/serve_token.h"
#include "sim/control.h"

namespace {

// As romflash: the caller id and flags an updater passes by default, and a nonzero callback value.
constexpr uint32_t kCallerId = 0x0100;
constexpr uint32_t kFlags = 0;
constexpr uintptr_t kCallbackValue = 0x524F4D46;
constexpr uint32_t kInterfaceVersion = 4;
constexpr size_t kRomOffsetField = 28;

std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

std::string MessageOf(uint32_t code, const romflash::UpdateModule& m) {
    const std::string text = m.Message();
    return text.empty() ? romflash::CodeMeaning(code) : text;
}

nlohmann::ordered_json Advice(uint32_t code) {
    if (code == floq::kErrIdentityBlock) return romflash::kIdentityBlockRecovery;
    if (code == floq::kErrFlashVerification) return romflash::kInconsistentWarning;
    return nullptr;
}

struct Live {
    romflash::UpdateProgress* progress;
    const romflash::UpdateModule* module;
    EventChannel* events;
    int shownPercent = -1;
    std::string shownRegion;
};

void OnSegment(void* context, uint32_t callbackValue, const uint8_t bytes[17]) {
    auto* live = static_cast<Live*>(context);
    if (callbackValue != static_cast<uint32_t>(kCallbackValue)) return;
    KesmoSegmentRecord record;
    std::memcpy(&record, bytes, sizeof record);
    const uint32_t blockCount = live->module->BlockCount();
    live->progress->Segment(record, blockCount);
    const uint32_t total = live->progress->Total();
    const uint32_t done = live->progress->BlocksDone(blockCount);
    const int percent = total == 0 ? 100 : static_cast<int>(uint64_t{done} * 100 / total);
    // An event when the percentage or the region moves, not at every block.
    if (percent == live->shownPercent && live->progress->Region() == live->shownRegion) return;
    live->shownPercent = percent;
    live->shownRegion = live->progress->Region();
    nlohmann::ordered_json j;
    j["region"] = live->shownRegion;
    j["block"] = done;
    j["blocks"] = total;
    j["percent"] = percent;
    live->events->Push(ServerSentEvent("progress", j.dump()));
}

}  // namespace

bool FirmwareService::EnsureModule(std::string& error) {
    if (loaded_) return true;
    if (!module_.Load()) {
        error = module_.Error();
        return false;
    }
    if (const uint32_t version = module_.checkSwVersion(); version != kInterfaceVersion) {
        error = module_.Path() + " has interface version " + std::to_string(version) + ", tunectl knows " +
                std::to_string(kInterfaceVersion);
        module_.Unload();
        return false;
    }
    loaded_ = true;
    return true;
}

nlohmann::ordered_json FirmwareService::Info() {
    nlohmann::ordered_json j;
    if (std::string error; !EnsureModule(error)) {
        j["error"] = error;
        return j;
    }
    j["model"] = module_.ExportedText("FLOQ_Model_String", 20);
    j["board"] = module_.ExportedText("FLOQ_mb", 20);
    j["customer"] = module_.ExportedText("FLOQ_customer", 8);
    j["bios_version"] =
        module_.ExportedText("FLOQ_major_version", 4) + "." + module_.ExportedText("FLOQ_minor_version", 4);
    j["bios_date"] = module_.ExportedText("FLOQ_date", 12);
    j["flash_size"] = module_.ExportedWord("FLOQ_flash_size");
    j["boot_block_version"] = module_.ExportedWord("FLOQ_boot_block_version");
    j["module"] = module_.Path();
    j["interface_version"] = kInterfaceVersion;
    return j;
}

// The 4 KiB blocks of each region that the capsule's image changes, by what the module reads of the
// flash (the upper half; the module reads no further down).
nlohmann::ordered_json FirmwareService::BlocksDiffer(const std::vector<uint8_t>& capsule, bool& anyDiffer) {
    nlohmann::ordered_json differ = nlohmann::ordered_json::object();
    anyDiffer = false;
    uint16_t romOffset = 0;
    std::memcpy(&romOffset, capsule.data() + kRomOffsetField, sizeof romOffset);
    std::vector<uint8_t> flash(floq::kFlashSize, 0);
    uint32_t size = floq::kFlashSize;
    if (module_.getImage(flash.data(), &size) != floq::kOk) return nullptr;
    for (const floq::FlashRegion& region : floq::kRegionTable) {
        if (region.offset < floq::kUpperHalfOffset) continue;
        uint32_t blocks = 0;
        for (uint32_t at = region.offset; at < region.offset + region.size; at += floq::kBlockSize) {
            const size_t inCapsule = size_t{romOffset} + at;
            if (inCapsule + floq::kBlockSize > capsule.size()) break;
            if (std::memcmp(capsule.data() + inCapsule, flash.data() + at, floq::kBlockSize) != 0) ++blocks;
        }
        differ[region.name] = blocks;
        anyDiffer = anyDiffer || blocks != 0;
    }
    return differ;
}

nlohmann::ordered_json FirmwareService::Check(std::vector<uint8_t> capsule, int& status) {
    nlohmann::ordered_json j;
    if (const auto problem = romflash::CapsuleSizeProblem(capsule)) {
        status = 422;
        j["error"] = *problem;
        j["status"] = status;
        return j;
    }
    if (std::string error; !EnsureModule(error)) {
        status = 500;
        j["error"] = error;
        j["status"] = status;
        return j;
    }
    // The module may rewrite the buffer it checks: the kept capsule stays as it came.
    std::vector<uint8_t> checked = capsule;
    module_.SetCallerId(kCallerId);
    const uint32_t code = module_.checkImage(checked.data(), kCallbackValue, kFlags);
    status = 200;
    // Only a capsule the module takes is kept for an update.
    capsule_ = code == floq::kOk ? std::move(capsule) : std::vector<uint8_t>();
    capsuleId_ = code == floq::kOk ? NewSessionToken().value_or("0").substr(0, 16) : std::string();
    j["capsule_id"] = code == floq::kOk ? nlohmann::ordered_json(capsuleId_) : nlohmann::ordered_json(nullptr);
    j["ok"] = code == floq::kOk;
    j["code"] = code;
    j["code_hex"] = Hex(code);
    j["message"] = MessageOf(code, module_);
    j["block_count"] = module_.BlockCount();
    j["version"] = {{"capsule", module_.ExportedText("FLOQ_major_version", 4) + "." +
                                    module_.ExportedText("FLOQ_minor_version", 4)},
                    {"board", module_.ExportedText("FLOQ_mb", 20)}};
    bool anyDiffer = false;
    j["blocks_differ"] = code == floq::kOk ? BlocksDiffer(capsule_, anyDiffer) : nlohmann::ordered_json(nullptr);
    j["already_current"] = code == floq::kOk && !anyDiffer;
    j["advice"] = Advice(code);
    return j;
}

uint32_t FirmwareService::Update(EventChannel& events) {
    nlohmann::ordered_json result;
    uint32_t code = 0;
    std::string error;
    if (!EnsureModule(error)) {
        result = {{"code", nullptr}, {"ok", false}, {"message", error}, {"advice", nullptr}};
        events.Push(ServerSentEvent("result", result.dump()));
        events.Close();
        return 0xFFFFFFFF;
    }
    // The module's calling order: caller id, validation run, then the flash run with the same buffer.
    std::vector<uint8_t> buffer = capsule_;
    module_.SetCallerId(kCallerId);
    code = module_.checkImage(buffer.data(), kCallbackValue, kFlags);
    if (code == floq::kOk) {
        romflash::UpdateProgress progress(module_.BlockCount(), false, [](const std::string&) {});
        Live live{&progress, &module_, &events, -1, {}};
        SimSetSegmentListener(OnSegment, &live);
        code = module_.updateFirmware(buffer.data(), kCallbackValue, kFlags);
        SimSetSegmentListener(nullptr, nullptr);
        if (code == floq::kOk && live.shownPercent != 100) {
            const nlohmann::ordered_json last = {{"region", progress.Region()},
                                                 {"block", progress.Total()},
                                                 {"blocks", progress.Total()},
                                                 {"percent", 100}};
            events.Push(ServerSentEvent("progress", last.dump()));
        }
        result["step"] = "update";
        result["write_requests"] = progress.WriteRequests();
    } else {
        result["step"] = "check";
    }
    result["code"] = code;
    result["code_hex"] = Hex(code);
    result["ok"] = code == floq::kOk;
    result["message"] = MessageOf(code, module_);
    result["advice"] = Advice(code);
    events.Push(ServerSentEvent("result", result.dump()));
    events.Close();
    return code;
}
