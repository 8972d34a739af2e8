/*
 * Checks how an AAX plug-in effect publishes an engine's parameters to a host and keeps the two
 * sides in step. Each test builds its own Instance, which holds the effect, its engine and a
 * controller that records packets, value requests and latency reports. Host actions go in through
 * the effect and are checked on the engine or controller. Engine changes go in through
 * handleEngineNotification and are checked as controller requests. Identifiers made from a
 * parameter's host index tie an engine record to its entry in the host's list.
 */
#include "tests/AM_AAX/AM_AAX_TestHost.h"

#include <cmath>

#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_Name32.h"

namespace
{
// Walks the published indices in order and returns the first match, or null, so callers assert on
// the result before using it. Integer searches accept kinds 0 and 5 with a non-empty range and
// honour withNames. Other searches accept kinds 1 and 2 with a range of at least 0.01 and ignore
// withNames.
const AM_ParamInfo* publishedOfKind(AM_AudioMan& engine, bool integer, bool withNames)
{
    for (std::int32_t i = 0; i < engine.getNumParams(true); ++i)
    {
        const AM_ParamInfo* info = engine.getParamInfo(i, true);
        if (!info) continue;
        const std::uint32_t kind = info->kindLow();
        const AM_Name32* names = nullptr;
        const bool hasNames = engine.getValueNames(i, &names, true) > 0;
        if (integer && (kind == 0 || kind == 5) && hasNames == withNames && info->maxValue > info->minValue)
            return info;
        if (!integer && (kind == 1 || kind == 2) && info->maxValue - info->minValue >= 0.01f) return info;
    }
    return nullptr;
}

TEST(AM_AAX_Parameters, PublishesTheBypassThenEveryHostParameterInPublishedOrder)
{
    // Must be declared before the instance, because the EffectInit messages counted below are
    // logged while the instance is being built.
    LogCapture log;
    Instance in;
    AM_AudioMan& engine = in.engine();
    const AAX_CParameterManager& list = in.effect.Parameters();
    ASSERT_GT(list.NumParameters(), 1);

    const AAX_IParameter* bypass = list.GetParameter(0);
    EXPECT_EQ(bypass->Identifier().StdString(), "MasterBypassID");
    EXPECT_EQ(bypass->Name().StdString(), "Master Bypass");
    EXPECT_EQ(bypass->GetNumberOfSteps(), 2u);
    EXPECT_EQ(bypass->GetType(), AAX_eParameterType_Discrete);
    AAX_CString text;
    bypass->GetValueString(32, &text);
    EXPECT_EQ(text.StdString(), "bypass");

    // Entry 0 is the bypass, so engine parameters start at 1. Position and engine index drift
    // apart at each meter, which uses up an index but gets no entry: if index 2 is a meter, index
    // 3 sits at position 3, yet its identifier is still made from 3.
    std::int32_t position = 1;
    for (std::int32_t i = 0; i < engine.getNumParams(true); ++i)
    {
        const AM_ParamInfo* info = engine.getParamInfo(i, true);
        ASSERT_NE(info, nullptr);
        if (info->kindLow() == kParamKind_Meter) continue;
        const AAX_IParameter* p = list.GetParameter(position++);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->Identifier().StdString(), AM_AAX_Parameters::makeParameterId(i));
        EXPECT_EQ(p->Name().StdString(), std::string(info->longName));
        EXPECT_TRUE(p->Automatable());
    }
    // After the walk, position is one past the last entry matched, so equality proves that the
    // list holds nothing beyond the bypass and the non-meter parameters.
    EXPECT_EQ(position, list.NumParameters());
    EXPECT_EQ(LogCapture::count("EffectInit"), 1);
    EXPECT_EQ(LogCapture::count("done EffectInit"), 1);
    ASSERT_FALSE(in.controller.latencyReports.empty());
    EXPECT_EQ(in.controller.latencyReports.back(), engine.getProcessDescription()->latency);
}

