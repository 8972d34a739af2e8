/*
 * Exercises the AAX effect from both sides: the host saving, comparing and restoring the engine
 * state as a chunk, and the editor reading and writing custom data. Each test builds an Instance,
 * calls in.effect as the host or editor would, and checks the outcome against the engine read
 * directly. The recording engine's stateModes gains an entry per state load, so an unchanged size
 * shows that a refused chunk did not reach the engine. Where a host refresh leaves no other trace,
 * the tests count its log line through LogCapture.
 */
#include "tests/AM_AAX/AM_AAX_TestHost.h"

#include <cstring>
#include <unistd.h>

#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"

namespace
{
// A chunk as the host allocates it: header plus the size the effect reported.
std::vector<std::uint8_t> allocateChunk(std::uint32_t dataSize)
{
    // The 0xEE fill makes untouched bytes recognisable: a test can tell "nothing was copied" from
    // "zeros were copied".
    return std::vector<std::uint8_t>(AAX_kChunkHeaderSize + dataSize, 0xEE);
}
AAX_SPlugInChunk* asChunk(std::vector<std::uint8_t>& bytes)
{
    // The result points into the vector's own storage, so it is good only until the vector is
    // resized; the tests call this again after each change instead of keeping the pointer.
    return reinterpret_cast<AAX_SPlugInChunk*>(bytes.data());
}

// Asks for the size before fetching, the order the effect needs, because GetChunk hands out what
// the size query cached. The returned vector still includes the header, so it can go straight back
// into SetChunk or CompareActiveChunk.
std::vector<std::uint8_t> saveChunk(AM_AAX_Parameters& effect)
{
    std::uint32_t size = 0;
    EXPECT_EQ(effect.GetChunkSize(AM_AAX_Parameters::kChunkId, &size), AAX_SUCCESS);
    auto bytes = allocateChunk(size);
    EXPECT_EQ(effect.GetChunk(AM_AAX_Parameters::kChunkId, asChunk(bytes)), AAX_SUCCESS);
    // Everything written lies inside what the size allowed.
    EXPECT_LE(static_cast<std::uint32_t>(asChunk(bytes)->fSize), size);
    return bytes;
}

// Finds a host-published parameter that can be moved and measured. The tests shift it by at least
// 0.4 of its range; with the smallest range accepted, 0.01, that is 0.004 on a linear scale, forty
// times the 1e-4 tolerance they compare with. Returns null if no parameter qualifies, which the
// callers assert against.
const AM_ParamInfo* firstReal(AM_AudioMan& engine)
{
    for (std::int32_t i = 0; i < engine.getNumParams(true); ++i)
        if (const AM_ParamInfo* info = engine.getParamInfo(i, true))
            if ((info->kindLow() == kParamKind_Float || info->kindLow() == kParamKind_XYAxis) &&
                info->maxValue - info->minValue >= 0.01f)
                return info;
    return nullptr;
}

TEST(AM_AAX_Chunk, OneChunkOfTheEngineStateWithItsTerminatingZero)
{
    Instance in;
    std::int32_t count = 0;
    EXPECT_EQ(in.effect.GetNumberOfChunks(&count), AAX_SUCCESS);
    EXPECT_EQ(count, 1);
    AAX_CTypeID id = 0;
    EXPECT_EQ(in.effect.GetChunkIDFromIndex(0, &id), AAX_SUCCESS);
    EXPECT_EQ(id, AAX_FourCC("os-a"));
    // With a count of 1, index 0 is the only valid one.
    EXPECT_EQ(in.effect.GetChunkIDFromIndex(1, &id), AAX_ERROR_INVALID_CHUNK_INDEX);

    std::int32_t length = 0;
    const char* state = in.engine().getStateInfo(&length, 0, nullptr);
    // The reported length may count bytes from the terminating zero on, so the text is cut at the
    // first zero, and at the length if there is none.
    const std::string text(state, strnlen(state, static_cast<std::size_t>(length)));
    ASSERT_FALSE(text.empty());

    auto bytes = saveChunk(in.effect);
    const AAX_SPlugInChunk& c = *asChunk(bytes);
    // The size counts the terminating zero: a state of 100 characters gives 101.
    EXPECT_EQ(c.fSize, static_cast<std::int32_t>(text.size()) + 1);
    EXPECT_EQ(c.fVersion, 1);
    EXPECT_EQ(c.fManufacturerID, AAX_FourCC("Ostr"));
    EXPECT_EQ(c.fProductID, AM_PluginDefinitions::kSarvoProId);
    EXPECT_EQ(c.fPlugInID, in.engine().getPluginId());
    EXPECT_EQ(c.fChunkID, AAX_FourCC("os-a"));
    EXPECT_EQ(std::string(c.fData), text);
    EXPECT_EQ(text.find("#pgm="), std::string::npos);

    // Without a size query first the cache is empty and nothing is copied.
    auto empty = allocateChunk(16);
    EXPECT_EQ(in.effect.GetChunk(AM_AAX_Parameters::kChunkId, asChunk(empty)), AAX_SUCCESS);
    EXPECT_EQ(asChunk(empty)->fSize, 0);
    // The header was written, with a size of 0, yet the first data byte still holds the fill.
    EXPECT_EQ(empty[AAX_kChunkHeaderSize], 0xEE);

    // Other identifiers leave everything alone.
    std::uint32_t size = 77;
    EXPECT_EQ(in.effect.GetChunkSize(AAX_FourCC("xxxx"), &size), AAX_SUCCESS);
    // The call reports success for an unknown identifier, so the untouched 77 is what shows it was
    // ignored.
    EXPECT_EQ(size, 77u);
}

TEST(AM_AAX_Chunk, RoundTripRestoresTheStateAndResetsChangeDetection)
{
    Instance in;
    RecordingEngine& engine = *in.effect.recording();
    const AM_ParamInfo* real = firstReal(engine);
    ASSERT_NE(real, nullptr);
    // Parameters have two numberings: hostIndex goes with true, ParamID with false. Mixing them
    // would read a different parameter.
    const float original = engine.getParameterValue(real->hostIndex, true);
    auto saved = saveChunk(in.effect);

    const std::string id = AM_AAX_Parameters::makeParameterId(real->hostIndex);
    // Picks the far side of the range so that the write is sure to change the value: an original
    // at 0.7 of the range moves to 0.1, one at 0.2 moves to 0.9.
    const double x = (original - real->minValue) / (real->maxValue - real->minValue) > 0.5 ? 0.1 : 0.9;
    in.effect.UpdateParameterNormalizedValue(id.c_str(), x, AAX_eUpdateSource_Parameter);
    ASSERT_NE(engine.getParameterValue(real->hostIndex, true), original);
    // Starts at neither 0 nor 1, so the comparison has to write its answer for the checks to pass.
    AAX_CBoolean equal = 7;
    in.effect.CompareActiveChunk(asChunk(saved), &equal);
    EXPECT_EQ(equal, 0);

    EXPECT_EQ(in.effect.SetChunk(AM_AAX_Parameters::kChunkId, asChunk(saved)), AAX_SUCCESS);
    // The value has been through the text form of the state, hence a tolerance and not equality.
    EXPECT_NEAR(engine.getParameterValue(real->hostIndex, true), original, 1e-4f);
    ASSERT_FALSE(engine.stateModes.empty());
    EXPECT_EQ(engine.stateModes.back(), 0); // outside a project load: a complete preset
    // The chunk just loaded is the new reference, so the earlier host write no longer counts as a
    // change.
    in.effect.CompareActiveChunk(asChunk(saved), &equal);
    EXPECT_EQ(equal, 1);

    // Editor writes bypass the host and do not count.
    const float v = real->minValue + 0.3f * (real->maxValue - real->minValue);
    // Any custom-data identifier that is a ParamID writes that parameter; the block is its
    // four-byte float.
    EXPECT_EQ(in.effect.SetCustomData(static_cast<AAX_CTypeID>(real->ParamID), 4, &v), AAX_SUCCESS);
    EXPECT_NEAR(engine.getParameterValue(real->ParamID, false), v, 1e-4f);
    in.effect.CompareActiveChunk(asChunk(saved), &equal);
    EXPECT_EQ(equal, 1);

    // A chunk restored while a project opens merges; the notice covers that one load.
    in.effect.NotificationReceived(AAX_eNotificationEvent_SessionBeingOpened, nullptr, 0);
    EXPECT_EQ(in.effect.SetChunk(AM_AAX_Parameters::kChunkId, asChunk(saved)), AAX_SUCCESS);
    EXPECT_EQ(engine.stateModes.back(), 1);
    // The load used up the notice, so the same chunk set again below goes in as a complete preset,
    // mode 0.
    EXPECT_EQ(in.effect.getSessionLoadState(), 0);
    EXPECT_EQ(in.effect.SetChunk(AM_AAX_Parameters::kChunkId, asChunk(saved)), AAX_SUCCESS);
    EXPECT_EQ(engine.stateModes.back(), 0);
}

TEST(AM_AAX_Chunk, CutPaddedOrOversizedChunksAreRefusedAndTheStateKept)
{
    LogCapture log;
    Instance in;
    RecordingEngine& engine = *in.effect.recording();
    auto saved = saveChunk(in.effect);
    const std::int32_t size = asChunk(saved)->fSize;
    // Keeps the cut case apart from the empty one: size - 5 must stay positive.
    ASSERT_GT(size, 10);
    // Taken after the save, as the baseline that every refusal below must leave unchanged.
    const std::size_t loads = engine.stateModes.size();

    struct Case
    {
        const char* name;
        std::int32_t fSize;
    };
    // Only the claimed size is wrong in each case. For a size of 101, the cut chunk claims 96
    // bytes, all text with no terminating zero among them. The last case claims far more than the
    // vector holds, so it has to be turned down on the number alone, before any data is read.
    for (const Case& c : {Case{"cut", size - 5}, Case{"empty", 0}, Case{"negative", -1},
                          Case{"over the limit", AM_AAX_Parameters::kMaxChunkData + 1}})
    {
        auto bytes = saved;
        asChunk(bytes)->fSize = c.fSize;
        EXPECT_EQ(in.effect.SetChunk(AM_AAX_Parameters::kChunkId, asChunk(bytes)),
                  AAX_ERROR_INVALID_CHUNK_DATA)
            << c.name;
    }
    // Padding after the text: the size claims more than the text.
    auto padded = saved;
    // The resize may move the storage, so the header is looked up afresh on the next line. With a
    // size of 101 the chunk now claims 109 bytes: the text, its zero and eight more zeros, all of
    // them really present.
    padded.resize(padded.size() + 8, 0);
    asChunk(padded)->fSize = size + 8;
    EXPECT_EQ(in.effect.SetChunk(AM_AAX_Parameters::kChunkId, asChunk(padded)), AAX_ERROR_INVALID_CHUNK_DATA);
    EXPECT_EQ(in.effect.SetChunk(AM_AAX_Parameters::kChunkId, nullptr), AAX_ERROR_INVALID_CHUNK_DATA);
    EXPECT_EQ(engine.stateModes.size(), loads);
    // Another identifier: nothing happens.
    EXPECT_EQ(in.effect.SetChunk(AAX_FourCC("xxxx"), asChunk(padded)), AAX_SUCCESS);
    // The same padded chunk is accepted here without a load, since the identifier is looked at
    // before the contents.
    EXPECT_EQ(engine.stateModes.size(), loads);
}

// A chunk whose text does not read whole as a state of this product (foreign text, a chunk
// section that fails its checksum, settings cut before the chunk section) is refused and
// changes nothing, as in the other formats: read as far as it goes, it would load part of
// a sound and report success.
TEST(AM_AAX_Chunk, ChunksThatDoNotReadWholeAreRefusedAndTheStateKept)
{
    LogCapture log;
    Instance in;
    RecordingEngine& engine = *in.effect.recording();
    const AM_ParamInfo* real = firstReal(engine);
    ASSERT_NE(real, nullptr);
    auto saved = saveChunk(in.effect);
    const std::string text(asChunk(saved)->fData);
    // Splits the saved text at the start of its chunk section: the part before it serves as the
    // cut state, and the character after the section's '?' is the one to damage.
    const auto section = text.find("$$$$");
    ASSERT_NE(section, std::string::npos);
    const auto code = text.find('?', section);
    ASSERT_NE(code, std::string::npos);
    std::string damaged = text;
    // Swaps one character for another that is sure to differ ('a' becomes 'b', anything else
    // becomes 'a') and keeps the length, so only the content check can notice.
    damaged[code + 1] = damaged[code + 1] == 'a' ? 'b' : 'a';

    const std::string id = AM_AAX_Parameters::makeParameterId(real->hostIndex);
    const float original = engine.getParameterValue(real->hostIndex, true);
    const double x = (original - real->minValue) / (real->maxValue - real->minValue) > 0.5 ? 0.1 : 0.9;
    // The parameter is moved away from its saved value first. Otherwise a partial load of the
    // damaged or cut text would write back the value already there and go unseen.
    in.effect.UpdateParameterNormalizedValue(id.c_str(), x, AAX_eUpdateSource_Parameter);
    const float current = engine.getParameterValue(real->hostIndex, true);
    ASSERT_NE(current, original);
    const std::size_t loads = engine.stateModes.size();

    for (const std::string& body : {std::string("hello, this is no state"), damaged, text.substr(0, section)})
    {
        // Size and terminating zero are right for each body, so the refusal must come from reading
        // the text and not from the size checks of the previous test.
        auto bytes = allocateChunk(static_cast<std::uint32_t>(body.size() + 1));
        asChunk(bytes)->fSize = static_cast<std::int32_t>(body.size() + 1);
        std::memcpy(asChunk(bytes)->fData, body.c_str(), body.size() + 1);
        EXPECT_EQ(in.effect.SetChunk(AM_AAX_Parameters::kChunkId, asChunk(bytes)),
                  AAX_ERROR_INVALID_CHUNK_DATA)
            << body.substr(0, 40);
        // Exact equality, as a refused chunk must not write the parameter at all.
        EXPECT_EQ(engine.getParameterValue(real->hostIndex, true), current) << body.substr(0, 40);
    }
    EXPECT_EQ(engine.stateModes.size(), loads);
    // The saved chunk itself still loads.
    EXPECT_EQ(in.effect.SetChunk(AM_AAX_Parameters::kChunkId, asChunk(saved)), AAX_SUCCESS);
    // Shows that the refusals above were due to the texts and left the effect able to load.
    EXPECT_NEAR(engine.getParameterValue(real->hostIndex, true), original, 1e-4f);
}

TEST(AM_AAX_CustomData, SizeQueriesAndBlocksAreCheckedAgainstTheirSizes)
{
    LogCapture log;
    Instance in;
    AM_AudioMan& engine = in.engine();
    const std::int32_t n = engine.getNumParams(false);

    // The size query uses one four-byte block both ways: the property's identifier goes in and its
    // size in bytes comes back in the same place.
    auto sizeOf = [&](std::uint32_t asked)
    {
        std::uint32_t block = asked, written = 0;
        EXPECT_EQ(in.effect.GetCustomData(AM_AAX_Parameters::k_PropertySize, 4, &block, &written),
                  AAX_SUCCESS);
        EXPECT_EQ(written, 4u);
        return block;
    };
    EXPECT_EQ(sizeOf(AM_AAX_Parameters::k_ParamInfoList),
              static_cast<std::uint32_t>(n) * sizeof(AM_ParamInfo));
    EXPECT_EQ(sizeOf(AM_AAX_Parameters::k_ModuleList),
              static_cast<std::uint32_t>(engine.getNumModuleInfos()) * sizeof(AM_ModuleTableEntry));
    EXPECT_EQ(sizeOf(AM_AAX_Parameters::k_PluginInfo), sizeof(AM_ProcessDescription));
    EXPECT_EQ(sizeOf(AM_AAX_Parameters::k_AudioMan), 8u);
    EXPECT_EQ(sizeOf(AM_AAX_Parameters::k_ProcessId), 8u);
    EXPECT_EQ(sizeOf(AM_AAX_Parameters::k_ValueDisplay), sizeof(AM_AAX_ValueDisplayRequest));
    EXPECT_EQ(sizeOf(0), 4u); // a parameter's float

    std::uint32_t written = 99;
    std::vector<std::uint8_t> small(sizeof(AM_ParamInfo));
    // Room for one entry where the list has n: the list is not cut to fit, nothing is written and
    // the count drops from 99 to 0.
    in.effect.GetCustomData(AM_AAX_Parameters::k_ParamInfoList, static_cast<std::uint32_t>(small.size()),
                            small.data(), &written);
    EXPECT_EQ(written, 0u);
    std::vector<AM_ParamInfo> infos(static_cast<std::size_t>(n));
    in.effect.GetCustomData(AM_AAX_Parameters::k_ParamInfoList,
                            static_cast<std::uint32_t>(n * sizeof(AM_ParamInfo)), infos.data(), &written);
    EXPECT_EQ(written, n * sizeof(AM_ParamInfo));
    // Comparing the last entry shows that the copy ran to the end of the list.
    EXPECT_EQ(std::memcmp(&infos[static_cast<std::size_t>(n - 1)], engine.getParamInfo(n - 1, false),
                          sizeof(AM_ParamInfo)),
              0);

    AM_AudioMan* pointer = nullptr;
    in.effect.GetCustomData(AM_AAX_Parameters::k_AudioMan, 8, &pointer, &written);
    // The property hands out the address of the live engine, not a copy of it.
    EXPECT_EQ(pointer, &engine);
    std::uint64_t pid = 0;
    in.effect.GetCustomData(AM_AAX_Parameters::k_ProcessId, 8, &pid, &written);
    // The process identifier travels as eight bytes, so it is widened before the comparison.
    EXPECT_EQ(pid, static_cast<std::uint64_t>(::getpid()));
    AM_ProcessDescription description{};
    in.effect.GetCustomData(AM_AAX_Parameters::k_PluginInfo, 4, &description, &written);
    EXPECT_EQ(written, 0u);
    in.effect.GetCustomData(AM_AAX_Parameters::k_PluginInfo, sizeof description, &description, &written);
    EXPECT_EQ(std::memcmp(&description, engine.getProcessDescription(), sizeof description), 0);
}

TEST(AM_AAX_CustomData, StateReadsNeedTheSizeQueryFirstAndStateWritesLoad)
{
    LogCapture log;
    Instance in;
    // One mebibyte, well above the state's size (asserted below), so the first read fails for want
    // of a size query and not for want of room.
    std::vector<char> buffer(1 << 20, '\x7f');
    std::uint32_t written = 9;
    in.effect.GetCustomData(AM_AAX_Parameters::k_State, static_cast<std::uint32_t>(buffer.size()),
                            buffer.data(), &written);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(LogCapture::count("can not get k_State prior to size query"), 1);

    std::uint32_t asked = AM_AAX_Parameters::k_State;
    in.effect.GetCustomData(AM_AAX_Parameters::k_PropertySize, 4, &asked, &written);
    ASSERT_GT(asked, 0u);
    ASSERT_LT(asked, buffer.size());
    // A failed read keeps the cached state: the full-sized read that follows needs no second
    // query.
    in.effect.GetCustomData(AM_AAX_Parameters::k_State, 8, buffer.data(), &written);
    EXPECT_EQ(written, 0u); // too small a block
    in.effect.GetCustomData(AM_AAX_Parameters::k_State, static_cast<std::uint32_t>(buffer.size()),
                            buffer.data(), &written);
    EXPECT_EQ(written, asked);
    const std::string state(buffer.data(), asked);

    const std::size_t loads = in.effect.recording()->stateModes.size();
    // The block read is written back unchanged, which must count as one load of a complete preset,
    // mode 0.
    EXPECT_EQ(in.effect.SetCustomData(AM_AAX_Parameters::k_State, asked, state.data()), AAX_SUCCESS);
    ASSERT_EQ(in.effect.recording()->stateModes.size(), loads + 1);
    EXPECT_EQ(in.effect.recording()->stateModes.back(), 0);
    // At least one refresh, as the host's copies of the parameters are stale after a state load.
    EXPECT_GE(LogCapture::count("AM_AAX_Parameters::UpdateParametersInHost()"), 1);
}

TEST(AM_AAX_CustomData, DisplayRequestsAreAnsweredInPlace)
{
    Instance in;
    AM_AudioMan& engine = in.engine();
    const AM_ParamInfo* real = firstReal(engine);
    ASSERT_NE(real, nullptr);
    AM_AAX_ValueDisplayRequest request{};
    request.mode = 3;
    request.index = real->ParamID;
    request.value = real->maxValue;
    request.hasValue = 1;
    std::uint32_t written = 0;
    // The block is question and answer in one: the effect reads index and value from it and fills
    // in display, leaving the other fields as they were.
    in.effect.GetCustomData(AM_AAX_Parameters::k_ValueDisplay, sizeof request, &request, &written);
    EXPECT_EQ(written, sizeof request);
    // Both sides go through formatValueString, so the formatted texts are compared and not the raw
    // buffers.
    EXPECT_EQ(
        AM_ValueToString::formatValueString(request.display),
        AM_ValueToString::formatValueString(engine.getValueString(real->ParamID, real->maxValue, false)));
    EXPECT_EQ(request.mode, 3);
    EXPECT_EQ(request.index, real->ParamID);

    // With the flag at 0 the value field, still holding the maximum, is ignored and the
    // parameter's current value is shown.
    request.hasValue = 0;
    in.effect.GetCustomData(AM_AAX_Parameters::k_ValueDisplay, sizeof request, &request, &written);
    EXPECT_EQ(AM_ValueToString::formatValueString(request.display),
              AM_ValueToString::formatValueString(engine.getCurrentValueString(real->ParamID, false)));
    // The editor's block is raw bytes: a presence flag that is no bool is refused, the block kept.
    for (const std::uint8_t flag : {std::uint8_t{2}, std::uint8_t{0xFF}})
    {
        request.hasValue = flag;
        // The whole block is copied first, so that the comparison catches a write to any field and
        // not only to display.
        const AM_AAX_ValueDisplayRequest before = request;
        EXPECT_TRUE(AAX_Failed(
            in.effect.GetCustomData(AM_AAX_Parameters::k_ValueDisplay, sizeof request, &request, &written)));
        EXPECT_EQ(std::memcmp(&before, &request, sizeof request), 0);
        // The extended request has a flag of its own and must refuse the same values.
        AM_AAX_ValueDisplayRequestEx ex{};
        ex.index = real->ParamID;
        ex.hasValue = flag;
        EXPECT_TRUE(AAX_Failed(
            in.effect.GetCustomData(AM_AAX_Parameters::k_ValueDisplayEx, sizeof ex, &ex, &written)));
    }
    request.hasValue = 0;
    // No block: only the size is answered.
    in.effect.GetCustomData(AM_AAX_Parameters::k_ValueDisplay, 0, nullptr, &written);
    // The null block is a size query: the count is the size a real request needs.
    EXPECT_EQ(written, sizeof request);
}

// Stands in for the plug-in's editor and records what the effect tells it, so that the tests can
// check each call.
class Editor : public AM_AAX_ViewClient
{
public:
    // Keeps index and value in order of arrival; the last two arguments play no part in the tests.
    void extern_setParameter(std::int32_t index, float value, std::int32_t, bool) override
    {
        updates.emplace_back(index, value);
    }
    void presentPresetChanged() override { ++presetChanges; }
    std::vector<std::pair<std::int32_t, float>> updates;
    std::int32_t presetChanges = 0;
};

TEST(AM_AAX_CustomData, ARegisteredEditorHearsOfUnpublishedChangesAndPresetChanges)
{
    Instance in;
    AM_AudioMan& engine = in.engine();
    Editor editor;
    AM_AAX_ViewClient* client = &editor;
    // The data argument is the client pointer itself, not the address of a variable holding it as
    // with parameter values. The effect keeps that pointer, so the editor must outlive its
    // registration.
    in.effect.SetCustomData(AM_AAX_Parameters::k_ViewRegistration, sizeof client, client);
    EXPECT_EQ(in.effect.getRegisteredView(), client);

    std::int32_t unpublished = -1;
    // Looks for a parameter the host does not see (hostIndex below 0) and that has a plain value;
    // the loop stops at the first. The host cannot pass on a change to such a parameter, so the
    // registered view has to hear of it directly.
    for (std::int32_t i = 0; i < engine.getNumParams(false) && unpublished < 0; ++i)
        if (const AM_ParamInfo* info = engine.getParamInfo(i, false))
            if (info->hostIndex < 0 && info->kindLow() != kParamKind_Complex) unpublished = i;
    ASSERT_GE(unpublished, 0);
    in.effect.handleEngineNotification(AM_AudioMan::kHost_ParameterChanged, unpublished);
    ASSERT_EQ(editor.updates.size(), 1u);
    EXPECT_EQ(editor.updates[0].first, unpublished);
    // The notification carries only the index; the value the editor gets is the engine's current
    // one.
    EXPECT_EQ(editor.updates[0].second, engine.getParameterValue(unpublished, false));
    // A change of all parameters reaches the editor as a single preset call, not as one update per
    // parameter.
    in.effect.handleEngineNotification(AM_AudioMan::kHost_AllParametersChanged, 0);
    EXPECT_EQ(editor.presetChanges, 1);

    // A null client ends the registration. The editor is declared after the instance and destroyed
    // before it, so without this the effect would be left with a dangling pointer.
    in.effect.SetCustomData(AM_AAX_Parameters::k_ViewRegistration, 0, nullptr);
    in.effect.handleEngineNotification(AM_AudioMan::kHost_ParameterChanged, unpublished);
    // Still the one update from before: the second notification found no view.
    EXPECT_EQ(editor.updates.size(), 1u);
}
} // namespace

