// The component state: written and read back, and found inside older or foreign
// containers by the offsets the wrapper knows.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "DovuvUzuzuzuFrame/AM_ChunkCodec.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "Vst3TestHost.h"
#include "modules/SarvoPro_AudioMan.h"

namespace
{
using namespace Steinberg;
using namespace vst3test;

int32 firstContinuousParameter(SarvoPro_AudioMan& engine)
{
    for (int32 id = 0; id < engine.getNumParams(true); ++id)
        if (const AM_ParamInfo* r = engine.getParamInfo(id, true);
            r->kindLow() == kParamKind_Float && r->maxValue > r->minValue)
            return id;
    return -1;
}

std::string programName(SarvoPro_AudioMan& engine)
{
    const AM_ParamInfo* f = engine.findParameter("PCore", "PFile");
    const auto* text = static_cast<const char*>(engine.getParameterValueComplex(f->ParamID));
    return text ? std::string(text) : std::string();
}

struct StateFixture : ::testing::Test
{
    Plugin plugin;
    AM_VST3_Processor& p = *plugin.processor;
    SarvoPro_AudioMan& engine = *p.getEngine();
    int32 id = firstContinuousParameter(engine);

    // The state with the parameter at normalised 0.75, then the parameter moved to 0.
    std::string savedAtThreeQuarters()
    {
        p.setParamNormalized(static_cast<Vst::ParamID>(id), 0.75);
        MemoryStream out;
        out.maxChunk = 1000; // the host takes the state in several writes
        EXPECT_EQ(p.getState(&out), kResultOk);
        p.setParamNormalized(static_cast<Vst::ParamID>(id), 0.0);
        return out.bytes;
    }
    double value() { return p.getParamNormalized(static_cast<Vst::ParamID>(id)); }
};

TEST_F(StateFixture, WrittenStateStartsWithTheProgramLineAndLoadsBack)
{
    ASSERT_GE(id, 0);
    const std::string state = savedAtThreeQuarters();
    ASSERT_GT(state.size(), 100u);
    EXPECT_EQ(state.compare(0, 5, "#pgm="), 0);
    EXPECT_EQ(state.substr(0, state.find('\n')), "#pgm=" + programName(engine));
    MemoryStream in(state);
    in.maxChunk = 700;
    ASSERT_EQ(p.setState(&in), kResultOk);
    EXPECT_NEAR(value(), 0.75, 1e-4);
}

TEST_F(StateFixture, ForeignContainersAreFoundByTheirOffsets)
{
    ASSERT_GE(id, 0);
    const std::string state = savedAtThreeQuarters();
    auto fxp = [&](std::size_t pad)
    {
        std::string b(pad, '\0');
        b += "CcnK";
        b += std::string(4, '\0');
        b += "FPCh";
        b += std::string(48, '\0');
        return b + state;
    };
    std::string vstw = "VstW";
    vstw += std::string("\0\0\0\x08", 4); // big-endian header size 8
    vstw += std::string(8, '\0');
    const std::string wrapped = vstw + fxp(0).substr(0);
    const struct
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"fxp program chunk", fxp(0)},
        {"VstW wrapper around it", wrapped},
        {"reversed magic",
         std::string("KncC") + std::string(4, '\0') + "hCPF" + std::string(48, '\0') + state},
        {"short foreign prefix", std::string("\x01\x02\x03\x04\x05\0\x07\x08\x09\x0a\x0b\x0c", 12) + state},
    };
    for (const auto& c : cases)
    {
        p.setParamNormalized(static_cast<Vst::ParamID>(id), 0.0);
        MemoryStream in(c.bytes);
        ASSERT_EQ(p.setState(&in), kResultOk) << c.what;
        EXPECT_NEAR(value(), 0.75, 1e-4) << c.what;
    }
}

TEST_F(StateFixture, EmptyShortAndUnterminatedStreams)
{
    MemoryStream empty;
    EXPECT_EQ(p.setState(&empty), kResultFalse);
    MemoryStream five(std::string("#pgm=", 5));
    EXPECT_EQ(p.setState(&five), kInvalidArgument);
    EXPECT_EQ(p.setState(nullptr), kInvalidArgument);
    EXPECT_EQ(p.getState(nullptr), kInvalidArgument);
    // Text up to the last byte, no terminator anywhere: read within its bounds only, and
    // it is no state.
    MemoryStream unterminated(std::string(400, 'x'));
    EXPECT_EQ(p.setState(&unterminated), kResultFalse);
}