TEST(AM_AAX_Parameters, StepCountsTypesAndListTextsFollowTheRecord)
{
    Instance in;
    AM_AudioMan& engine = in.engine();
    const AAX_CParameterManager& list = in.effect.Parameters();

    const AM_ParamInfo* real = publishedOfKind(engine, false, false);
    ASSERT_NE(real, nullptr);
    const AAX_IParameter* p = list.GetParameterByID(AM_AAX_Parameters::makeParameterId(real->hostIndex));
    ASSERT_NE(p, nullptr);
    // A continuous parameter gets one hundred steps per unit of range, with the fraction cut off:
    // a range of 0 to 2.5 gives 250.
    EXPECT_EQ(p->GetNumberOfSteps(), static_cast<std::uint32_t>((real->maxValue - real->minValue) * 100.0f));
    EXPECT_EQ(p->GetType(), AAX_eParameterType_Continuous);

    const AM_ParamInfo* named = publishedOfKind(engine, true, true);
    ASSERT_NE(named, nullptr);
    p = list.GetParameterByID(AM_AAX_Parameters::makeParameterId(named->hostIndex));
    ASSERT_NE(p, nullptr);
    // Both ends of an integer range count as states, hence the added one: 0 to 3 gives 4 steps.
    EXPECT_EQ(p->GetNumberOfSteps(), static_cast<std::uint32_t>(named->maxValue - named->minValue + 1.0f));
    EXPECT_EQ(p->GetType(), AAX_eParameterType_Discrete);
    const AM_Name32* names = nullptr;
    const std::int32_t count = engine.getValueNames(named->hostIndex, &names, true);
    ASSERT_GT(count, 0);
    // Each state shows its value name, from the minimum upward.
    for (std::int32_t k = 0; k < std::min<std::int32_t>(count, 3); ++k)
    {
        // State k lies k units above the minimum, so dividing by the range gives its normalised
        // position. With a range of 0 to 3, k = 1 gives 0.333 and must show names[1]. The name
        // table is thus indexed from the minimum, not by the plain value.
        const double x = (named->maxValue > named->minValue) ? k / (named->maxValue - named->minValue) : 0.0;
        AAX_CString text;
        p->GetNormalizedValueString(x, 2, &text);
        EXPECT_EQ(text.StdString(), std::string(names[k].text.data())) << k;
    }
}

TEST(AM_AAX_Parameters, HostChangesReachTheEngineButTheBypassOnlyTravelsAsAPacket)
{
    Instance in;
    AM_AudioMan& engine = in.engine();
    const AM_ParamInfo* real = publishedOfKind(engine, false, false);
    ASSERT_NE(real, nullptr);
    const std::int32_t p = real->hostIndex;
    const std::string id = AM_AAX_Parameters::makeParameterId(p);
    // Taken as a baseline so that the test counts just its own change, whatever the set-up has
    // added.
    const std::int32_t changes = in.effect.NumPlugInChanges();

    EXPECT_EQ(in.effect.UpdateParameterNormalizedValue(id.c_str(), 0.25, AAX_eUpdateSource_Parameter),
              AAX_SUCCESS);
    // The tolerance scales with the range: for 0 to 10, a normalised 0.25 must land within 0.01 of
    // 2.5.
    EXPECT_NEAR(engine.getParameterValue(p, true), real->minValue + 0.25f * (real->maxValue - real->minValue),
                1e-3f * (real->maxValue - real->minValue));
    EXPECT_EQ(in.effect.getHostChangeCount(), 1);
    EXPECT_EQ(in.effect.NumPlugInChanges(), changes + 1);
    EXPECT_EQ(in.effect.UpdateParameterNormalizedValue("zz-none", 0.5, AAX_eUpdateSource_Parameter),
              AAX_ERROR_INVALID_PARAMETER_ID);

    // The bypass: the engine keeps its values, the packet waits for GenerateCoefficients.
    const float before = engine.getParameterValue(0, true);
    // With no bypass change pending, generating coefficients succeeds and posts nothing.
    EXPECT_EQ(in.effect.GenerateCoefficients(), AAX_SUCCESS);
    EXPECT_TRUE(in.controller.packets.empty());
    EXPECT_EQ(in.effect.UpdateParameterNormalizedValue("MasterBypassID", 1.0, AAX_eUpdateSource_Parameter),
              AAX_SUCCESS);
    EXPECT_EQ(engine.getParameterValue(0, true), before);
    EXPECT_EQ(in.effect.getHostChangeCount(), 1);
    EXPECT_TRUE(in.controller.packets.empty());

    // A refused post must surface as an error and keep the change pending, otherwise the bypass
    // state would be lost to the host.
    in.controller.refusePackets = true;
    EXPECT_EQ(in.effect.GenerateCoefficients(), AAX_ERROR_NULL_OBJECT);
    in.controller.refusePackets = false;
    EXPECT_EQ(in.effect.GenerateCoefficients(), AAX_SUCCESS); // the flag stayed: posted now
    ASSERT_EQ(in.controller.packets.size(), 1u);
    EXPECT_EQ(in.controller.packets[0].field, 0);
    // The packet carries the state as four bytes, lowest first, so a bypass that is on reads 1, 0,
    // 0, 0.
    EXPECT_EQ(in.controller.packets[0].bytes, (std::vector<std::uint8_t>{1, 0, 0, 0}));
    // The successful post cleared the pending flag, so another call adds no second packet.
    EXPECT_EQ(in.effect.GenerateCoefficients(), AAX_SUCCESS);
    EXPECT_EQ(in.controller.packets.size(), 1u);
}

