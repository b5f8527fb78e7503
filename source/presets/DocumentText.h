#pragma once

#include <juce_core/juce_core.h>

// Turning untrusted bytes (a host's state blob, a preset file) into a state
// document. The framework's XML parser trusts its input to be valid UTF-8
// and reads past the end of a truncated character, so the bytes are checked
// first; and it is always given text, never a file, so a document cannot pull
// in other files through an external entity.
namespace quorvex
{
// The document in the first `size` bytes (up to a zero byte), or nothing when
// they are not valid UTF-8 or not an XML document; whyNot then says which.
std::unique_ptr<juce::XmlElement> parseDocumentText (const void* data, size_t size, juce::String& whyNot);

// A copy in which every element keeps only the first of any attributes that
// share a name, so that what is applied and what is saved back agree.
std::unique_ptr<juce::XmlElement> withoutRepeatedAttributes (const juce::XmlElement& element);
} // namespace quorvex
