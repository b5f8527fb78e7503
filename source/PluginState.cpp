// The state document: every parameter, the pattern store and the editor zoom
// in one XML element. Hosts get it in the framework's binary envelope;
// presets store it as indented text.

#include "PluginProcessor.h"

#include "presets/DocumentText.h"

namespace
{
const juce::String kProgramAttribute { "program" };
// The player's MIDI settings, written only when they differ from the
// defaults, so a document without them is as it always was.
const juce::String kBendRangeAttribute { "bend_range" };
const juce::Identifier kMidiLearnTag { "MIDI_LEARN" };
const juce::Identifier kLearnedTag { "CC" };
const juce::String kNoController { "none" };

// Reads a leading decimal integer the way the C library's atoi does
// (leading white space, an optional sign, digits; 0 without digits), but
// saturating instead of overflowing.
int parseLeadingInt (const juce::String& text)
{
    auto p = text.getCharPointer();
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = p.getAndAdvance() == '-';
    juce::int64 value = 0;
    while (*p >= '0' && *p <= '9')
    {
        value = std::min<juce::int64> (value * 10 + (p.getAndAdvance() - '0'), std::numeric_limits<int>::max());
    }
    return static_cast<int> (negative ? -value : value);
}

// The first root attribute named exactly `name`, if there is one.
const juce::String* findAttribute (const juce::XmlElement& xml, const juce::String& name)
{
    for (int i = 0; i < xml.getNumAttributes(); ++i)
        if (xml.getAttributeName (i) == name)
            return &xml.getAttributeValue (i);
    return nullptr;
}

// The learned bindings: <MIDI_LEARN><CC param="vcf_freq" cc="20"/>...; a
// forgotten control has cc="none".
std::unique_ptr<juce::XmlElement> writeMidiLearn (const quorvex::ControllerMap& map)
{
    auto element = std::make_unique<juce::XmlElement> (kMidiLearnTag);
    for (int p = 0; p < quorvex::kNumParameters; ++p)
    {
        const int learned = map.learnedFor (p);
        if (learned == quorvex::ControllerMap::kDefault)
            continue;
        auto* binding = element->createNewChildElement (kLearnedTag);
        binding->setAttribute ("param", quorvex::kSnapshotFields[p].id);
        binding->setAttribute ("cc", learned >= 0 ? juce::String (learned) : kNoController);
    }
    return element;
}

// Bindings naming no parameter or no bindable controller are skipped.
void readMidiLearn (const juce::XmlElement& element, quorvex::ControllerMap& map)
{
    map.reset();
    for (const auto* binding : element.getChildWithTagNameIterator (kLearnedTag))
    {
        const int param = quorvex::paramIndex (binding->getStringAttribute ("param").toStdString());
        const auto cc = binding->getStringAttribute ("cc");
        if (param < 0)
            continue;
        if (cc == kNoController)
            map.forget (param);
        else if (cc.containsOnly ("0123456789") && cc.length() <= 3)
            map.learn (param, cc.getIntValue());
    }
}
} // namespace

std::unique_ptr<juce::XmlElement> QuorvexProcessor::getFullState()
{
    auto xml = parameters.copyState().createXml();
    if (xml == nullptr)
        return nullptr;
    const auto image = readPatterns();
    xml->setAttribute ("banks", juce::Base64::toBase64 (image.data(), image.size()));
    xml->setAttribute ("ui_scale", shared.uiScale.load());
    if (const int range = shared.bendRange.load(); range != quorvex::kDefaultBendRange)
        xml->setAttribute (kBendRangeAttribute, range);
    if (shared.controllerMap.anyLearned())
        xml->addChildElement (writeMidiLearn (shared.controllerMap).release());
    return xml;
}

