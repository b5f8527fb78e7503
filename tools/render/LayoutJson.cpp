/*
 * Turns the editor's layout constants and tables into one JSON text. Object chains named
 * properties onto a new DynamicObject, rect writes a Rect as [x, y, w, h], and listOf maps each
 * table entry through a lambda into an array. editorLayoutJson nests these helpers into a single
 * top-level object, grouping related constants under fader, knob, buttons, leds and keyboard, and
 * serialises the whole tree at once.
 */
#include "LayoutJson.h"

#include "editor/EditorLayout.h"

namespace quorvex::render
{
namespace
{
using namespace quorvex::layout;

// Builds one JSON object in the order its fields are added.
class Object
{
public:
    Object& with (const char* name, const juce::var& value)
    {
        // Returning *this lets a whole object be written as one chain of with calls; a repeated
        // name replaces the earlier value.
        object->setProperty (name, value);
        return *this;
    }
    // The var takes a reference to the same reference-counted DynamicObject, so the built
    // properties outlive the temporary Object.
    operator juce::var() const { return juce::var (object.get()); }

private:
    // Each Object owns a fresh DynamicObject, so separate Object() chains never share properties.
    juce::DynamicObject::Ptr object { new juce::DynamicObject() };
};

// A null pointer becomes a void var, which JSON writes as null; this is how entries whose
// vazarovParamId or vazarovLabel is absent are written.
juce::var text (const char* s) { return s != nullptr ? juce::var (s) : juce::var(); }

// Array order x, y, w, h is the format every rect field in the output uses.
juce::var rect (const Rect& r) { return juce::Array<juce::var> { r.x, r.y, r.w, r.h }; }

// Keeps the container's order, so array indexes in the JSON match the table indexes.
template <typename Container, typename Fn>
juce::var listOf (const Container& items, Fn fn)
{
    juce::Array<juce::var> list;
    for (const auto& item : items)
        list.add (fn (item));
    return list;
}

// Shared by the two keyboard variants written under "mc202" and "sectioned".
juce::var keyboard (const KeyboardGeometry& k)
{
    return Object()
        .with ("left", k.left)
        .with ("top", k.top)
        .with ("blackZoneBottom", k.blackZoneBottom)
        .with ("blackHitWidth", k.blackHitWidth)
        .with ("blackKey", rect (k.blackKey))
        .with ("whiteKey", rect (k.whiteKey))
        .with ("hasLeds", k.hasLeds);
}

juce::var sections()
{
    // vazarovHasToggle is not stored in the table; it is computed per section from
    // sectionHasToggle with kModelVazarov.
    return listOf (kSections, [] (const SectionDef& s) {
        return Object()
            .with ("param", s.paramId)
            .with ("toggle", rect (s.toggle))
            .with ("area", rect (s.area))
            .with ("vazarovHasToggle", sectionHasToggle (s.index, quorvex::kModelVazarov));
    });
}

juce::var faders()
{
    return listOf (kFaders, [] (const FaderDef& f) {
        return Object()
            .with ("x", f.x)
            .with ("param", f.paramId)
            .with ("label", f.label)
            .with ("section", f.section)
            .with ("vazarovParam", text (f.vazarovParamId))
            .with ("vazarovLabel", text (f.vazarovLabel));
    });
}

juce::var knobs()
{
    return listOf (kKnobs, [] (const KnobDef& k) {
        return Object().with ("cx", k.cx).with ("cy", k.cy).with ("param", k.paramId).with ("label", k.label);
    });
}

juce::var switches()
{
    return listOf (kSwitches, [] (const SwitchDef& s) {
        // Only the first s.positions entries of capY are copied, so a three-position switch writes
        // three y values and ignores the rest of the array.
        juce::Array<juce::var> capY;
        for (int i = 0; i < s.positions; ++i)
            capY.add (s.capY[static_cast<size_t> (i)]);
        return Object()
            .with ("id", s.switchId)
            .with ("param", s.paramId)
            .with ("section", s.section)
            .with ("cap", rect (s.cap))
            .with ("capX", s.capX)
            .with ("capY", capY);
    });
}

juce::var seqDisplayCells()
{
    juce::Array<juce::var> cells;
    // Seven cells, indices 0 to 6, computed by seqDisplayCell rather than read from a table.
    for (int k = 0; k < 7; ++k)
        cells.add (rect (seqDisplayCell (k)));
    return cells;
}
} // namespace

juce::String editorLayoutJson()
{
    // Nested objects group the scalar constants of each control kind next to the per-item arrays
    // built above.
    const juce::var layout = Object()
                                 .with ("width", kWidth)
                                 .with ("height", kHeight)
                                 .with ("sections", sections())
                                 .with ("sectionSplitY", kSectionSplitY)
                                 .with ("faders", faders())
                                 .with ("fader",
                                        Object()
                                            .with ("capW", kFaderCapW)
                                            .with ("capH", kFaderCapH)
                                            .with ("topY", kFaderTopY)
                                            .with ("travel", kFaderTravel)
                                            .with ("grabY", kFaderGrabY)
                                            .with ("hitTop", kFaderHitTop)
                                            .with ("hitBottom", kFaderHitBottom))
                                 .with ("knobs", knobs())
                                 .with ("knob",
                                        Object()
                                            .with ("size", kKnobSize)
                                            .with ("frames", kKnobFrames)
                                            .with ("pixelsPerStep", kKnobPixelsPerStep))
                                 .with ("switches", switches())
                                 .with ("buttons",
                                        Object()
                                            .with ("presets", rect (kBtn[presetsButton]))
                                            .with ("previousPreset", rect (kBtn[previousPresetButton]))
                                            .with ("nextPreset", rect (kBtn[nextPresetButton]))
                                            .with ("randomize", rect (kBtn[randomizeButton]))
                                            .with ("grabMidi", rect (kBtn[grabMidiButton])))
                                 .with ("lcd", rect (kLcd))
                                 .with ("polyBadge", rect (kPolyBadge))
                                 .with ("leds",
                                        Object()
                                            .with ("lfo", rect (kLfoLed))
                                            .with ("seqOn", rect (kSeqOnLed))
                                            .with ("fxOn", rect (kFxOnLed))
                                            .with ("fxSync", rect (kFxSyncLed)))
                                 .with ("modeEmoticon", rect (kModeEmoticon))
                                 .with ("seqDisplayCells", seqDisplayCells())
                                 .with ("versionBadge", rect (kVersionBadge))
                                 .with ("versionText", rect (kVersionText))
                                 .with ("logo", rect (kLogo))
                                 .with ("presetMenuAnchor", rect (kPresetMenuAnchor))
                                 .with ("keyboard",
                                        Object()
                                            .with ("lowestKey", kLowestKey)
                                            .with ("highestKey", kHighestKey)
                                            .with ("octaveWidth", kOctaveWidth)
                                            .with ("blackRel", listOf (kBlackRel, [] (int v) { return juce::var (v); }))
                                            .with ("whiteKeyHitWidth", kWhiteKeyHitWidth)
                                            .with ("whiteKeyPitch", kWhiteKeyPitch)
                                            .with ("blackLedY", kBlackLedY)
                                            .with ("whiteLedY", kWhiteLedY)
                                            .with ("ledSize", kKeyLedSize)
                                            .with ("ledInset", kKeyLedInset)
                                            .with ("mc202", keyboard (kKeyboard202))
                                            .with ("sectioned", keyboard (kKeyboardSectioned)));
    // The trailing newline makes the printed output end with a line break.
    return juce::JSON::toString (layout) + "\n";
}
} // namespace quorvex::render
