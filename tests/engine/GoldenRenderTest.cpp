// Busy scenes rendered through the whole processor and compared with frozen
// reference renders. Any change to the sound, including a faster way to
// compute the same thing, must stay within 1e-5 of them.
// Every scene is rendered with each instruction set the voice engine is
// compiled for and this processor runs, from the x86-64 baseline to the best.
// QUORVEX_UPDATE_GOLDEN=1 rewrites the references on purpose.

#include "Scenes.h"

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <iostream>

namespace
{
juce::File goldenFile (const std::string& name) { return juce::File (QUORVEX_GOLDEN_DIR).getChildFile (name + ".f32"); }

// Raw little-endian float32, channels one after the other.
void writeGolden (const juce::File& file, const juce::AudioBuffer<float>& audio)
{
    juce::MemoryBlock data;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        data.append (audio.getReadPointer (ch), sizeof (float) * static_cast<size_t> (audio.getNumSamples()));
    ASSERT_TRUE (file.replaceWithData (data.getData(), data.getSize()));
}

using SceneOnTarget = std::tuple<scenes::Scene, int64_t>;

class GoldenRender : public ::testing::TestWithParam<SceneOnTarget>
{
protected:
    // Dispatch picks the best of the targets allowed here.
    void SetUp() override { hwy::SetSupportedTargetsForTest (std::get<1> (GetParam())); }
    void TearDown() override { hwy::SetSupportedTargetsForTest (0); }
};
} // namespace

TEST_P (GoldenRender, MatchesFrozenReference)
{
    const auto& scene = std::get<0> (GetParam());
    const auto audio = scenes::render (scene);
    const auto file = goldenFile (scene.name);

    if (juce::SystemStats::getEnvironmentVariable ("QUORVEX_UPDATE_GOLDEN", {}) == "1")
        writeGolden (file, audio);

    juce::MemoryBlock data;
    ASSERT_TRUE (file.loadFileAsData (data)) << "missing reference " << file.getFullPathName();
    const auto n = static_cast<size_t> (audio.getNumSamples());
    ASSERT_EQ (data.getSize(), sizeof (float) * n * 2);
    const auto* reference = static_cast<const float*> (data.getData());

    float worst = 0.0f;
    float peak = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (size_t i = 0; i < n; ++i)
        {
            const float got = audio.getSample (ch, static_cast<int> (i));
            ASSERT_TRUE (std::isfinite (got));
            worst = std::max (worst, std::abs (got - reference[static_cast<size_t> (ch) * n + i]));
            peak = std::max (peak, std::abs (got));
        }
    // The margin left, for whoever makes the next change.
    std::cout << "[ golden   ] " << scene.name << " (" << hwy::TargetName (std::get<1> (GetParam()))
              << "): largest difference " << worst << std::endl;
    EXPECT_LE (worst, 1e-5f) << scene.name;
    EXPECT_GT (peak, 0.05f) << scene.name << " should be audible";
}

INSTANTIATE_TEST_SUITE_P (Scenes, GoldenRender,
                          ::testing::Combine (::testing::ValuesIn (scenes::all()),
                                              ::testing::ValuesIn (hwy::SupportedAndGeneratedTargets())),
                          [] (const auto& paramInfo) {
                              return std::get<0> (paramInfo.param).name + "_"
                                  + hwy::TargetName (std::get<1> (paramInfo.param));
                          });
