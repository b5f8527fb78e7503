/*
 * Loads the skin bitmaps from the embedded binary data and copies parts of a picture at a zoom
 * with nearest-neighbour sampling. It also picks, for a model, the images and numbers its paint
 * code uses. skinForModel returns pointers into the SkinImages it is given, so that object must
 * outlive every ModelSkin taken from it.
 */
#include "SkinImages.h"
#include "dsp/VoiceModels.h"

#include <BinaryData.h>

#include <cstring>
#include <vector>

namespace quorvex
{
namespace
{
// ImageCache::getFromMemory decodes the data and keeps the image in JUCE's image cache.
juce::Image fromResource (const char* data, int size) { return juce::ImageCache::getFromMemory (data, size); }
} // namespace

SkinImages SkinImages::load()
{
    // In the order the editor has always loaded them.
    SkinImages s;
    s.base202 = fromResource (BinaryData::base202_png, BinaryData::base202_pngSize);
    s.active202 = fromResource (BinaryData::active202_png, BinaryData::active202_pngSize);
    s.caps = fromResource (BinaryData::caps_png, BinaryData::caps_pngSize);
    s.capstop = fromResource (BinaryData::capstop_png, BinaryData::capstop_pngSize);
    s.base303 = fromResource (BinaryData::base303_png, BinaryData::base303_pngSize);
    s.active303 = fromResource (BinaryData::active303_png, BinaryData::active303_pngSize);
    s.overlay303 = fromResource (BinaryData::overlay303_png, BinaryData::overlay303_pngSize);
    s.knobs202 = fromResource (BinaryData::knobs202_png, BinaryData::knobs202_pngSize);
    s.knobs303 = fromResource (BinaryData::knobs303_png, BinaryData::knobs303_pngSize);
    s.kaomoji = fromResource (BinaryData::kaomoji_png, BinaryData::kaomoji_pngSize);
    s.pbv2 = fromResource (BinaryData::pbv2_png, BinaryData::pbv2_pngSize);
    s.bbskin = fromResource (BinaryData::bbskin_png, BinaryData::bbskin_pngSize);
    s.bbstates = fromResource (BinaryData::bbstates_png, BinaryData::bbstates_pngSize);
    s.bbopen = fromResource (BinaryData::bbopen_png, BinaryData::bbopen_pngSize);
    s.bbctrl = fromResource (BinaryData::bbctrl_png, BinaryData::bbctrl_pngSize);
    s.bbknob = fromResource (BinaryData::bbknob_png, BinaryData::bbknob_pngSize);
    return s;
}

// area is in screen pixels. Each screen pixel takes the picture pixel at screen / scale, truncated
// and clamped to the picture. At scale 1.5, screen x 10 reads picture x 6.
juce::Image scaledPart (const juce::Image& picture, float scale, juce::Rectangle<int> area)
{
    // The image is not cleared, because every pixel is written below.
    juce::Image part (picture.getFormat(), juce::jmax (1, area.getWidth()), juce::jmax (1, area.getHeight()), false);
    const juce::Image::BitmapData from (picture, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData to (part, juce::Image::BitmapData::writeOnly);
    const auto source = [scale] (int screen, int size) {
        return juce::jlimit (0, size - 1, static_cast<int> (static_cast<float> (screen) / scale));
    };
    // The column mapping is worked out once and reused for every row.
    std::vector<int> columns (static_cast<size_t> (area.getWidth()));
    for (size_t x = 0; x < columns.size(); ++x)
        columns[x] = source (area.getX() + static_cast<int> (x), picture.getWidth());
    // The part has the picture's format, so one pixel stride serves both the source and the copy.
    const auto pixelSize = static_cast<size_t> (from.pixelStride);
    int previous = -1;
    for (int y = 0; y < area.getHeight(); ++y)
    {
        const int sy = source (area.getY() + y, picture.getHeight());
        auto* line = to.getLinePointer (y);
        // Above scale 1, neighbouring screen rows map to the same source row. At 2.0, rows 0 and 1
        // both read row 0, so row 1 copies the finished row 0.
        if (sy == previous) // a repeated row: the line above again
        {
            std::memcpy (line, to.getLinePointer (y - 1), pixelSize * columns.size());
            continue;
        }
        previous = sy;
        const auto* sourceLine = from.getLinePointer (sy);
        for (size_t x = 0; x < columns.size(); ++x)
            std::memcpy (line + x * pixelSize, sourceLine + static_cast<size_t> (columns[x]) * pixelSize, pixelSize);
    }
    return part;
}

ModelSkin skinForModel (const SkinImages& s, int m)
{
    // tb303 breaks to the final return, which also serves any skin value this switch does not
    // list. Several fields may point at the same image.
    switch (voiceModel (m).skin)
    {
        case Skin::mc202:
            return { &s.base202, &s.active202, &s.knobs202, &s.capstop, { 32, 160, 10, 19 },
                     &s.caps,    nullptr,      nullptr,     66,         588 };
        case Skin::vazarov:
            return { &s.bbskin, &s.bbstates, &s.bbknob, &s.bbctrl, { 32, 218, 10, 19 },
                     &s.bbctrl, &s.bbopen,   &s.bbopen, 0,         589 };
        case Skin::tb303: break;
    }
    return { &s.base303,   &s.active303, &s.knobs303,   &s.active303, { 32, 218, 10, 19 },
             &s.active303, &s.active303, &s.overlay303, 33,           588 };
}
} // namespace quorvex