TEST(AM_AAX_Parameters, EngineChangesGoToTheHostUnlessTheyEchoAHostChange)
{
    Instance in;
    RecordingEngine& engine = *in.effect.recording();
    const AM_ParamInfo* real = publishedOfKind(engine, false, false);
    const AM_ParamInfo* integer = publishedOfKind(engine, true, false);
    ASSERT_NE(real, nullptr);
    // Drops requests left from set-up, so that index 0 below is the first one this test causes.
    in.controller.requests.clear();

    // A change of the engine's own.
    const float v = real->minValue + 0.75f * (real->maxValue - real->minValue);
    // Two numberings are in play: ParamID goes with a last argument of false, hostIndex with true.
    // The notification also takes the ParamID, while the identifier sent to the host is built from
    // the hostIndex.
    engine.setParameterValue(real->ParamID, v, false);
    in.effect.handleEngineNotification(AM_AudioMan::kHost_ParameterChanged, real->ParamID);
    ASSERT_EQ(in.controller.requests.size(), 1u);
    EXPECT_EQ(in.controller.requests[0].identifier, AM_AAX_Parameters::makeParameterId(real->hostIndex));
    EXPECT_NEAR(in.controller.requests[0].value, 0.75, 1e-3);

    // An integer parameter without value names is optional here, so this part is skipped when the
    // engine publishes none.
    if (integer)
    {
        engine.setParameterValue(integer->ParamID, integer->maxValue, false);
        in.effect.handleEngineNotification(AM_AudioMan::kHost_ParameterChanged, integer->ParamID);
        ASSERT_EQ(in.controller.requests.size(), 2u);
        EXPECT_NEAR(in.controller.requests[1].value, 1.0, 1e-9);
    }

    // The host's change reported back from within its own forwarding is not sent again.
    in.controller.requests.clear();
    engine.echoChanges = true;
    const std::string id = AM_AAX_Parameters::makeParameterId(real->hostIndex);
    in.effect.UpdateParameterNormalizedValue(id.c_str(), 0.5, AAX_eUpdateSource_Parameter);
    EXPECT_TRUE(in.controller.requests.empty());
    // Unknown indices are ignored.
    in.effect.handleEngineNotification(AM_AudioMan::kHost_ParameterChanged, 1 << 30);
    EXPECT_TRUE(in.controller.requests.empty());

    // All changed: every parameter is pushed to the host.
    in.effect.handleEngineNotification(AM_AudioMan::kHost_AllParametersChanged, 0);
    // This is a lower bound rather than an exact count: with 101 list entries, at least 50
    // requests must arrive. The list was empty just before, so they all come from this
    // notification.
    EXPECT_GE(static_cast<std::int32_t>(in.controller.requests.size()),
              in.effect.Parameters().NumParameters() / 2);
}

