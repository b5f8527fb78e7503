// The synced note lengths, their names and which one a control picks.

#include "SyncDivision.h"

#include <gtest/gtest.h>

#include <string>

using quorvex::SyncDirection;

// Each name says its length: "1/N" is 4/N quarter notes, a "T" makes it a
// triplet (2/3 of that), a "." dotted (3/2).
TEST (SyncDivision, NamesMatchTheirLengths)
{
    // Each division is checked against the length its own label spells out, so labels and lengths
    // cannot drift apart.
    for (int i = 0; i < quorvex::kNumSyncDivisions; ++i)
    {
        const std::string name = quorvex::syncDivisionLabel (i);
        ASSERT_EQ (name.rfind ("1/", 0), 0u) << name;
        // std::stod stops at the first non-numeric character, so "1/8T" parses as 8 and "1/16."
        // parses as 16.
        double quarters = 4.0 / std::stod (name.substr (2));
        if (name.back() == 'T')
            quarters *= 2.0 / 3.0;
        else if (name.back() == '.')
            quarters *= 1.5;
        EXPECT_NEAR (quorvex::syncDivisionQuarters (i), quarters, 1e-12) << name;
        // Lengths strictly increase with the index, so index 0 is the shortest division.
        if (i > 0)
        {
            EXPECT_GT (quorvex::syncDivisionQuarters (i), quorvex::syncDivisionQuarters (i - 1)) << name;
        }
    }
}

TEST (SyncDivision, ControlsPickByRoundedValue)
{
    struct Case
    {
        float raw;
        SyncDirection direction;
        const char* name;
    };
    // With higherIsLonger, 0 picks 1/32 and 10 picks 1/1. With higherIsFaster the mapping runs the
    // other way. Raw values round to the nearest step (4.5 goes up, 4.49 goes down), and values
    // outside 0 to 10 clamp to the end divisions.
    const Case cases[] = {
        { 0.0f, SyncDirection::higherIsLonger, "1/32" },   { 10.0f, SyncDirection::higherIsLonger, "1/1" },
        { 8.0f, SyncDirection::higherIsLonger, "1/4" },    { 4.5f, SyncDirection::higherIsLonger, "1/8" },
        { 4.49f, SyncDirection::higherIsLonger, "1/16." }, { -3.0f, SyncDirection::higherIsLonger, "1/32" },
        { 14.0f, SyncDirection::higherIsLonger, "1/1" },   { 0.0f, SyncDirection::higherIsFaster, "1/1" },
        { 10.0f, SyncDirection::higherIsFaster, "1/32" },  { 2.0f, SyncDirection::higherIsFaster, "1/4" },
        { 1.5f, SyncDirection::higherIsFaster, "1/4" },    { 1.49f, SyncDirection::higherIsFaster, "1/2" },
        { -1.0f, SyncDirection::higherIsFaster, "1/1" },   { 11.0f, SyncDirection::higherIsFaster, "1/32" },
    };
    for (const auto& c : cases)
        EXPECT_STREQ (quorvex::syncDivisionLabel (quorvex::syncDivisionIndex (c.raw, c.direction)), c.name)
            << c.raw << (c.direction == SyncDirection::higherIsFaster ? " (faster)" : " (longer)");
}
