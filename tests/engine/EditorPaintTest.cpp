// The editor's picture: every control drawn where the layout tables say,
// following the parameters, the sounding notes and the status line.

#include "EditorFixture.h"

#include "BinaryData.h"

#include <numeric>

using namespace quorvex::layout;

namespace
{
// The skin images are loaded once, on first use, and shared by every test in this file.
const quorvex::SkinImages& skins()
{
    static const auto images = quorvex::SkinImages::load();
    return images;
}

// The order matches the model parameter: 0 is the MC-202, 1 the Vazarov and 2 the TB-303.
enum Model
{
    mc202,
    vazarov,
    tb303
};

struct PaintTest : EditorFixture
{
    // This sets the model and opens or closes every section in kSections at once, so each case
    // starts from a known layout.
    void useModel (int m, bool sectionsOpen)
    {
        host.set ("model", static_cast<float> (m));
        for (const auto& s : kSections)
            host.set (s.paramId, sectionsOpen ? 1.0f : 0.0f);
    }

    // The skin follows the model parameter's current value, truncated to an index.
    quorvex::ModelSkin skin() const { return quorvex::skinForModel (skins(), static_cast<int> (host.get ("model"))); }
};
} // namespace

// Every panel-sized image must be 800 x 540 and each knob strip 320 x 80. Each image checked for
// opacity must either lack an alpha channel or be fully opaque at the sample pixel (400, 20).
TEST_F (PaintTest, SkinImagesHaveTheirSizes)
{
    const auto& s = skins();
    for (const auto* image : { &s.base202, &s.active202, &s.caps, &s.capstop, &s.base303, &s.active303, &s.overlay303,
                               &s.bbskin, &s.bbstates, &s.bbopen, &s.bbctrl })
        EXPECT_EQ (image->getBounds(), juce::Rectangle<int> (0, 0, 800, 540));
    for (const auto* image : { &s.knobs202, &s.knobs303, &s.bbknob })
        EXPECT_EQ (image->getBounds(), juce::Rectangle<int> (0, 0, 320, 80));
    EXPECT_EQ (s.kaomoji.getBounds(), juce::Rectangle<int> (0, 0, 47, 400));
    EXPECT_EQ (s.pbv2.getBounds(), juce::Rectangle<int> (0, 0, 99, 30));
    // Opaque where the panel must cover everything under it.
    for (const auto* image :
         { &s.base202, &s.base303, &s.active303, &s.overlay303, &s.bbopen, &s.knobs202, &s.knobs303, &s.bbknob })
        EXPECT_FALSE (image->hasAlphaChannel() && image->getPixelAt (400, 20).getAlpha() != 255);
}

// For every model the cap's top is at 240 − 8 × value: 10 → 160, 5 → 200, 2.5 → 220 and 0 → 240.
// The check one pixel lower shows the cap is placed exactly, and faderCapY must give the same y.
TEST_F (PaintTest, FaderCapFollowsRawValue)
{
    struct Case
    {
        float value;
        int capY;
    };
    for (const int m : { mc202, vazarov, tb303 })
        for (const auto c : { Case { 10.0f, 160 }, Case { 5.0f, 200 }, Case { 2.5f, 220 }, Case { 0.0f, 240 } })
        {
            useModel (m, true);
            host.set ("vcf_freq", c.value);
            const auto painted = paintEditor();
            const auto sk = skin();
            EXPECT_TRUE (showsSprite (painted, 434, c.capY, *sk.faderCapSource, sk.faderCap)) << m << " " << c.value;
            EXPECT_FALSE (showsSprite (painted, 434, c.capY + 1, *sk.faderCapSource, sk.faderCap)) << m;
            EXPECT_EQ (faderCapY (c.value), c.capY);
        }
}

