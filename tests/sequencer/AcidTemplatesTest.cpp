/*
 * Checks the acid template table against fixed expectations. It checks the sizes of the record and
 * of the table, and single cells addressed by record, row and step. It checks whole rows of
 * records 13 and 15, the pitch rows of records 0, 1 and 28, which are all zero, and bounds on each
 * row over steps 0 to 15 of every record.
 */
#include <gtest/gtest.h>

#include "AcidTemplates.h"

using quorvexdata::acidTemplates;

TEST (AcidTemplates, TableIs29RecordsOf80Bytes)
{
    EXPECT_EQ (sizeof (quorvexdata::AcidTemplate), 80u);
    // Dividing 2320 by the 80-byte record gives 29, which agrees with kNumAcidTemplates.
    EXPECT_EQ (sizeof (acidTemplates), 2320u);
    EXPECT_EQ (quorvexdata::kNumAcidTemplates, 29);
}

TEST (AcidTemplates, KnownCells)
{
    struct Cell
    {
        int rec;
        int row; // 0 pitch, 1 octave, 2 gate, 3 accent, 4 slide
        int step;
        int value;
    };
    const Cell cells[] = {
        { 0, 1, 6, 1 },   { 0, 2, 0, 1 },   { 0, 2, 1, 2 },    { 2, 0, 14, 4 },   { 3, 0, 15, 10 }, { 5, 0, 11, 5 },
        { 5, 4, 12, 1 },  { 13, 0, 7, 11 }, { 13, 1, 5, -1 },  { 13, 1, 13, -1 }, { 13, 2, 15, 0 }, { 14, 1, 1, 2 },
        { 15, 1, 0, -1 }, { 15, 3, 9, 0 },  { 17, 1, 12, -1 }, { 18, 4, 15, 1 },  { 19, 2, 4, 1 },  { 18, 2, 4, 2 },
        { 23, 0, 0, 10 }, { 24, 1, 2, 2 },  { 25, 1, 5, 2 },   { 26, 4, 15, 1 },  { 27, 4, 15, 0 }, { 27, 2, 14, 1 },
        { 26, 2, 14, 2 }, { 28, 1, 15, 1 }, { 28, 3, 11, 1 },  { 22, 0, 11, 9 },  { 16, 0, 15, 5 }, { 21, 4, 13, 1 },
    };
    for (const auto& c : cells)
    {
        const auto& t = acidTemplates[c.rec];
        int v = 0;
        // Row codes 0 to 3 pick their arrays, and any other row reads slide.
        switch (c.row)
        {
            case 0: v = t.pitch[c.step]; break;
            case 1: v = t.octave[c.step]; break;
            case 2: v = t.gate[c.step]; break;
            case 3: v = t.accent[c.step]; break;
            default: v = t.slide[c.step]; break;
        }
        EXPECT_EQ (v, c.value) << "record " << c.rec << " row " << c.row << " step " << c.step;
    }
}

TEST (AcidTemplates, WholeRowsOfTwoRecords)
{
    // Both of record 15's rows repeat after eight steps: steps 8 to 15 equal steps 0 to 7.
    const int pitch15[16] = { 5, 5, 8, 0, 11, 0, 0, 5, 5, 5, 8, 0, 11, 0, 0, 5 };
    const int octave15[16] = { -1, 0, -1, 0, -1, 0, 1, 0, -1, 0, -1, 0, -1, 0, 1, 0 };
    const int gate13[16] = { 1, 1, 1, 2, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 2, 0 };
    for (int s = 0; s < 16; ++s)
    {
        EXPECT_EQ (acidTemplates[15].pitch[s], pitch15[s]) << s;
        EXPECT_EQ (acidTemplates[15].octave[s], octave15[s]) << s;
        EXPECT_EQ (acidTemplates[13].gate[s], gate13[s]) << s;
    }
}

TEST (AcidTemplates, Templates0And1And28AreAllRoots)
{
    for (int rec : { 0, 1, 28 })
        for (int s = 0; s < 16; ++s)
            EXPECT_EQ (acidTemplates[rec].pitch[s], 0) << rec << ":" << s;
}

// Only octave gets a lower bound, of -1. The other rows are checked from above only.
TEST (AcidTemplates, ValuesInTheirRanges)
{
    for (const auto& t : acidTemplates)
        for (int s = 0; s < 16; ++s)
        {
            EXPECT_LE (t.pitch[s], 11);
            EXPECT_GE (t.octave[s], -1);
            EXPECT_LE (t.octave[s], 2);
            EXPECT_LE (t.gate[s], 2);
            EXPECT_LE (t.accent[s], 1);
            EXPECT_LE (t.slide[s], 1);
        }
}
