/*
 * Writes an image as a PNG file and reports a failure as one error line.
 */
#include "PngFile.h"

namespace quorvex::render
{
bool writePngFile (const juce::Image& image, const juce::File& png, const juce::String& what, juce::String& error)
{
    // Deleting first makes the write replace the old file instead of appending to it.
    png.deleteFile();
    juce::FileOutputStream out (png);
    juce::PNGImageFormat format;
    if (! out.openedOk() || ! format.writeImageToStream (image, out))
    {
        error = "cannot write " + what + ": " + png.getFullPathName();
        return false;
    }
    return true;
}
} // namespace quorvex::render
