/*
 * Renders a string four times larger, moves each glyph so it starts on a whole output pixel, and
 * reduces every 4 x 4 block to one pixel that is either fully on or off. The result is an ink
 * image and a shadow image of the same shape. GlyphCache keeps each finished pair by text, size
 * and width, so repaints reuse it and only a miss renders.
 */
#include "PixelText.h"

#include <cmath>

namespace quorvex
{
namespace
{
constexpr int kOversample = 4;
// More than half of 16 fully covered sub-pixels (16 x 255 = 4080).
constexpr int kInkThreshold = 2041;

// Unites the bounds of the glyphs that have area, so spaces do not shift the centring. Empty or
// all-blank text returns a default rectangle.
juce::Rectangle<float> inkBounds (const juce::GlyphArrangement& glyphs)
{
    juce::Rectangle<float> box;
    bool any = false;
    for (const auto& g : glyphs)
    {
        const auto b = g.getBounds();
        if (b.getWidth() <= 0.0f || b.getHeight() <= 0.0f)
            continue;
        box = any ? box.getUnion (b) : b;
        any = true;
    }
    return box;
}

// Rounds a position in the large image to a multiple of 4, which is a whole output pixel. For
// example, 13.0 becomes 13 / 4 = 3.25, rounds to 3, and gives 12.
float roundToWholePixel (double x) { return static_cast<float> (std::round (x / kOversample) * kOversample); }
} // namespace

PixelTextImages renderPixelText (const juce::Font& font, float size, const juce::String& text, int w, int h,
                                 juce::Colour ink, juce::Colour shadow)
{
    const int bigW = w * kOversample, bigH = h * kOversample;
    // jmax keeps the image at least 1 x 1 when w or h is zero; true starts it fully transparent.
    juce::Image big (juce::Image::ARGB, juce::jmax (1, bigW), juce::jmax (1, bigH), true);

    const auto bigFont = font.withPointHeight (size * kOversample);
    juce::GlyphArrangement glyphs;
    // The huge width limit keeps the line from ever being curtailed. It is laid out from x 0 with
    // its baseline at y 0.
    glyphs.addCurtailedLineOfText (bigFont, text, 0.0f, 0.0f, 1.0e10f, false);

    const auto box = inkBounds (glyphs);
    // This is the shift that centres the ink box across the large width. For example, bigW 400 and
    // an ink box 100 wide starting at x 5 give dx = 150 - 5 = 145.
    const double dx = (bigW - static_cast<double> (box.getWidth())) * 0.5 - box.getX();
    // Centre the ascent-to-descent box, with the baseline on a whole pixel.
    const float dy =
        roundToWholePixel ((static_cast<double> (bigFont.getAscent()) + bigH - bigFont.getDescent()) * 0.5);

    // Rounding is done per glyph on its own left edge, so every glyph origin lands on a whole
    // output pixel. Glyphs that need no move are left untouched.
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
    {
        const float gx = glyphs.getGlyph (i).getLeft();
        const float moveX = roundToWholePixel (dx + gx) - gx;
        if (! juce::approximatelyEqual (moveX, 0.0f) || ! juce::approximatelyEqual (dy, 0.0f))
            glyphs.moveRangeOfGlyphs (i, 1, moveX, dy);
    }

    {
        juce::Graphics g (big);
        g.setColour (juce::Colours::white);
        glyphs.draw (g);
    }

    // Both images start cleared, so any block under the threshold stays transparent.
    PixelTextImages out { juce::Image (juce::Image::ARGB, juce::jmax (1, w), juce::jmax (1, h), true),
                          juce::Image (juce::Image::ARGB, juce::jmax (1, w), juce::jmax (1, h), true) };
    const juce::Image::BitmapData src (big, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData inkPixels (out.ink, juce::Image::BitmapData::writeOnly);
    juce::Image::BitmapData shadowPixels (out.shadow, juce::Image::BitmapData::writeOnly);
    // Sums the alpha of the 16 sub-pixels behind each output pixel. Nine fully covered sub-pixels
    // give 2295, which is lit; eight give 2040, which stays off.
    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px)
        {
            int sum = 0;
            for (int j = 0; j < kOversample; ++j)
            {
                const auto* row = src.getLinePointer (py * kOversample + j);
                for (int i = 0; i < kOversample; ++i)
                    sum += reinterpret_cast<const juce::PixelARGB*> (row + (px * kOversample + i) * src.pixelStride)
                               ->getAlpha();
            }
            if (sum >= kInkThreshold)
            {
                // The ink and shadow images get the same pixel. pixelText offsets the shadow when
                // drawing.
                inkPixels.setPixelColour (px, py, ink);
                shadowPixels.setPixelColour (px, py, shadow);
            }
        }
    return out;
}

const PixelTextImages& GlyphCache::get (const juce::Font& font, float size, const juce::String& text, int w, int h,
                                        juce::Colour ink, juce::Colour shadow)
{
    // The key holds only text, size and width. A hit returns the stored images without rendering.
    const auto key = text + "#" + juce::String (size) + "#" + juce::String (w);
    if (const auto found = entries.find (key); found != entries.end())
        return found->second;
    auto images = renderPixelText (font, size, text, w, h, ink, shadow);
    // When full, the whole map is cleared before the insert. A reference returned by an earlier
    // get is good only until such a clear.
    if (entries.size() >= kMaxEntries)
        entries.clear();
    return entries.emplace (key, std::move (images)).first->second;
}
} // namespace quorvex
