#pragma once

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <utility>

// Hard-edged LCD text: a text rendered four times larger with anti-aliasing,
// each 4 x 4 block then reduced to one pixel that is fully on or fully off.
namespace quorvex
{
struct PixelTextImages
{
    juce::Image ink;
    juce::Image shadow;
};

// Renders text centred in a w x h box: glyph origins on whole pixels, the
// baseline centred, pixels lit where more than half the block is covered.
PixelTextImages renderPixelText (const juce::Font& font, float size, const juce::String& text, int w, int h,
                                 juce::Colour ink, juce::Colour shadow);

// Rendered texts by "text#size#width". The first rendering of a key fixes
// its colours. Cleared whole when it grows past kMaxEntries.
class GlyphCache
{
public:
    static constexpr size_t kMaxEntries = 301;

    const PixelTextImages& get (const juce::Font& font, float size, const juce::String& text, int w, int h,
                                juce::Colour ink, juce::Colour shadow);
    size_t size() const noexcept { return entries.size(); }

private:
    std::map<juce::String, PixelTextImages> entries;
};
} // namespace quorvex
