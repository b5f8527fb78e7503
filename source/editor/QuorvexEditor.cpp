/*
 * Builds the editor and reads and writes parameters by id through the processor's tree. It answers
 * hit tests over the layout tables and runs the timer that drives the display. Each tick counts
 * down the status message, picks up program changes, advances the LFO blink and repaints what
 * changed. The constructor records the first view as shown before the timer starts, so the first
 * tick compares against what was actually painted.
 */
#include "QuorvexEditor.h"

#include "PluginProcessor.h"
#include "dsp/SyncDivision.h"

#include <BinaryData.h>

using namespace quorvex::layout;

namespace
{
// 33 ms gives about 30 ticks a second.
constexpr int kTimerMs = 33;
// At 33 ms a tick, 27 ticks keep a status message up for about 0.9 s.
constexpr int kStatusTicks = 27;

juce::Font fontFromResource (const char* data, int size, float pointHeight)
{
    // Loads a typeface from the embedded font data in memory.
    auto typeface = juce::Typeface::createSystemTypefaceFor (data, static_cast<size_t> (size));
    return juce::Font (typeface).withPointHeight (pointHeight);
}
} // namespace

QuorvexEditor::QuorvexEditor (QuorvexProcessor& p)
    : AudioProcessorEditor (p), processor (p), skins (quorvex::SkinImages::load()),
      lcdFont (fontFromResource (BinaryData::lcdfont_ttf, BinaryData::lcdfont_ttfSize, 20.0f)),
      smallFont (fontFromResource (BinaryData::d808_ttf, BinaryData::d808_ttfSize, 16.0f))
{
    setSize (kWidth, kHeight);
    // uiScale is a percentage, so 150 becomes a factor of 1.5.
    setScaleFactor (static_cast<float> (processor.shared.uiScale.load()) / 100.0f);
    shown = currentView();
    startTimer (kTimerMs);
}

QuorvexEditor::~QuorvexEditor()
{
    // The timer stops first, so no tick runs while members are being destroyed.
    stopTimer();
    saveChooser.reset();
}

juce::RangedAudioParameter* QuorvexEditor::param (const char* id) const
{
    return processor.parameters.getParameter (id);
}

float QuorvexEditor::raw (const char* id) const
{
    // An id the tree does not hold returns null here and reads as 0.
    if (const auto* value = processor.parameters.getRawParameterValue (id))
        return value->load();
    return 0.0f;
}

float QuorvexEditor::normalised (const char* id) const
{
    if (const auto* p = param (id))
        return p->getValue();
    return 0.0f;
}

void QuorvexEditor::writeRaw (const char* id, float value)
{
    // Takes a plain value, converts it to the parameter's 0..1 range and tells the host.
    if (auto* p = param (id))
        p->setValueNotifyingHost (p->convertTo0to1 (value));
}

// Truncates the model parameter to an index.
int QuorvexEditor::modelIndex() const { return static_cast<int> (raw ("model")); }

bool QuorvexEditor::sectionedSkin() const { return quorvex::voiceModel (modelIndex()).hasSections(); }

bool QuorvexEditor::bbFaders() const { return quorvex::voiceModel (modelIndex()).hasBbControls; }

bool QuorvexEditor::sectionCollapsed (int section) const
{
    const char* id = kSections[static_cast<size_t> (section)].paramId;
    // A section whose parameter is missing counts as collapsed.
    return ! hasParam (id) || raw (id) < 0.5f;
}

bool QuorvexEditor::switchHidden (const SwitchDef& s) const
{
    // A switch with a negative section belongs to none and never hides. On an unsectioned skin no
    // switch hides.
    return s.section >= 0 && sectionedSkin() && sectionCollapsed (s.section);
}

const char* QuorvexEditor::faderParamId (int i) const
{
    const auto& f = kFaders[static_cast<size_t> (i)];
    // The Vazarov id is used only when the model has bb controls and this fader defines one.
    return bbFaders() && f.vazarovParamId != nullptr ? f.vazarovParamId : f.paramId;
}

const char* QuorvexEditor::faderLabel (int i) const
{
    const auto& f = kFaders[static_cast<size_t> (i)];
    return bbFaders() && f.vazarovLabel != nullptr ? f.vazarovLabel : f.label;
}

int QuorvexEditor::faderAt (int x, int y) const
{
    // Returns the first live fader in table order whose hit zone holds the point.
    for (int i = 0; i < static_cast<int> (kFaders.size()); ++i)
        if (faderAlive (i) && faderHit (kFaders[static_cast<size_t> (i)], x, y))
            return i;
    return -1;
}

int QuorvexEditor::switchAt (int x, int y) const
{
    for (int k = 0; k < static_cast<int> (kSwitches.size()); ++k)
        if (const auto& s = kSwitches[static_cast<size_t> (k)]; ! switchHidden (s) && switchHit (s, x, y))
            return k;
    return -1;
}

