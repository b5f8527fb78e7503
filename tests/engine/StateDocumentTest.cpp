// The state document: host envelope, preset text, and what a restore keeps.

#include "PatternImages.h"
#include "TestHost.h"

#include "presets/DocumentText.h"
#include "presets/PresetLibrary.h"

#include <thread>

namespace
{
// Reads the preset that a new processor is expected to match exactly.
juce::String defaultPresetText()
{
    return juce::File (QUORVEX_RESOURCES_DIR)
        .getChildFile ("presets/Sequences/303 - Subtle Acc.quorvexpreset")
        .loadFileAsString();
}

// Captures the binary envelope the host would store.
juce::MemoryBlock envelopeOf (QuorvexProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// Encodes a pattern image as the text the banks attribute carries.
juce::String banksText (const quorvex::SeqBanks::Image& image)
{
    return juce::Base64::toBase64 (image.data(), image.size());
}

// getRawParameterValue holds the value in the parameter's own range, not the normalized 0 to 1
// value.
float raw (QuorvexProcessor& p, const char* id) { return p.parameters.getRawParameterValue (id)->load(); }
} // namespace

TEST (StateDocument, NewProcessorSavesItsDefaultPresetByteForByte)
{
    QuorvexProcessor processor;
    const auto text = defaultPresetText();
    // The byte count is checked first, so a changed preset file fails here and not in the
    // comparison on the next line.
    ASSERT_EQ (text.getNumBytesAsUTF8(), 5038u);
    EXPECT_EQ (processor.getFullState()->toString(), text);
    EXPECT_EQ (raw (processor, "model"), 2.0f);
    EXPECT_EQ (raw (processor, "poly"), 0.0f);
}

// The envelope holds "VC2!", a 32-bit little-endian length at byte 4, the XML text from byte 8,
// and one closing zero byte. The length therefore equals size − 9.
TEST (StateDocument, HostEnvelopeLayoutAndRoundTrip)
{
    QuorvexProcessor first;
    // Normalized 0.25 must come back as 2.5 in the parameter's own range after the round trip.
    first.parameters.getParameter ("vcf_res")->setValueNotifyingHost (0.25f);
    const auto block = envelopeOf (first);
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (block.getData()), 4), "VC2!");
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);
    const auto text =
        juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, static_cast<int> (block.getSize() - 9));
    // The document is written on a single line, with the banks attribute as the first attribute of
    // PARAMS.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMS banks=\""));
    EXPECT_FALSE (text.containsChar ('\n'));

    QuorvexProcessor second;
    second.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    EXPECT_EQ (envelopeOf (second), block);
    EXPECT_FLOAT_EQ (raw (second, "vcf_res"), 2.5f);
}

// ui_scale is read like atoi: leading spaces and a sign are allowed, reading stops at the first
// non-digit ("  +77px" gives 77), and text without digits gives 0. The result is then clamped to
// 50 to 200, so "-5" gives 50 and an overflowing run of digits gives 200.
TEST (StateDocument, UiScaleParsesLikeAtoiAndClamps)
{
    const struct
    {
        const char* attribute; // nullptr: no ui_scale at all
        int expected;
    } cases[] = {
        { nullptr, 120 }, { "30", 50 },      { "250", 200 }, { "abc", 50 },
        { "150", 150 },   { "  +77px", 77 }, { "-5", 50 },   { "99999999999999", 200 },
    };
    for (const auto& c : cases)
    {
        QuorvexProcessor processor;
        // Set to 120 first, so the case with no attribute shows the value is left alone.
        processor.shared.uiScale = 120;
        auto xml = processor.getFullState();
        xml->removeAttribute ("ui_scale");
        if (c.attribute != nullptr)
            xml->setAttribute ("ui_scale", c.attribute);
        processor.setFullState (*xml);
        EXPECT_EQ (processor.shared.uiScale.load(), c.expected) << (c.attribute ? c.attribute : "(none)");
    }
}

