#pragma once

#include "OfflineHost.h"
#include "RenderOptions.h"

namespace quorvex::render
{
// Puts every MIDI event of a render into schedule, in samples from the
// render's start: the MIDI file (if any), then the quick notes. Fails with a
// one-line message for an unreadable or invalid file.
bool scheduleRenderMidi (const RenderOptions& options, host::MidiSchedule& schedule, juce::String& error);
} // namespace quorvex::render
