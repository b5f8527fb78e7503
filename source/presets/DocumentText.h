#pragma once

#include <juce_core/juce_core.h>

// Turning untrusted bytes (a host's state blob, a preset file) into a state
// document. The framework's XML parser trusts its input: it reads past the
// end of a truncated UTF-8 character and can loop forever on some malformed
// documents. So the bytes are checked first (valid UTF-8, well-formed XML
// without a document type declaration), and the parser is always given
// text, never a file, so a document cannot pull in other files.
namespace quorvex
{
// The document in the first `size` bytes (up to a zero byte), or nothing when
// they are not valid UTF-8, not well-formed XML or carry a document type
// declaration; whyNot then says which.
std::unique_ptr<juce::XmlElement> parseDocumentText (const void* data, size_t size, juce::String& whyNot);

// A copy that is safe to hand to the framework: every element keeps only the
// first of any attributes that share a name (so that what is applied and what
// is saved back agree), and a parameter value whose exponent has more digits
// than the framework's number reader can hold (it overflows) is replaced by
// what it stands for, the largest number there is or 0.
std::unique_ptr<juce::XmlElement> cleanedDocument (const juce::XmlElement& element);
} // namespace quorvex
