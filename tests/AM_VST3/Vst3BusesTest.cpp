// Speaker-arrangement adaptation and the host's arrangement negotiation.

#include <gtest/gtest.h>

#include "Vst3TestHost.h"

namespace
{
using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace vst3test;
using P = AM_VST3_Processor;

TEST(Vst3Buses, ArrangementsTheEngineCannotTakeAreAdapted)
{
    // An arrangement is a bit mask with one bit per speaker: L 1, R 2, C 4, LFE 8, Ls 16, Rs 32.
    // So 51 is 1 + 2 + 16 + 32, and adding C gives 55; 59 also has the LFE bit and becomes 63 the
    // same way.
    const struct
    {
        SpeakerArrangement requested;
        // Both limits count speakers and are inclusive. With 1 to 2 allowed, 63 has six bits set
        // and falls back to stereo (3), while 0 has none and is raised to mono.
        int32 minChannels, maxChannels;
        bool supported;
        SpeakerArrangement result;
        // Set together in the rows whose result carries a C bit that the request lacked, 51 and
        // 59; the fallbacks to mono or stereo leave both clear.
        bool noCentre, quad;
    } cases[] = {
        {3, 1, 8, true, 3, false, false},
        {kSpeakerM, 1, 8, true, kSpeakerM, false, false},
        {1599, 1, 8, true, 1599, false, false},
        {51, 1, 8, false, 55, true, true},                 // quad becomes 5.0 without its centre
        {59, 1, 8, false, 63, true, true},                 // 4.1 becomes 5.1
        {kSpeakerL, 1, 8, false, kSpeakerM, false, false}, // one speaker: mono
        {kSpeakerL | kSpeakerC, 1, 8, false, 3, false, false},
        {63, 1, 2, false, 3, false, false},        // above the maximum
        {0, 1, 2, false, kSpeakerM, false, false}, // below the minimum
    };
    for (const auto& c : cases)
    {
        const P::Adaptation r = P::adaptSpeakerArrangement(c.requested, c.minChannels, c.maxChannels);
        EXPECT_EQ(r.supported, c.supported) << c.requested;
        EXPECT_EQ(r.arrangement, c.result) << c.requested;
        EXPECT_EQ(r.noCentre, c.noCentre) << c.requested;
        EXPECT_EQ(r.quad, c.quad) << c.requested;
    }
}

TEST(Vst3Buses, TheInstrumentOffersOneStereoOutputAndOneEventInput)
{
    Plugin plugin;
    P& p = *plugin.processor;
    EXPECT_EQ(p.getBusCount(kAudio, kInput), 0);
    ASSERT_EQ(p.getBusCount(kAudio, kOutput), 1);
    ASSERT_EQ(p.getBusCount(kEvent, kInput), 1);
    BusInfo bus{};
    ASSERT_EQ(p.getBusInfo(kAudio, kOutput, 0, bus), kResultOk);
    EXPECT_EQ(AM_VST3_Text::toUtf8(bus.name, 128), "Audio Output");
    EXPECT_EQ(bus.channelCount, 2);
    EXPECT_EQ(bus.busType, kMain);
    EXPECT_EQ(bus.flags, static_cast<uint32>(BusInfo::kDefaultActive));
    ASSERT_EQ(p.getBusInfo(kEvent, kInput, 0, bus), kResultOk);
    EXPECT_EQ(AM_VST3_Text::toUtf8(bus.name, 128), "Midi In");
    // On an event bus this counts MIDI channels, not audio channels.
    EXPECT_EQ(bus.channelCount, 16);
    // Index 1 is just past the one bus. getBusInfo reports this as kInvalidArgument, while
    // getBusArrangement below answers kResultFalse for a bus that does not exist.
    EXPECT_EQ(p.getBusInfo(kAudio, kOutput, 1, bus), kInvalidArgument);
    SpeakerArrangement a = 0;
    ASSERT_EQ(p.getBusArrangement(kOutput, 0, a), kResultOk);
    EXPECT_EQ(a, SpeakerArr::kStereo);
    EXPECT_EQ(p.getBusArrangement(kInput, 0, a), kResultFalse);
    EXPECT_EQ(p.getBusArrangement(2, 0, a), kResultFalse);
}

TEST(Vst3Buses, NegotiationAcceptsStereoAndAdaptsTheRest)
{
    Plugin plugin;
    P& p = *plugin.processor;
    SpeakerArrangement stereo = SpeakerArr::kStereo, quad = 51, surround = 63, in = SpeakerArr::kStereo;
    SpeakerArrangement a = 0;

    EXPECT_EQ(p.setBusArrangements(nullptr, 0, &stereo, 1), kResultOk);
    // Bus counts other than the engine's are an error and change nothing.
    EXPECT_EQ(p.setBusArrangements(&in, 1, &stereo, 1), kResultFalse);
    // Each 3 is L + R, plain stereo, so the refusal can come from the count alone.
    SpeakerArrangement three[3] = {3, 3, 3};
    EXPECT_EQ(p.setBusArrangements(nullptr, 0, three, 3), kResultFalse);
    // The result code is not looked at here; a started at 0, so reading stereo shows that the call
    // did write the bus's arrangement.
    p.getBusArrangement(kOutput, 0, a);
    EXPECT_EQ(a, SpeakerArr::kStereo);

    // A stereo engine answers surround with its stereo bus; the host reads it back.
    EXPECT_EQ(p.setBusArrangements(nullptr, 0, &surround, 1), kResultFalse);
    p.getBusArrangement(kOutput, 0, a);
    EXPECT_EQ(a, SpeakerArr::kStereo);
    EXPECT_EQ(p.setBusArrangements(nullptr, 0, &quad, 1), kResultFalse);
    p.getBusArrangement(kOutput, 0, a);
    EXPECT_EQ(a, SpeakerArr::kStereo);
}

} // namespace