TEST(AM_AAX_Parameters, DisplayTextsComeFromTheEngineCutToTheHostsLength)
{
    Instance in;
    AM_AudioMan& engine = in.engine();
    const AM_ParamInfo* real = publishedOfKind(engine, false, false);
    ASSERT_NE(real, nullptr);
    const std::string id = AM_AAX_Parameters::makeParameterId(real->hostIndex);
    const float plain = real->minValue + 0.5f * (real->maxValue - real->minValue);
    const std::string full =
        AM_ValueToString::formatValueString(engine.getValueString(real->hostIndex, plain, true));
    ASSERT_FALSE(full.empty());
    AAX_CString text;
    EXPECT_EQ(in.effect.GetParameterStringFromValue(id.c_str(), 0.5, &text, 64), AAX_SUCCESS);
    EXPECT_EQ(text.StdString(), full);
    // The limit counts characters of the finished text: "12.5" cut to 2 becomes "12". The same
    // string object is reused, so the call must replace the earlier text and not append to it.
    EXPECT_EQ(in.effect.GetParameterStringFromValue(id.c_str(), 0.5, &text, 2), AAX_SUCCESS);
    EXPECT_EQ(text.StdString(), full.substr(0, 2));
    // Unlike the calls above, this one takes no value and must show what the engine holds at the
    // moment.
    EXPECT_EQ(in.effect.GetParameterValueString(id.c_str(), &text, 64), AAX_SUCCESS);
    EXPECT_EQ(text.StdString(),
              AM_ValueToString::formatValueString(engine.getDisplayValueString(real->hostIndex, true)));
    EXPECT_EQ(in.effect.GetParameterStringFromValue("ffffff", 0.5, &text, 64),
              AAX_ERROR_INVALID_PARAMETER_ID);
    EXPECT_EQ(in.effect.GetParameterValueString("MasterBypassID", &text, 64), AAX_SUCCESS);
    EXPECT_EQ(text.StdString(), "bypass");
}

// Every published parameter's text of a normalised value that is not a number is refused;
// one past 0..1 (an infinity too) shows the end it passed; and a host change of such a value
// leaves the parameter within its range.
TEST(AM_AAX_Parameters, TextsAndChangesOfNaNInfinitiesAndValuesPastTheRange)
{
    Instance in;
    AM_AudioMan& engine = in.engine();
    int asked = 0;
    for (std::int32_t k = 0; k < engine.getNumParams(true); ++k)
    {
        const AM_ParamInfo* info = engine.getParamInfo(k, true);
        if (!info || !(info->flags & kParam_Automatable)) continue;
        const std::string id = AM_AAX_Parameters::makeParameterId(info->hostIndex);
        AAX_CString text, atEnd;
        ++asked;
        EXPECT_EQ(in.effect.GetParameterStringFromValue(id.c_str(), std::nan(""), &text, 64),
                  AAX_ERROR_INVALID_VALUE)
            << info->longName;
        // Each pair holds a value outside 0 to 1 and the end it must be clamped to. The texts of
        // both are compared with each other, so 1.5 must read the same as 1.0 whatever the
        // parameter's format.
        for (const auto& [past, end] : {std::pair{double(INFINITY), 1.0}, std::pair{-double(INFINITY), 0.0},
                                        std::pair{1.5, 1.0}, std::pair{-0.5, 0.0}})
        {
            ++asked;
            ASSERT_EQ(in.effect.GetParameterStringFromValue(id.c_str(), past, &text, 64), AAX_SUCCESS);
            ASSERT_EQ(in.effect.GetParameterStringFromValue(id.c_str(), end, &atEnd, 64), AAX_SUCCESS);
            EXPECT_EQ(text.StdString(), atEnd.StdString()) << info->longName << " " << past;
        }
        // Parameters of this kind have had their texts checked, but they are left out of the range
        // check below.
        if (info->kindLow() == kParamKind_Complex) continue;
        in.effect.UpdateParameterNormalizedValue(id.c_str(), std::nan(""), AAX_eUpdateSource_Parameter);
        const float v = engine.getParameterValue(info->hostIndex, true);
        // Both comparisons are false for a NaN, so a stored NaN fails as well. Taking the smaller
        // and larger limit keeps the check valid for a range whose minimum lies above its maximum.
        EXPECT_TRUE(v >= std::min(info->minValue, info->maxValue) &&
                    v <= std::max(info->minValue, info->maxValue))
            << info->longName << " holds " << v;
    }
    // Guards against a loop that skips nearly everything. Each automatable parameter adds 1 + 4 =
    // 5, so passing 500 takes at least 101 of them.
    EXPECT_GT(asked, 500);
}