bool QuorvexEditor::faderAlive (int i) const
{
    const auto& f = kFaders[static_cast<size_t> (i)];
    // The Vazarov's own controls sit on faders of their own and stay live in a collapsed section.
    if (bbFaders() && f.vazarovParamId != nullptr)
        return true;
    // Faders outside any section, and every fader on an unsectioned skin, are always live.
    // Otherwise the section's parameter must exist and be at least 0.5.
    if (f.section < 0 || ! sectionedSkin())
        return true;
    const char* sectionId = kSections[static_cast<size_t> (f.section)].paramId;
    return hasParam (sectionId) && raw (sectionId) >= 0.5f;
}

juce::String QuorvexEditor::faderValueText (int i, float v) const
{
    // While fx_sync is on, the LFO rate fader shows a sync division name instead of a number.
    if (juce::String (faderParamId (i)) == "lfo_rate" && raw ("fx_sync") > 0.5f)
        return quorvex::syncDivisionLabel (quorvex::syncDivisionIndex (v, quorvex::SyncDirection::higherIsFaster));
    return juce::String (static_cast<double> (v), 1);
}

juce::String QuorvexEditor::knobValueText (int j) const
{
    const auto& k = kKnobs[static_cast<size_t> (j)];
    const juce::String id (k.paramId);
    // The delay and reverb times show a division name under sync; otherwise they show the host's
    // text for the parameter.
    if ((id == "del_time" || id == "rev_time") && raw ("fx_sync") > 0.5f)
        return quorvex::syncDivisionLabel (
            quorvex::syncDivisionIndex (raw (k.paramId), quorvex::SyncDirection::higherIsLonger));
    if (const auto* p = param (k.paramId))
        return p->getCurrentValueAsText();
    return {};
}

int QuorvexEditor::keyAt (juce::Point<int> p, bool& black, int& index) const
{
    const auto hit = quorvex::layout::keyAt (keyboardFor (sectionedSkin()), p.x, p.y);
    if (hit.note >= 0)
    {
        black = hit.black;
        index = hit.index;
    }
    return hit.note;
}

void QuorvexEditor::setStatus (const juce::String& message)
{
    statusText = message;
    statusTicks = kStatusTicks;
}

void QuorvexEditor::timerCallback()
{
    // Counts down once per tick; the LCD shows statusText until this reaches 0.
    if (statusTicks > 0)
        --statusTicks;

    // Compares a counter instead of a name, so the same program chosen twice still shows its
    // status.
    if (const int count = processor.shared.programChangeCount.load(); count != seenProgramChange)
    {
        seenProgramChange = count;
        presetName = processor.shared.programName;
        setStatus ("PC  " + processor.shared.programName.toUpperCase());
    }
    showLearnedController();

    // The LED blinks at 0.3 to 7.3 cycles per 30 ticks, following the LFO rate.
    lfoBlinkPhase += static_cast<float> (static_cast<double> (raw ("lfo_rate")) * 0.7 + 0.3) / 30.0f;
    // With the rate in the commented range, one step is at most about 0.24, so a single
    // subtraction returns the phase below 1. For example, rate 5 adds 3.8 / 30 ≈ 0.127 a tick,
    // about 8 ticks a cycle.
    if (lfoBlinkPhase > 1.0f)
        lfoBlinkPhase -= 1.0f;

    // Runs last, so the new view already carries this tick's status, preset name and blink phase.
    showChanges();
}

void QuorvexEditor::showChanges()
{
    auto now = currentView();
    // Each differing area is repainted before now replaces shown. Paint then draws the new view,
    // so old and new pixels are both covered.
    for (const auto& area : quorvex::changedAreas (shown, now))
        repaint (area);
    shown = std::move (now);
}

void QuorvexEditor::pixelText (juce::Graphics& g, const juce::Font& font, float size, const juce::String& text,
                               Rect box, juce::Colour ink, juce::Colour shadow)
{
    // Skips the cache lookup and drawing when the clip misses the box and its shadow.
    if (! g.clipRegionIntersects ({ box.x, box.y, box.w + 1, box.h + 1 })) // with the shadow
        return;
    const auto& images = glyphCache.get (font, size, text, box.w, box.h, ink, shadow);
    // The shadow goes down one pixel right and down first, so the ink drawn after it sits on top.
    g.drawImageTransformed (
        images.shadow,
        juce::AffineTransform::translation (static_cast<float> (box.x + 1), static_cast<float> (box.y + 1)));
    g.drawImageTransformed (
        images.ink, juce::AffineTransform::translation (static_cast<float> (box.x), static_cast<float> (box.y)));
}
