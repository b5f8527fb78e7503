#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quorvex::render
{
// Writes an image as a PNG file, replacing any file there. On failure sets
// error to "cannot write <what>: <path>".
bool writePngFile (const juce::Image& image, const juce::File& png, const juce::String& what, juce::String& error);
} // namespace quorvex::render
