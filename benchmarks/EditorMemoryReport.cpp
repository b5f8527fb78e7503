// Resident memory of processors and open editors, beyond what the framework
// itself holds once initialised. Editors share the decoded skins through the
// framework's image cache, so only the first one pays for them.

#include "PluginProcessor.h"
#include "editor/QuorvexEditor.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <unistd.h>
#include <vector>

namespace
{
double residentMegabytes()
{
    std::ifstream statm ("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double> (resident) * static_cast<double> (::sysconf (_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

struct Instance
{
    std::unique_ptr<QuorvexProcessor> processor = std::make_unique<QuorvexProcessor>();
    std::unique_ptr<juce::AudioProcessorEditor> editor;

    Instance() { processor->prepareToPlay (48000.0, 512); }

    void openEditor()
    {
        editor.reset (processor->createEditor());
        // One paint, so that its texts are rendered and cached as on screen.
        juce::Image image (juce::Image::ARGB, 800, 540, true);
        juce::Graphics g (image);
        editor->paintEntireComponent (g, true);
    }
};
} // namespace

int main()
{
    const juce::ScopedJuceInitialiser_GUI runtime;
    const double baseline = residentMegabytes();

    std::vector<std::unique_ptr<Instance>> instances;
    instances.push_back (std::make_unique<Instance>());
    const double oneProcessor = residentMegabytes();
    instances.back()->openEditor();
    const double oneEditor = residentMegabytes();
    for (int i = 0; i < 3; ++i)
    {
        instances.push_back (std::make_unique<Instance>());
        instances.back()->openEditor();
    }
    const double four = residentMegabytes();

    std::printf ("framework baseline          %7.1f MB resident\n", baseline);
    std::printf ("one processor               %+7.1f MB\n", oneProcessor - baseline);
    std::printf ("its editor open             %+7.1f MB\n", oneEditor - oneProcessor);
    std::printf ("each further processor+editor %+5.1f MB (four in all: %+.1f MB)\n", (four - oneEditor) / 3.0,
                 four - baseline);
    return 0;
}