// A state that cannot be read whole answers failure and leaves the instance exactly as
// it was: the next save equals the save before.
TEST_F(StateFixture, StatesThatCannotBeReadWholeChangeNothing)
{
    ASSERT_GE(id, 0);
    const std::string good = savedAtThreeQuarters();
    p.setParamNormalized(static_cast<Vst::ParamID>(id), 0.25);
    MemoryStream before;
    ASSERT_EQ(p.getState(&before), kResultOk);

    std::string random(4096, '\0');
    std::uint32_t x = 12345;
    for (char& c : random)
        c = static_cast<char>((x = x * 1664525u + 1013904223u) >> 24);
    std::string randomText(1 << 20, 'a');
    for (char& c : randomText)
    {
        x = x * 1664525u + 1013904223u;
        const char kAlphabet[] = "abc XYZ=019.#\n";
        c = kAlphabet[(x >> 24) % (sizeof kAlphabet - 1)];
    }
    std::string damaged = good;
    const std::size_t sum = damaged.rfind('=');
    ASSERT_NE(sum, std::string::npos);
    damaged[sum + 1] = damaged[sum + 1] == '1' ? '2' : '1'; // the chunk's checksum
    const std::size_t header = good.find('\n') + 1;
    // Sections that each declare and expand to the largest size the reader takes: three
    // are past the bound of one text.
    std::string bomb = good.substr(0, good.find('\0'));
    const std::string maximal = AM_ChunkCodec::encode(std::vector<std::uint8_t>(32000000, 0).data(), 32000000);
    for (int k = 0; k < 3; ++k)
        bomb += "\n$$$$32000000\n" + maximal + "\n";
    const struct
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"random bytes", random},
        {"1 MB of random text", randomText},
        {"a 10-byte prefix", good.substr(0, 10)},
        {"the header line alone", good.substr(0, header)},
        {"half a state", good.substr(0, good.size() / 2)},
        {"all but the last bytes", good.substr(0, good.size() - 20)},
        {"a chunk that fails its checksum", damaged},
        {"chunks that expand past the bound", bomb},
    };
    for (const auto& c : cases)
    {
        MemoryStream in(c.bytes);
        EXPECT_NE(p.setState(&in), kResultOk) << c.what;
        MemoryStream after;
        ASSERT_EQ(p.getState(&after), kResultOk);
        EXPECT_EQ(after.bytes, before.bytes) << c.what;
    }
    MemoryStream in(good);
    EXPECT_EQ(p.setState(&in), kResultOk);
    EXPECT_NEAR(value(), 0.75, 1e-4);
}

TEST_F(StateFixture, PathAttributeNamesTheProgram)
{
    ASSERT_GE(id, 0);
    AttributeList attributes;
    attributes.path = "/home/user/presets/Warm Pad.vstpreset";
    MemoryStream in(savedAtThreeQuarters());
    in.attributes = &attributes;
    ASSERT_EQ(p.setState(&in), kResultOk);
    EXPECT_EQ(programName(engine), "Warm Pad");
}

// Every parameter the host can automate comes back from a host state as the host set
// it, in whatever order the edits came: the wheels' controller parameters included.
TEST_F(StateFixture, EveryAutomatableParameterComesBackFromAHostState)
{
    std::vector<Vst::ParameterInfo> infos;
    for (int32 k = 0; k < p.getParameterCount(); ++k)
    {
        Vst::ParameterInfo info{};
        ASSERT_EQ(p.getParameterInfo(k, info), kResultOk);
        if ((info.flags & Vst::ParameterInfo::kCanAutomate) && !(info.flags & Vst::ParameterInfo::kIsReadOnly))
            infos.push_back(info);
    }
    ASSERT_GT(infos.size(), 100u);
    std::uint32_t x = 777;
    const auto draw = [&] { return ((x = x * 1664525u + 1013904223u) >> 8) / double(1u << 24); };
    for (std::size_t k = infos.size(); k > 1; --k) // a random order of edits
        std::swap(infos[k - 1], infos[static_cast<std::size_t>(draw() * double(k))]);
    for (const auto& info : infos)
        p.setParamNormalized(info.id, info.stepCount > 0 ? std::round(draw() * info.stepCount) / info.stepCount
                                                         : draw());
    std::vector<double> set;
    for (const auto& info : infos)
        set.push_back(p.getParamNormalized(info.id));
    MemoryStream saved;
    ASSERT_EQ(p.getState(&saved), kResultOk);
    for (const auto& info : infos)
        p.setParamNormalized(info.id, draw());

    MemoryStream in(saved.bytes);
    ASSERT_EQ(p.setState(&in), kResultOk);
    int wrong = 0;
    for (std::size_t k = 0; k < infos.size(); ++k)
    {
        const double got = p.getParamNormalized(infos[k].id);
        if (std::fabs(got - set[k]) > 1e-6 && ++wrong <= 10)
            ADD_FAILURE() << AM_VST3_Text::toUtf8(infos[k].title, 128) << " (" << infos[k].id << ") set " << set[k]
                          << ", restored " << got;
    }
    EXPECT_EQ(wrong, 0);
}

