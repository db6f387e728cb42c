/*
 * Holds the one simulated board: builds its machine of devices, keeps its virtual clock and run
 * records, and saves and restores its state. Instance() builds on first use, and Select() tears
 * down and builds again. Sleep and TickCount move time by adding to run_.nowUs, not by a real
 * clock. Saving gathers sections from the devices and the clock into one encoded image; loading
 * checks the whole image first and only then hands the sections out. Both compute a content
 * checksum by the same routine, so the two can be compared.
 */
#include "sim/core/board.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>
#include <string>

#include "sim/core/cost_model.h"
#include "sim/core/machine.h"
#include "sim/core/state_fields.h"
#include "sim/core/state_file.h"
#include "sim/firmware/boot_settings.h"

namespace sim {

namespace {
uint64_t g_builds = 0;
constexpr std::string_view kClockSection = "board-clock";

// The checksum of the sections as the file's, the live ones with their transient fields zero: only
// the small live sections are hashed again.
StateChecksum ContentChecksum(std::span<const StateSection> sections, std::vector<StateChecksum> checksums,
                              std::span<const std::vector<uint8_t>* const> liveContents) {
    for (size_t i = 0; i < sections.size(); ++i)
        if (const std::vector<uint8_t>* content = liveContents[i]) {
            // checksums was taken by value, so replacing an entry leaves the caller's list as it
            // was. Entries with no live content keep the checksum already worked out for their
            // data.
            const std::span<const uint8_t> data[] = {*content};
            checksums[i] = ChecksumOf(data);
        }
    return FramedChecksum(sections, checksums);
}
}  // namespace

uint64_t Board::BuildCount() { return g_builds; }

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
Board::~Board() = default;

bool Board::Select(const char* profileName) {
    const BoardProfile* profile = FindBoardProfile(profileName);
    // An unknown name returns before anything is touched, so the present board goes on running.
    if (profile == nullptr) return false;
    profile_ = profile;
    if (!built_) {
        Build();
        return true;
    }
    // The machine is destroyed before the memory, port and MSR tables are emptied, so its devices
    // are gone by the time their entries are.
    machine_.reset();
    smi_.Clear();
    memory_.Clear();
    ports_.Clear();
    msrs_.Clear();
    counters_.Reset();
    faults_.Clear();
    // Drops the clock, trace, segment records and listeners. It has to precede Build(), which
    // writes the profile's tick base and sleep shortfall into run_. The trace echo is kept, as it
    // lives outside run_.
    run_ = RunState{};
    Build();
    return true;
}

void Board::Build() {
    // Set before the devices attach, so that a call to Instance() from one of them returns this
    // board instead of starting a second build.
    built_ = true;
    ++g_builds;
    run_.tickCountBase = profile_->tickCountAtStart;
    run_.sleepShortfallUs = profile_->sleepShortfallUs;
    machine_ = std::make_unique<Machine>();
    machine_->Attach(*this);
}

void Board::Sleep(uint32_t milliseconds) {
    counters_.Add(Counter::Sleep);
    counters_.Add(Counter::SleepMs, milliseconds);
    const uint64_t asked = uint64_t{milliseconds} * 1000;
    // A 10 ms sleep with a shortfall of 600 us moves the clock by 9400 us; one no longer than the
    // shortfall moves it by nothing, which also keeps the unsigned subtraction from wrapping.
    run_.nowUs += asked > run_.sleepShortfallUs ? asked - run_.sleepShortfallUs : 0;
    // Listeners hear the time asked for, not the shortened one, and after the clock has moved.
    for (auto& l : run_.sleepListeners) l(milliseconds);
}

uint32_t Board::TickCount() {
    counters_.Add(Counter::TickQuery);
    run_.nowUs += cost::kTickQueryUs;
    // With a base of 0xFFFFF000 and 5000 ms elapsed the sum passes 2^32 and the answer is 904.
    return run_.tickCountBase + static_cast<uint32_t>(run_.nowUs / 1000);  // modulo 2^32, as the OS's count wraps
}

void Board::Trace(const char* text) {
    counters_.Add(Counter::TraceLine);
    run_.trace.emplace_back(text ? text : "");
    if (traceEcho_) std::fputs(run_.trace.back().c_str(), stderr);
}

void Board::Cpuid(uint32_t leaf, uint32_t subleaf, uint32_t out[4]) {
    counters_.Add(Counter::Cpuid);
    // Cleared first so that a leaf reads as zeros when no handler is set.
    out[0] = out[1] = out[2] = out[3] = 0;
    if (run_.cpuid) run_.cpuid(leaf, subleaf, out);
}

void Board::SegmentCallback(uint32_t callbackValue, const KesmoSegmentRecord& record) {
    counters_.Add(Counter::SegmentCallback);
    // Stored before the listener runs, so a listener that reads the records finds this one among
    // them.
    run_.segments.push_back(record);
    if (run_.segmentListener) run_.segmentListener(callbackValue, record);
}

StatePieces Board::StateImagePieces(std::vector<std::vector<uint8_t>>& copies) const {
    copies.clear();
    copies.reserve(machine_->All().size() + 1);
    std::vector<StateSection> sections;
    for (const Device* d : machine_->All()) {
        if (!d->KeepsState()) continue;
        // Devices that offer their state in place are not copied; an empty span means the bytes
        // must come from SaveState and be held in copies.
        std::span<const uint8_t> data = d->StateInPlace();
        if (data.empty()) data = copies.emplace_back(d->SaveState());
        sections.push_back(StateSection{d->Name(), data});
    }
    std::vector<const std::vector<uint8_t>*> contents(sections.size(), nullptr);
    std::vector<std::vector<uint8_t>> liveContents;
    // contents keeps pointers to these elements, so the vector must not reallocate: one slot per
    // device and one for the clock is enough.
    liveContents.reserve(machine_->All().size() + 1);
    for (Device* d : machine_->All()) {
        if (!d->KeepsLiveState()) continue;
        std::vector<uint8_t>& data = copies.emplace_back();
        StateFields fields(data);
        fields.KeepContent(liveContents.emplace_back());
        d->LiveState(fields);  // a save's walk only reads the fields
        sections.push_back(StateSection{d->Name(), data});
        contents.push_back(&liveContents.back());
    }
    std::vector<uint8_t>& clock = copies.emplace_back();
    StateFields clockFields(clock);
    clockFields.KeepContent(liveContents.emplace_back());
    // ClockFields takes references it may write when loading, so this const method passes copies.
    uint64_t nowUs = run_.nowUs;
    uint32_t tickBase = run_.tickCountBase;
    ClockFields(clockFields, nowUs, tickBase);
    sections.push_back(StateSection{kClockSection, clock});
    contents.push_back(&liveContents.back());
    StatePieces out = EncodeStatePieces(sections);
    out.content = ContentChecksum(sections, out.dataChecksums, contents);
    return out;
}

// Shared by saving and loading, so both use the same field order. Both fields are transient: a
// board whose clock alone has moved still gives the same content checksum.
void Board::ClockFields(StateFields& fields, uint64_t& nowUs, uint32_t& tickBase) {
    fields.Transient(nowUs);
    fields.Transient(tickBase);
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

void Board::PowerCycle() {
    // Names and bytes are owned copies, so they do not depend on the old devices once Reset() has
    // run.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> kept;
    for (const Device* d : machine_->All())
        if (d->KeepsState()) kept.emplace_back(d->Name(), d->SaveState());
    Reset();
    for (Device* d : machine_->All())
        for (const auto& [name, data] : kept)
            if (name == d->Name()) d->LoadState(data);
    // Runs after the kept state is back, so it works on the restored devices.
    ApplyBootSettings(*this);
}

bool Board::LoadState(const std::string& path) {
    std::vector<uint8_t> in;
    std::string error;
    return ReadStateFile(path, in) && LoadStateImage(in, error);
}

bool Board::LoadStateImage(std::span<const uint8_t> file, std::string& error) {
    std::vector<std::string_view> expected, optional;
    for (const Device* d : machine_->All()) {
        if (d->KeepsState()) expected.push_back(d->Name());
        if (d->KeepsLiveState()) optional.push_back(d->Name());
    }
    optional.push_back(kClockSection);
    const DecodedState decoded = DecodeState(file, expected, optional);
    if (!decoded.error.empty()) {
        error = decoded.error;
        return false;
    }
    // Every device checks its section before any takes one, so a refusal changes nothing.
    const auto sectionOf = [&decoded](std::string_view name) -> const StateSection* {
        for (const auto& s : decoded.sections)
            if (s.name == name) return &s;
        return nullptr;
    };
    const auto doesNotFit = [&error](const StateSection& s) {
        error = "the " + std::string(s.name) + " section (" + std::to_string(s.data.size()) +
                " bytes) does not fit this board";
        return false;
    };
    // The contents of the live sections (their transient fields zero) come from the checks' walks.
    std::vector<std::vector<uint8_t>> liveContents(decoded.sections.size());
    std::vector<bool> live(decoded.sections.size(), false);
    const auto contentOf = [&decoded, &liveContents](const StateSection& s) -> std::vector<uint8_t>& {
        // s must point into decoded.sections, as the results of sectionOf do; its distance from
        // the start is the index.
        return liveContents[static_cast<size_t>(&s - decoded.sections.data())];
    };
    for (Device* d : machine_->All()) {
        const StateSection* s = sectionOf(d->Name());
        if (s == nullptr) continue;
        if (d->KeepsState() && !d->AcceptsState(s->data)) return doesNotFit(*s);
        if (d->KeepsLiveState()) {
            StateFields check(s->data, StateFields::Mode::Check);
            check.KeepContent(contentOf(*s));
            live[static_cast<size_t>(s - decoded.sections.data())] = true;
            d->LiveState(check);
            if (!check.Fit()) return doesNotFit(*s);
        }
    }
    uint64_t nowUs = 0;
    uint32_t tickBase = 0;
    const StateSection* clock = sectionOf(kClockSection);
    if (clock != nullptr) {
        // Loads into the two locals, so a refusal leaves the board's clock alone.
        StateFields fields(clock->data, StateFields::Mode::Load);
        fields.KeepContent(contentOf(*clock));
        live[static_cast<size_t>(clock - decoded.sections.data())] = true;
        ClockFields(fields, nowUs, tickBase);
        if (!fields.Fit()) return doesNotFit(*clock);
    }
    std::vector<const std::vector<uint8_t>*> contents(decoded.sections.size(), nullptr);
    for (size_t i = 0; i < decoded.sections.size(); ++i)
        if (live[i]) contents[i] = &liveContents[i];

    // Past this point there is no refusal, and changes to the board begin.
    run_.missingLive.clear();
    for (Device* d : machine_->All()) {
        const StateSection* s = sectionOf(d->Name());
        if (s != nullptr && d->KeepsState()) d->LoadState(s->data);
        if (d->KeepsLiveState() && s == nullptr) run_.missingLive.emplace_back(d->Name());
    }
    // In attach order, after every persistent section: a device's registers may reach a peer's.
    for (Device* d : machine_->All()) {
        const StateSection* s = sectionOf(d->Name());
        if (s == nullptr || !d->KeepsLiveState()) continue;
        StateFields load(s->data, StateFields::Mode::Load);
        d->LiveState(load);
    }
    if (clock != nullptr) {
        run_.nowUs = nowUs;
        run_.tickCountBase = tickBase;
    } else {
        // Without a clock section the board keeps the time and tick base it has.
        run_.missingLive.emplace_back(kClockSection);
    }
    // A file without some live sections is written again whole, as the board now holds it.
    run_.loaded = run_.missingLive.empty();
    // Worked out the same way as in StateImagePieces, so a later image can be compared with what
    // was loaded.
    run_.loadedContent = ContentChecksum(decoded.sections, decoded.dataChecksums, contents);
    return true;
}

}  // namespace sim
