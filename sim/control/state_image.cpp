// Control functions of the board's state as state-file bytes.
#include <cstring>
#include <string>
#include <vector>

#include "sim/core/board.h"
#include "sim/control.h"

using sim::Board;

namespace {
// Kept in a function-local static so the pointer SimStateBytes returns stays valid after the call.
std::vector<uint8_t>& EncodedState() {
    static std::vector<uint8_t> bytes;
    return bytes;
}

// What the last SimStatePieces handed out, kept until the next call.
struct HandedPieces {
    // The pieces may point into copies, so copies must live as long as state does.
    sim::StatePieces state;
    std::vector<std::vector<uint8_t>> copies;
    std::vector<SimStatePiece> pieces;
};
HandedPieces& Handed() {
    static HandedPieces handed;
    return handed;
}

// SimStateBytes, SimStatePieces and SimLoadStateBytes each run this first, so calling one of them
// ends the life of buffers handed out by another. Shrinking asks the vector to give back memory
// that clear() alone would keep.
void ForgetHanded() {
    Handed() = HandedPieces{};
    EncodedState().clear();
    EncodedState().shrink_to_fit();
}
}  // namespace

extern "C" {

const uint8_t* SimStateBytes(uint32_t* size) {
    ForgetHanded();
    EncodedState() = Board::Instance().StateImage();
    if (size) *size = static_cast<uint32_t>(EncodedState().size());
    return EncodedState().data();
}

int SimStatePieces(const SimStatePiece** pieces, uint32_t* count) {
    ForgetHanded();
    HandedPieces& h = Handed();
    const Board& board = Board::Instance();
    h.state = board.StateImagePieces(h.copies);
    for (const auto& p : h.state.pieces) h.pieces.push_back(SimStatePiece{p.data(), static_cast<uint32_t>(p.size())});
    if (pieces) *pieces = h.pieces.data();
    if (count) *count = static_cast<uint32_t>(h.pieces.size());
    return board.StateAsLoaded(h.state) ? 1 : 0;
}

int SimLoadStateBytes(const void* data, uint32_t size, char* reason, uint32_t reasonSize) {
    // Runs before data is read, so data must not be a buffer obtained from SimStateBytes or
    // SimStatePieces.
    ForgetHanded();
    std::string error;
    if (data == nullptr && size != 0) error = "no bytes given";
    else if (Board::Instance().LoadStateImage(std::span(static_cast<const uint8_t*>(data), size), error)) return 0;
    if (reason != nullptr && reasonSize != 0) {
        // One byte is left for the NUL: with reasonSize 8, the 14 characters of "no bytes given"
        // are cut to "no byte".
        const size_t n = error.size() < reasonSize - 1 ? error.size() : reasonSize - 1;
        std::memcpy(reason, error.data(), n);
        reason[n] = '\0';
    }
    return -1;
}

uint32_t SimStateMissingSections(char* names, uint32_t size) {
    const std::vector<std::string>& missing = Board::Instance().MissingLiveSections();
    std::string text;
    for (const std::string& name : missing) text += (text.empty() ? "" : ", ") + name;
    if (names != nullptr && size != 0) {
        const size_t n = text.size() < size - 1 ? text.size() : size - 1;
        std::memcpy(names, text.data(), n);
        names[n] = '\0';
    }
    // The count is of sections, not characters, and is complete even when names was cut.
    return static_cast<uint32_t>(missing.size());
}

}  // extern "C"
