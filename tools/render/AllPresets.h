#pragma once

#include "RenderOptions.h"

namespace quorvex::render
{
// Renders every preset of the preset list into options.allPresets:
// Folder/Name.wav, Folder/Name.mid for presets that play the sequencer, and
// Folder/Name.png with options.spectrograms. Each preset starts from a new
// processor; presets without the sequencer play a fixed bass riff unless
// --midi or --note give the notes. A failing preset is reported on stderr
// and the others still render. Returns the number of failures.
int renderAllPresets (const RenderOptions& options);
} // namespace quorvex::render
