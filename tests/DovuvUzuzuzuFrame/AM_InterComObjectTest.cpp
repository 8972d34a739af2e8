/*
 * Drives the test engine's message queue, audio preferences and MIDI-assignment map with text
 * messages, and reads the effects back from the queue, the objects and the captured log. A message
 * has the form \@addressee\#command\+body; send() hands one in and drain() takes the oldest
 * waiting one out. QueueRig prepares the engine, a temporary support folder and the provider that
 * resolves parameter names, and undoes the global changes afterwards. The two preference tests at
 * the end work without that fixture.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>

#include "AM_FrameLogCapture.h"
#include "AM_ParaManTestEngine.h"
#include "ObjectLibrary/AM_DirectoryFinderHook.h"

namespace
{
std::string drain(AM_InterComObject& queue)
{
    std::lock_guard lock(AM_InterComObject::interComMutex());
    const char* m = queue.nextMessage();
    return m ? std::string(m) : std::string("<none>");
}

void send(ParaManTestEngine& e, const char* text)
{
    // The length counts the terminating zero: \@ViewMan\#S\+hello has 19 characters and is passed
    // as 20.
    std::int32_t local = 0;
    e.interCom->setParameterComplex(local, text, static_cast<std::int32_t>(std::strlen(text) + 1));
}

// Names of the test engine's parameters for MIDI-assignment lines.
class EngineProvider : public AM_MIDIAssign::Provider
{
public:
    explicit EngineProvider(ParaManTestEngine& e) : engine(e) {}
    std::int32_t getNumParameters() const override { return engine.paraMan->getNumParams(); }
    std::optional<Parameter> getParameter(std::int32_t index) const override
    {
        // A null info, as for an index the manager does not know, becomes nullopt, so p is not
        // read.
        const AM_ParamInfo* p = engine.paraMan->getParamInfo(index);
        if (!p) return std::nullopt;
        return Parameter{p->ParamID, p->ownerIndex, {p->shortName}, p->longName};
    }
    std::optional<Module> findModule(std::string_view shortName) const override
    {
        // Linear search by short name; if two modules shared one, the first in engine.modules
        // would win.
        for (AM_AudioObject* m : engine.modules)
            if (shortName == m->getShortName())
                return Module{m->moduleIndex, m->getShortName(), m->getName()};
        return std::nullopt;
    }
    std::optional<Module> getModule(std::int32_t number) const override
    {
        AM_AudioObject* m = engine.getModule(number);
        if (!m) return std::nullopt;
        return Module{m->moduleIndex, m->getShortName(), m->getName()};
    }
    // Held by reference, so the engine has to outlive any use of the provider.
    ParaManTestEngine& engine;
};

// The finder is a free function without a context argument, so the folder reaches it through this
// global. While it is empty, the finder answers nothing.
std::filesystem::path gSupport;
std::optional<std::filesystem::path> finder(std::int32_t type, std::int32_t, std::string_view,
                                            std::string_view, std::string_view, std::int32_t)
{
    // Directory type 8 is the one answered; other types get nullopt, as if no such directory
    // existed.
    if (type != 8 || gSupport.empty()) return std::nullopt;
    return gSupport;
}

// Fixture that swaps the process-wide directory finder for the time of one test, so that files the
// engine writes through it land in a temporary folder.
struct QueueRig : ::testing::Test
{
    ParaManTestEngine engine;
    ParaManTestModule* flt = nullptr;
    std::unique_ptr<EngineProvider> provider;
    AM_DirectoryFinder previous = nullptr;

    void SetUp() override
    {
        // The process id keeps test programs that run at the same time apart. Tests within one
        // process reuse the name, which is why TearDown removes the folder.
        gSupport = std::filesystem::temp_directory_path() / ("sarvo-icom-" + std::to_string(::getpid()));
        std::filesystem::create_directories(gSupport);
        previous = setDirectoryFinder(&finder);
        // Supplies the target that the assignment lines call VCF:Cutoff: the part before the colon
        // is the module's short name.
        flt = engine.addModule("VCF: Filter");
        flt->addParam("Cutoff", kParamKind_Float, 0, 1, 0, kParam_Automatable | kParam_ModTarget);
        engine.setup();
        engine.prefs = new AM_PreferencesAudio(engine.info);
        provider = std::make_unique<EngineProvider>(engine);
        engine.provider = provider.get();
    }
    void TearDown() override
    {
        // The old finder goes back in before the folder is deleted and the path cleared, so later
        // tests do not see this one.
        setDirectoryFinder(previous);
        std::filesystem::remove_all(gSupport);
        gSupport.clear();
    }
};
} // namespace

// The queue holds 63 messages. The 64th is logged and dropped, and the numbered bodies show that
// the earlier ones stay intact and come out in the order they went in.
TEST_F(QueueRig, SixtyThreeMessagesWaitAndTheNextIsRefused)
{
    AM_FrameLogCapture log;
    for (int k = 0; k < 63; ++k)
        engine.interCom->queueMessage("ViewMan", "S", std::to_string(k).c_str());
    EXPECT_EQ(engine.interCom->queuedCount(), 63.0f);
    engine.interCom->queueMessage("ViewMan", "S", "lost");
    EXPECT_EQ(log.count("Too many messages queued"), 1);
    for (int k = 0; k < 63; ++k)
        EXPECT_EQ(drain(*engine.interCom), "\\@ViewMan\\#S\\+" + std::to_string(k));
    EXPECT_EQ(drain(*engine.interCom), "<none>");
    EXPECT_EQ(engine.interCom->queuedCount(), 0.0f);

    // The count is also the "MSGqd" meter, read through the manager.
    engine.interCom->queueMessage("ViewMan", "S", "again");
    EXPECT_EQ(engine.paraMan->getParamValue(engine.id("iCom", "MSGqd")), 1.0f);
}

// Three threads with 20 messages make 60, below the limit of 63, so a missing message cannot be a
// refused one. The bodies differ (0 to 19, 100 to 119, 200 to 219), so the set's size shows a
// loss; the order between threads is left open.
TEST_F(QueueRig, ProducersOnSeveralThreadsLoseNothing)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back(
            [this, t]
            {
                for (int k = 0; k < 20; ++k)
                    engine.interCom->queueMessage("ViewMan", "T", std::to_string(t * 100 + k).c_str());
            });
    for (auto& th : threads)
        th.join();
    std::set<std::string> seen;
    for (std::string m = drain(*engine.interCom); m != "<none>"; m = drain(*engine.interCom))
        seen.insert(m);
    EXPECT_EQ(seen.size(), 60u);
}

TEST_F(QueueRig, PreferencesAnswerARequestThroughTheQueue)
{
    // One message can name several addressees, separated by a comma.
    send(engine, "\\@AudioMan,Preferences\\#COM_REQUEST_AUDIO_PREF\\+MPE Pitch Bend Range");
    EXPECT_EQ(drain(*engine.interCom),
              "\\@ViewMan\\#COM_AUDIO_PREF_STATE_REPORT\\+MPE Pitch Bend Range:+/-48");

    send(engine, "\\@AudioMan\\#COM_SET_AUDIO_PREF\\+ResetMidiCtrls:NO");
    // A set request has the body name:value. The choice reaches the engine's override slots as a
    // number, here 0 for NO and below 2 for SMOOTH, while the preference itself keeps the label.
    EXPECT_EQ(engine.overrides[10], 0);
    EXPECT_EQ(engine.prefs->findPreference("ResetMidiCtrls")->label, "NO");
    send(engine, "\\@AudioMan\\#COM_SET_AUDIO_PREF\\+SmoothMidiCtrls:SMOOTH");
    EXPECT_EQ(engine.overrides[4], 2);
}

TEST_F(QueueRig, AddresseesAndBroadcastMasks)
{
    struct Viewer : AM_Object
    {
        Viewer() { flags = 0x100; }
        std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t, void*) override
        {
            // Records a body when the sender really is an inter-com message and the message number
            // matches; other host traffic is ignored.
            if (auto* m = dynamic_cast<AM_IInterComMessage*>(sender); m && message == kMsg_InterCom)
                bodies.push_back(m->getBody());
            return 0;
        }
        std::vector<std::string> bodies;
    } viewer;
    engine.host.addObject(&viewer);
    // Drops what was recorded before this point, so the emptiness check below speaks of the send
    // calls alone.
    engine.messages.clear();
    AM_FrameLogCapture log;

    send(engine, "\\@ViewMan\\#S\\+hello");
    EXPECT_EQ(viewer.bodies, std::vector<std::string>{"hello"});
    EXPECT_TRUE(engine.messages.empty()) << "mask 0x100 does not reach the engine";

    // The body cannot add addressees to its own message.
    send(engine, "\\@Nobody\\#S\\+x\\@ViewMan\\#T");
    EXPECT_EQ(viewer.bodies.size(), 1u);
    EXPECT_EQ(log.count("addressee not found for name: \"Nobody\""), 1);

    send(engine, "no addressee at all");
    EXPECT_EQ(viewer.bodies.size(), 1u);
    // The viewer is a local object, so the host must let go of it before the test returns. The
    // checks above are all EXPECT, which lets a failing test still get here.
    engine.host.removeObject(&viewer);
}

TEST_F(QueueRig, MidiAssignEditsAreCheckedBeforeTheyChangeAnything)
{
    AM_FrameLogCapture log;
    send(engine, "\\@Preferences\\#ADD_MIDI_ASSIGN\\+garbage");
    // The map does not exist until the first valid line creates it, so code that reads it must
    // expect null.
    EXPECT_EQ(engine.prefs->midiAssign(), nullptr);
    EXPECT_EQ(engine.interCom->queuedCount(), 0.0f) << "an unparsable line is not announced";

    send(engine, "\\@Preferences\\#ADD_MIDI_ASSIGN\\+1:74=VCF:Cutoff, normal, 0, Continuous7bit, No");
    ASSERT_NE(engine.prefs->midiAssign(), nullptr);
    AM_MIDIAssign& map = *engine.prefs->midiAssign();
    ASSERT_EQ(map.assignmentCount, 1);
    EXPECT_EQ(map.assignments[0].controller, 74);
    EXPECT_EQ(map.assignments[0].parameter, engine.id("VCF", "Cutoff"));
    const auto file = getMidiAssignPath("ostra", "SarvoPro", "Sarvo Pro");
    ASSERT_TRUE(file.has_value());
    EXPECT_TRUE(std::filesystem::exists(*file)) << "the map is written after the change";
    // One change queues three announcements in this order. Comparing rfind(prefix, 0) with 0 means
    // "starts with", so the text after \+ is not checked.
    for (const char* to : {"Preferences", "MidiLearnPane", "MidiAssignMenu"})
        EXPECT_EQ(drain(*engine.interCom).rfind(std::string("\\@") + to + "\\#MIDI_ASSIGN_MAP_CHANGED\\+", 0),
                  0u);

    // The number before -> is the index of the entry to replace. The map holds just entry 0, so
    // 1-> is logged and refused, while 0-> below changes the controller to 75.
    send(engine,
         "\\@Preferences\\#SINGLE_MIDI_ASSIGN_CHANGED\\+1->1:75=VCF:Cutoff, normal, 0, Continuous7bit, No");
    EXPECT_EQ(log.count("wtf are you sending me?"), 1);
    send(engine,
         "\\@Preferences\\#SINGLE_MIDI_ASSIGN_CHANGED\\+0->1:75=VCF:Cutoff, normal, 0, Continuous7bit, No");
    EXPECT_EQ(map.assignments[0].controller, 75);
    // Empties the queue so that the prefix checks further down meet the announcements of the next
    // request and not those of this edit.
    while (drain(*engine.interCom) != "<none>")
    {
    }

    // Sets the count directly to reach the limit without 1022 further messages. The next add is
    // refused and the count stays at 1023.
    map.assignmentCount = 1023;
    send(engine, "\\@Preferences\\#ADD_MIDI_ASSIGN\\+1:76=VCF:Cutoff, normal, 0, Continuous7bit, No");
    EXPECT_EQ(log.count("error: too many midi assigns. cannot set any more!"), 1);
    EXPECT_EQ(map.assignmentCount, 1023);
    for (const char* to : {"Preferences", "MidiLearnPane", "MidiAssignMenu"})
        EXPECT_EQ(drain(*engine.interCom).rfind(std::string("\\@") + to + "\\#MIDI_ASSIGN_MAP_CHANGED\\+", 0),
                  0u)
            << "the views that asked read the map again";
    // Back to the one real entry, so that deleting index 0 leaves an empty map.
    map.assignmentCount = 1;

    send(engine, "\\@Preferences\\#SINGLE_MIDI_ASSIGN_DELETED\\+0");
    EXPECT_EQ(map.assignmentCount, 0);
}

TEST(AudioPreferences, FileValuesAndCarriedOptions)
{
    AM_ParaManPluginInfo withA;
    withA.names.subName.assign("Sarvo Pro");
    withA.defaultControllers = true;
    AM_PreferencesAudio prefs(withA);
    AudioPreferenceExtractor extractor(&prefs);
    AM_FrameLogCapture log;
    extractor.setPreference("AudioPrefs", "SmoothMidiCtrls", "SMOOTH", 0, AM_Preferences::kKindAudio, false);
    EXPECT_EQ(prefs.findPreference("SmoothMidiCtrls")->number, 2);
    // A value that matches no label keeps the earlier choice and logs twice, once for the value
    // and once for the preference. An unknown preference name, as below, logs just the second
    // message.
    extractor.setPreference("AudioPrefs", "SmoothMidiCtrls", "light", 0, AM_Preferences::kKindAudio, false);
    EXPECT_EQ(prefs.findPreference("SmoothMidiCtrls")->label, "SMOOTH");
    EXPECT_EQ(log.count("didn't find matching preference value for \"light\""), 1);
    EXPECT_EQ(log.count("didn't find matching preference for \"SmoothMidiCtrls\""), 1);
    extractor.setPreference("AudioPrefs", "HQ Default", "YES", 0, AM_Preferences::kKindAudio, false);
    EXPECT_EQ(log.count("didn't find matching preference for \"HQ Default\""), 1);
    EXPECT_EQ(log.count("preference value for \"YES\""), 0);
    extractor.setPreference("X", "SmoothMidiCtrls", "OFF", 0, 0, false);
    EXPECT_EQ(prefs.findPreference("SmoothMidiCtrls")->label, "SMOOTH") << "only kind 3 is read";

    EXPECT_EQ(prefs.findPreference("Control A Default")->number, 2);
    EXPECT_EQ(prefs.findPreference("MPE Timbre Default")->label, "CC 74 Sound 5");
    char text[128];
    ASSERT_TRUE(prefs.getPreferenceText(text, "SmoothMidiCtrls"));
    EXPECT_STREQ(text, "SmoothMidiCtrls:SMOOTH");
    EXPECT_FALSE(prefs.getPreferenceText(text, "Output Clipper Threshold"));

    // The plugin info decides which options exist. This one leaves defaultControllers unset and
    // switches latency compensation off; both options looked up below come back as null, and 10
    // options are carried instead of 15.
    AM_ParaManPluginInfo plain;
    plain.noLatencyCompensation = true;
    AM_PreferencesAudio other(plain);
    EXPECT_EQ(other.findPreference("Control A Default"), nullptr);
    EXPECT_EQ(other.findPreference("RT Latency Compensation"), nullptr);
    EXPECT_EQ(other.numCarried(), 10);
    EXPECT_EQ(prefs.numCarried(), 15);
}

TEST(AudioPreferences, ControllerDefaultsReachTheCoreParameters)
{
    ParaManTestEngine engine;
    engine.prefs = new AM_PreferencesAudio(engine.info);
    // Chosen before setup, because the parameter info is read after it: "CC 1 Mod Wheel" then
    // shows up as default value 1 for control B and as entry 1 of controlCC.
    engine.prefs->setPreference("Control B Default", "CC 1 Mod Wheel");
    engine.setup();
    const AM_ParamInfo* b = engine.paraMan->getParamInfo(AM_ParaMan::kCtrlB);
    EXPECT_EQ(b->defaultValue, 1.0f);
    EXPECT_EQ(b->maxValue, 119.0f);
    EXPECT_EQ(engine.paraMan->controlCC[1], 1);
}
