#pragma once

#include "sequencer/SeqBanks.h"

// Hand-built pattern stores for sequencer tests.
namespace patterns
{
// Every bank plays pitch class `pitch` in octave 0 on every step; every
// density level has a plain note (no accent, no slide) on every step.
inline quorvex::SeqBanks allNotes (int pitch = 0)
{
    quorvex::SeqBanks banks (1u);
    for (int r = 0; r < 16; ++r)
        for (int s = 0; s < 16; ++s)
        {
            banks.pitch[r][s] = pitch;
            banks.lvlGate[r][s] = 1;
        }
    return banks;
}

inline quorvex::SeqBanks::Image imageOf (const quorvex::SeqBanks& banks)
{
    quorvex::SeqBanks::Image image;
    banks.toBytes (image);
    return image;
}
} // namespace patterns
