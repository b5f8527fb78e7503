#pragma once

#include "PluginProcessor.h"

namespace quorvex::render
{
// Draws the processor's editor, as it would look right after opening, into a
// PNG at scalePercent zoom. No window is opened: the editor paints into an
// image through its own paint.
bool writeEditorPicture (QuorvexProcessor& processor, const juce::File& png, int scalePercent, juce::String& error);
} // namespace quorvex::render
