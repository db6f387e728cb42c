/*
 * Holds the one simulated board: a profile, the devices built for it, a simulated clock in
 * microseconds, and the counters, traces and hooks around them. The board is built on first use or
 * on selection, by creating every registered device and then attaching each to the shared memory,
 * ports and SMI table. Selecting another profile empties all of these before building again.
 * Persistent device state travels as named sections, which are encoded together for a file and
 * checked together before any device loads one.
 */
#include "sim/board.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>
#include <string>

#include "sim/cost_model.h"
#include "sim/state_file.h"

namespace sim {

// The list is a function-local static, so a registration made during another file's static
// initialization finds it already constructed.
std::vector<DeviceRegistration>& DeviceRegistry() {
    static std::vector<DeviceRegistration> registry;
    return registry;
}

namespace {
uint64_t g_builds = 0;
}  // namespace

// Counts every run of Build, so selecting a profile on a board already built adds one, even if it
// is the same profile.
uint64_t Board::BuildCount() { return g_builds; }

// Returns the board without building it. SelectProfile goes through here so that a first selection
// builds only the chosen board; going through Instance would build the default one first.
Board& Board::Storage() {
    static Board board;
    return board;
}

Board& Board::Instance() {
    Board& board = Storage();
    if (!board.built_) board.Build();
    return board;
}

bool Board::SelectProfile(const char* profileName) { return Storage().Select(profileName); }

const BoardProfile& Board::SelectedProfile() { return *Storage().profile_; }

// Nothing is built until the board is first used or selected: a tool that picks a board builds one.
Board::Board() : profile_(&DefaultBoardProfile()) {}

// An unknown name returns false before anything is touched, so the current board stays usable.
bool Board::Select(const char* profileName) {
    const BoardProfile* profile = FindBoardProfile(profileName);
    if (profile == nullptr) return false;
    profile_ = profile;
    if (!built_) {
        Build();
        return true;
    }
    // SMI handlers and port attachments refer to the devices destroyed here, so those tables must
    // be emptied as well before anything dispatches through them. All clearing comes before Build,
    // because clearing afterwards would drop what the new devices set up in Attach.
    devices_.clear();
    smi_.Clear();
    memory_.Clear();
    ports_.Clear();
    msrs_.Clear();
    counters_.Reset();
    faults_.Clear();
    unwritten_ = UnwrittenReads{};
    nowUs_ = 0;
    smiServiceCpuNs_ = 0;
    timeSmiService_ = false;
    sleepListeners_.clear();
    trace_.clear();
    cpuid_ = nullptr;
    segmentListener_ = nullptr;
    segments_.clear();
    loaded_ = false;
    Build();
    return true;
}

void Board::Build() {
    // Set before any device exists, so a call to Instance from a factory or an Attach returns this
    // partly built board instead of starting a second build.
    built_ = true;
    ++g_builds;
    tickCountBase_ = profile_->tickCountAtStart;
    sleepShortfallUs_ = profile_->sleepShortfallUs;
    // Sorts a copy, leaving the registry in registration order. The sort is stable, so devices
    // with equal order values keep that order among themselves.
    auto registry = DeviceRegistry();
    std::stable_sort(registry.begin(), registry.end(),
                     [](const DeviceRegistration& a, const DeviceRegistration& b) { return a.order < b.order; });
    // All devices are created before the first is attached, so an Attach may look up a device that
    // comes later in the order.
    for (const auto& r : registry) devices_.push_back(r.factory());
    for (auto& d : devices_) d->Attach(*this);
}

void Board::Sleep(uint32_t milliseconds) {
    counters_.Add(Counter::Sleep);
    counters_.Add(Counter::SleepMs, milliseconds);
    // Widened before multiplying: 5,000,000 ms is 5,000,000,000 us, which does not fit in 32 bits.
    // The clock then moves by the request less the profile's shortfall, and by nothing if the
    // shortfall is as large. With a shortfall of 1000 us, 10 ms advances 9000 us and 1 ms advances
    // 0.
    const uint64_t asked = uint64_t{milliseconds} * 1000;
    nowUs_ += asked > sleepShortfallUs_ ? asked - sleepShortfallUs_ : 0;
    for (auto& l : sleepListeners_) l(milliseconds);
}

uint32_t Board::TickCount() {
    counters_.Add(Counter::TickQuery);
    // The query's own cost is charged before the count is computed, so the value returned includes
    // it.
    nowUs_ += cost::kTickQueryUs;
    return tickCountBase_ + static_cast<uint32_t>(nowUs_ / 1000);  // modulo 2^32, as the OS's count wraps
}

void Board::Trace(const char* text) {
    counters_.Add(Counter::TraceLine);
    // Null becomes an empty line, since a std::string must not be built from a null pointer. The
    // echo adds no newline; the text has to bring its own.
    trace_.emplace_back(text ? text : "");
    if (traceEcho_) std::fputs(trace_.back().c_str(), stderr);
}

void Board::Cpuid(uint32_t leaf, uint32_t subleaf, uint32_t out[4]) {
    counters_.Add(Counter::Cpuid);
    // Cleared first, so without a handler every leaf reads as zeros.
    out[0] = out[1] = out[2] = out[3] = 0;
    if (cpuid_) cpuid_(leaf, subleaf, out);
}

void Board::SegmentCallback(uint32_t callbackValue, const KesmoSegmentRecord& record) {
    counters_.Add(Counter::SegmentCallback);
    // Stored before the listener runs, so a listener that looks at the recorded segments finds
    // this one last.
    segments_.push_back(record);
    if (segmentListener_) segmentListener_(callbackValue, record);
}

// The sections may point into device memory or into copies, so the caller must keep copies alive
// and leave the devices unchanged until the pieces have been used.
StatePieces Board::StateImagePieces(std::vector<std::vector<uint8_t>>& copies) const {
    copies.clear();
    // At most one copy is added per device, so this reserve rules out reallocation while earlier
    // sections refer to the elements.
    copies.reserve(devices_.size());
    std::vector<StateSection> sections;
    for (const auto& d : devices_) {
        if (!d->KeepsState()) continue;
        std::span<const uint8_t> data = d->StateInPlace();
        // An empty span means the device offers no image in place, so its SaveState result is kept
        // in copies instead.
        if (data.empty()) data = copies.emplace_back(d->SaveState());
        sections.push_back(StateSection{d->Name(), data});
    }
    return EncodeStatePieces(sections);
}

std::vector<uint8_t> Board::StateImage() const {
    std::vector<std::vector<uint8_t>> copies;
    const StatePieces state = StateImagePieces(copies);
    size_t total = 0;
    for (const auto& p : state.pieces) total += p.size();
    std::vector<uint8_t> out;
    out.reserve(total);
    for (const auto& p : state.pieces) out.insert(out.end(), p.begin(), p.end());
    return out;
}

bool Board::SaveState(const std::string& path) const { return WriteStateFile(path, StateImage()); }

// State is copied out before the reset and given back by device name, so it does not depend on the
// same device objects surviving. Devices that keep no state start afresh.
void Board::PowerCycle() {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> kept;
    for (const auto& d : devices_)
        if (d->KeepsState()) kept.emplace_back(d->Name(), d->SaveState());
    Reset();
    for (auto& d : devices_)
        for (const auto& [name, data] : kept)
            if (name == d->Name()) d->LoadState(data);
}

// The error text is dropped here; callers that need the reason for a refusal use LoadStateImage.
bool Board::LoadState(const std::string& path) {
    std::vector<uint8_t> in;
    std::string error;
    return ReadStateFile(path, in) && LoadStateImage(in, error);
}

bool Board::LoadStateImage(std::span<const uint8_t> file, std::string& error) {
    std::vector<std::string_view> expected;
    for (const auto& d : devices_)
        if (d->KeepsState()) expected.push_back(d->Name());
    const DecodedState decoded = DecodeState(file, expected);
    if (!decoded.error.empty()) {
        error = decoded.error;
        return false;
    }
    // Every device checks its section before any takes one, so a refusal changes nothing.
    const auto sectionOf = [&decoded](const Device& d) -> const StateSection* {
        for (const auto& s : decoded.sections)
            if (s.name == d.Name()) return &s;
        return nullptr;
    };
    for (const auto& d : devices_)
        if (const StateSection* s = d->KeepsState() ? sectionOf(*d) : nullptr; s && !d->AcceptsState(s->data)) {
            error = "the " + std::string(s->name) + " section (" + std::to_string(s->data.size()) +
                    " bytes) does not fit this board";
            return false;
        }
    // A device for which no section was found is skipped and keeps its present state.
    for (auto& d : devices_)
        if (const StateSection* s = d->KeepsState() ? sectionOf(*d) : nullptr) d->LoadState(s->data);
    loaded_ = true;
    loadedChecksum_ = decoded.checksum;
    return true;
}

}  // namespace sim
