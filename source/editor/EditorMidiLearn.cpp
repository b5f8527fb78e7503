// The right-click menu: MIDI learn for the control under the pointer, the
// editor's size, the pitch-bend range and resetting the MIDI map.

#include "QuorvexEditor.h"

#include "PluginProcessor.h"

using namespace quorvex::layout;

namespace
{
// Each size is both the menu item id and the percentage applied. handleContextMenuResult
// recognises a size by finding the result in this array, so the other ids (1001 to 1003, and 2000
// plus a range) must stay outside 50 to 200.
constexpr std::array<int, 4> kUiSizes { { 50, 100, 150, 200 } };
constexpr int kLearnItem = 1001;
constexpr int kForgetItem = 1002;
constexpr int kResetMapItem = 1003;
// A bend item's id is this base plus its range in semitones, so a range of 12 gives id 2012, and
// subtracting the base recovers 12.
constexpr int kBendItemBase = 2000; // + semitones

// "seq_on_sw" -> "SEQ ON"
juce::String switchLabel (const SwitchDef& s)
{
    // If the id has no "_sw", the whole id is kept before underscores are replaced and the text is
    // uppercased.
    return juce::String (s.switchId)
        .upToLastOccurrenceOf ("_sw", false, false)
        .replaceCharacter ('_', ' ')
        .toUpperCase();
}
} // namespace

// Faders are tested before knobs, and knobs before switches, so the first hit wins. A default
// ControlRef comes back when nothing is under the point.
QuorvexEditor::ControlRef QuorvexEditor::controlAt (int x, int y) const
{
    if (const int i = faderAt (x, y); i >= 0)
        return { quorvex::paramIndex (faderParamId (i)), faderLabel (i) };
    for (const auto& k : kKnobs)
        if (knobHit (k, x, y))
            return { quorvex::paramIndex (k.paramId), k.label };
    if (const int s = switchAt (x, y); s >= 0)
        return { quorvex::paramIndex (kSwitches[static_cast<size_t> (s)].paramId),
                 switchLabel (kSwitches[static_cast<size_t> (s)]) };
    return {};
}

juce::PopupMenu QuorvexEditor::buildSizeMenu() const
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("UI SIZE");
    for (const int percent : kUiSizes)
        menu.addItem (percent, juce::String (percent) + "%", true, processor.shared.uiScale.load() == percent);
    return menu;
}

juce::PopupMenu QuorvexEditor::buildContextMenu (const ControlRef& control) const
{
    juce::PopupMenu menu;
    if (control.param >= 0)
    {
        // A negative result means the parameter has no controller bound, which is why `cc >= 0`
        // gates both the header suffix and the Forget item.
        const int cc = processor.shared.controllerMap.controllerOf (control.param);
        // For example, a bound control labelled CUTOFF on CC 74 gets the header "CUTOFF  (CC 74)".
        menu.addSectionHeader (control.label + (cc >= 0 ? "  (CC " + juce::String (cc) + ")" : juce::String()));
        menu.addItem (kLearnItem, "Learn MIDI CC");
        menu.addItem (kForgetItem, "Forget MIDI CC", cc >= 0);
        menu.addSeparator();
    }
    const auto sizes = buildSizeMenu();
    // The size items are copied into the top level of the menu rather than added as a submenu.
    for (juce::PopupMenu::MenuItemIterator it (sizes); it.next();)
        menu.addItem (it.getItem());
    menu.addSeparator();

    juce::PopupMenu bend;
    for (const int range : quorvex::kBendRanges)
        bend.addItem (kBendItemBase + range, juce::String (range) + (range == 1 ? " semitone" : " semitones"), true,
                      processor.shared.bendRange.load() == range);
    menu.addSubMenu ("Pitch bend range", bend);
    // This item is enabled only when at least one controller has been learned.
    menu.addItem (kResetMapItem, "Reset MIDI map", processor.shared.controllerMap.anyLearned());
    return menu;
}

void QuorvexEditor::handleContextMenuResult (int result, const ControlRef& control)
{
    if (std::find (kUiSizes.begin(), kUiSizes.end(), result) != kUiSizes.end())
    {
        applyUiScale (result);
        return;
    }
    // A dismissed menu returns 0, which matches no size, is not above the base and falls to the
    // switch's default case.
    if (result > kBendItemBase && quorvex::isBendRange (result - kBendItemBase))
    {
        processor.setBendRange (result - kBendItemBase);
        setStatus ("BEND  +-" + juce::String (result - kBendItemBase));
        return;
    }
    switch (result)
    {
        case kLearnItem:
            if (control.param < 0)
                return;
            learning = control;
            // The counter is taken before the request, so showLearnedController reacts only to a
            // learn that completes after this one.
            seenLearnCount = processor.shared.learnCount.load();
            processor.learnController (control.param);
            setStatus ("LEARN  " + control.label + "  -  MOVE A CC");
            return;
        case kForgetItem:
            if (control.param < 0)
                return;
            processor.forgetController (control.param);
            setStatus (control.label + "  NO CC");
            return;
        case kResetMapItem:
            processor.resetControllerMap();
            // The pending learn is cleared, so no confirmation for the old control appears once
            // the map is reset.
            learning = {};
            setStatus ("MIDI MAP  RESET");
            return;
        default: return;
    }
}

// Timer: the LCD confirms a binding the processor learned for this editor.
void QuorvexEditor::showLearnedController()
{
    // When the counter has moved but the pending learn was cleared, the change is consumed without
    // a message.
    if (const int count = processor.shared.learnCount.load(); count != seenLearnCount)
    {
        seenLearnCount = count;
        if (learning.param >= 0)
            setStatus ("CC " + juce::String (processor.shared.lastLearnedController.load()) + " = " + learning.label);
        learning = {};
    }
}

void QuorvexEditor::applyUiScale (int percent)
{
    processor.setUiScale (percent);
    // For example, 150 % becomes a scale factor of 1.5.
    setScaleFactor (static_cast<float> (percent) / 100.0f);
}

void QuorvexEditor::showContextMenu (juce::Point<int> screenPosition, const ControlRef& control)
{
    if (getPeer() == nullptr)
        return; // not on a screen (drawn into an image): no place for a menu
    // The result arrives asynchronously, so the control is captured by value. The SafePointer
    // skips the handler if the editor has been deleted before the menu closes.
    buildContextMenu (control).showMenuAsync (
        juce::PopupMenu::Options().withTargetScreenArea ({ screenPosition.x, screenPosition.y, 1, 1 }),
        [safe = juce::Component::SafePointer<QuorvexEditor> (this), control] (int result) {
            if (safe != nullptr)
                safe->handleContextMenuResult (result, control);
        });
}
