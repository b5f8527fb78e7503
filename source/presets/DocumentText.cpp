#include "DocumentText.h"

#include <cstring>

namespace quorvex
{
std::unique_ptr<juce::XmlElement> parseDocumentText (const void* data, size_t size, juce::String& whyNot)
{
    const auto* text = static_cast<const char*> (data);
    const auto length = data == nullptr ? size_t { 0 } : strnlen (text, size);
    if (length > static_cast<size_t> (std::numeric_limits<int>::max())
        || ! juce::CharPointer_UTF8::isValidString (text, static_cast<int> (length)))
    {
        whyNot = "not valid UTF-8 text";
        return nullptr;
    }
    juce::XmlDocument parser (juce::String::fromUTF8 (text, static_cast<int> (length)));
    if (auto document = parser.getDocumentElement())
        return document;
    whyNot = parser.getLastParseError().isNotEmpty() ? parser.getLastParseError() : juce::String ("no XML element");
    return nullptr;
}

std::unique_ptr<juce::XmlElement> withoutRepeatedAttributes (const juce::XmlElement& element)
{
    if (element.isTextElement())
        return std::unique_ptr<juce::XmlElement> (juce::XmlElement::createTextElement (element.getText()));

    auto copy = std::make_unique<juce::XmlElement> (element.getTagName());
    for (int i = 0; i < element.getNumAttributes(); ++i)
        if (! copy->hasAttribute (element.getAttributeName (i)))
            copy->setAttribute (element.getAttributeName (i), element.getAttributeValue (i));
    for (const auto* child : element.getChildIterator())
        copy->addChildElement (withoutRepeatedAttributes (*child).release());
    return copy;
}
} // namespace quorvex
