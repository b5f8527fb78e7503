#include "EditorPicture.h"

#include <memory>

namespace quorvex::render
{
bool writeEditorPicture (QuorvexProcessor& processor, const juce::File& png, int scalePercent, juce::String& error)
{
    const std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    const float scale = static_cast<float> (scalePercent) / 100.0f;
    juce::Image image (juce::Image::RGB, juce::roundToInt (static_cast<float> (editor->getWidth()) * scale),
                       juce::roundToInt (static_cast<float> (editor->getHeight()) * scale), true);
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        editor->paintEntireComponent (g, true);
    }

    png.deleteFile();
    juce::FileOutputStream out (png);
    juce::PNGImageFormat format;
    if (! out.openedOk() || ! format.writeImageToStream (image, out))
    {
        error = "cannot write editor picture: " + png.getFullPathName();
        return false;
    }
    return true;
}
} // namespace quorvex::render
