// Repainting only what changed: the timer marks the area of each control,
// LED, key or text whose look changed, and painting those areas over the old
// picture gives the pixels of a full paint, at every zoom.

#include "EditorFixture.h"

#include <functional>

using namespace quorvex::layout;

namespace
{
enum Model
{
    mc202,
    vazarov,
    tb303
};

juce::Rectangle<int> area (Rect r) { return { r.x, r.y, r.w, r.h }; }

// Both lists cover the same pixels, however they are cut into rectangles.
bool sameArea (const juce::RectangleList<int>& a, const juce::RectangleList<int>& b)
{
    auto onlyA = a, onlyB = b;
    onlyA.subtract (b);
    onlyB.subtract (a);
    return onlyA.isEmpty() && onlyB.isEmpty();
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), static_cast<size_t> (da.lineStride)) != 0)
            return false;
    return true;
}

struct EditorRepaint;

struct Change
{
    const char* name;
    std::function<void (EditorRepaint&)> apply;
    juce::RectangleList<int> marked; // in the 800 x 540 space
};

struct EditorRepaint : EditorFixture
{
    void useModel (int m)
    {
        host.set ("model", static_cast<float> (m));
        for (const auto& s : kSections)
            host.set (s.paramId, 1.0f);
        host.set ("lfo_rate", 0.0f); // the LFO LED stays lit for 49 ticks
    }

    // The editor at zoom z drawn into an image; clip, in the editor's space,
    // limits the paint to those areas as a repaint of them would.
    void paintAt (juce::Image& image, float z, const juce::RectangleList<int>* clip = nullptr)
    {
        juce::Graphics g (image);
        if (clip != nullptr)
        {
            // The window's pixels that cover the areas, as a repaint of them asks for.
            juce::RectangleList<int> pixels;
            for (const auto& r : *clip)
                pixels.add (r.transformedBy (juce::AffineTransform::scale (z)));
            g.reduceClipRegion (pixels);
        }
        g.addTransform (juce::AffineTransform::scale (z));
        editor->paint (g);
    }

    juce::Image picture (float z)
    {
        juce::Image image (juce::Image::ARGB, juce::roundToInt (kWidth * z), juce::roundToInt (kHeight * z), true);
        paintAt (image, z);
        return image;
    }

    // Sets a parameter to the other end of its range.
    static void flip (EditorRepaint& f, const char* id)
    {
        auto* p = f.host.processor.parameters.getParameter (id);
        p->setValueNotifyingHost (p->getValue() > 0.5f ? 0.0f : 1.0f);
    }

    static juce::RectangleList<int> areas (std::initializer_list<juce::Rectangle<int>> list)
    {
        juce::RectangleList<int> result;
        for (const auto& r : list)
            result.add (r);
        return result;
    }

    // One change each, made on the TB-303 with its sections open (it has the
    // most to draw: section images, key LEDs), and the areas it marks.
    static std::vector<Change> changes()
    {
        const int keyX = whiteKeyX (kKeyboardSectioned, 2); // E, note 40
        return {
            { "fader", [] (EditorRepaint& f) { flip (f, "vcf_freq"); }, areas ({ { 434, kFaderTopY, 10, 99 } }) },
            { "knob", [] (EditorRepaint& f) { flip (f, "del_fb"); }, areas ({ { 688, 331, 40, 40 } }) },
            { "switch and its LED", [] (EditorRepaint& f) { flip (f, "fx_sync"); },
              areas ({ { 561, 397, 10, 28 }, area (kFxSyncLed) }) },
            { "voice note", [] (EditorRepaint& f) { f.host.processor.shared.voiceNote[2].store (40); },
              areas ({ { keyX, kWhiteLedY, 15, 495 + 23 - kWhiteLedY } }) },
            { "status text", [] (EditorRepaint& f) { f.editor->setStatus ("(  GENERATED  )"); },
              areas ({ { kLcd.x, kLcd.y, kLcd.w + 1, kLcd.h + 1 } }) },
            { "sequencer cell and its knob", [] (EditorRepaint& f) { flip (f, "seq_accent"); },
              areas ({ { 159 + 50 * 4, 393, 51, 17 }, { 364, 331, 40, 40 } }) },
            { "poly badge", [] (EditorRepaint& f) { flip (f, "poly"); }, areas ({ { 588, 48, 34, 15 } }) },
            { "hover over a fader", [] (EditorRepaint& f) { f.move (466 + 5, 200); },
              areas ({ { 466, kFaderTopY, 10, 99 } }) },
            { "section collapsed", [] (EditorRepaint& f) { f.host.set ("sec_vcf", 0.0f); },
              areas ({ area (kSections[3].area) }) },
            { "model", [] (EditorRepaint& f) { f.host.set ("model", static_cast<float> (mc202)); },
              areas ({ { 0, 0, kWidth, kHeight } }) },
        };
    }
};
} // namespace

TEST_F (EditorRepaint, EachChangeMarksOnlyItsArea)
{
    for (const auto& c : changes())
    {
        useModel (tb303);
        editor = std::make_unique<QuorvexEditor> (host.processor);
        const auto before = editor->shownView();
        c.apply (*this);
        tick();
        const auto marked = quorvex::changedAreas (before, editor->shownView());
        EXPECT_TRUE (sameArea (marked, c.marked)) << c.name << ": marked " << marked.getBounds().toString();
        host.processor.shared.voiceNote[2].store (-1);
        editor->mouseExit (event (0, 0, {}));
    }
}

TEST_F (EditorRepaint, NothingChangingMarksNothingButTheBlinkingLed)
{
    for (const int m : { mc202, vazarov, tb303 })
    {
        useModel (m);
        editor = std::make_unique<QuorvexEditor> (host.processor);
        host.processor.shared.voiceNote[0].store (50);
        editor->setStatus ("POLY  ON  -  6 VOICES");
        move (300, 300);
        tick();
        auto before = editor->shownView();
        tick (20);
        EXPECT_TRUE (quorvex::changedAreas (before, editor->shownView()).isEmpty()) << m;

        // At the fastest rate (after the tick that shows the moved fader) the
        // LED goes out within two ticks, and nothing else changes.
        host.set ("lfo_rate", 10.0f);
        tick();
        before = editor->shownView();
        tick (2);
        EXPECT_TRUE (sameArea (quorvex::changedAreas (before, editor->shownView()), { area (kLfoLed) })) << m;
    }
}

TEST_F (EditorRepaint, PaintingTheMarkedAreasOverTheOldPictureGivesTheFullPicture)
{
    for (const float z : { 0.5f, 1.0f, 1.5f, 2.0f })
        for (const auto& c : changes())
        {
            useModel (tb303);
            editor = std::make_unique<QuorvexEditor> (host.processor);
            auto shownBefore = picture (z);
            const auto before = editor->shownView();
            c.apply (*this);
            editor->showChanges();
            const auto marked = quorvex::changedAreas (before, editor->shownView());
            paintAt (shownBefore, z, &marked);
            EXPECT_TRUE (samePixels (shownBefore, picture (z))) << c.name << " at " << z;
            host.processor.shared.voiceNote[2].store (-1);
            editor->mouseExit (event (0, 0, {}));
        }
}