TEST_F (PaintTest, KnobShowsFrameForNormalisedValue)
{
    for (const int m : { mc202, vazarov, tb303 })
    {
        useModel (m, false);
        host.processor.parameters.getParameter ("del_fb")->setValueNotifyingHost (0.5f);
        const auto painted = paintEditor();
        const auto& k = kKnobs[10];
        // The knob frame is drawn with its corner 20 pixels up and left of the knob's centre.
        // Frame 7 must fail, so a neighbouring frame cannot pass.
        EXPECT_TRUE (showsSprite (painted, k.cx - 20, k.cy - 20, *skin().knobs, knobFrameRect (8))) << m;
        EXPECT_FALSE (showsSprite (painted, k.cx - 20, k.cy - 20, *skin().knobs, knobFrameRect (7))) << m;
    }
    // Frames run from 0 to 15 over the normalised value, and 0.5 lands on 8, so the halfway value
    // rounds up.
    EXPECT_EQ (knobFrame (0.5f), 8);
    EXPECT_EQ (knobFrame (0.0f), 0);
    EXPECT_EQ (knobFrame (1.0f), 15);
}

TEST_F (PaintTest, SwitchCapsSitAtTheirPositions)
{
    struct Case
    {
        int switchIndex;
        const char* param;
        float value;
        int capY;
    };
    // pwm_src's three positions step 8 pixels down from 189. seq_on shows on at the upper cap
    // (337) and off at the lower (353). For seq_minor, 1 sits at the lower cap, 351.
    const Case cases[] = {
        { 0, "pwm_src", 0.0f, 189 },  { 0, "pwm_src", 1.0f, 197 },   { 0, "pwm_src", 2.0f, 205 },
        { 1, "vca_mode", 1.0f, 205 }, { 2, "seq_on", 0.0f, 353 },    { 2, "seq_on", 1.0f, 337 },
        { 4, "fx_sync", 0.0f, 413 },  { 5, "seq_minor", 1.0f, 351 }, { 5, "seq_minor", 0.0f, 341 },
    };
    // Only the MC-202 and the TB-303 are checked here.
    for (const int m : { mc202, tb303 })
        for (const auto& c : cases)
        {
            useModel (m, true);
            host.set (c.param, c.value);
            const auto& s = kSwitches[static_cast<size_t> (c.switchIndex)];
            EXPECT_TRUE (showsSprite (paintEditor(), s.capX, c.capY, *skin().switchCaps, s.cap)) << c.param << c.value;
        }
    // The model switch shows the model itself.
    for (const int m : { mc202, vazarov, tb303 })
    {
        useModel (m, true);
        const auto& s = kSwitches[6];
        // The model switch's cap is indexed by the model number itself.
        EXPECT_TRUE (showsSprite (paintEditor(), s.capX, s.capY[static_cast<size_t> (m)], *skin().switchCaps, s.cap));
    }
}

TEST_F (PaintTest, SectionSwitchesVanishWithTheirSection)
{
    // With every section closed on the TB-303, switches 0 and 1 are not drawn at all. Switches 2
    // to 5 still show the position their value gives.
    useModel (tb303, false);
    const auto painted = paintEditor();
    for (const int k : { 0, 1 })
    {
        const auto& s = kSwitches[static_cast<size_t> (k)];
        EXPECT_FALSE (showsSprite (painted, s.capX, s.capY[0], *skin().switchCaps, s.cap)) << k;
    }
    for (const int k : { 2, 3, 4, 5 })
    {
        const auto& s = kSwitches[static_cast<size_t> (k)];
        // switchPosition turns the switch's current raw value into the index into capY.
        const int p = switchPosition (s, true, host.get (s.paramId));
        EXPECT_TRUE (showsSprite (painted, s.capX, s.capY[static_cast<size_t> (p)], *skin().switchCaps, s.cap)) << k;
    }
}

