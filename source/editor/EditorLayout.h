#pragma once

#include "dsp/VoiceModels.h"
#include "params/ParameterTable.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstddef>

// Where every control of the editor sits, in its own 800 x 540 pixel space.
// The skins put their artwork at these coordinates; painting draws from them
// and the mouse handlers hit-test the same tables. The artwork and UI-tour
// scripts read them from resources/editor-layout.json, which
// `quorvex-render --layout-json` writes from these tables.
namespace quorvex::layout
{
inline constexpr int kWidth = 800;
inline constexpr int kHeight = 540;

struct Rect
{
    int x, y, w, h;
    constexpr bool contains (int px, int py) const noexcept { return px >= x && px < x + w && py >= y && py < y + h; }
};

// Collapsible sections of the sectioned skins (Vazarov and TB-303).
struct SectionDef
{
    Rect toggle;
    Rect area;
    const char* paramId;
    int index;
};

inline constexpr std::array<SectionDef, 6> kSections { {
    { { 78, 107, 15, 18 }, { 8, 100, 89, 170 }, "sec_lfo", 0 },
    { { 236, 107, 15, 18 }, { 98, 100, 158, 170 }, "sec_vco", 1 },
    { { 395, 107, 15, 18 }, { 257, 100, 161, 170 }, "sec_mixer", 2 },
    { { 572, 107, 15, 18 }, { 419, 100, 169, 170 }, "sec_vcf", 3 },
    { { 610, 140, 15, 18 }, { 586, 100, 59, 170 }, "sec_vca", 4 },
    { { 777, 107, 15, 18 }, { 646, 100, 146, 170 }, "sec_env", 5 },
} };

// Whether the model's panel section `index` (0 LFO ... 5 ENV) collapses; the
// others stay as the model's skin draws them.
constexpr bool sectionHasToggle (int index, int model) noexcept
{
    return quorvex::voiceModel (model).hasSection (1u << index);
}

// Section images are split here: the header above comes from an image with the
// toggle down, the fader tracks below from one without caps.
inline constexpr int kSectionSplitY = 158;

struct FaderDef
{
    int x;
    const char* paramId;
    const char* label;
    int section; // -1: always live
    const char* vazarovParamId;
    const char* vazarovLabel;
};

inline constexpr std::array<FaderDef, 18> kFaders { {
    { 32, "lfo_rate", "LFO RATE", 0, nullptr, nullptr },
    { 64, "lfo_delay", "LFO DELAY", 0, nullptr, nullptr },
    { 120, "vco_mod", "VCO MOD", 1, nullptr, nullptr },
    { 155, "porta", "PORTA", -1, nullptr, nullptr },
    { 188, "pwm", "PWM", 1, "bb_cstep", "CSTEP" },
    { 282, "mix_sqr", "SQR", -1, nullptr, nullptr },
    { 314, "mix_saw", "SAW", -1, nullptr, nullptr },
    { 346, "mix_sub", "SUB", 2, "bb_tri", "TRI" },
    { 378, "mix_acc", "ACC", -1, nullptr, nullptr },
    { 434, "vcf_freq", "FREQ", -1, nullptr, nullptr },
    { 466, "vcf_res", "RES", -1, nullptr, nullptr },
    { 498, "vcf_env", "ENV", -1, nullptr, nullptr },
    { 530, "vcf_mod", "MOD", 3, "bb_drive", "DRIVE" },
    { 562, "vcf_kybd", "KYBD", 3, "bb_dist", "DIST" },
    { 665, "env_a", "A", 5, nullptr, nullptr },
    { 697, "env_d", "D", -1, nullptr, nullptr },
    { 729, "env_s", "S", 5, nullptr, nullptr },
    { 761, "env_r", "R", 5, nullptr, nullptr },
} };

inline constexpr int kFaderCapW = 10;
inline constexpr int kFaderCapH = 19;
inline constexpr int kFaderTopY = 160;  // cap top at the raw value 10
inline constexpr int kFaderTravel = 80; // down to y 240 at 0
inline constexpr int kFaderGrabY = 169; // a click here gives 10
inline constexpr int kFaderHitTop = 157;
inline constexpr int kFaderHitBottom = 261;

constexpr bool faderHit (const FaderDef& f, int x, int y) noexcept
{
    return x >= f.x - 4 && x <= f.x + 13 && y >= kFaderHitTop && y <= kFaderHitBottom;
}

// Top of a fader cap for a raw value 0..10.
inline int faderCapY (float rawValue) noexcept
{
    return kFaderTopY + static_cast<int> (std::round ((1.0 - rawValue / 10.0) * kFaderTravel));
}

// Raw value 0..10 for a drag to y.
inline float faderValueAt (int y) noexcept
{
    const float v = 10.0f * (1.0f - static_cast<float> (y - kFaderGrabY) / static_cast<float> (kFaderTravel));
    return v < 0.0f ? 0.0f : (v > 10.0f ? 10.0f : v);
}

struct KnobDef
{
    int cx, cy;
    const char* paramId;
    const char* label;
};

// Laid out by hand: two knobs a line, as on the panel.
// clang-format off
inline constexpr std::array<KnobDef, 16> kKnobs { {
    { 134, 351, "seq_mode", "MODE" },     { 184, 351, "seq_notes", "NOTES" },
    { 234, 351, "seq_length", "LENGTH" }, { 284, 351, "seq_gate", "GATE" },
    { 334, 351, "seq_div", "DIV" },       { 384, 351, "seq_accent", "ACCENT" },
    { 434, 351, "seq_slide", "SLIDE" },   { 484, 351, "seq_key", "KEY" },
    { 608, 351, "satch", "SATCH" },       { 658, 351, "del_time", "DEL TIME" },
    { 708, 351, "del_fb", "DEL FB" },     { 758, 351, "del_mix", "DEL MIX" },
    { 608, 410, "rev_time", "REV TIME" }, { 658, 410, "rev_size", "REV SIZE" },
    { 708, 410, "rev_mix", "REV MIX" },   { 758, 410, "volume", "VOLUME" },
} };
// clang-format on

inline constexpr int kKnobSize = 40;
inline constexpr int kKnobFrames = 16;
inline constexpr int kKnobPixelsPerStep = 7;

constexpr bool knobHit (const KnobDef& k, int x, int y) noexcept
{
    return x >= k.cx - 20 && x <= k.cx + 19 && y >= k.cy - 20 && y <= k.cy + 19;
}

// Sprite frame for a normalised value: half a step rounds up.
inline int knobFrame (float normalised) noexcept
{
    const int f = static_cast<int> (std::round (normalised * 15.0f));
    return f < 0 ? 0 : (f > 15 ? 15 : f);
}

constexpr Rect knobFrameRect (int frame) noexcept
{
    return { (frame % 8) * kKnobSize, (frame / 8) * kKnobSize, kKnobSize, kKnobSize };
}

// How a switch position maps to its parameter.
enum class SwitchKind
{
    positionIsValue, // pwm_src, vca_mode, model
    upIsOn,          // seq_on, fx_on, fx_sync
    downIsOn         // seq_minor
};

struct SwitchDef
{
    Rect cap; // in the switch cap sheet, first position
    int capX;
    std::array<int, 3> capY;
    int positions;
    const char* switchId;
    int section;
    const char* paramId;
    SwitchKind kind;
};

inline constexpr std::array<SwitchDef, 7> kSwitches { {
    { { 213, 189, 10, 12 }, 213, { 189, 197, 205 }, 3, "pwm_src", 1, "pwm_src", SwitchKind::positionIsValue },
    { { 612, 189, 10, 12 }, 612, { 189, 205, 0 }, 2, "vca_mode", 4, "vca_mode", SwitchKind::positionIsValue },
    { { 52, 337, 10, 12 }, 52, { 337, 353, 0 }, 2, "seq_on_sw", -1, "seq_on", SwitchKind::upIsOn },
    { { 561, 337, 10, 12 }, 561, { 337, 353, 0 }, 2, "fx_on_sw", -1, "fx_on", SwitchKind::upIsOn },
    { { 561, 397, 10, 12 }, 561, { 397, 413, 0 }, 2, "fx_sync_sw", -1, "fx_sync", SwitchKind::upIsOn },
    { { 509, 341, 9, 10 }, 509, { 341, 351, 0 }, 2, "seq_minor_sw", -1, "seq_minor", SwitchKind::downIsOn },
    { { 769, 46, 10, 12 }, 769, { 46, 50, 55 }, 3, "model_sw", -1, "model", SwitchKind::positionIsValue },
} };

constexpr bool switchHit (const SwitchDef& s, int x, int y) noexcept
{
    return x >= s.capX - 3 && y >= s.capY[0] - 3 && x < s.capX + s.cap.w + 3
        && y < s.capY[static_cast<size_t> (s.positions - 1)] + s.cap.h + 3;
}

// Position shown for a raw value (the parameter is missing when hasValue is false).
inline int switchPosition (const SwitchDef& s, bool hasValue, float raw) noexcept
{
    switch (s.kind)
    {
        case SwitchKind::positionIsValue:
        {
            const int p = hasValue ? static_cast<int> (raw) : 0;
            return p < 0 ? 0 : (p >= s.positions ? s.positions - 1 : p);
        }
        case SwitchKind::upIsOn: return hasValue && raw > 0.5f ? 0 : 1;
        case SwitchKind::downIsOn: return hasValue && raw > 0.5f ? 1 : 0;
    }
    return 0;
}

// Position nearest a drag to y (the cap's centre follows the pointer); a tie
// goes to the upper position.
inline int switchPositionAt (const SwitchDef& s, int y) noexcept
{
    const int p = y - s.cap.h / 2;
    const auto distance = [&] (int position) { return std::abs (p - s.capY[static_cast<size_t> (position)]); };
    int best = 0;
    for (int i = 1; i < s.positions; ++i)
        if (distance (i) < distance (best))
            best = i;
    return best;
}

// Raw value a switch position writes.
constexpr float switchValueFor (const SwitchDef& s, int position) noexcept
{
    switch (s.kind)
    {
        case SwitchKind::positionIsValue: return static_cast<float> (position);
        case SwitchKind::upIsOn: return position == 0 ? 1.0f : 0.0f;
        case SwitchKind::downIsOn: return position == 1 ? 1.0f : 0.0f;
    }
    return 0.0f;
}

enum Button
{
    presetsButton,
    previousPresetButton,
    nextPresetButton,
    randomizeButton,
    grabMidiButton
};

inline constexpr std::array<Rect, 5> kBtn { {
    { 684, 34, 70, 44 },
    { 645, 40, 27, 13 },
    { 645, 60, 27, 13 },
    { 23, 384, 68, 38 },
    { 11, 459, 34, 57 },
} };

inline constexpr int kGrabMidiDragPixels = 9;

inline constexpr Rect kLcd { 199, 39, 426, 38 };
inline constexpr Rect kPolyBadge { 588, 48, 33, 15 };
constexpr bool polyBadgeHit (int x, int y) noexcept { return kPolyBadge.contains (x, y); }
inline constexpr Rect kLfoLed { 23, 112, 8, 9 };
inline constexpr Rect kSeqOnLed { 66, 347, 8, 9 };
inline constexpr Rect kFxOnLed { 575, 347, 8, 9 };
inline constexpr Rect kFxSyncLed { 575, 406, 8, 9 };
inline constexpr Rect kModeEmoticon { 111, 393, 47, 25 };
constexpr Rect seqDisplayCell (int k) noexcept { return { 159 + 50 * k, 393, 50, 16 }; }
inline constexpr Rect kVersionBadge { 628, 442, 150, 22 };
inline constexpr Rect kVersionText { 632, 444, 142, 18 };
inline constexpr Rect kLogo { 736, 466, 58, 58 }; // hovering shows the version
constexpr bool logoHit (int x, int y) noexcept { return kLogo.contains (x, y); }
inline constexpr Rect kPresetMenuAnchor { 684, 78, 70, 1 }; // just below PRESETS

// On-screen keyboard: three octaves from note 36.
inline constexpr int kLowestKey = 36;
inline constexpr int kHighestKey = 71;
inline constexpr int kOctaveWidth = 224;
inline constexpr std::array<int, 7> kWhiteSemi { { 0, 2, 4, 5, 7, 9, 11 } };
inline constexpr std::array<int, 5> kBlackSemi { { 1, 3, 6, 8, 10 } };
inline constexpr std::array<int, 5> kBlackRel { { 16, 48, 112, 144, 176 } };
inline constexpr std::array<int, 12> whiteIdx { { 0, -1, 1, -1, 2, 3, -1, 4, -1, 5, -1, 6 } };
inline constexpr std::array<int, 12> blackIdx { { -1, 0, -1, 1, -1, -1, 2, -1, 3, -1, 4, -1 } };

struct KeyboardGeometry
{
    int left;
    int top;
    int blackZoneBottom; // black keys answer above this y
    int blackHitWidth;
    Rect blackKey; // x relative to the key's left edge
    Rect whiteKey;
    bool hasLeds;
};

inline constexpr KeyboardGeometry kKeyboard202 { 65, 455, 483, 23, { 0, 457, 23, 23 }, { 0, 486, 23, 23 }, false };
inline constexpr KeyboardGeometry kKeyboardSectioned { 69, 456, 490, 17, { 0, 466, 15, 23 }, { 0, 495, 15, 23 }, true };
inline constexpr int kBlackLedY = 456;
inline constexpr int kWhiteLedY = 484;
inline constexpr int kKeyLedSize = 7;
inline constexpr int kKeyLedInset = 4; // from the key's left edge
inline constexpr int kWhiteKeyHitWidth = 30;
inline constexpr int kWhiteKeyPitch = 32;

constexpr const KeyboardGeometry& keyboardFor (bool sectioned) noexcept
{
    return sectioned ? kKeyboardSectioned : kKeyboard202;
}

constexpr int blackKeyX (const KeyboardGeometry& k, int index) noexcept
{
    return k.left + kOctaveWidth * (index / 5) + kBlackRel[static_cast<size_t> (index % 5)];
}

constexpr int whiteKeyX (const KeyboardGeometry& k, int index) noexcept { return k.left + kWhiteKeyPitch * index; }

struct KeyHit
{
    int note = -1;
    bool black = false;
    int index = -1;
};

// The key under (x, y). In the black-key band a click between black keys
// plays the white key below.
constexpr KeyHit keyAt (const KeyboardGeometry& k, int x, int y) noexcept
{
    if (y < k.top || y > 520)
        return {};
    if (y < k.blackZoneBottom)
        for (int i = 0; i < 15; ++i)
            if (const int x0 = blackKeyX (k, i); x >= x0 && x < x0 + k.blackHitWidth)
                return { kLowestKey + 12 * (i / 5) + kBlackSemi[static_cast<size_t> (i % 5)], true, i };
    if (y > 519)
        return {};
    for (int i = 0; i < 21; ++i)
        if (const int x0 = whiteKeyX (k, i); x >= x0 && x < x0 + kWhiteKeyHitWidth)
            return { kLowestKey + 12 * (i / 7) + kWhiteSemi[static_cast<size_t> (i % 7)], false, i };
    return {};
}

// The key that lights for a sounding note, or none outside the keyboard.
constexpr KeyHit keyForNote (int note) noexcept
{
    if (note < kLowestKey || note > kHighestKey)
        return {};
    const int c = note - kLowestKey, octave = c / 12, semitone = c % 12;
    if (blackIdx[static_cast<size_t> (semitone)] >= 0)
        return { note, true, octave * 5 + blackIdx[static_cast<size_t> (semitone)] };
    return { note, false, octave * 7 + whiteIdx[static_cast<size_t> (semitone)] };
}
} // namespace quorvex::layout