// A document without MIDI settings (a preset made before them, or one
// saved without any) leaves the current ones; a host's state resets them
// first (setHostState).
void QuorvexProcessor::setFullState (const juce::XmlElement& document)
{
    const auto cleaned = quorvex::cleanedDocument (document);
    auto& xml = *cleaned;

    if (const auto* range = findAttribute (xml, kBendRangeAttribute))
        setBendRange (parseLeadingInt (*range));
    if (const auto* learn = xml.getChildByName (kMidiLearnTag))
    {
        readMidiLearn (*learn, shared.controllerMap);
        shared.publishControllerTable();
    }
    // Kept out of the parameter tree, which would otherwise carry them on.
    xml.removeAttribute (kBendRangeAttribute);
    while (auto* learn = xml.getChildByName (kMidiLearnTag))
        xml.removeChildElement (learn, true);

    // Values the state sets win over controller moves not yet passed on.
    for (auto& value : shared.controllerValues)
        value.store (quorvex::SharedState::kNoControllerValue);
    parameters.replaceState (juce::ValueTree::fromXml (xml));
    settleRawValues();

    if (const auto* scale = findAttribute (xml, "ui_scale"))
        shared.uiScale = juce::jlimit (50, 200, parseLeadingInt (*scale));

    if (const auto* text = findAttribute (xml, "banks"))
    {
        // Strict Base64; anything but a whole 2064-byte image keeps the patterns.
        juce::MemoryOutputStream image;
        if (juce::Base64::convertFromBase64 (image, *text) && image.getDataSize() == quorvex::SeqBanks::kImageBytes)
            replacePatterns (image.getData(), image.getDataSize());
    }
}

// The tree hands a parameter a restored value only when it differs from the
// value it last saw, and it compares the value after snapping: a switch the
// host left at 0.527 reads as on, so a state that says 1 would leave 0.527
// for the host to read back. Each parameter takes its value's exact form.
void QuorvexProcessor::settleRawValues()
{
    for (size_t i = 0; i < paramObjects.size(); ++i)
    {
        const float exact = paramObjects[i]->convertTo0to1 (paramValues[i]->load());
        if (paramObjects[i]->getValue() != exact)
            paramObjects[i]->setValueNotifyingHost (exact);
    }
}

// The host's copy also names the program the state started from, so that a
// host which selects that program again when it reopens a session (one DAW
// restores a VST3's program parameter along with its state) does not load
// the preset over the user's later changes. Preset files do not carry it.
void QuorvexProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (const auto xml = getFullState())
    {
        xml->setAttribute (kProgramAttribute, shared.currentProgram.load());
        destData.reset();
        copyXmlToBinary (*xml, destData);
    }
}

void QuorvexProcessor::setHostState (juce::XmlElement& xml)
{
    // A program request still waiting is older than this state: drop it.
    shared.pendingProgram.exchange (-1);
    if (const auto* program = findAttribute (xml, kProgramAttribute))
        shared.currentProgram.store (juce::jlimit (0, getNumPrograms() - 1, parseLeadingInt (*program)));
    xml.removeAttribute (kProgramAttribute);
    shared.bendRange.store (quorvex::kDefaultBendRange);
    shared.controllerMap.reset();
    shared.publishControllerTable();
    setFullState (xml);
}

// The framework's binary envelope: magic "VC2!", the text's length, the text
// and a zero byte. Read here rather than with the framework's reader so that
// the text is checked to be UTF-8 before it reaches the XML parser.
std::unique_ptr<juce::XmlElement> QuorvexProcessor::readStateBlob (const void* data, int sizeInBytes,
                                                                   juce::String& whyNot)
{
    constexpr juce::uint32 magic = 0x21324356;
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
    {
        whyNot = "not a saved plug-in state";
        return {};
    }
    const auto length = static_cast<int> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4)));
    if (length <= 0)
    {
        whyNot = "the saved state is empty";
        return {};
    }
    const auto text = juce::addBytesToPointer (data, 8);
    return quorvex::parseDocumentText (text, static_cast<size_t> (std::min (sizeInBytes - 8, length)), whyNot);
}

void QuorvexProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    juce::String whyNot;
    if (const auto xml = readStateBlob (data, sizeInBytes, whyNot))
        setHostState (*xml);
}