// 2064 bytes encode to 2752 Base64 characters with no padding. Cutting to 2748 characters gives
// 2061 bytes, and adding "AAAA" gives 2067. Only the exact, unbroken text replaces the patterns.
TEST (StateDocument, BanksApplyOnlyAsStrictBase64OfExactly2064Bytes)
{
    const auto fresh = patterns::imageOf (patterns::allNotes (9));
    const auto valid = banksText (fresh);
    const struct
    {
        juce::String banks;
        bool applies;
    } cases[] = {
        { valid, true },
        { valid.substring (0, 100) + " " + valid.substring (101), false }, // white space
        { valid.substring (0, 2748) + "A=AA", false },                     // '=' in the second place
        { valid.substring (0, 2748), false },                              // 2061 bytes
        { valid + "AAAA", false },                                         // 2067 bytes
        { valid.substring (0, 2751) + "#", false },
    };
    for (const auto& c : cases)
    {
        QuorvexProcessor processor;
        const auto before = processor.readPatterns();
        auto xml = processor.getFullState();
        xml->setAttribute ("banks", c.banks);
        // vcf_freq is changed in the same document to show that parameters load even when banks is
        // refused.
        xml->getChildByAttribute ("id", "vcf_freq")->setAttribute ("value", 3.5);
        processor.setFullState (*xml);
        EXPECT_EQ (processor.readPatterns(), c.applies ? fresh : before);
        EXPECT_FLOAT_EQ (raw (processor, "vcf_freq"), 3.5f) << "parameters apply either way";
    }

    QuorvexProcessor processor;
    const auto before = processor.readPatterns();
    auto xml = processor.getFullState();
    // With no banks attribute at all, the patterns are kept as they were.
    xml->removeAttribute ("banks");
    processor.setFullState (*xml);
    EXPECT_EQ (processor.readPatterns(), before);
}

TEST (StateDocument, MissingParameterFallsBackToDefaultAndIsListedLast)
{
    // Both rounds end with vcf_res at its layout default of 0. They differ only in whether it
    // already held 0 before the restore.
    for (const bool alreadyDefault : { true, false })
    {
        QuorvexProcessor processor;
        // The default preset has vcf_res 7.375; the layout default is 0.
        if (alreadyDefault)
            processor.parameters.getParameter ("vcf_res")->setValueNotifyingHost (0.0f);
        auto xml = processor.getFullState();
        xml->removeChildElement (xml->getChildByAttribute ("id", "vcf_res"), true);
        processor.setFullState (*xml);
        EXPECT_EQ (raw (processor, "vcf_res"), 0.0f);

        const auto saved = processor.getFullState();
        const auto* last = saved->getChildElement (saved->getNumChildElements() - 1);
        EXPECT_EQ (last->getStringAttribute ("id"), "vcf_res");
        // The re-saved element has a value attribute only in the round where the parameter held
        // something other than its default before the restore.
        EXPECT_EQ (last->hasAttribute ("value"), ! alreadyDefault);
    }
}

// A restore keeps the root tag, extra attributes and PARAM children with unknown ids, and writes
// them back on the next save.
TEST (StateDocument, ForeignRootTagAndUnknownChildrenAreKept)
{
    QuorvexProcessor processor;
    auto xml = processor.getFullState();
    xml->setTagName ("OTHER");
    xml->setAttribute ("extra", "kept");
    auto* stray = xml->createNewChildElement ("PARAM");
    stray->setAttribute ("id", "not_a_parameter");
    stray->setAttribute ("value", "1.5");
    xml->getChildByAttribute ("id", "volume")->setAttribute ("value", 4.0);
    processor.setFullState (*xml);

    const auto saved = processor.getFullState();
    EXPECT_EQ (saved->getTagName(), "OTHER");
    EXPECT_EQ (saved->getStringAttribute ("extra"), "kept");
    EXPECT_NE (saved->getChildByAttribute ("id", "not_a_parameter"), nullptr);
    EXPECT_FLOAT_EQ (raw (processor, "volume"), 4.0f);
}

TEST (StateDocument, BadEnvelopesChangeNothing)
{
    QuorvexProcessor processor;
    const auto good = envelopeOf (processor);
    const auto before = processor.getFullState()->toString();

    // Overwrites the length field at byte 4 with n in the machine's byte order.
    const auto withLength = [&] (juce::int32 n) {
        juce::MemoryBlock b (good);
        std::memcpy (static_cast<char*> (b.getData()) + 4, &n, 4);
        return b;
    };
    juce::MemoryBlock wrongMagic (good);
    static_cast<char*> (wrongMagic.getData())[0] = 'X';
    // Each case must leave the state unchanged: a header with no text, a wrong magic, lengths 0
    // and −4, and a document cut off at 40 bytes.
    const juce::MemoryBlock cases[] = { juce::MemoryBlock (good.getData(), 8), wrongMagic, withLength (0),
                                        withLength (-4), juce::MemoryBlock (good.getData(), 40) };
    for (const auto& b : cases)
    {
        processor.setStateInformation (b.getData(), static_cast<int> (b.getSize()));
        EXPECT_EQ (processor.getFullState()->toString(), before);
    }
    // Null data with a nonzero size; the test only requires that the call returns.
    processor.setStateInformation (nullptr, 100);

    // A length beyond the data: the document is read up to the end.
    QuorvexProcessor other;
    other.parameters.getParameter ("volume")->setValueNotifyingHost (0.0f);
    // A length four times the block's size makes the reader stop at the real end, so the whole
    // default document loads and volume returns to its default.
    const auto longer = withLength (static_cast<juce::int32> (good.getSize()) * 4);
    other.setStateInformation (longer.getData(), static_cast<int> (longer.getSize()));
    EXPECT_EQ (other.getFullState()->toString(), before);
}

