/*
 * Maps a transfer's state to a tile's state, and a tile's state to the fixed look that drawing
 * reads. The two switches are the whole of the logic, and a new state needs a case in each that
 * concerns it.
 */
#include "TileLook.h"

// The looks are static, so the reference returned stays valid after the call and each call for a
// state gives the same object.
const TileLook& LookOf(TileState state) {
    // Colours that stay apart for the common colour blindnesses too; the word, the
    // symbol and the pattern tell every state apart without them.
    static const TileLook waiting{L"waiting", L"\u25CB", {0x75, 0x75, 0x75}, Hatch::None, false};
    static const TileLook programming{
        L"programming", L"\u25B6", {0x15, 0x65, 0xC0}, Hatch::Horizontal, false};
    static const TileLook passed{L"passed", L"\u2713", {0x2E, 0x7D, 0x32}, Hatch::Vertical, false};
    // The only look with the alarm set.
    static const TileLook failed{
        L"failed", L"\u2717", {0xC6, 0x28, 0x28}, Hatch::DiagonalCross, true};
    static const TileLook alreadyDone{
        L"already done", L"\u2611", {0x00, 0x69, 0x5C}, Hatch::Cross, false};
    static const TileLook stopped{
        L"stopped", L"\u25A0", {0xEF, 0x6C, 0x00}, Hatch::BackwardDiagonal, false};
    switch (state) {
    case TileState::Waiting:
        return waiting;
    case TileState::Programming:
        return programming;
    case TileState::Passed:
        return passed;
    case TileState::Failed:
        return failed;
    case TileState::AlreadyDone:
        return alreadyDone;
    // Stopped leaves the switch for the final return, which also catches a value outside the
    // enumerators.
    case TileState::Stopped:
        break;
    }
    return stopped;
}

// Waiting is never returned, as it belongs to a tile that shows no transfer.
TileState TileStateOf(TransferStatus::State state) {
    switch (state) {
    case TransferStatus::State::Programming:
        return TileState::Programming;
    case TransferStatus::State::Complete:
        return TileState::Passed;
    case TransferStatus::State::Failed:
        return TileState::Failed;
    case TransferStatus::State::AlreadyDone:
        return TileState::AlreadyDone;
    case TransferStatus::State::Stopped:
        break;
    }
    return TileState::Stopped;
}
