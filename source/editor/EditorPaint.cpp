// Painting the shown view: the model's base skin, then patches of the other
// skin images for every control's state, then the pixel texts. Patches
// outside the area being repainted are skipped; what is drawn never depends
// on that area, so a partial repaint gives the pixels of a full one. Nothing
// here changes state except the text cache.

#include "QuorvexEditor.h"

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
    if (! g.clipRegionIntersects ({ dx, dy, src.w, src.h }))
        return;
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
    const float zoom = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (juce::approximatelyEqual (zoom, 1.0f))
    {
        paintShown (g);
        return;
    }

    // At other zooms the picture is painted at 100 % into the frame, then
    // scaled pixel by pixel: a partial repaint then gives the pixels of a
    // full one, and the skins stay sharp. The clip's bounds in the editor's
    // pixels are rounded out: every screen pixel repainted takes its pixel
    // from inside them.
    const auto area = g.getClipBounds().getIntersection (getLocalBounds());
    if (! frame.isValid())
        frame = juce::Image (juce::Image::RGB, kWidth, kHeight, true); // the base skin covers it
    {
        juce::Graphics framed (frame);
        framed.reduceClipRegion (area);
        paintShown (framed);
    }
    const auto screen = area.transformedBy (juce::AffineTransform::scale (zoom));
    const juce::Graphics::ScopedSaveState unscaled (g);
    g.addTransform (juce::AffineTransform::scale (1.0f / zoom));
    g.setOpacity (1.0f);
    g.drawImageAt (quorvex::scaledPart (frame, zoom, screen), screen.getX(), screen.getY());
}

void QuorvexEditor::paintShown (juce::Graphics& g)
{
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);

    const auto& v = shown;
    const auto skin = quorvex::skinForModel (skins, v.model);

    g.setOpacity (1.0f);
    g.drawImageAt (*skin.base, 0, 0);
    paintSections (g, skin, v);
    paintFaders (g, skin, v);
    paintKnobs (g, skin, v);
    paintSwitches (g, skin, v);
    paintLeds (g, skin, v);
    if (v.pressedButton != v.kNoControl)
        blit (g, *skin.active, kBtn[static_cast<size_t> (v.pressedButton)]);
    paintKeys (g, skin, v);
    blit (g, skins.pbv2, { skin.badgeColumn, v.poly ? 0 : 15, kPolyBadge.w, kPolyBadge.h }, skin.badgeX, kPolyBadge.y);
    paintTexts (g, v);
}

void QuorvexEditor::paintSections (juce::Graphics& g, const quorvex::ModelSkin& skin, const quorvex::EditorView& v)
{
    for (const auto& s : kSections)
    {
        if (! v.sectionOpen[static_cast<size_t> (s.index)])
            continue;
        const auto a = s.area;
        blit (g, *skin.openTop, { a.x, a.y, a.w, kSectionSplitY - a.y });
        blit (g, *skin.openBottom, { a.x, kSectionSplitY, a.w, a.y + a.h - kSectionSplitY });
        // The open images show the LFO LED lit; it is lit separately, with the blink.
        if (s.index == 0)
            blit (g, *skin.base, kLfoLed);
    }
}

void QuorvexEditor::paintFaders (juce::Graphics& g, const quorvex::ModelSkin& skin, const quorvex::EditorView& v)
{
    for (size_t i = 0; i < kFaders.size(); ++i)
    {
        const int capY = v.faderCapY[i];
        if (capY == v.kNoControl)
            continue;
        const int x = kFaders[i].x;
        blit (g, *skin.faderCapSource, skin.faderCap, x, capY);
        if (static_cast<int> (i) == v.hoverFader)
        {
            g.setColour (kHoverShade);
            g.fillRect (x, capY, kFaderCapW, kFaderCapH);
        }
    }
}

void QuorvexEditor::paintKnobs (juce::Graphics& g, const quorvex::ModelSkin& skin, const quorvex::EditorView& v)
{
    for (size_t j = 0; j < kKnobs.size(); ++j)
        blit (g, *skin.knobs, knobFrameRect (v.knobFrame[j]), kKnobs[j].cx - 20, kKnobs[j].cy - 20);
}

void QuorvexEditor::paintSwitches (juce::Graphics& g, const quorvex::ModelSkin& skin, const quorvex::EditorView& v)
{
    for (size_t k = 0; k < kSwitches.size(); ++k)
    {
        const int p = v.switchPosition[k];
        if (p == v.kNoControl)
            continue;
        const auto& s = kSwitches[k];
        const int y = s.capY[static_cast<size_t> (p)];
        blit (g, *skin.switchCaps, s.cap, s.capX, y);
        if (static_cast<int> (k) == v.hoverSwitch)
        {
            g.setColour (kHoverShade);
            g.fillRect (s.capX, y, s.cap.w, s.cap.h);
        }
    }
}

void QuorvexEditor::paintLeds (juce::Graphics& g, const quorvex::ModelSkin& skin, const quorvex::EditorView& v)
{
    if (v.lfoLed)
        blit (g, *skin.active, kLfoLed);
    if (v.seqOnLed)
        blit (g, *skin.active, kSeqOnLed);
    if (v.fxOnLed)
        blit (g, *skin.active, kFxOnLed);
    if (v.fxSyncLed)
        blit (g, *skin.active, kFxSyncLed);
}

void QuorvexEditor::paintKeys (juce::Graphics& g, const quorvex::ModelSkin& skin, const quorvex::EditorView& v)
{
    const auto& kb = keyboardFor (quorvex::voiceModel (v.model).hasSections());
    for (size_t i = 0; i < v.litKeys.size(); ++i)
    {
        if (! v.litKeys[i])
            continue;
        const auto key = keyForNote (kLowestKey + static_cast<int> (i));
        const int x = key.black ? blackKeyX (kb, key.index) : whiteKeyX (kb, key.index);
        const auto& shape = key.black ? kb.blackKey : kb.whiteKey;
        blit (g, *skin.active, { x, shape.y, shape.w, shape.h });
        if (kb.hasLeds)
            blit (g, *skin.active, { x + kKeyLedInset, key.black ? kBlackLedY : kWhiteLedY, kKeyLedSize, kKeyLedSize });
    }
}

void QuorvexEditor::paintTexts (juce::Graphics& g, const quorvex::EditorView& v)
{
    pixelText (g, lcdFont, 20.0f, v.lcdText, kLcd, kInk, kShadow);

    blit (g, skins.kaomoji, { 0, 25 * v.seqMode - 25, kModeEmoticon.w, kModeEmoticon.h }, kModeEmoticon.x,
          kModeEmoticon.y);

    for (size_t k = 0; k < v.seqCells.size(); ++k)
        pixelText (g, smallFont, 16.0f, v.seqCells[k], seqDisplayCell (static_cast<int> (k)), kInk, kShadow);

    if (v.versionBadge)
    {
        g.setColour (kBadgeFill);
        g.fillRect (toJuce (kVersionBadge));
        g.setColour (kBadgeInk);
        g.drawRect (toJuce (kVersionBadge).toFloat(), 1.0f);
        pixelText (g, smallFont, 16.0f, versionText(), kVersionText, kBadgeInk, juce::Colour (0x00000000u));
    }
}
