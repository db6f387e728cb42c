#include "host/tunectl/serve_firmware.h"

#include <cstring>

#include "flash/module_state.h"
#include "flash/region_table.h"
#include "host/romflash/capsule_file.h"
#include "host/romflash/command_output.h"
#include "host/romflash/firmware_info.h"
#include "host/romflash/update_preview.h"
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

// What to do next, as romflash advises it (the identity block's advice by what the flash shows).
nlohmann::ordered_json Advice(uint32_t code) {
    if (const auto cause = romflash::IdentityCauseAfter(code)) return romflash::IdentityBlockAdvice(*cause, false);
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
    if (std::string error; !EnsureModule(error)) return {{"error", error}, {"status", 500}};
    // As romflash info tells it, with the short names the page reads first.
    const romflash::FirmwareInfo info = romflash::ReadFirmwareInfo(module_, {}, false, SimBoardName());
    nlohmann::ordered_json j = romflash::FirmwareInfoJson(info);
    j["bios_version"] = info.flashBios ? nlohmann::ordered_json(info.flashBios->release) : nlohmann::ordered_json(nullptr);
    j["bios_date"] = info.flashBios ? nlohmann::ordered_json(info.flashBios->date) : nlohmann::ordered_json(nullptr);
    j["flash_size"] = info.module.flashSize;
    j["module_version"] = info.module.majorVersion + "." + info.module.minorVersion;
    j["interface_version"] = kInterfaceVersion;
    return j;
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
    // What the update would change, as romflash check tells it: the blocks region by region, the releases.
    const auto preview = code == floq::kOk ? romflash::PreviewUpdate(capsule_, kFlags) : std::nullopt;
    if (preview) {
        romflash::AddPreview(j, *preview);
        nlohmann::ordered_json differ = nlohmann::ordered_json::object();
        for (const auto& region : j["changes"]["regions"])
            differ[region["name"].get<std::string>()] = region["blocksDiffering"];
        j["blocks_differ"] = differ;
        j["already_current"] = j["alreadyHeld"];
        j["version"] = {{"capsule", preview->capsuleBios ? nlohmann::ordered_json(preview->capsuleBios->release) : nullptr},
                        {"board", preview->boardBios ? nlohmann::ordered_json(preview->boardBios->release) : nullptr}};
    } else {
        j["blocks_differ"] = nullptr;
        j["already_current"] = false;
        j["version"] = nullptr;
    }
    j["advice"] = Advice(code);
    return j;
}

nlohmann::ordered_json FirmwareService::Update(EventChannel& events, romflash::RecordBackup* backup) {
    nlohmann::ordered_json result;
    std::string error;
    if (!EnsureModule(error)) return {{"code", nullptr}, {"ok", false}, {"message", error}, {"advice", nullptr}};
    std::vector<uint8_t> buffer = capsule_;
    uint32_t flags = kFlags;
    // The board's records are kept (or put back into the capsule's store) before anything can be
    // flashed; where the copy cannot be written nothing is.
    if (backup && !backup->BeforeUpdate(buffer, flags, error))
        return {{"step", "backup"}, {"code", nullptr}, {"ok", false},
                {"message", error + "; nothing was written"}, {"advice", nullptr}};
    // The module's calling order: caller id, validation run, then the flash run with the same buffer.
    module_.SetCallerId(kCallerId);
    uint32_t code = module_.checkImage(buffer.data(), kCallbackValue, flags);
    if (code == floq::kOk) {
        romflash::UpdateProgress progress(module_.BlockCount(), false, [](const std::string&) {});
        Live live{&progress, &module_, &events, -1, {}};
        SimSetSegmentListener(OnSegment, &live);
        code = module_.updateFirmware(buffer.data(), kCallbackValue, flags);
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
        if (backup) backup->AfterUpdate(code);
    } else {
        result["step"] = "check";
    }
    result["code"] = code;
    result["code_hex"] = Hex(code);
    result["ok"] = code == floq::kOk;
    result["message"] = MessageOf(code, module_);
    result["advice"] = Advice(code);
    return result;
}
