// romflash check, read and precheck: one call of the module each.
#include <iostream>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "flash/module_state.h"
#include "host/common/files.h"
#include "host/romflash/command_output.h"
#include "host/romflash/messages.h"
#include "host/romflash/update_preview.h"

namespace romflash {

int CheckCommand(CommandContext& context) {
    UpdateModule& m = context.module;
    const Output& out = context.out;
    m.SetCallerId(context.callerId);
    const uint32_t r = m.checkImage(context.capsule.data(), kCallbackValue, context.flags);
    const auto cause = IdentityCauseAfter(r);
    // What the update would do, once the module has accepted the capsule.
    const std::optional<UpdatePreview> preview =
        r == floq::kOk ? PreviewUpdate(context.capsule, context.flags) : std::nullopt;
    if (out.json) {
        Json j = Outcome(r, m, out);
        AddCause(j, cause);
        if (preview) AddPreview(j, *preview);
        std::cout << j.dump(2) << "\n";
    } else {
        PrintOutcome("check", r, m, out);
        if (preview) PrintPreview(*preview, std::cout);
    }
    AdviseIdentityBlock(out, cause);
    return r == floq::kOk ? kExitOk : kExitModuleFailed;
}

int ReadCommand(CommandContext& context) {
    UpdateModule& m = context.module;
    const Output& out = context.out;
    std::vector<uint8_t> image(kImageSize, 0);
    uint32_t size = kImageSize;
    m.SetCallerId(context.callerId);
    const uint32_t r = m.getImage(image.data(), &size);
    const auto cause = IdentityCauseAfter(r);
    // The upper half holds every region the module reads; --whole keeps the buffer's 32 MiB.
    const bool whole = context.options.whole;
    const uint32_t from = whole ? 0 : floq::kUpperHalfOffset;
    const auto report = [&] {
        if (out.json) {
            Json j = Outcome(r, m, out);
            AddCause(j, cause);
            j["size"] = size;
            if (r == floq::kOk) {
                j["savedFrom"] = from;
                j["savedBytes"] = size - from;
            }
            *out.text << j.dump(2) << "\n";
        } else {
            PrintOutcome("read", r, m, out);
        }
    };
    if (r != floq::kOk) {
        report();
        AdviseIdentityBlock(out, cause, true);
        return kExitModuleFailed;
    }
    // The module's success is told only once the image is where it was asked to go.
    std::string error;
    if (size > image.size()) size = static_cast<uint32_t>(image.size());
    if (size < from) size = from;
    const std::string& path = context.options.outPath;
    if (!host::WriteOutput(path, std::span<const uint8_t>(image.data() + from, size - from), error)) {
        std::cerr << "romflash: the image was read but could not be saved: " << error << "\n";
        return kExitUsage;
    }
    report();
    if (!out.json)
        *out.text << "wrote " << OutputName(path) << " (" << size - from << " bytes: "
                  << (whole ? "the whole flash at its offsets; the module reads only the upper 16 MiB, so the lower "
                              "16 MiB are zeros)\n"
                            : "the upper 16 MiB, flash offsets 0x01000000 to 0x01FFFFFF, which hold every region "
                              "the module writes; read --whole saves all 32 MiB)\n");
    return kExitOk;
}

int PreCheckCommand(CommandContext& context) {
    UpdateModule& m = context.module;
    const Output& out = context.out;
    uint32_t answer = 0;
    m.SetCallerId(context.callerId);
    const uint32_t r = m.preCheck(context.type, &answer);
    if (out.json) {
        Json j = Outcome(r, m, out);
        j["answer"] = answer;
        std::cout << j.dump(2) << "\n";
    } else {
        PrintOutcome("precheck", r, m, out);
        std::cout << "answer " << answer << "\n";
    }
    return r == floq::kOk ? kExitOk : kExitModuleFailed;
}

}  // namespace romflash
