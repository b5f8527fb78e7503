// Painting: the model's base skin, then patches of the other skin images for
// every control's state, then the pixel texts. Nothing here changes state
// except the text cache.

#include "QuorvexEditor.h"

#include "PluginProcessor.h"
#include "params/ParameterTable.h"

using namespace quorvex::layout;

namespace
{
const juce::Colour kInk { 0xffffffffu };
const juce::Colour kShadow { 0xff606e6eu };
const juce::Colour kHoverShade { 0x1fffffffu };
const juce::Colour kBadgeFill { 0xff0e0e10u };
const juce::Colour kBadgeInk { 0xfff5d90au };

// Copies a rectangle of a skin image to (dx, dy), same size, full opacity.
void blit (juce::Graphics& g, const juce::Image& image, Rect src, int dx, int dy)
{
    g.setOpacity (1.0f);
    g.drawImage (image, dx, dy, src.w, src.h, src.x, src.y, src.w, src.h);
}

void blit (juce::Graphics& g, const juce::Image& image, Rect r) { blit (g, image, r, r.x, r.y); }

juce::Rectangle<int> toJuce (Rect r) { return { r.x, r.y, r.w, r.h }; }

// "1.4.0" shows as 1.4.
juce::String versionText()
{
    const juce::String version (JucePlugin_VersionString);
    return "Quorvex  V" + version.upToLastOccurrenceOf (".", false, false);
}
} // namespace

void QuorvexEditor::paint (juce::Graphics& g)
{
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);

    const int m = modelIndex();
    const bool sectioned = sectionedSkin();
    const auto skin = quorvex::skinForModel (skins, m);

    if (skin.base->isValid())
    {
        g.setOpacity (1.0f);
        const float zoom = g.getInternalContext().getPhysicalPixelScaleFactor();
        if (juce::approximatelyEqual (zoom, 1.0f))
        {
            g.drawImageAt (*skin.base, 0, 0);
        }
        else
        {
            const juce::Graphics::ScopedSaveState unscaled (g);
            g.addTransform (juce::AffineTransform::scale (1.0f / zoom));
            g.drawImageAt (scaledBase.get (*skin.base, zoom), 0, 0);
        }
    }
    if (sectioned)
        paintSections (g, skin, m);
    paintFaders (g, skin);
    paintKnobs (g, skin);
    paintSwitches (g, skin);
    paintLeds (g, skin, sectioned);
    if (pressedButton >= 0)
        blit (g, *skin.active, kBtn[static_cast<size_t> (pressedButton)]);
    paintKeys (g, skin, sectioned);
    blit (g, skins.pbv2, { skin.badgeColumn, raw ("poly") > 0.5f ? 0 : 15, kPolyBadge.w, kPolyBadge.h }, skin.badgeX,
          kPolyBadge.y);
    paintTexts (g);
}

void QuorvexEditor::paintSections (juce::Graphics& g, const quorvex::ModelSkin& skin, int m)
{
    for (const auto& s : kSections)
    {
        if (! sectionHasToggle (s.index, m) || raw (s.paramId) <= 0.5f)
            continue;
        const auto a = s.area;
        blit (g, *skin.openTop, { a.x, a.y, a.w, kSectionSplitY - a.y });
        blit (g, *skin.openBottom, { a.x, kSectionSplitY, a.w, a.y + a.h - kSectionSplitY });
        // The open images show the LFO LED lit; it is lit separately, with the blink.
        if (s.index == 0)
            blit (g, *skin.base, kLfoLed);
    }
}

void QuorvexEditor::paintFaders (juce::Graphics& g, const quorvex::ModelSkin& skin)
{
    for (int i = 0; i < static_cast<int> (kFaders.size()); ++i)
    {
        if (! faderAlive (i))
            continue;
        const int x = kFaders[static_cast<size_t> (i)].x;
        const int capY = faderCapY (raw (faderParamId (i)));
        blit (g, *skin.faderCapSource, skin.faderCap, x, capY);
        if (i == hoverFader)
        {
            g.setColour (kHoverShade);
            g.fillRect (x, capY, kFaderCapW, kFaderCapH);
        }
    }
}