TEST (StateDocument, StoredGenerateStartsANewPatternSetOnTheNextBlock)
{
    TestHost host;
    const auto image = patterns::imageOf (patterns::allNotes (4));
    auto xml = host.processor.getFullState();
    xml->setAttribute ("banks", banksText (image));
    // A stored generate of 1 still applies the stored banks first. The new pattern set replaces
    // them only when the next block renders.
    xml->getChildByAttribute ("id", "generate")->setAttribute ("value", 1.0);
    host.processor.setFullState (*xml);
    EXPECT_EQ (host.processor.readPatterns(), image);
    host.render (16);
    EXPECT_NE (host.processor.readPatterns(), image);
}

TEST (StateDocument, RestoresDuringPlaybackNeverTearTheBanks)
{
    TestHost host (48000.0, 2, 512);
    host.set ("seq_on", 1.0f);
    host.playing = true;
    const quorvex::SeqBanks::Image images[2] = { patterns::imageOf (patterns::allNotes (1)),
                                                 patterns::imageOf (patterns::allNotes (6)) };
    juce::MemoryBlock states[2];
    for (int i = 0; i < 2; ++i)
    {
        auto xml = host.processor.getFullState();
        xml->setAttribute ("banks", banksText (images[i]));
        juce::AudioProcessor::copyXmlToBinary (*xml, states[i]);
    }

    std::atomic<bool> done { false };
    // One thread renders blocks while this one restores the two states in turn. Each read must
    // match one image whole, never a mix of the two.
    std::thread audio ([&] {
        while (! done)
            host.render (64);
    });
    for (int i = 0; i < 400; ++i)
    {
        host.processor.setStateInformation (states[i % 2].getData(), static_cast<int> (states[i % 2].getSize()));
        const auto seen = host.processor.readPatterns();
        EXPECT_TRUE (seen == images[0] || seen == images[1]);
    }
    done = true;
    audio.join();

    // The last restore is the one that plays: pitch class 6 snaps to 5 in C minor.
    host.processor.setStateInformation (states[1].getData(), static_cast<int> (states[1].getSize()));
    // 1600 blocks of 64 samples are 102400 samples, which gives the last restored banks time to
    // fill the step records.
    for (int i = 0; i < 1600; ++i)
        host.render (64);
    for (const auto& r : host.processor.readStepRecords())
        EXPECT_EQ (r.note, 36 + 5);
}

TEST (StateDocument, TruncatedUtf8IsRefusedBeforeTheParserSeesIt)
{
    QuorvexProcessor processor;
    const auto before = processor.getFullState()->toString();
    // "VC2!", length 4, "<P>" and the first byte of a two-byte character.
    const unsigned char blob[] = { 'V', 'C', '2', '!', 4, 0, 0, 0, '<', 'P', '>', 0xce, 0 };
    processor.setStateInformation (blob, static_cast<int> (sizeof (blob)));
    EXPECT_EQ (processor.getFullState()->toString(), before);

    const juce::TemporaryFile file (".quorvexpreset");
    // 0xff can never occur in UTF-8, so the preset reader refuses the file and names UTF-8 in
    // whyNot.
    const unsigned char text[] = { '<', 'C', '>', 0xff };
    ASSERT_TRUE (file.getFile().replaceWithData (text, sizeof (text)));
    juce::String whyNot;
    EXPECT_EQ (quorvex::readPresetFile (file.getFile(), whyNot), nullptr);
    EXPECT_TRUE (whyNot.contains ("UTF-8")) << whyNot;
}

TEST (StateDocument, ExternalEntitiesAreNeverLoaded)
{
    const juce::TemporaryFile secret (".txt");
    ASSERT_TRUE (secret.getFile().replaceWithText ("SECRET"));
    const juce::TemporaryFile preset (".quorvexpreset");
    // The preset declares an entity that would pull in the temporary file. The reader refuses any
    // document type declaration, and the text never reaches the note attribute.
    ASSERT_TRUE (preset.getFile().replaceWithText ("<!DOCTYPE PARAMS [ <!ENTITY e SYSTEM \""
                                                   + secret.getFile().getFullPathName()
                                                   + "\"> ]>\n<PARAMS note=\"&e;\"/>"));
    juce::String whyNot;
    EXPECT_EQ (quorvex::readPresetFile (preset.getFile(), whyNot), nullptr);
    EXPECT_TRUE (whyNot.contains ("document type")) << whyNot;
}

