/*
 * Loads the JACK library at run time, opens a client with one MIDI input port, and passes short
 * MIDI messages from JACK's process thread to a MidiInputCallback. open() takes these steps in
 * order: load the function table, open the client without starting a server, register the port,
 * read the sample rate, install process() and activate. Any failed step returns null. Each
 * instance shares the loaded library through a shared_ptr, so the functions stay loaded until the
 * destructor has deactivated and closed the client.
 */
#include "JackMidiInput.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <dlfcn.h>

namespace quorvex
{
// The few JACK functions the MIDI input uses, looked up in the library that
// is loaded at run time.
struct JackMidiInput::Library
{
    void* handle = nullptr;
    decltype (&::jack_client_open) clientOpen = nullptr;
    decltype (&::jack_client_close) clientClose = nullptr;
    decltype (&::jack_port_register) portRegister = nullptr;
    decltype (&::jack_set_process_callback) setProcessCallback = nullptr;
    decltype (&::jack_activate) activate = nullptr;
    decltype (&::jack_deactivate) deactivate = nullptr;
    decltype (&::jack_get_sample_rate) getSampleRate = nullptr;
    decltype (&::jack_port_get_buffer) portGetBuffer = nullptr;
    decltype (&::jack_midi_get_event_count) midiEventCount = nullptr;
    decltype (&::jack_midi_event_get) midiEventGet = nullptr;

    static std::shared_ptr<Library> load()
    {
        auto lib = std::make_shared<Library>();
        // RTLD_NOW resolves the library's symbols at load time. RTLD_LOCAL keeps them out of the
        // global namespace used by later loads.
        lib->handle = dlopen ("libjack.so.0", RTLD_NOW | RTLD_LOCAL);
        if (lib->handle == nullptr)
            return nullptr;
        const auto find = [&lib] (auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype (fn)>> (dlsym (lib->handle, name));
            return fn != nullptr;
        };
        // The && chain stops at the first symbol not found. Returning null then drops lib, and its
        // destructor closes the handle.
        const bool all = find (lib->clientOpen, "jack_client_open") && find (lib->clientClose, "jack_client_close")
            && find (lib->portRegister, "jack_port_register")
            && find (lib->setProcessCallback, "jack_set_process_callback") && find (lib->activate, "jack_activate")
            && find (lib->deactivate, "jack_deactivate") && find (lib->getSampleRate, "jack_get_sample_rate")
            && find (lib->portGetBuffer, "jack_port_get_buffer")
            && find (lib->midiEventCount, "jack_midi_get_event_count")
            && find (lib->midiEventGet, "jack_midi_event_get");
        return all ? lib : nullptr;
    }

    ~Library()
    {
        if (handle != nullptr)
            dlclose (handle);
    }
};

std::unique_ptr<JackMidiInput> JackMidiInput::open (const juce::String& clientName, juce::MidiInputCallback& target)
{
    auto jack = Library::load();
    if (jack == nullptr)
        return nullptr;

    jack_status_t status {};
    // With JackNoStartServer, opening fails when no server is running. open() then returns null,
    // and the application runs without this input.
    auto* client = jack->clientOpen (clientName.toRawUTF8(), JackNoStartServer, &status);
    if (client == nullptr)
        return nullptr;
    auto* port = jack->portRegister (client, "midi_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    if (port == nullptr)
    {
        jack->clientClose (client);
        return nullptr;
    }

    // From here input owns the client; the failure above had to close it by hand.
    std::unique_ptr<JackMidiInput> input (new JackMidiInput (jack, client, port, target));
    // Read before the callback is installed, so process() divides by the client's rate from its
    // first cycle.
    input->sampleRate = static_cast<double> (jack->getSampleRate (client));
    if (jack->setProcessCallback (client, process, input.get()) != 0 || jack->activate (client) != 0)
        return nullptr; // the destructor closes the client
    return input;
}

JackMidiInput::JackMidiInput (std::shared_ptr<Library> library, void* c, void* p, juce::MidiInputCallback& t)
    : jack (std::move (library)), client (c), port (p), target (t)
{}

JackMidiInput::~JackMidiInput()
{
    auto* c = static_cast<jack_client_t*> (client);
    jack->deactivate (c);
    jack->clientClose (c);
}

// JACK's process thread. Channel messages (up to three bytes) are passed on,
// stamped with the time they fall at in this cycle; system exclusive and
// other long messages are dropped rather than copied here.
int JackMidiInput::process (unsigned int numFrames, void* self)
{
    auto& input = *static_cast<JackMidiInput*> (self);
    auto* buffer = input.jack->portGetBuffer (static_cast<jack_port_t*> (input.port), numFrames);
    if (buffer == nullptr)
        return 0;

    // One clock reading per cycle. Each event is offset from it by its frame within the cycle over
    // the sample rate: frame 240 at 48000 Hz lands 5 ms after now.
    const double now = juce::Time::getMillisecondCounterHiRes() * 0.001;
    const auto count = input.jack->midiEventCount (buffer);
    for (uint32_t i = 0; i < count; ++i)
    {
        jack_midi_event_t event {};
        // Also skips events that fail to read, empty events, and events whose first byte is below
        // 0x80, which carry no status byte.
        if (input.jack->midiEventGet (&event, buffer, i) != 0 || event.size == 0 || event.size > 3
            || event.buffer[0] < 0x80)
            continue;
        const juce::MidiMessage message (event.buffer, static_cast<int> (event.size),
                                         now + static_cast<double> (event.time) / input.sampleRate);
        // No source device is given, and the callback runs on JACK's process thread, not the
        // message thread.
        input.target.handleIncomingMidiMessage (nullptr, message);
    }
    return 0;
}
} // namespace quorvex
