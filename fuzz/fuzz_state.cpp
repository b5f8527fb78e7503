// Host state restore: any bytes a host may hand to setStateInformation.
//
// Input: an odd first byte wraps the rest of the input in the framework's
// state envelope (magic "VC2!" little-endian, text length, the text, a zero
// byte), so plain XML text reaches the state document and its Base64 pattern
// image directly. Otherwise the whole input goes to the processor unchanged,
// envelope or not; a saved state starts with 'V' (even) and takes this path.
//
// After the restore:
// - the zoom and the template flags hold their documented ranges;
// - saving, restoring that save and saving again gives the same bytes, so a
//   host that round-trips the state does not drift;
// - a short note renders finite, bounded audio.

#include "FuzzHost.h"

namespace
{
quorvex::fuzz::Host* host = nullptr; // lives for the whole process

constexpr uint32_t kEnvelopeMagic = 0x21324356;

juce::MemoryBlock wrapInEnvelope (const uint8_t* text, size_t size)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (static_cast<int> (kEnvelopeMagic));
    out.writeInt (static_cast<int> (size));
    out.write (text, size);
    out.writeByte (0);
    out.flush();
    return block;
}

// A window of a saved state as printable text, for failure reports.
std::string excerpt (const juce::MemoryBlock& block, size_t from, size_t count)
{
    std::string text;
    const auto* bytes = static_cast<const uint8_t*> (block.getData());
    for (size_t i = from; i < block.getSize() && i < from + count; ++i)
    {
        char escaped[8];
        if (bytes[i] >= 0x20 && bytes[i] < 0x7f)
            text += static_cast<char> (bytes[i]);
        else if (std::snprintf (escaped, sizeof (escaped), "\\x%02x", bytes[i]) > 0)
            text += escaped;
    }
    return text;
}

void requireSameState (const juce::MemoryBlock& first, const juce::MemoryBlock& second)
{
    if (first == second)
        return;
    const auto* a = static_cast<const uint8_t*> (first.getData());
    const auto* b = static_cast<const uint8_t*> (second.getData());
    // Past the envelope's header, whose length field differs whenever the
    // text does: the report should show where the text changes.
    size_t at = first.getSize() > 8 && second.getSize() > 8 ? 8 : 0;
    while (at < first.getSize() && at < second.getSize() && a[at] == b[at])
        ++at;
    const size_t from = at > 80 ? at - 80 : 0;
    quorvex::fuzz::fail ("state changed on a save/restore/save round trip (%zu vs %zu bytes), first at byte %zu:\n"
                         "first:  ...%s\nsecond: ...%s",
                         first.getSize(), second.getSize(), at, excerpt (first, from, 200).c_str(),
                         excerpt (second, from, 200).c_str());
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    host = new quorvex::fuzz::Host();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    auto& processor = *host->processor;
    host->restart();

    if (size > 0 && (data[0] & 1) != 0)
    {
        const auto block = wrapInEnvelope (data + 1, size - 1);
        processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    }
    else
    {
        processor.setStateInformation (data, static_cast<int> (size));
    }
    host->checkStateInvariants();

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    processor.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    host->checkStateInvariants();
    juce::MemoryBlock savedAgain;
    processor.getStateInformation (savedAgain);
    requireSameState (saved, savedAgain);

    quorvex::fuzz::playShortNote (*host);
    return 0;
}
