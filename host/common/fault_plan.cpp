/*
 * Reads fault requests from the command line, arms them on the simulated board and reports how
 * often they fired. ParseFault turns one text into a FaultPlan and refuses kinds that could not
 * fire; ArmFaults hands the accepted plans to the board. After the run, FaultsInjected reads the
 * board's counters back for the planned kinds. Kinds are matched by the names the board gives them
 * and carried as its index.
 */
#include "host/common/fault_plan.h"

#include <algorithm>

#include "host/common/numbers.h"
#include "sim/control.h"

namespace host {

namespace {

bool Listed(const FaultKindNames& kinds, const char* name) {
    return std::find(kinds.begin(), kinds.end(), name) != kinds.end();
}

}  // namespace

std::string CheckedFaultKinds(const FaultKindNames& kinds) {
    std::string s;
    // Walks the board's kinds rather than the tool's list, so the result is in the board's order
    // and a name the board lacks is left out.
    for (uint32_t k = 0; k < SimFaultKindCount(); ++k)
        if (SimFaultKindChecked(k) && Listed(kinds, SimFaultName(k))) s += (s.empty() ? "" : " ") + std::string(SimFaultName(k));
    return s;
}

bool ParseFault(const std::string& text, const FaultKindNames& kinds, FaultPlan& plan, std::string& error) {
    std::vector<std::string> parts;
    size_t from = 0;
    // Splits at the colons: "KIND:2:1" gives KIND and 2 here, and the last part, 1, is added after
    // the loop. Text without a colon is one part.
    for (size_t colon; (colon = text.find(':', from)) != std::string::npos; from = colon + 1)
        parts.push_back(text.substr(from, colon - from));
    parts.push_back(text.substr(from));
    const std::string form = "\"" + text + "\" is not a fault (KIND[:SKIP[:COUNT]], kinds: " + CheckedFaultKinds(kinds) + ")";
    if (parts.size() > 3) {
        error = form;
        return false;
    }
    // Parsed into a local plan, so the caller's plan stays untouched on failure; omitted parts
    // keep the defaults of FaultPlan.
    FaultPlan p;
    if ((parts.size() > 1 && !ParseU32(parts[1], p.skip)) || (parts.size() > 2 && !ParseU32(parts[2], p.count))) {
        error = form + ": SKIP and COUNT are decimal or 0x numbers";
        return false;
    }
    for (uint32_t k = 0; k < SimFaultKindCount(); ++k) {
        if (parts[0] != SimFaultName(k)) continue;
        // Tested before the tool's own list, so a kind that no device asks for gets that reason,
        // whichever tool is run.
        if (!SimFaultKindChecked(k)) {
            error = "fault kind \"" + parts[0] + "\" is not modelled yet: no device of the simulated board asks for "
                    "it, so it would never fire (kinds: " + CheckedFaultKinds(kinds) + ")";
            return false;
        }
        if (!Listed(kinds, parts[0].c_str())) {
            const char* device = SimFaultKindDevice(k);
            error = "fault kind \"" + parts[0] + "\" would never fire: no command of this tool reaches the " +
                    (device ? device : "device that asks for it") + " (kinds: " + CheckedFaultKinds(kinds) + ")";
            return false;
        }
        p.kind = k;
        plan = p;
        return true;
    }
    error = form;
    return false;
}

void ArmFaults(const std::vector<FaultPlan>& plans) {
    for (const FaultPlan& p : plans) SimArmFault(p.kind, p.skip, p.count);
}

std::vector<std::pair<std::string, uint64_t>> FaultsInjected(const std::vector<FaultPlan>& plans) {
    std::vector<std::pair<std::string, uint64_t>> out;
    for (const FaultPlan& p : plans) {
        bool listed = false;
        // The board counts by kind, not by plan: two plans of one kind would otherwise show the
        // same total twice.
        for (const auto& [name, n] : out) listed = listed || name == SimFaultName(p.kind);
        if (!listed) out.emplace_back(SimFaultName(p.kind), SimFaultsInjected(p.kind));
    }
    return out;
}

std::string FaultsInjectedText(const std::vector<FaultPlan>& plans) {
    std::string s = "faults injected:";
    for (const auto& [name, n] : FaultsInjected(plans)) s += " " + name + " " + std::to_string(n);
    return s;
}

}  // namespace host