TEST(AM_AAX_Parameters, NotificationsSwitchRenderModeOnceAndRememberSessionLoads)
{
    LogCapture log;
    Instance in;
    RecordingEngine& engine = *in.effect.recording();
    const std::int32_t calls = engine.renderModeCalls;
    // The host may announce offline mode twice, but the engine must be switched just once, so the
    // call count rises by one.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(in.effect.NotificationReceived(AAX_eNotificationEvent_EnteringOfflineMode, nullptr, 0), 0);
    EXPECT_EQ(engine.renderModeCalls, calls + 1);
    EXPECT_EQ(engine.getRenderMode(), 1);
    in.effect.NotificationReceived(AAX_eNotificationEvent_ExitingOfflineMode, nullptr, 0);
    EXPECT_EQ(engine.getRenderMode(), 0);
    in.effect.NotificationReceived(AAX_eNotificationEvent_PresetOpened, nullptr, 0);
    EXPECT_EQ(in.effect.getSessionLoadState(), 1);
    in.effect.NotificationReceived(AAX_eNotificationEvent_SessionBeingOpened, nullptr, 4);
    EXPECT_EQ(in.effect.getSessionLoadState(), 2);
    // An event the effect has no name for is logged by its four characters, as the last check
    // expects.
    in.effect.NotificationReceived(AAX_FourCC("Xy12"), nullptr, 7);

    char self[32];
    // Log lines start with the effect's address in hexadecimal, cut to the width of unsigned. With
    // 32 bits, 0x7f0012345678 becomes [12345678]. The prefix built here must be cut the same way
    // or the counts below would be zero.
    std::snprintf(self, sizeof self, "[%x]",
                  static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(&in.effect)));
    EXPECT_EQ(LogCapture::count(
                  std::string(self) +
                  "AM_AAX_Parameters::NotificationReceived(AAX_eNotificationEvent_SessionBeingOpened, "
                  "size:4)"),
              1);
    EXPECT_EQ(LogCapture::count(std::string(self) + "AM_AAX_Parameters::NotificationReceived(Xy12, size:7)"),
              1);
}

TEST(AM_AAX_Parameters, ResetFieldDataFillsThePrivateDataWithTheEngine)
{
    Instance in;
    // Set after the instance exists and before the reset, since the engine's process record is
    // expected to hold this rate once the reset has run.
    in.controller.sampleRate = 44100.0f;
    std::uint8_t block[12];
    // The fill pattern shows which bytes the reset touched. The block is deliberately not a
    // multiple of the pointer size, so a write past the last whole pointer would alter byte 8.
    std::memset(block, 0xAB, sizeof block);
    EXPECT_EQ(in.effect.ResetFieldData(4, block, sizeof block), AAX_SUCCESS);
    AM_AudioMan* written = nullptr;
    // Copied bytewise because a byte array need not be aligned for a pointer; the 8 assumes 64-bit
    // pointers.
    std::memcpy(&written, block, 8);
    EXPECT_EQ(written, &in.engine());
    EXPECT_EQ(block[8], 0xAB); // 12 / 8 = one pointer
    EXPECT_EQ(in.engine().getProcessRecord()->sampleRate, 44100.0f);
    EXPECT_EQ(in.effect.ResetFieldData(3, block, sizeof block), AAX_ERROR_INVALID_FIELD_INDEX);

    // Uninitialising leaves the effect without an engine, so field 4, accepted above, is now
    // refused with the same error as an unknown field instead of receiving a null pointer.
    in.effect.Uninitialize();
    EXPECT_EQ(in.effect.getEngine(), nullptr);
    EXPECT_EQ(in.effect.ResetFieldData(4, block, sizeof block), AAX_ERROR_INVALID_FIELD_INDEX);
}
} // namespace