// Lit LEDs show the active image and dark ones the base image, so with fx_on off its LED comes
// from the base.
TEST_F (PaintTest, LedsLightFromTheActiveImage)
{
    for (const int m : { mc202, vazarov, tb303 })
    {
        useModel (m, true);
        host.set ("seq_on", 1.0f);
        host.set ("fx_on", 0.0f);
        host.set ("fx_sync", 1.0f);
        const auto painted = paintEditor();
        const auto sk = skin();
        EXPECT_TRUE (showsSprite (painted, *sk.active, kSeqOnLed)) << m;
        EXPECT_TRUE (showsSprite (painted, *sk.base, kFxOnLed)) << m;
        EXPECT_TRUE (showsSprite (painted, *sk.active, kFxSyncLed)) << m;
        EXPECT_TRUE (showsSprite (painted, *sk.active, kLfoLed)) << m; // phase 0: first half of the cycle
    }
    // A collapsed LFO section keeps its LED dark.
    useModel (tb303, false);
    // With its section closed on the TB-303, the LFO LED stays on the base image even at phase 0.
    EXPECT_TRUE (showsSprite (paintEditor(), *skin().base, kLfoLed));
}

TEST_F (PaintTest, LiveFadersPerModelAndSections)
{
    // faderAlive is asked about each of the 18 faders by index.
    const auto liveSet = [this] {
        std::vector<int> live;
        for (int i = 0; i < 18; ++i)
            if (editor->faderAlive (i))
                live.push_back (i);
        return live;
    };
    std::vector<int> all (18);
    std::iota (all.begin(), all.end(), 0);

    // The MC-202 keeps all 18 faders alive whatever the sections. Closing the sections leaves 12
    // alive on the Vazarov and 8 on the TB-303, and opening them all on the TB-303 brings every
    // fader back.
    useModel (mc202, false);
    EXPECT_EQ (liveSet(), all);
    useModel (vazarov, false);
    EXPECT_EQ (liveSet(), (std::vector<int> { 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15 }));
    useModel (tb303, false);
    EXPECT_EQ (liveSet(), (std::vector<int> { 3, 5, 6, 8, 9, 10, 11, 15 }));
    useModel (tb303, true);
    EXPECT_EQ (liveSet(), all);

    // A dead fader draws neither its cap nor its hover shade; a live one
    // under the mouse is shaded.
    useModel (tb303, false);
    // pwm at 10 would put the cap's top at 160 in the column at x 188. The fader is dead here, so
    // that 10 x 19 area must match the bare base image, even with the mouse over it.
    host.set ("pwm", 10.0f);
    move (190, 170);
    const auto dead = paintEditor();
    const auto capSource = skin();
    EXPECT_FALSE (showsSprite (dead, 188, 160, *capSource.faderCapSource, capSource.faderCap));
    EXPECT_TRUE (sameRegion (dead, *capSource.base, { 188, 160, 10, 19 }));

    // With the VCO section open the fader is live, and under the mouse its hover shade hides the
    // plain cap sprite. Moving away shows the cap again.
    host.set ("sec_vco", 1.0f);
    move (190, 170);
    const auto shaded = paintEditor();
    EXPECT_FALSE (showsSprite (shaded, 188, 160, *capSource.faderCapSource, capSource.faderCap));
    move (300, 300);
    EXPECT_TRUE (showsSprite (paintEditor(), 188, 160, *capSource.faderCapSource, capSource.faderCap));
}

TEST_F (PaintTest, VazarovFadersShowItsOwnParameters)
{
    // The column at 188 must show bb_cstep at 10, with the cap top at 160, rather than pwm at 0,
    // whose cap would sit at 240.
    useModel (vazarov, false);
    host.set ("pwm", 0.0f);
    host.set ("bb_cstep", 10.0f);
    EXPECT_TRUE (showsSprite (paintEditor(), 188, 160, *skin().faderCapSource, skin().faderCap));
}

