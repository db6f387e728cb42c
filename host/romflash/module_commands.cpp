// romflash check, read and precheck: one call of the module each.
#include <iostream>
#include <span>
#include <string>
#include <vector>

#include "flash/module_state.h"
#include "host/common/files.h"
#include "host/romflash/command_output.h"
#include "host/romflash/messages.h"

namespace romflash {

int CheckCommand(CommandContext& context) {
    UpdateModule& m = context.module;
    const Output& out = context.out;
    m.SetCallerId(context.callerId);
    const uint32_t r = m.checkImage(context.capsule.data(), kCallbackValue, context.flags);
    if (out.json)
        std::cout << Outcome(r, m, out).dump(2) << "\n";
    else
        PrintOutcome("check", r, m, out);
    if (r == floq::kErrIdentityBlock) Advise(out, kIdentityBlockRecovery);
    return r == floq::kOk ? kExitOk : kExitModuleFailed;
}

int ReadCommand(CommandContext& context) {
    UpdateModule& m = context.module;
    const Output& out = context.out;
    std::vector<uint8_t> image(kImageSize, 0);
    uint32_t size = kImageSize;
    m.SetCallerId(context.callerId);
    const uint32_t r = m.getImage(image.data(), &size);
    const auto report = [&] {
        if (out.json) {
            Json j = Outcome(r, m, out);
            j["size"] = size;
            *out.text << j.dump(2) << "\n";
        } else {
            PrintOutcome("read", r, m, out);
        }
    };
    if (r != floq::kOk) {
        report();
        if (r == floq::kErrIdentityBlock)
            Advise(out, "The image cannot be read while the flash holds no boot identity block; an update with "
                        "--flags 0x8 (UPD_SKIP_BOARD_CHECK) writes it again.");
        return kExitModuleFailed;
    }
    // The module's success is told only once the image is where it was asked to go.
    std::string error;
    if (size > image.size()) size = static_cast<uint32_t>(image.size());
    const std::string& path = context.options.outPath;
    if (!host::WriteOutput(path, std::span<const uint8_t>(image.data(), size), error)) {
        std::cerr << "romflash: the image was read but could not be saved: " << error << "\n";
        return kExitUsage;
    }
    report();
    if (!out.json)
        *out.text << "wrote " << OutputName(path) << " (" << size << " bytes; the module fills the upper 16 MiB)\n";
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
