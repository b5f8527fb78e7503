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
    XML_SetStartDoctypeDeclHandler (parser.get(),
                                    [] (void* user, const XML_Char*, const XML_Char*, const XML_Char*, int) {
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

namespace
{
// A parameter's value that reads as a number with an exponent of five or more digits
// (leading zeros aside), far outside a float's range, becomes "1e308",
// "-1e308" or "0"; anything else is returned as it is.
juce::String withReadableExponent (const juce::String& text)
{
    auto p = text.getCharPointer();
    while (p.isWhitespace())
        ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    bool nonZeroMantissa = false, anyDigit = false;
    for (; p.isDigit() || *p == '.'; ++p)
    {
        anyDigit = anyDigit || p.isDigit();
        nonZeroMantissa = nonZeroMantissa || (p.isDigit() && *p != '0');
    }
    if (! anyDigit || (*p != 'e' && *p != 'E'))
        return text;
    ++p;
    const bool negativeExponent = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    while (*p == '0')
        ++p;
    int digits = 0;
    for (; p.isDigit(); ++p)
        ++digits;
    if (digits < 5)
        return text;
    if (! nonZeroMantissa || negativeExponent)
        return "0";
    return negative ? "-1e308" : "1e308";
}
} // namespace

std::unique_ptr<juce::XmlElement> cleanedDocument (const juce::XmlElement& element)
{
    if (element.isTextElement())
        return std::unique_ptr<juce::XmlElement> (juce::XmlElement::createTextElement (element.getText()));

    auto copy = std::make_unique<juce::XmlElement> (element.getTagName());
    for (int i = 0; i < element.getNumAttributes(); ++i)
        if (! copy->hasAttribute (element.getAttributeName (i)))
            copy->setAttribute (element.getAttributeName (i),
                                element.getAttributeName (i) == "value"
                                    ? withReadableExponent (element.getAttributeValue (i))
                                    : element.getAttributeValue (i));
    for (const auto* child : element.getChildIterator())
        copy->addChildElement (cleanedDocument (*child).release());
    return copy;
}
} // namespace quorvex