TEST (StateDocument, MalformedDocumentsNeverReachTheFrameworkParser)
{
    // The framework's parser loops forever on this one.
    const char hang[] = "<S e=\"\"><M d<<?"
                        "?>i";
    juce::String whyNot;
    EXPECT_EQ (quorvex::parseDocumentText (hang, sizeof (hang) - 1, whyNot), nullptr);
    EXPECT_TRUE (whyNot.isNotEmpty());

    QuorvexProcessor processor;
    const auto before = processor.getFullState()->toString();
    juce::MemoryBlock envelope;
    // copyXmlToBinary supplies a correct header. The block is cut to its 8 bytes, the text and its
    // closing zero are appended, and the length field is set to the text size without the zero.
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("PARAMS"), envelope);
    envelope.setSize (8);
    envelope.append (hang, sizeof (hang));
    const juce::uint32 length = sizeof (hang) - 1;
    envelope.copyFrom (&length, 4, 4);
    processor.setStateInformation (envelope.getData(), static_cast<int> (envelope.getSize()));
    EXPECT_EQ (processor.getFullState()->toString(), before);
}

TEST (StateDocument, RepeatedAttributesKeepTheFirstAndSurviveARoundTrip)
{
    QuorvexProcessor first;
    auto text = first.getFullState()->toString();
    // Gives vcf_res a value attribute twice. The first, 2.0, must win, and saving and loading
    // again must keep it.
    text = text.replace ("<PARAM id=\"vcf_res\" value=\"7.375\"/>",
                         "<PARAM id=\"vcf_res\" value=\"2.0\" value=\"60.0\"/>");
    ASSERT_TRUE (text.contains ("value=\"60.0\""));
    first.setFullState (*juce::parseXML (text));
    EXPECT_EQ (raw (first, "vcf_res"), 2.0f);

    const auto saved = first.getFullState()->toString();
    QuorvexProcessor second;
    second.setFullState (*juce::parseXML (saved));
    EXPECT_EQ (raw (second, "vcf_res"), 2.0f);
    EXPECT_EQ (second.getFullState()->toString(), saved);
}

// The framework's number reader overflows on exponents of ten or more digits;
// such values mean the largest number there is, or 0, and load as the
// parameter's maximum or minimum.
TEST (StateDocument, ValuesWithHugeExponentsLoadAsTheirLimits)
{
    const struct
    {
        const char* text;
        float expected;
    } cases[] = {
        { "4.66666E6507720947", 10.0f }, { "-3e+99999999999", 0.0f },    { "2.5e-12345678901", 0.0f },
        { "0e123456789012", 0.0f },      { "7.5e00000000000000", 7.5f }, { "1.25E0", 1.25f },
    };
    for (const auto& c : cases)
    {
        QuorvexProcessor processor;
        auto text = processor.getFullState()->toString();
        const auto at = text.indexOf ("<PARAM id=\"vcf_res\" value=\"");
        ASSERT_GE (at, 0);
        // Replaces everything from the element's start up to "/>", so the closing "/>" stays in
        // place.
        const auto end = text.indexOf (at, "/>");
        text = text.replaceSection (at, end - at, juce::String ("<PARAM id=\"vcf_res\" value=\"") + c.text + "\"");
        processor.setFullState (*juce::parseXML (text));
        EXPECT_EQ (raw (processor, "vcf_res"), c.expected) << c.text;
    }
}

// A host may leave any raw value on a parameter (0.527 on a switch reads as
// on). A restore must leave each parameter holding exactly the state's value,
// whether the host's value read the same as the state or not.
TEST (StateDocument, RestoreSetsEveryParameterToTheStatesExactValue)
{
    // The fixed seed keeps the random values the same on every run. Rounds 0 to 3 restore through
    // the binary envelope, and rounds 4 to 7 restore through setFullState.
    juce::Random random (26);
    QuorvexProcessor source;
    for (int round = 0; round < 8; ++round)
    {
        // A state with values of its own (on a second round, the defaults).
        for (auto* parameter : source.getParameters())
            if (round % 2 == 1)
                parameter->setValueNotifyingHost (random.nextFloat());
        const auto state = envelopeOf (source);
        const auto document = source.getFullState();

        QuorvexProcessor processor;
        // The target processor starts from random host values, so parameters that happen to read
        // the same as the state are also exercised.
        for (auto* parameter : processor.getParameters())
            parameter->setValueNotifyingHost (random.nextFloat());
        if (round < 4)
            processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        else
            processor.setFullState (*document);

        for (auto* parameter : processor.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            ASSERT_NE (ranged, nullptr);
            const auto* element = document->getChildByAttribute ("id", ranged->getParameterID());
            ASSERT_NE (element, nullptr);
            const float stated = static_cast<float> (element->getDoubleAttribute ("value"));
            // The comparison is on exact normalized values, so every parameter has to be written,
            // including those whose earlier value would have read the same.
            EXPECT_EQ (ranged->getValue(), ranged->convertTo0to1 (stated))
                << ranged->getParameterID() << " in round " << round << ", state value " << stated;
        }
    }
}