namespace
{
// Writing a parameter that carries kParam_ChangesOthers can move other values, so the host's
// copies need refreshing; a write to an ordinary one must not cost that. The test takes one
// parameter of each sort.
TEST(AM_AAX_CustomData, AFlaggedParameterWriteRefreshesEveryHostParameter)
{
    LogCapture log;
    Instance in;
    AM_AudioMan& engine = in.engine();
    const AM_ParamInfo* flagged = nullptr;
    const AM_ParamInfo* plain = nullptr;
    for (std::int32_t i = 0; i < engine.getNumParams(false); ++i)
        if (const AM_ParamInfo* info = engine.getParamInfo(i, false))
        {
            // Complex and meter kinds are left out, as the test writes a plain float.
            if (info->kindLow() == kParamKind_Complex || info->kindLow() == kParamKind_Meter) continue;
            if ((info->flags & kParam_ChangesOthers) && !flagged) flagged = info;
            if (!(info->flags & kParam_ChangesOthers) && !plain) plain = info;
        }
    ASSERT_NE(plain, nullptr);
    const std::string refresh = "AM_AAX_Parameters::UpdateParametersInHost()";
    // Counts are compared with this baseline, since setting up the instance may already have
    // logged a refresh.
    const std::int32_t before = LogCapture::count(refresh);
    float v = plain->maxValue;
    in.effect.SetCustomData(static_cast<AAX_CTypeID>(plain->ParamID), 4, &v);
    EXPECT_EQ(LogCapture::count(refresh), before);
    in.effect.SetCustomData(static_cast<AAX_CTypeID>(plain->ParamID), 3, &v); // too short: ignored
    // The editor's word that it set a value itself.
    in.effect.SetCustomData(AM_AAX_Parameters::k_EditorValueSet, 4, &plain->ParamID);
    // Covers both the short write and the notice for the ordinary parameter: neither adds a
    // refresh.
    EXPECT_EQ(LogCapture::count(refresh), before);
    // Placed after the checks on the ordinary parameter, so those still run for a product without
    // flagged ones.
    if (!flagged) GTEST_SKIP() << "no parameter of the product changes others";
    v = flagged->minValue;
    in.effect.SetCustomData(static_cast<AAX_CTypeID>(flagged->ParamID), 4, &v);
    // One refresh for the write itself; the notice below adds the second.
    EXPECT_EQ(LogCapture::count(refresh), before + 1);
    // The block holds the parameter's identifier, not a value: the editor has already set the
    // value, and the effect only has to look up the flag and refresh.
    in.effect.SetCustomData(AM_AAX_Parameters::k_EditorValueSet, 4, &flagged->ParamID);
    EXPECT_EQ(LogCapture::count(refresh), before + 2);
}
} // namespace
