#include "DocumentText.h"

#include <expat.h>

#include <cstring>

namespace quorvex
{
namespace
{
// Checks the text with expat, a parser built for hostile input, before the
// framework's parser sees it: that one can loop forever on some malformed
// documents. State documents never carry a document type declaration, so
// one is refused outright, and with it every kind of entity trick.
juce::String checkWellFormed (const char* text, size_t length)
{
    struct Check
    {
        bool hasDoctype = false;
    } check;

    const std::unique_ptr<std::remove_pointer_t<XML_Parser>, decltype (&XML_ParserFree)> parser (
        XML_ParserCreate ("UTF-8"), &XML_ParserFree);
    if (parser == nullptr)
        return "out of memory";
    XML_SetUserData (parser.get(), &check);
    XML_SetStartDoctypeDeclHandler (parser.get(), [] (void* user, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        static_cast<Check*> (user)->hasDoctype = true;
    });

    const bool parsed = XML_Parse (parser.get(), text, static_cast<int> (length), XML_TRUE) == XML_STATUS_OK;
    if (check.hasDoctype)
        return "a document type declaration";
    if (! parsed)
        return juce::String (XML_ErrorString (XML_GetErrorCode (parser.get()))) + " at line "
               + juce::String (static_cast<juce::int64> (XML_GetCurrentLineNumber (parser.get())));
    return {};
}
} // namespace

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
    if (const auto problem = checkWellFormed (text, length); problem.isNotEmpty())
    {
        whyNot = problem;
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