void QuorvexEditor::paintKnobs (juce::Graphics& g, const quorvex::ModelSkin& skin)
{
    for (const auto& k : kKnobs)
        blit (g, *skin.knobs, knobFrameRect (knobFrame (normalised (k.paramId))), k.cx - 20, k.cy - 20);
}

void QuorvexEditor::paintSwitches (juce::Graphics& g, const quorvex::ModelSkin& skin)
{
    for (int k = 0; k < static_cast<int> (kSwitches.size()); ++k)
    {
        const auto& s = kSwitches[static_cast<size_t> (k)];
        if (switchHidden (s))
            continue;
        const int p = switchPosition (s, hasParam (s.paramId), raw (s.paramId));
        const int y = s.capY[static_cast<size_t> (p)];
        blit (g, *skin.switchCaps, s.cap, s.capX, y);
        if (k == hoverSwitch)
        {
            g.setColour (kHoverShade);
            g.fillRect (s.capX, y, s.cap.w, s.cap.h);
        }
    }
}

void QuorvexEditor::paintLeds (juce::Graphics& g, const quorvex::ModelSkin& skin, bool sectioned)
{
    // Lit in the first half of every LFO cycle.
    if (lfoBlinkPhase < 0.5f && (! sectioned || raw ("sec_lfo") > 0.5f))
        blit (g, *skin.active, kLfoLed);
    if (raw ("seq_on") > 0.5f)
        blit (g, *skin.active, kSeqOnLed);
    if (raw ("fx_on") > 0.5f)
        blit (g, *skin.active, kFxOnLed);
    if (raw ("fx_sync") > 0.5f)
        blit (g, *skin.active, kFxSyncLed);
}

void QuorvexEditor::paintKeys (juce::Graphics& g, const quorvex::ModelSkin& skin, bool sectioned)
{
    std::array<KeyHit, 1 + quorvex::kNumVoices> lit {};
    size_t count = 0;
    if (heldKey >= 0)
        lit[count++] = { 0, heldKeyBlack, heldKey };
    for (const auto& note : processor.shared.voiceNote)
        if (const auto key = keyForNote (note.load()); key.note >= 0)
            lit[count++] = key;

    const auto& kb = keyboardFor (sectioned);
    for (size_t i = 0; i < count; ++i)
    {
        const auto& key = lit[i];
        const int x = key.black ? blackKeyX (kb, key.index) : whiteKeyX (kb, key.index);
        const auto& shape = key.black ? kb.blackKey : kb.whiteKey;
        blit (g, *skin.active, { x, shape.y, shape.w, shape.h });
        if (kb.hasLeds)
            blit (g, *skin.active, { x + kKeyLedInset, key.black ? kBlackLedY : kWhiteLedY, kKeyLedSize, kKeyLedSize });
    }
}

void QuorvexEditor::paintTexts (juce::Graphics& g)
{
    pixelText (g, lcdFont, 20.0f, statusTicks > 0 ? statusText : presetName, kLcd, kInk, kShadow);

    const int mode = static_cast<int> (raw ("seq_mode"));
    blit (g, skins.kaomoji, { 0, 25 * mode - 25, kModeEmoticon.w, kModeEmoticon.h }, kModeEmoticon.x, kModeEmoticon.y);

    const auto whole = [this] (const char* id) { return static_cast<int> (raw (id)); };
    const juce::String cells[] = {
        juce::String (whole ("seq_notes")),
        juce::String (whole ("seq_length")),
        juce::String (whole ("seq_gate")) + "%",
        quorvex::kDivNames[juce::jlimit (0, quorvex::kNumDivisions - 1, whole ("seq_div"))],
        juce::String (whole ("seq_accent")),
        juce::String (whole ("seq_slide")),
        quorvex::kKeys[juce::jlimit (0, 11, whole ("seq_key"))],
    };
    for (int k = 0; k < 7; ++k)
        pixelText (g, smallFont, 16.0f, cells[k], seqDisplayCell (k), kInk, kShadow);

    if (showVersion)
    {
        g.setColour (kBadgeFill);
        g.fillRect (toJuce (kVersionBadge));
        g.setColour (kBadgeInk);
        g.drawRect (toJuce (kVersionBadge).toFloat(), 1.0f);
        pixelText (g, smallFont, 16.0f, versionText(), kVersionText, kBadgeInk, juce::Colour (0x00000000u));
    }
}
