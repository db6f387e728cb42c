#include "sim/board.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>
#include <fstream>
#include <string>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "sim/cost_model.h"

namespace sim {

std::vector<DeviceRegistration>& DeviceRegistry() {
    static std::vector<DeviceRegistration> registry;
    return registry;
}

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

bool Board::Select(const char* profileName) {
    const BoardProfile* profile = FindBoardProfile(profileName);
    if (profile == nullptr) return false;
    profile_ = profile;
    if (!built_) {
        Build();
        return true;
    }
    devices_.clear();
    smi_.Clear();
    memory_.Clear();
    ports_.Clear();
    msrs_.Clear();
    counters_.Reset();
    faults_.Clear();
    nowUs_ = 0;
    smiServiceCpuNs_ = 0;
    timeSmiService_ = false;
    sleepListeners_.clear();
    trace_.clear();
    cpuid_ = nullptr;
    segmentListener_ = nullptr;
    segments_.clear();
    Build();
    return true;
}

void Board::Build() {
    built_ = true;
    ++g_builds;
    auto registry = DeviceRegistry();
    std::stable_sort(registry.begin(), registry.end(),
                     [](const DeviceRegistration& a, const DeviceRegistration& b) { return a.order < b.order; });
    for (const auto& r : registry) devices_.push_back(r.factory());
    for (auto& d : devices_) d->Attach(*this);
}

void Board::Sleep(uint32_t milliseconds) {
    counters_.Add(Counter::Sleep);
    nowUs_ += uint64_t{milliseconds} * 1000;
    for (auto& l : sleepListeners_) l(milliseconds);
}

uint32_t Board::TickCount() {
    counters_.Add(Counter::TickQuery);
    nowUs_ += cost::kTickQueryUs;
    return static_cast<uint32_t>(nowUs_ / 1000);
}

void Board::Trace(const char* text) {
    counters_.Add(Counter::TraceLine);
    trace_.emplace_back(text ? text : "");
    if (traceEcho_) std::fputs(trace_.back().c_str(), stderr);
}

void Board::Cpuid(uint32_t leaf, uint32_t subleaf, uint32_t out[4]) {
    counters_.Add(Counter::Cpuid);
    out[0] = out[1] = out[2] = out[3] = 0;
    if (cpuid_) cpuid_(leaf, subleaf, out);
}

void Board::SegmentCallback(uint32_t callbackValue, const KesmoSegmentRecord& record) {
    counters_.Add(Counter::SegmentCallback);
    segments_.push_back(record);
    if (segmentListener_) segmentListener_(callbackValue, record);
}

// State file: "VELDSIM1", then per device: name length, name, data length, data (little-endian u32s).
namespace {
constexpr char kStateMagic[8] = {'V', 'E', 'L', 'D', 'S', 'I', 'M', '1'};

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
bool GetU32(const std::vector<uint8_t>& in, size_t& pos, uint32_t& v) {
    if (in.size() - pos < 4) return false;
    v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t{in[pos + i]} << (8 * i);
    pos += 4;
    return true;
}
}  // namespace

namespace {

// Flushes a written file to the disk before it replaces the old one.
bool SyncToDisk(std::FILE* f) {
    if (std::fflush(f) != 0) return false;
#if defined(_WIN32)
    return _commit(_fileno(f)) == 0;
#else
    return fsync(fileno(f)) == 0;
#endif
}

}  // namespace

bool Board::SaveState(const std::string& path) const {
    std::vector<uint8_t> out(kStateMagic, kStateMagic + sizeof kStateMagic);
    for (const auto& d : devices_) {
        std::vector<uint8_t> data = d->SaveState();
        if (data.empty()) continue;
        const std::string name = d->Name();
        PutU32(out, static_cast<uint32_t>(name.size()));
        out.insert(out.end(), name.begin(), name.end());
        PutU32(out, static_cast<uint32_t>(data.size()));
        out.insert(out.end(), data.begin(), data.end());
    }
    // Write a file of our own beside the target, put it on the disk, then rename it over the
    // target: a crash or power loss leaves either the old file or the new one, whole.
    const std::string temp =
        path + ".tmp-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (f == nullptr) return false;
    const bool written = std::fwrite(out.data(), 1, out.size(), f) == out.size() && SyncToDisk(f);
    const bool closed = std::fclose(f) == 0;
    std::error_code ec;
    if (written && closed) std::filesystem::rename(temp, path, ec);
    if (!written || !closed || ec) {
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

void Board::PowerCycle() {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> kept;
    for (const auto& d : devices_)
        if (std::vector<uint8_t> data = d->SaveState(); !data.empty()) kept.emplace_back(d->Name(), std::move(data));
    Reset();
    for (auto& d : devices_)
        for (const auto& [name, data] : kept)
            if (name == d->Name()) d->LoadState(data);
}

bool Board::LoadState(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::vector<uint8_t> in((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (in.size() < sizeof kStateMagic || std::memcmp(in.data(), kStateMagic, sizeof kStateMagic) != 0) return false;
    // Read every section before anything changes: a malformed file changes nothing.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> sections;
    size_t pos = sizeof kStateMagic;
    while (pos < in.size()) {
        uint32_t nameLength = 0, dataLength = 0;
        if (!GetU32(in, pos, nameLength) || in.size() - pos < nameLength) return false;
        std::string name(in.begin() + static_cast<long>(pos), in.begin() + static_cast<long>(pos + nameLength));
        pos += nameLength;
        if (!GetU32(in, pos, dataLength) || in.size() - pos < dataLength) return false;
        sections.emplace_back(std::move(name), std::vector<uint8_t>(in.begin() + static_cast<long>(pos),
                                                                    in.begin() + static_cast<long>(pos + dataLength)));
        pos += dataLength;
    }
    // A device that refuses its section puts every device back as it was.
    std::vector<std::vector<uint8_t>> before;
    for (const auto& d : devices_) before.push_back(d->SaveState());
    for (auto& d : devices_)
        for (const auto& [name, data] : sections)
            if (name == d->Name() && !d->LoadState(data)) {
                for (size_t i = 0; i < devices_.size(); ++i)
                    if (!before[i].empty()) devices_[i]->LoadState(before[i]);
                return false;
            }
    return true;
}

}  // namespace sim
