#include "sim/core/board.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>
#include <string>

#include "sim/core/cost_model.h"
#include "sim/core/machine.h"
#include "sim/core/state_file.h"

namespace sim {

namespace {
uint64_t g_builds = 0;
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
    if (profile == nullptr) return false;
    profile_ = profile;
    if (!built_) {
        Build();
        return true;
    }
    machine_.reset();
    smi_.Clear();
    memory_.Clear();
    ports_.Clear();
    msrs_.Clear();
    counters_.Reset();
    faults_.Clear();
    run_ = RunState{};
    Build();
    return true;
}

void Board::Build() {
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
    run_.nowUs += asked > run_.sleepShortfallUs ? asked - run_.sleepShortfallUs : 0;
    for (auto& l : run_.sleepListeners) l(milliseconds);
}

uint32_t Board::TickCount() {
    counters_.Add(Counter::TickQuery);
    run_.nowUs += cost::kTickQueryUs;
    return run_.tickCountBase + static_cast<uint32_t>(run_.nowUs / 1000);  // modulo 2^32, as the OS's count wraps
}

void Board::Trace(const char* text) {
    counters_.Add(Counter::TraceLine);
    run_.trace.emplace_back(text ? text : "");
    if (traceEcho_) std::fputs(run_.trace.back().c_str(), stderr);
}

void Board::Cpuid(uint32_t leaf, uint32_t subleaf, uint32_t out[4]) {
    counters_.Add(Counter::Cpuid);
    out[0] = out[1] = out[2] = out[3] = 0;
    if (run_.cpuid) run_.cpuid(leaf, subleaf, out);
}

void Board::SegmentCallback(uint32_t callbackValue, const KesmoSegmentRecord& record) {
    counters_.Add(Counter::SegmentCallback);
    run_.segments.push_back(record);
    if (run_.segmentListener) run_.segmentListener(callbackValue, record);
}

StatePieces Board::StateImagePieces(std::vector<std::vector<uint8_t>>& copies) const {
    copies.clear();
    copies.reserve(machine_->All().size());
    std::vector<StateSection> sections;
    for (const Device* d : machine_->All()) {
        if (!d->KeepsState()) continue;
        std::span<const uint8_t> data = d->StateInPlace();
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

void Board::PowerCycle() {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> kept;
    for (const Device* d : machine_->All())
        if (d->KeepsState()) kept.emplace_back(d->Name(), d->SaveState());
    Reset();
    for (Device* d : machine_->All())
        for (const auto& [name, data] : kept)
            if (name == d->Name()) d->LoadState(data);
}

bool Board::LoadState(const std::string& path) {
    std::vector<uint8_t> in;
    std::string error;
    return ReadStateFile(path, in) && LoadStateImage(in, error);
}

bool Board::LoadStateImage(std::span<const uint8_t> file, std::string& error) {
    std::vector<std::string_view> expected;
    for (const Device* d : machine_->All())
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
    for (const Device* d : machine_->All())
        if (const StateSection* s = d->KeepsState() ? sectionOf(*d) : nullptr; s && !d->AcceptsState(s->data)) {
            error = "the " + std::string(s->name) + " section (" + std::to_string(s->data.size()) +
                    " bytes) does not fit this board";
            return false;
        }
    for (Device* d : machine_->All())
        if (const StateSection* s = d->KeepsState() ? sectionOf(*d) : nullptr) d->LoadState(s->data);
    run_.loaded = true;
    run_.loadedChecksum = decoded.checksum;
    return true;
}

}  // namespace sim
