#pragma once

#include <juce_core/juce_core.h>

namespace quorvex::render
{
// The editor's layout tables as JSON, for the scripts that draw the artwork
// and tour the editor.
juce::String editorLayoutJson();
} // namespace quorvex::render