// The wheels' controller parameters come back from a host state; a preset the user loads
// leaves them where they are.
TEST_F(StateFixture, WheelsComeBackFromHostStatesButNotFromPresets)
{
    constexpr Vst::ParamID kModWheel = 4, kPitchWheel = 5;
    p.setParamNormalized(kModWheel, 0.6);
    p.setParamNormalized(kPitchWheel, 0.8);
    MemoryStream saved;
    ASSERT_EQ(p.getState(&saved), kResultOk);
    p.setParamNormalized(kModWheel, 0.1);
    p.setParamNormalized(kPitchWheel, 0.3);

    const std::string& text = saved.bytes;
    const std::size_t body = text.find('\n') + 1; // the engine's text after the program line
    engine.setStateInfo(text.data() + body, static_cast<std::int32_t>(text.size() - body), 0);
    EXPECT_NEAR(p.getParamNormalized(kModWheel), 0.1, 1e-6);
    EXPECT_NEAR(p.getParamNormalized(kPitchWheel), 0.3, 1e-6);

    MemoryStream in(text);
    ASSERT_EQ(p.setState(&in), kResultOk);
    EXPECT_NEAR(p.getParamNormalized(kModWheel), 0.6, 1e-6);
    EXPECT_NEAR(p.getParamNormalized(kPitchWheel), 0.8, 1e-6);
}

} // namespace

namespace
{
// A saved state that differs from a fresh instance in an instance setting (control source
// A's controller) and in a locked parameter.
struct ProjectState
{
    std::string bytes;
    std::int32_t control = -1, locked = -1;
    float lockedValue = 0.0f;
};

ProjectState projectState()
{
    ProjectState s;
    Plugin plugin;
    SarvoPro_AudioMan& e = *plugin.processor->getEngine();
    const AM_ParamInfo* control = e.findParameter("PCore", "CtrlA");
    const int32 visible = firstContinuousParameter(e);
    if (!control || visible < 0) return s;
    const AM_ParamInfo* locked = e.getParamInfo(visible, true);
    s.control = control->ParamID;
    s.locked = locked->ParamID;
    e.setParameterValue(s.control, 7.0f, false);
    e.setParameterValue(s.locked, locked->minValue + 0.25f * (locked->maxValue - locked->minValue), false);
    s.lockedValue = e.getParameterValue(s.locked, false);
    e.getParaMan()->getParamInfoMutable(s.locked)->flags |= kParam_Locked;
    MemoryStream out;
    if (plugin.processor->getState(&out) == kResultOk) s.bytes = out.bytes;
    return s;
}

// Whether a load restored the project's locks and instance settings (a load in song) or
// kept the instance's, as a sound the user loads does.
bool restoredAsProject(AM_VST3_Processor& p, const ProjectState& s)
{
    SarvoPro_AudioMan& e = *p.getEngine();
    const bool control = e.getParameterValue(s.control, false) == 7.0f;
    const bool locked = (e.getParamInfo(s.locked, false)->flags & kParam_Locked) != 0;
    EXPECT_EQ(control, locked);
    if (locked)
    {
        EXPECT_FLOAT_EQ(e.getParameterValue(s.locked, false), s.lockedValue);
    }
    return control && locked;
}
} // namespace

// A load belongs to a project when it comes within the instance's first second, or always
// under Cakewalk; other loads are sounds.
TEST(Vst3State, LoadsInSongRestoreLocksAndInstanceSettings)
{
    const ProjectState saved = projectState();
    ASSERT_FALSE(saved.bytes.empty());
    const struct
    {
        const char* name;
        const char* hostName; // null: the test program's own
        std::int64_t ageMs;
        bool inSong;
    } cases[] = {
        {"right after creation", nullptr, 0, true},
        {"five seconds after creation", nullptr, 5000, false},
        {"Cakewalk, five seconds after creation", "cakewalk", 5000, true},
    };
    for (const auto& c : cases)
    {
        Plugin plugin;
        AM_VST3_Processor& p = *plugin.processor;
        if (c.hostName) p.getEngine()->setHostName(c.hostName);
        p.setInitialisationTime(p.getInitialisationTime() - c.ageMs);
        MemoryStream in(saved.bytes);
        ASSERT_EQ(p.setState(&in), kResultOk) << c.name;
        EXPECT_EQ(restoredAsProject(p, saved), c.inSong) << c.name;
    }
}

// The first second is a second of elapsed time, not the calendar second the instance was
// created in: a project load a fraction of a second later, after the clock's second has
// turned, still belongs to the project.
TEST(Vst3State, TheFirstSecondIsElapsedTime)
{
    const ProjectState saved = projectState();
    ASSERT_FALSE(saved.bytes.empty());
    using namespace std::chrono;
    const auto sinceEpoch = []
    { return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count(); };
    // Created late in a clock second, loaded just after the next one began.
    while (sinceEpoch() % 1000 < 650 || sinceEpoch() % 1000 >= 700)
        std::this_thread::sleep_for(milliseconds(1));
    const auto start = sinceEpoch() / 1000;
    const auto created = steady_clock::now();
    Plugin plugin;
    while (sinceEpoch() / 1000 == start)
        std::this_thread::sleep_for(milliseconds(5));
    if (steady_clock::now() - created > milliseconds(900))
    {
        GTEST_SKIP() << "the instance took too long to build";
    }
    MemoryStream in(saved.bytes);
    ASSERT_EQ(plugin.processor->setState(&in), kResultOk);
    EXPECT_TRUE(restoredAsProject(*plugin.processor, saved));
}