TEST_F (PaintTest, KeysLightForSoundingNotes)
{
    struct Case
    {
        int note;
        bool black;
        int index;
    };
    // Each case names a note and its key. White keys count from 36 at index 0 to 71 at index 20;
    // black keys count from 37 at index 0, with 61 at black index 10.
    for (const int m : { mc202, tb303 })
        for (const auto c :
             { Case { 36, false, 0 }, Case { 37, true, 0 }, Case { 71, false, 20 }, Case { 61, true, 10 } })
        {
            useModel (m, false);
            // A note stored in voice slot 3 must light its key from the active image. -1 is stored
            // afterwards so the note does not carry into the next case.
            host.processor.shared.voiceNote[3].store (c.note);
            const auto painted = paintEditor();
            // keyboardFor picks the MC-202 layout for false and the other layout otherwise.
            const auto& kb = keyboardFor (m != mc202);
            const int x = c.black ? blackKeyX (kb, c.index) : whiteKeyX (kb, c.index);
            const auto shape = c.black ? kb.blackKey : kb.whiteKey;
            EXPECT_TRUE (showsSprite (painted, *skin().active, { x, shape.y, shape.w, shape.h })) << m << " " << c.note;
            // Keyboards with LEDs also light one 7 x 7 LED, 4 pixels into the key, at y 456 for
            // black keys and y 484 for white keys.
            if (kb.hasLeds)
            {
                EXPECT_TRUE (showsSprite (painted, *skin().active, { x + 4, c.black ? 456 : 484, 7, 7 }));
            }
            host.processor.shared.voiceNote[3].store (-1);
        }

    // Notes off the keyboard light nothing: the keyboard looks as at rest.
    useModel (tb303, false);
    // Notes outside 36..71, including the extremes 0 and 127, must leave the whole keyboard area
    // pixel-for-pixel as at rest.
    const auto rest = paintEditor();
    for (const int note : { 72, 35, 127, 0 })
    {
        host.processor.shared.voiceNote[0].store (note);
        EXPECT_TRUE (sameRegion (paintEditor(), rest, { 60, 455, 690, 65 })) << note;
    }
}

TEST_F (PaintTest, PolyBadgeColumnPerModel)
{
    struct Case
    {
        int model;
        int column;
        int x;
    };
    // The pbv2 strip holds 33 x 15 cells, one column per model: MC-202 at 66, Vazarov at 0 and
    // TB-303 at 33. The top row shows poly on and the lower row poly off. The Vazarov's badge sits
    // one pixel further right.
    for (const auto c : { Case { mc202, 66, 588 }, Case { vazarov, 0, 589 }, Case { tb303, 33, 588 } })
        for (const bool poly : { false, true })
        {
            useModel (c.model, false);
            host.set ("poly", poly ? 1.0f : 0.0f);
            EXPECT_TRUE (showsSprite (paintEditor(), c.x, 48, skins().pbv2, { c.column, poly ? 0 : 15, 33, 15 }))
                << c.model << poly;
        }
}

TEST_F (PaintTest, LcdShowsStatusFor27TicksThenPresetName)
{
    const auto lcd = [this] {
        const auto painted = paintEditor();
        // The captured area is one pixel wider and taller than the LCD box.
        return painted.getClippedImage ({ kLcd.x, kLcd.y, kLcd.w + 1, kLcd.h + 1 }).createCopy();
    };
    const auto nameShown = lcd();

    // Any message replaces the preset name on the LCD at once.
    editor->setStatus ("(  GENERATED  )");
    EXPECT_FALSE (sameRegion (lcd(), nameShown, { 0, 0, kLcd.w, kLcd.h }));

    // A message lasts 27 ticks, so after 26 one tick is left.
    tick (26);
    EXPECT_EQ (editor->getStatusTicks(), 1);
    editor->setStatus ("POLY  OFF  -  MONO"); // a new message restarts the count
    EXPECT_EQ (editor->getStatusTicks(), 27);
    // After the restart, 26 ticks still leave the message up. The 27th clears it and brings the
    // preset name back pixel-for-pixel.
    tick (26);
    EXPECT_GT (editor->getStatusTicks(), 0);
    tick();
    EXPECT_EQ (editor->getStatusTicks(), 0);
    EXPECT_TRUE (sameRegion (lcd(), nameShown, { 0, 0, kLcd.w, kLcd.h }));
}

