/*
 * Test fixture that builds a QuorvexEditor on a TestHost's processor, paints it into an image of
 * the layout's full size, and drives it with synthesized mouse events; free helpers compare
 * painted pixels with a sprite image or with another painting.
 */
#pragma once

// An editor on a test host, painted into images and driven with synthesized
// mouse events.

#include "TestHost.h"

#include "editor/QuorvexEditor.h"

#include <memory>

class EditorFixture : public ::testing::Test
{
protected:
    // host is declared before editor, so it is constructed first and its processor exists when the
    // editor takes it; destruction runs in the reverse order.
    EditorFixture() : editor (std::make_unique<QuorvexEditor> (host.processor)) {}

    // Paints what the editor shows now, as the timer would have it.
    juce::Image paintEditor()
    {
        editor->showChanges();
        juce::Image image (juce::Image::ARGB, quorvex::layout::kWidth, quorvex::layout::kHeight, true);
        juce::Graphics g (image);
        editor->paint (g);
        return image;
    }

    void tick (int times = 1)
    {
        for (int i = 0; i < times; ++i)
            editor->timerCallback();
    }

    // A downAt of (-1, -1) means the press happened at this very position; any other down point
    // marks the event as dragged.
    juce::MouseEvent event (int x, int y, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier,
                            juce::Point<int> downAt = { -1, -1 })
    {
        const auto pos = juce::Point<int> (x, y).toFloat();
        const auto down = downAt.x < 0 ? pos : downAt.toFloat();
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, editor.get(),
                                 editor.get(), now, down, now, 1, down != pos);
    }

    void press (int x, int y) { editor->mouseDown (event (x, y)); }
    void dragTo (int x, int y, juce::Point<int> from)
    {
        editor->mouseDrag (event (x, y, juce::ModifierKeys::leftButtonModifier, from));
    }
    // Carries no modifiers, so no button is held.
    void release (int x, int y) { editor->mouseUp (event (x, y, {})); }
    void click (int x, int y)
    {
        press (x, y);
        release (x, y);
    }
    void move (int x, int y) { editor->mouseMove (event (x, y, {})); }

    TestHost host;
    std::unique_ptr<QuorvexEditor> editor;
};

// True when every opaque pixel of src's rectangle appears unchanged at
// (dx, dy) in the painted image.
inline bool showsSprite (const juce::Image& painted, int dx, int dy, const juce::Image& src, quorvex::layout::Rect r)
{
    // Only fully opaque source pixels are compared, and a region without any returns false, so an
    // empty sprite never matches.
    int opaque = 0;
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x)
        {
            const auto s = src.getPixelAt (r.x + x, r.y + y);
            if (s.getAlpha() != 255)
                continue;
            ++opaque;
            if (painted.getPixelAt (dx + x, dy + y).getARGB() != s.getARGB())
                return false;
        }
    return opaque > 0;
}

inline bool showsSprite (const juce::Image& painted, const juce::Image& src, quorvex::layout::Rect r)
{
    // For sprites painted at the same coordinates they occupy in the source image.
    return showsSprite (painted, r.x, r.y, src, r);
}

inline bool sameRegion (const juce::Image& a, const juce::Image& b, quorvex::layout::Rect r)
{
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}
