#include "EditorPicture.h"

#include "PngFile.h"

#include <memory>

namespace quorvex::render
{
// Creates an editor, paints it into an RGB image sized by scalePercent (150 turns 400 pixels into
// 600), and saves it through writePngFile.
bool writeEditorPicture (QuorvexProcessor& processor, const juce::File& png, int scalePercent, juce::String& error)
{
    const std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    const float scale = static_cast<float> (scalePercent) / 100.0f;
    juce::Image image (juce::Image::RGB, juce::roundToInt (static_cast<float> (editor->getWidth()) * scale),
                       juce::roundToInt (static_cast<float> (editor->getHeight()) * scale), true);
    {
        juce::Graphics g (image);
        // The transform scales the painting to match the enlarged or reduced image.
        g.addTransform (juce::AffineTransform::scale (scale));
        editor->paintEntireComponent (g, true);
    }

    return writePngFile (image, png, "editor picture", error);
}
} // namespace quorvex::render
