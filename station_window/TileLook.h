// How a slot's tile shows its state. Each state has a word, a symbol, a colour and a
// hatch pattern of its own, so that no state is told by its colour alone; both sides'
// drawing read these same values.
#pragma once

#include "../station/TransferStatus.h"

#include <cstdint>
#include <string>

enum class TileState { Waiting, Programming, Passed, Failed, AlreadyDone, Stopped };

// The patterns that both sides' brushes draw alike (a Windows hatch brush's styles).
enum class Hatch {
    None,
    Horizontal,
    Vertical,
    ForwardDiagonal,
    BackwardDiagonal,
    Cross,
    DiagonalCross
};

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const Rgb&) const = default;
};

struct TileLook {
    const wchar_t* word;   // "waiting", "programming", "passed", ...
    const wchar_t* symbol; // one character, drawn beside the word
    Rgb colour;
    Hatch hatch;
    // The state that must catch the eye from across the line: drawn most visibly.
    bool alarm;
};

const TileLook& LookOf(TileState state);

// The tile's state for a transfer's.
TileState TileStateOf(TransferStatus::State state);