TEST_F (PaintTest, ProgramChangeShowsOnlyTheLastName)
{
    auto& p = host.processor;
    p.setCurrentProgram (3);
    p.serviceMessageThread();
    p.setCurrentProgram (5);
    p.serviceMessageThread();
    // Two changes are counted, yet one tick shows only the last one: its name, upper-cased, after
    // "PC  ", with a full 27-tick message.
    ASSERT_EQ (p.shared.programChangeCount.load(), 2);
    const auto name = p.getProgramName (5);
    tick();
    EXPECT_EQ (editor->getStatusText(), "PC  " + name.toUpperCase());
    EXPECT_EQ (editor->getPresetName(), name);
    EXPECT_EQ (editor->getStatusTicks(), 27);

    // An editor opened later shows the last program on its first tick.
    QuorvexEditor late (p);
    // Before its first tick a new editor still shows the earlier preset name. Its first timer
    // callback then announces the last program change.
    EXPECT_EQ (late.getPresetName(), "303 - Subtle Acc");
    late.timerCallback();
    EXPECT_EQ (late.getStatusText(), "PC  " + name.toUpperCase());
}

TEST_F (PaintTest, PixelTextIsHardEdgedAndCentred)
{
    const auto font =
        juce::Font (juce::Typeface::createSystemTypefaceFor (BinaryData::lcdfont_ttf, BinaryData::lcdfont_ttfSize));
    // The text is rendered into a 426 x 38 area with white ink and the given shadow colour; ink
    // and shadow come back as separate images.
    const auto images = quorvex::renderPixelText (font, 20.0f, "303 - Subtle Acc", 426, 38, juce::Colours::white,
                                                  juce::Colour (0xff606e6eu));
    int lit = 0, minX = 426, maxX = 0;
    for (int y = 0; y < 38; ++y)
        for (int x = 0; x < 426; ++x)
        {
            const auto ink = images.ink.getPixelAt (x, y);
            // Hard-edged means each ink pixel is fully clear or fully opaque, never blended.
            ASSERT_TRUE (ink.getAlpha() == 0 || ink.getAlpha() == 255);
            if (ink.getAlpha() == 255)
            {
                ++lit;
                EXPECT_EQ (ink.getARGB(), 0xffffffffu);
                // Every lit ink pixel has the shadow colour at the same spot in the shadow image.
                EXPECT_EQ (images.shadow.getPixelAt (x, y).getARGB(), 0xff606e6eu);
                minX = std::min (minX, x);
                maxX = std::max (maxX, x);
            }
        }
    EXPECT_GT (lit, 100);
    // Centred means the midpoint of the lit columns lies within 3 pixels of 213, half of 426.
    EXPECT_NEAR ((minX + maxX) / 2.0, 213.0, 3.0);

    // An empty string renders no ink at all.
    const auto empty = quorvex::renderPixelText (font, 20.0f, "", 50, 16, juce::Colours::white, juce::Colours::grey);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 50; ++x)
            ASSERT_EQ (empty.ink.getPixelAt (x, y).getAlpha(), 0);
}

TEST_F (PaintTest, TextCacheEmptiesAtThe302ndText)
{
    juce::Image image (juce::Image::ARGB, 100, 40, true);
    juce::Graphics g (image);
    const auto font =
        juce::Font (juce::Typeface::createSystemTypefaceFor (BinaryData::d808_ttf, BinaryData::d808_ttfSize));
    // Distinct texts t0, t1 and so on are drawn until the cache holds 301.
    for (int i = 0; editor->textCacheSize() < 301; ++i)
        editor->pixelText (g, font, 16.0f, "t" + juce::String (i), { 0, 0, 50, 16 }, juce::Colours::white,
                           juce::Colours::grey);
    EXPECT_EQ (editor->textCacheSize(), 301u);
    editor->pixelText (g, font, 16.0f, "t0", { 0, 0, 50, 16 }, juce::Colours::white, juce::Colours::grey);
    EXPECT_EQ (editor->textCacheSize(), 301u) << "a cached text adds nothing";
    editor->pixelText (g, font, 16.0f, "new", { 0, 0, 50, 16 }, juce::Colours::white, juce::Colours::grey);
    // The 302nd distinct text empties the cache, which then holds only that text.
    EXPECT_EQ (editor->textCacheSize(), 1u);
}

