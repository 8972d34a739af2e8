// The bridge in front of the real engine library: the host scans the effect, creates and
// initialises an instance and runs the algorithm, all through the seven forwarded entry
// points.

#include "tests/aax_bridge/AAX_BridgeTestHost.h"

#ifdef SARVO_AAX_TEST_ENGINE

#include <algorithm>
#include <cmath>

#include "AM_AAX/AM_AAX_Parameters.h"
#include "AM_AAX/AM_AAX_Process.h"
#include "DovuvUzuzuzuFrame/AM_AudioMan.h"
#include "sdk/aax/AAX_CEffectParameters.h"
#include "sdk/aax/AAX_Describe.h"
#include "sdk/aax/AAX_IController.h"

namespace
{
// Plays the host's side for one effect instance, as controller and as its own automation delegate.
// It reports a fixed rate of 48000, remembers the latency the effect sets, and accepts packets and
// parameter requests without keeping them.
class HostController : public AAX_IController, public AAX_IAutomationDelegate
{
public:
    AAX_Result GetSampleRate(AAX_CSampleRate* rate) const override
    {
        *rate = 48000.0f;
        return AAX_SUCCESS;
    }
    AAX_Result SetSignalLatency(std::int32_t samples) override
    {
        latency = samples;
        return AAX_SUCCESS;
    }
    AAX_Result GetSignalLatency(std::int32_t* samples) const override
    {
        *samples = latency;
        return AAX_SUCCESS;
    }
    AAX_Result PostPacket(AAX_CFieldIndex, const void*, std::uint32_t) override { return AAX_SUCCESS; }
    AAX_IAutomationDelegate* GetAutomationDelegate() override { return this; }
    AAX_Result PostSetValueRequest(AAX_CParamID, double) override { return AAX_SUCCESS; }
    // Starts at -1, a value the test's check for at least 0 rejects, so that check passes only if
    // Initialize reported a latency.
    std::int32_t latency = -1;
};

// Serves as MIDI input, MIDI output and transport node alike. The input's packets are written
// straight into the members, while packets the algorithm sends are only counted.
class MidiIn : public AAX_IMIDINode
{
public:
    AAX_CMidiStream* GetNodeBuffer() override { return &stream; }
    AAX_Result PostMIDIPacket(AAX_CMidiPacket*) override
    {
        ++posted;
        return AAX_SUCCESS;
    }
    AAX_ITransport* GetTransport() override { return nullptr; }
    AAX_CMidiPacket packets[4] = {};
    // Points into this object's own packets array, so a copied node would still refer to the
    // packets of the original.
    AAX_CMidiStream stream{0, packets};
    int posted = 0;
};

// The engine library: the AAX adapter on its own, and the CLAP bundle that is installed.
class AAX_BridgeEngine : public ::testing::TestWithParam<const char*>
{
};

// Follows the order a host keeps: startup, description, instance, processing, then teardown in
// reverse. The steps that hand out a pointer use ASSERT, as everything after them dereferences it.
TEST_P(AAX_BridgeEngine, HostScansCreatesInitialisesAndProcessesThroughTheBridge)
{
    BridgeSandbox box;
    box.enableLog();
    BridgeSandbox::placeEngine(box.root / "clap" / "SarvoPro.clap", GetParam());
    ::setenv("CLAP_PATH", (box.root / "clap").c_str(), 1);
    BridgeHost host;
    IACFUnknown* unknown = nullptr;
    // This first loading call makes the bridge search CLAP_PATH and load the copied library. The
    // host object is null throughout this test.
    ASSERT_EQ(host.startup(unknown), ACF_OK);
    const auto messages = box.logMessages();
    EXPECT_NE(std::find(messages.begin(), messages.end(), "All symbols found."), messages.end());
    std::uint64_t version = 0;
    EXPECT_EQ(host.getSDKVersion(&version), ACF_OK);
    EXPECT_NE(version, 0u);

    void* definition = nullptr;
    ASSERT_EQ(host.registerPlugin(unknown, &definition), ACF_OK);
    // The untyped pointer is read as the engine's own C++ object, which works only while test and
    // engine are built with the same class layouts.
    const auto& collection = *static_cast<const AAX_CCollection*>(definition);
    ASSERT_EQ(collection.effects.size(), 1u);
    const std::string effectId = collection.effects[0].first;
    EXPECT_EQ(effectId, "com.ostra.SarvoPro.aax.effect.id");
    const AAX_CEffectDescriptor& effect = *collection.effects[0].second;
    ASSERT_EQ(effect.components.size(), 2u);
    // The second component is taken to be the stereo one; the stem format read from its properties
    // below confirms it.
    const AAX_CComponentDescriptor& stereo = effect.components[1];
    ASSERT_EQ(stereo.processProcs.size(), 1u);
    std::int32_t format = 0;
    ASSERT_TRUE(stereo.processProcs[0].properties.GetProperty(AAX_eProperty_InputStemFormat, &format));
    EXPECT_EQ(static_cast<std::uint32_t>(format), static_cast<std::uint32_t>(AAX_eStemFormat_Stereo));

    void* object = nullptr;
    ASSERT_EQ(
        host.getClassFactory(unknown, effectId.c_str(), kAAX_ProcPtrID_Create_EffectParameters, &object),
        ACF_OK);
    auto* parameters = static_cast<AAX_CEffectParameters*>(object);
    // While the instance exists the engine refuses to be unloaded. The same question is answered
    // with ACF_OK once the instance has been deleted.
    EXPECT_EQ(host.canUnloadNow(unknown), ACF_FALSE);
    HostController controller;
    ASSERT_EQ(parameters->Initialize(&controller), AAX_SUCCESS);
    std::int32_t count = 0;
    parameters->GetNumberOfParameters(&count);
    EXPECT_GT(count, 1);
    EXPECT_GE(controller.latency, 0);

    AM_AudioMan* engine = nullptr;
    // Index 4 is the engine's place in the algorithm context built below, counting from 0: bypass,
    // MIDI in, MIDI out, transport, engine.
    ASSERT_EQ(parameters->ResetFieldData(4, &engine, sizeof engine), AAX_SUCCESS);
    ASSERT_NE(engine, nullptr);

    float inL[64] = {}, inR[64] = {}, outL[64], outR[64];
    float* inputs[2] = {inL, inR};
    float* outputs[2] = {outL, outR};
    MidiIn midi, midiOut, transport;
    // One three-byte note-on message: channel 1, note 60, velocity 100.
    midi.packets[0] = {0, 3, {0x90, 60, 100, 0}, 0};
    midi.stream.mBufferSize = 1;
    const std::int32_t bypass = 0, length = 64, sideChain = 0;
    AM_AAX_AlgorithmContext context{&bypass, &midi,   &midiOut, &transport, &engine,
                                    inputs,  outputs, &length,  nullptr,    &sideChain};
    void* contexts[1] = {&context};
    double energy = 0.0;
    for (int b = 0; b < 100; ++b)
    {
        std::fill(outL, outL + 64, 7.0f);
        // The algorithm takes a begin and an end pointer to a list of contexts, here a list of
        // one.
        stereo.processProcs[0].proc(contexts, contexts + 1);
        // Empties the input after the first block, so the note is delivered once and not 100
        // times.
        midi.stream.mBufferSize = 0;
        for (float s : outL)
        {
            ASSERT_TRUE(std::isfinite(s));
            energy += static_cast<double>(s) * s;
        }
    }
    // One packet went in, and exactly one must have come out over all 100 blocks.
    EXPECT_EQ(midiOut.posted, 1);
    EXPECT_EQ(parameters->Uninitialize(), AAX_SUCCESS);
    // Must come before shutdown, which unloads the library holding the object's code.
    delete parameters;
    EXPECT_EQ(host.canUnloadNow(unknown), ACF_OK);
    EXPECT_EQ(host.shutdown(unknown), ACF_OK);
    EXPECT_EQ(host.canUnloadNow(unknown), ACF_E_UNEXPECTED);
    // The engine wrote its block into the host's buffers (sound itself needs the voice circuit).
    EXPECT_NE(energy, 64.0 * 49.0 * 100.0);
}

// The comma belongs to the conditional part, so the list stays valid when only the adapter library
// is given.
INSTANTIATE_TEST_SUITE_P(Libraries, AAX_BridgeEngine,
                         ::testing::Values(SARVO_AAX_TEST_ENGINE
#ifdef SARVO_CLAP_BUNDLE
                                           ,
                                           SARVO_CLAP_BUNDLE
#endif
                                           ));
} // namespace

#endif
