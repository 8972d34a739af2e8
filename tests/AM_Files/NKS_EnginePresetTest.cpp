/*
 * Checks that the engine loads presets from NKS files through the static hook
 * AM_AudioMan::nksStateReader. The fixture installs the reader and a scratch folder; the tests
 * write a file there, load it and look at the log and a parameter value.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "../DovuvUzuzuzuFrame/AM_AudioManTestEngine.h"
#include "../DovuvUzuzuzuFrame/AM_FrameLogCapture.h"
#include "AM_Files/NKS_PresetIO.h"

namespace fs = std::filesystem;

// The engine's preset loader reads NKS files through the hook the plug-in library installs.
class NKS_EnginePresetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("sarvo-nks-engine-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        // The hook is static and outlives the fixture, so the old value is saved before it is
        // overwritten and put back in TearDown.
        previous = AM_AudioMan::nksStateReader;
        AM_AudioMan::nksStateReader = &NKS_PresetIO::readPluginState;
        engine.engage();
    }
    void TearDown() override
    {
        AM_AudioMan::nksStateReader = previous;
        fs::remove_all(dir);
    }
    fs::path write(const char* name, const std::string& bytes)
    {
        const fs::path p = dir / name;
        // The temporary stream is destroyed at the end of this statement, which closes the file
        // before a test loads it.
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }

    AM_EngineTables tables;
    AM_TestEngine engine;
    AM_FrameLogCapture log;
    AM_AudioMan::NksStateReader previous = nullptr;
    fs::path dir;
};

TEST_F(NKS_EnginePresetTest, AFileOfAnotherFormTypeIsRefusedWithTheReadersReason)
{
    // The length 12 is needed because the text contains zero bytes. The RIFF size 4 covers just
    // the form type, so the structure is valid and the form is what gets refused.
    const fs::path p = write("wave.nksf", std::string("RIFF\x04\x00\x00\x00WAVE", 12));
    EXPECT_FALSE(engine.loadPreset(p.wstring()));
    EXPECT_EQ(log.count("ERROR: Could not load preset at '" + p.string() + "' - Not a NKS file"), 1);
}

TEST_F(NKS_EnginePresetTest, TheStateOfAnNksFileReachesTheEngine)
{
    std::ifstream in(fs::path(SARVO_TEST_DATA) / "nks" / "written.nksf", std::ios::binary);
    const std::string golden((std::istreambuf_iterator<char>(in)), {});
    NKS_Preset preset =
        NKS_PresetIO::read(reinterpret_cast<const std::uint8_t*>(golden.data()), golden.size(), 0);
    preset.pluginState = "#cm=FLT\nCutoff=432.00\n";
    const std::vector<std::uint8_t> image = NKS_PresetIO::write(preset);
    const fs::path p = write("pad.nksf", std::string(image.begin(), image.end()));

    EXPECT_TRUE(engine.loadPreset(p.wstring()));
    EXPECT_EQ(log.count("ERROR: Could not load preset"), 0);
    EXPECT_FLOAT_EQ(engine.getParameterValue(engine.findParameter("FLT", "Cutoff")->ParamID, false), 432.0f);
}