TEST_F (PaintTest, LfoLedPhaseStepsWithRate)
{
    host.set ("lfo_rate", 0.0f);
    tick();
    // At rate 0 the phase advances 0.01 per tick, so 50 ticks reach 0.5.
    EXPECT_NEAR (editor->getLfoBlinkPhase(), 0.01f, 1e-6f);
    tick (49);
    EXPECT_NEAR (editor->getLfoBlinkPhase(), 0.5f, 1e-4f);
    host.set ("lfo_rate", 10.0f); // 7.3 cycles per 30 ticks
    // A rate change keeps the current phase; from here each tick adds 7.3 / 30, about 0.243.
    const float phase = editor->getLfoBlinkPhase();
    tick();
    EXPECT_NEAR (editor->getLfoBlinkPhase(), phase + 7.3f / 30.0f, 1e-5f);
}

TEST_F (PaintTest, SequencerRowTexts)
{
    // The first division and the last key fit their cells and differ from others.
    host.set ("seq_div", 0.0f);
    // seq_key 11 is the last key, shown as B, and seq_div 0 shows as 1/32t.
    host.set ("seq_key", 11.0f);
    host.set ("seq_mode", 3.0f);
    const auto painted = paintEditor();
    // With seq_mode 3, the kaomoji strip's 25-pixel-high rows starting at y 50 are drawn at 111,
    // 393.
    EXPECT_TRUE (showsSprite (painted, 111, 393, skins().kaomoji, { 0, 50, 47, 25 }));
    const auto font =
        juce::Font (juce::Typeface::createSystemTypefaceFor (BinaryData::d808_ttf, BinaryData::d808_ttfSize))
            .withPointHeight (16.0f);
    // The expected text is rendered with the same font, size and colours, and it must match
    // ink-for-ink at the cell's position.
    const auto expectCell = [&] (int k, const juce::String& text) {
        const auto images =
            quorvex::renderPixelText (font, 16.0f, text, 50, 16, juce::Colours::white, juce::Colour (0xff606e6eu));
        const auto cell = seqDisplayCell (k);
        EXPECT_TRUE (showsSprite (painted, cell.x, cell.y, images.ink, { 0, 0, 50, 16 })) << text;
    };
    expectCell (3, "1/32t");
    expectCell (6, "B");
}

TEST_F (PaintTest, VersionBadgeWhileOverTheLogo)
{
    // Hovering over the logo at 760, 490 draws the version badge, checked at two pixels; moving
    // elsewhere removes it.
    move (760, 490);
    const auto painted = paintEditor();
    EXPECT_EQ (painted.getPixelAt (628, 442).getARGB(), 0xfff5d90au);
    EXPECT_EQ (painted.getPixelAt (700, 443).getARGB(), 0xff0e0e10u);
    move (700, 300);
    EXPECT_NE (paintEditor().getPixelAt (700, 443).getARGB(), 0xff0e0e10u);

    // Leaving the window takes the badge and the hover shade away.
    move (760, 490);
    // mouseExit clears the badge even though the last position was over the logo.
    editor->mouseExit (event (760, 490, {}));
    EXPECT_NE (paintEditor().getPixelAt (700, 443).getARGB(), 0xff0e0e10u);
}

TEST_F (PaintTest, ZoomedPaintDoublesEveryPixel)
{
    // At 200 % every editor pixel becomes a 2 x 2 block: skins stay sharp and
    // nothing shifts, whatever the paint does to draw faster.
    for (const int m : { mc202, vazarov, tb303 })
    {
        useModel (m, true);
        // A sounding key is included so the keyboard's lit state is compared too.
        host.processor.shared.voiceNote[0].store (40);
        const auto single = paintEditor();
        juce::Image doubled (juce::Image::ARGB, 1600, 1080, true);
        {
            juce::Graphics g (doubled);
            g.addTransform (juce::AffineTransform::scale (2.0f));
            // The same paint at a 2 x transform must equal the single-size picture with each pixel
            // doubled, and every differing pixel is counted.
            editor->paint (g);
        }
        int differing = 0;
        for (int y = 0; y < 1080; ++y)
            for (int x = 0; x < 1600; ++x)
                differing += doubled.getPixelAt (x, y) != single.getPixelAt (x / 2, y / 2) ? 1 : 0;
        EXPECT_EQ (differing, 0) << m;
    }
}
