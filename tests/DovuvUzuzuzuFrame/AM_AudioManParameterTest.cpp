/*
 * Exercises a small engine with two test modules, FLT and VCA, through its parameter, preset,
 * message and preference calls. Most tests share a fixture that engages the engine first; tests
 * that must change the engine before that point build their own. A parameter can be addressed by
 * module and name, by internal id or by host index, and a trailing bool picks between the last two
 * numberings. Bad input is checked in two ways: by the neutral result it gives and by the text it
 * leaves in a log capture, which counts from the moment it is constructed, so it is placed just
 * before the calls of interest.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <utility>

#include "AM_AllocationCounter.h"
#include "AM_AudioManTestEngine.h"
#include "AM_FrameLogCapture.h"

namespace
{
class AM_AudioManParameters : public ::testing::Test
{
protected:
    // Ids, host indices and modulation source indices are looked up after this, so a test that has
    // to configure the engine before engage() cannot use this fixture.
    void SetUp() override { engine.engage(); }

    // Returns a reference to the engine's own record, not a copy, which lets tests compare
    // addresses and see later edits through it. A helper that returns a value cannot use ASSERT,
    // so a failed lookup is recorded by EXPECT and the caller goes on with the dummy instead of
    // dereferencing null.
    const AM_ParamInfo& info(const char* module, const char* name)
    {
        const AM_ParamInfo* p = engine.findParameter(module, name);
        EXPECT_NE(p, nullptr) << module << ":" << name;
        return p ? *p : dummy;
    }
    std::int32_t id(const char* module, const char* name) { return info(module, name).ParamID; }

    // Declared before the engine so that it is constructed first and destroyed last; the tables
    // thus outlive the engine.
    AM_EngineTables tables;
    AM_TestEngine engine;
    // Stand-by result of a failed lookup; value-initialised, so its fields can be read.
    AM_ParamInfo dummy{};
};
} // namespace

TEST_F(AM_AudioManParameters, LookupsByNameIdAndHostIndex)
{
    const AM_ParamInfo& cutoff = info("FLT", "Cutoff");
    EXPECT_EQ(cutoff.ownerIndex, engine.filter->getModuleIndex());
    EXPECT_EQ(engine.getParameterId("FLT", "Cutoff"), cutoff.ParamID);
    // The owner's module index plus the module's local parameter number leads to the same id as
    // the name does.
    EXPECT_EQ(engine.findParameterIndex(cutoff.ownerIndex, AM_TestModule::kCutoff), cutoff.ParamID);
    // Comparing addresses proves that each route reaches the same record, not merely one with
    // equal contents.
    EXPECT_EQ(engine.findParameter(engine.filter->getModuleIndex(), "Cutoff"), &cutoff);
    EXPECT_NE(engine.findParameter("VCA", "Cutoff"), &cutoff);
    EXPECT_EQ(engine.findParameterByName("Cutoff"), &cutoff); // first module of the tree order
    EXPECT_EQ(engine.findModuleIndex("VCA"), engine.amp->getModuleIndex());
    EXPECT_EQ(engine.findModuleByName("VCA"), engine.amp);
    EXPECT_EQ(engine.getModuleByIndex(engine.amp->getModuleIndex()), engine.amp);

    // Opened after the successful lookups, so the counts below belong to the failing ones alone.
    AM_FrameLogCapture log;
    EXPECT_EQ(engine.findParameter("NONE", "Cutoff"), nullptr); // missing module: silent
    EXPECT_EQ(engine.findParameter("FLT", "Nope"), nullptr);
    EXPECT_EQ(engine.getParameterId("FLT", "Nope"), -1);
    EXPECT_EQ(engine.findParameterIndex(cutoff.ownerIndex, 99), -1);
    // The two lookups of Nope log different texts. One hit for each shows that findParameter and
    // getParameterId do not also trigger the other's message.
    EXPECT_EQ(log.count("ALERT! AM_AudioMan::findParameter can't find FLT:Nope"), 1);
    EXPECT_EQ(log.count("ALERT: can't find param FLT Nope"), 1);
    EXPECT_EQ(log.count("can't find NONE"), 0);

    // The published numbering is the host list; its last index is the count minus one.
    const std::int32_t published = engine.getNumParams(true);
    ASSERT_GT(published, 0);
    // With true the index is a position in the host list, with false it is the ParamID. Passing
    // one kind with the wrong flag would address another parameter or none.
    EXPECT_EQ(engine.getParamInfo(cutoff.hostIndex, true), &cutoff);
    EXPECT_EQ(engine.getParamInfo(published, true), nullptr);
    EXPECT_EQ(engine.getParamInfo(-1, false), nullptr);
    EXPECT_EQ(engine.getParamInfo(engine.getNumParams(false), false), nullptr);
    // Three requests were out of range: one past the host list, -1, and one past the internal
    // list. A lower bound is used, so additional reports do not fail the test.
    EXPECT_GE(log.count("ALERT! Something is requesting unknown ParamInfo"), 3);
}

TEST_F(AM_AudioManParameters, SetParameterValueSanitisesAndConverts)
{
    const std::int32_t cutoff = id("FLT", "Cutoff");
    const std::int32_t mode = id("FLT", "Mode");
    const std::int32_t steps = id("FLT", "Steps");
    const std::int32_t level = id("FLT", "Level");

    // Range and step rules are applied on writing, so what is read back can differ from what was
    // written: 50000 is limited to 20000, 2.4 becomes the whole number 2, and 5 on Steps comes
    // back as 8.
    engine.setParameterValue(cutoff, 50000.0f, false);
    EXPECT_FLOAT_EQ(engine.getParameterValue(cutoff, false), 20000.0f);
    engine.setParameterValue(mode, 2.4f, false);
    EXPECT_FLOAT_EQ(engine.getParameterValue(mode, false), 2.0f);
    engine.setParameterValue(steps, 5.0f, false);
    EXPECT_FLOAT_EQ(engine.getParameterValue(steps, false), 8.0f);

    engine.setParameterValueNormalized(level, 0.25f, false);
    EXPECT_FLOAT_EQ(engine.getParameterValue(level, false), 0.25f);
    // The same parameter is now written through its host index. Reading 0.75 back through both
    // numberings shows that they share one stored value.
    const std::int32_t hostLevel = info("FLT", "Level").hostIndex;
    engine.setParameterValueNormalized(hostLevel, 0.75f, true);
    EXPECT_FLOAT_EQ(engine.getParameterValue(hostLevel, true), 0.75f);
    EXPECT_FLOAT_EQ(engine.getParameterValue(level, false), 0.75f);

    {
        AM_FrameLogCapture log;
        // NaN fails every ordered comparison, so a plain range check would not catch it. It is
        // reported and replaced by 0, which then ends up at the lower limit of Cutoff, 20.
        engine.setParameterValue(cutoff, std::numeric_limits<float>::quiet_NaN(), false);
        EXPECT_EQ(log.count("ALERT! NAN passed to setParameterValue for id: " + std::to_string(cutoff)), 1);
        // 0 goes to the parameter manager, which limits it to the range.
        EXPECT_FLOAT_EQ(engine.getParameterValue(cutoff, false), 20.0f);
        // The count is one past the last valid index. The write is reported and has no target.
        engine.setParameterValue(engine.getNumParams(false), 1.0f, false);
        EXPECT_EQ(
            log.count("ALERT! AM_AudioMan::setParameterValue - Something is requesting unknown ParamInfo"),
            1);
        // Reading an invalid index gives 0, which a caller cannot tell from a real value of 0.
        EXPECT_EQ(engine.getParameterValue(-5, false), 0.0f);
    }
    // The NaN write was the last one to reach a real parameter, after Level had been written. The
    // write to the unknown index and the reads do not move this marker.
    EXPECT_EQ(engine.lastTouchedParameter, cutoff);
}

TEST_F(AM_AudioManParameters, ValueTextsAndNames)
{
    const std::int32_t mode = id("FLT", "Mode");
    engine.setParameterValue(mode, 1.0f, false);
    EXPECT_EQ(engine.getValueName(mode, false), "Lowpass"); // minimum 1 names value 1 first
    engine.setParameterValue(mode, 3.0f, false);
    EXPECT_EQ(engine.getValueName(mode, false), "Bandpass");
    EXPECT_EQ(engine.getValueName(id("FLT", "Cutoff"), false), "n/a");
    EXPECT_EQ(engine.getValueName(-1, false), "n/a");

    const AM_Name32* names = nullptr;
    // Returns the number of names and points the caller's pointer at the first of them.
    EXPECT_EQ(engine.getValueNames(mode, &names, false), 3);
    ASSERT_NE(names, nullptr);
    EXPECT_FLOAT_EQ(engine.getValueForValueString(mode, "Highpass", false), 2.0f);
    AM_FrameLogCapture log;
    // Failure is reported as 0, which lies below this parameter's minimum of 1. The exact match
    // here differs from parseValueText, which accepts "h" or "BAND".
    EXPECT_FLOAT_EQ(engine.getValueForValueString(mode, "highpass", false), 0.0f); // case counts
    EXPECT_EQ(log.count("has no value highpass"), 1);

    // Custom unit after engage: an int with value names shows its names.
    EXPECT_EQ(info("FLT", "Mode").unitType, kUnit_Custom);
    // The current value is still 3 from above. The next call formats the value it is given, 2,
    // whatever the parameter holds.
    EXPECT_EQ(engine.getCurrentValueString(mode, false).text(), "Bandpass");
    EXPECT_EQ(engine.getValueString(mode, 2.0f, false).text(), "Highpass");
    // Without a module text the generic converter speaks.
    const auto hz = engine.getValueString(id("FLT", "Cutoff"), 440.0f, false);
    EXPECT_NE(hz.text(), "");
    // An invalid index still yields a usable object, with the placeholders left in its template.
    EXPECT_EQ(engine.getValueString(-1, 0.0f, false).templateText(), "{value} {unit}");
}

TEST_F(AM_AudioManParameters, ParseValueTextNeverThrows)
{
    const std::int32_t mode = id("FLT", "Mode");
    const std::int32_t cutoff = id("FLT", "Cutoff");
    const std::int32_t level = id("FLT", "Level");
    // The "+" and "-" rows step from the current value, so it has to be known: from 2 they give 3
    // and 1. That "-" gives 1 after "+" gave 3 also shows that parsing does not store its result.
    engine.setParameterValue(mode, 2.0f, false);
    struct Case
    {
        std::int32_t index;
        const char* text;
        bool normalized;
        bool valid;
        float value;
    };
    // Two kinds of large number are kept apart. A number that can be represented but is out of
    // range is limited, as 1e9 becomes 20000 for Cutoff, while one that overflows its type, such
    // as 1e999, is invalid. A comma works as the decimal separator, so "440,5" is 440.5.
    const Case cases[] = {
        {mode, "h", false, true, 2.0f}, // first name with that prefix, any case
        {mode, "BAND", false, true, 3.0f},
        {mode, "", false, false, 0.0f}, // an empty text is no value
        {mode, "+", false, true, 3.0f},
        {mode, "-", false, true, 1.0f},
        {mode, "7", false, true, 3.0f}, // a number, limited to the range
        {mode, "0", false, true, 1.0f},
        {mode, "x", false, false, 0.0f}, // neither name nor number
        {mode, "99999999999999999999", false, false, 0.0f},
        {mode, "3", true, true, 1.0f},
        {cutoff, "440,5", false, true, 440.5f},
        {cutoff, "1e9", false, true, 20000.0f},
        {cutoff, "abc", false, false, 0.0f},
        {cutoff, "1e999", false, false, 0.0f},
        {level, "0.5", true, true, 0.5f},
        {level, "-3", true, true, 0.0f},
        {-1, "1", false, false, 0.0f},
    };
    for (const Case& c : cases)
    {
        // Declared outside the macro because EXPECT_NO_THROW runs its statement in a block of its
        // own, and the result is needed afterwards.
        AM_AudioMan::ParsedValue v;
        EXPECT_NO_THROW(v = engine.parseValueText(c.index, c.text, false, c.normalized)) << c.text;
        EXPECT_EQ(v.valid, c.valid) << c.text;
        // The value column of an invalid row is only a filler and is not compared.
        if (c.valid)
        {
            EXPECT_NEAR(v.value, c.value, 0.0001f) << c.text;
        }
    }
    // The unit text of the parameter's display is ignored in the input (shown at the value
    // typed, so the display's unit is the one the number is in).
    engine.setParameterValue(cutoff, 250.0f, false);
    const auto shown = engine.getCurrentValueString(cutoff, false);
    EXPECT_EQ(shown.unitText(), "Hz") << "the display carries the parameter's unit";
    // The check above does not stop the test, so this guard keeps the round trip from running
    // without a unit to append.
    if (!shown.unitText().empty())
    {
        const std::string typed = "250 " + std::string(shown.unitText());
        const auto v = engine.parseValueText(cutoff, typed.c_str(), false, false);
        EXPECT_TRUE(v.valid);
        EXPECT_FLOAT_EQ(v.value, 250.0f);
    }
}

TEST_F(AM_AudioManParameters, AttributeOperationsEditFlags)
{
    // The lambdas capture nothing, which is what lets them convert to plain function pointers in
    // the table.
    struct Case
    {
        const char* name;
        void (*apply)(AM_AudioMan&);
        std::uint32_t flagsBefore;
        std::uint32_t flagsAfter;
    };
    // Each row gives the flag word before and after one operation, so it checks the bits that must
    // survive as well as those that change. For hide, 0xF loses 0xC and gains 0x1000100, giving
    // 0x1000103. The two internal rows differ in one bit: passing true keeps 0x8, passing false
    // clears it.
    const Case cases[] = {
        {"hide", [](AM_AudioMan& e) { e.hideParameter("VCA", "Level"); }, 0xF, 0x1000103},
        {"presetOnly", [](AM_AudioMan& e) { e.makeParameterPresetOnly("VCA", "Level"); }, 0xF, 0x11000003},
        {"internalKeep", [](AM_AudioMan& e) { e.makeParameterInternal("VCA", "Level", true); }, 0xC,
         0x10000108},
        {"internal", [](AM_AudioMan& e) { e.makeParameterInternal("VCA", "Level", false); }, 0xC, 0x10000100},
        {"hideOnly", [](AM_AudioMan& e) { e.hideParameterOnly("VCA", "Level"); }, 0x4, 0x104},
        {"noLearn", [](AM_AudioMan& e) { e.hideParameterFromMIDILearn("VCA", "Level"); }, 0xC, 0x1000004},
        {"automatable", [](AM_AudioMan& e) { e.makeAutomatable("VCA", "Level", -1); }, 0x0, 0x4},
        {"notAutomatable", [](AM_AudioMan& e) { e.makeNotAutomatable("VCA", "Level"); }, 0xC, 0x8},
        {"pcore", [](AM_AudioMan& e) { e.makePCoreAutomatable("VCA", "Level", 5); }, 0x8100, 0x100000C},
    };
    for (const Case& c : cases)
    {
        AM_ParamInfo* p = engine.paraMan->getParamInfoMutable(id("VCA", "Level"));
        // Written straight into the live record so that every case starts from its own flags,
        // untouched by the case before. Clearing flags2 as well means that only the last row's
        // bits are left for the check after the loop.
        p->flags = c.flagsBefore;
        p->flags2 = 0;
        c.apply(engine);
        EXPECT_EQ(p->flags, c.flagsAfter) << c.name;
    }
    const AM_ParamInfo& level = info("VCA", "Level");
    EXPECT_EQ(level.flags2, (1u << 5) | (1u << 6) | (1u << 12)); // from the last case (a float)
    EXPECT_EQ(level.automationSlot, 5);

    // The arguments are minimum, maximum and default, in that order. The reference taken above
    // sees the edits without a new lookup.
    engine.setParameterRange("VCA", "Level", -1.0f, 2.0f, 0.5f);
    EXPECT_FLOAT_EQ(level.minValue, -1.0f);
    EXPECT_FLOAT_EQ(level.maxValue, 2.0f);
    EXPECT_FLOAT_EQ(level.defaultValue, 0.5f);
    // The argument is added to the maximum, not set as the new one: 2 + 3 = 5.
    engine.increaseMaxValue("VCA", "Level", 3);
    EXPECT_FLOAT_EQ(level.maxValue, 5.0f);
    engine.setParameterDefault(engine.amp, "Level", 0.125f);
    EXPECT_FLOAT_EQ(level.defaultValue, 0.125f);
    // A null module makes the call do nothing, so the default keeps the 0.125 set just before.
    engine.setParameterDefault(static_cast<AM_AudioObject*>(nullptr), "Level", 9.0f);
    EXPECT_FLOAT_EQ(level.defaultValue, 0.125f);

    AM_FrameLogCapture log;
    engine.hideParameter("VCA", "Nope");
    engine.setParameterMaximum("VCA", "Nope", 1.0f);
    EXPECT_EQ(log.count("ALERT! AM_AudioMan::hideParameter couldn't hide VCA Nope"), 1);
    EXPECT_EQ(log.count("AM_AudioMan::setParameterDefault Couldn't find param object VCA Nope"), 1);
    engine.hideParameterFromHostModulation("VCA", "Cutoff");
    EXPECT_EQ(log.count("Trying to make VCA:Cutoff not host modulatable, but it wasn't anyway"), 1);

    // The result is the number of parameters hidden, here all of the module's; an unknown module
    // gives a negative number, so 0 is not the failure value.
    const std::int32_t hidden = engine.hideModule("FLT");
    EXPECT_EQ(hidden, AM_TestModule::kCount);
    // The mask covers three flags and only one may remain: hiding sets Hidden and also clears
    // ModTarget and Automatable.
    EXPECT_EQ(info("FLT", "Mode").flags & (kParam_Hidden | kParam_ModTarget | kParam_Automatable), kParam_Hidden);
    EXPECT_LT(engine.hideModule("NONE"), 0);
}

TEST_F(AM_AudioManParameters, ShortNameChangeKeepsTheOldNameAsAlias)
{
    engine.setParameterShortname("FLT", "Cutoff", "Frequency");
    const AM_ParamInfo* p = engine.findParameter("FLT", "Frequency");
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->shortName, "Frequency");
    // Aliases are stored behind the name in the same buffer, each ended by a zero. "Frequency"
    // takes 9 characters plus its zero, so the old name starts at offset 10.
    EXPECT_STREQ(p->shortName + 10, "Cutoff");
    EXPECT_EQ(p->hasAlias, 1);
    EXPECT_EQ(engine.findParameter("FLT", "Cutoff"), p); // old presets still find it

    // Renaming to the same text keeps no alias for the equal name, but keeps the others.
    engine.setParameterShortname("FLT", "Frequency", "Frequency");
    EXPECT_STREQ(p->shortName, "Frequency");
    EXPECT_STREQ(p->shortName + 10, "Cutoff");
    // "Cutoff" fills offsets 10 to 15 and its zero is at 16. Another zero at 17 ends the list, so
    // "Frequency" was not added as an alias of itself.
    EXPECT_EQ(p->shortName[17], '\0');

    AM_FrameLogCapture log;
    // 23 characters is the longest accepted name. One of 24 is refused as a whole, not shortened,
    // and the current name stays.
    const std::string ok(23, 'a');
    const std::string tooLong(24, 'b');
    engine.setParameterShortname("FLT", "Frequency", tooLong.c_str());
    EXPECT_EQ(log.count("AM_AudioMan::setParameterShortname new shortname '" + tooLong + "' is too long"), 1);
    EXPECT_STREQ(p->shortName, "Frequency");
    engine.setParameterShortname("FLT", "Frequency", ok.c_str());
    EXPECT_EQ(std::string(p->shortName), ok);
    // A 23-character name leaves no room: the old names are not kept.
    EXPECT_EQ(p->shortName[24], '\0');
}

TEST_F(AM_AudioManParameters, ModulationSourceAliasesResolveOnce)
{
    const std::int32_t env1 = engine.findModSourceIndex("Env1");
    const std::int32_t env2 = engine.findModSourceIndex("Env2");
    const std::int32_t ctrlA = engine.findModSourceIndex("CtrlA");
    // Index 0 is the answer for a name that is not found, so a real source must be above it;
    // otherwise the alias comparisons below could pass with 0 on both sides.
    ASSERT_GT(env1, 0);
    ASSERT_GT(env2, 0);
    ASSERT_GT(ctrlA, 0);
    EXPECT_EQ(engine.findModSourceIndex("Envelope 1"), env1);
    EXPECT_EQ(engine.findModSourceIndex("ADSR2"), env2);
    EXPECT_EQ(engine.findModSourceIndex("Control A"), ctrlA);
    EXPECT_EQ(engine.findModSourceIndex("Internal Control A"), ctrlA);
    // Pairs that point at each other end after one substitution.
    EXPECT_EQ(engine.findModSourceIndex("ArpMod"), 0);
    EXPECT_EQ(engine.findModSourceIndex("Pressure"), 0);
    EXPECT_EQ(engine.findModSourceIndex("Nothing"), 0);

    // For this kind of parameter the default is a source index held as a float. The name goes
    // through the same alias lookup, so "ADSR2" stores the index of Env2.
    engine.setDefaultModulation("VCA", "Steps", "ADSR2");
    EXPECT_FLOAT_EQ(info("VCA", "Steps").defaultValue, static_cast<float>(env2));
}

TEST_F(AM_AudioManParameters, PresetFileNameAndAdapters)
{
    char buffer[64];
    engine.setPresetFileName("My Patch.kpz");
    engine.getPresetFileName(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "My Patch");
    engine.setPresetFileName("Other.fxp");
    // The size includes the closing zero, so a buffer of 4 receives three characters.
    engine.getPresetFileName(buffer, 4);
    EXPECT_STREQ(buffer, "Oth");
    // An empty name is not handed back as empty; readers get "initialize" instead.
    engine.setPresetFileName("");
    engine.getPresetFileName(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "initialize");

    struct Adapter : AM_PresetAdapter
    {
        explicit Adapter(std::string n) : name(std::move(n)) {}
        const char* getName() const override { return name.c_str(); }
        std::string name;
    };
    // The return value is the slot taken, 0 to 15.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(engine.addPresetAdapter(new Adapter("A" + std::to_string(i))), i);
    // The list is full after 16 adapters, and the returned 16 matches no slot. A refused adapter
    // stays with the caller, which is why this one is deleted here and the accepted ones are not.
    auto* extra = new Adapter("extra");
    EXPECT_EQ(engine.addPresetAdapter(extra), 16);
    delete extra;
    ASSERT_NE(engine.findPresetAdapter("A7"), nullptr);
    EXPECT_STREQ(engine.findPresetAdapter("A7")->getName(), "A7");
    EXPECT_EQ(engine.findPresetAdapter("extra"), nullptr);
}

TEST_F(AM_AudioManParameters, MessagesAndOverrides)
{
    // Records what comes back. Both fields start at -1, so a reply that does not arrive cannot
    // look like a valid one.
    struct Sender : AM_Object
    {
        std::int32_t receiveMessage(AM_Object*, std::uint32_t message, std::int32_t value, void*) override
        {
            got = static_cast<std::int32_t>(message);
            gotValue = value;
            return 0;
        }
        std::int32_t got = -1;
        std::int32_t gotValue = -1;
    } sender;
    // The engine answers by calling receiveMessage on the sender, with the value it was given, 25,
    // as the message number.
    engine.receiveMessage(&sender, kMsg_ReplyRequest, 25, nullptr);
    EXPECT_EQ(sender.got, 25);
    EXPECT_EQ(sender.gotValue, 34);

    AM_FrameLogCapture log;
    // An unknown number is reported but still stored in the process record, so code that reads the
    // record must cope with values outside the named ones.
    engine.setOverride(AM_AudioMan::kOverride_VectorExtension, 9);
    EXPECT_EQ(log.count("Switching Instruction set to:"), 1);
    EXPECT_EQ(log.count("unknown?!? (9)"), 1);
    EXPECT_EQ(engine.processRecord->vectorExtension, 9);
    engine.setOverride(AM_AudioMan::kOverride_VectorExtension, 7);
    EXPECT_EQ(log.count("AVX2"), 1);
    engine.setOverride(AM_AudioMan::kOverride_SmoothingMode, 3);
    EXPECT_EQ(engine.processRecord->smoothingMode, 3);
    EXPECT_EQ(engine.getOverride(AM_AudioMan::kOverride_SmoothingMode), 3);

    engine.setRenderMode(1);
    // Setting the mode it already has sends no second notification, hence the single log entry.
    engine.setRenderMode(1);
    EXPECT_EQ(log.count("AM_Message_RenderModeChanged! 1"), 1);

    // A value text that matches nothing must leave the earlier state alone, so the field is set to
    // 1 first to make a wrong reset visible.
    engine.mpeRangeFromMidi = 1;
    engine.setPreference("MPE Pitch Bend Range", "x-not-a-value");
    EXPECT_EQ(engine.mpeRangeFromMidi, 1);
    engine.setPreference("No Such Preference", "1");
    EXPECT_EQ(log.count("AM_AudioMan setPreference called but didn't find matching preference for \"No Such "
                        "Preference\""),
              1);
}

namespace
{
// A queued message as the queue hands it to the engine (kMsg_InterCom).
struct QueuedText : AM_Object, AM_IInterComMessage
{
    // Keeps the bare pointers without copying, so both texts must outlive the message. The tests
    // pass string literals, which do.
    QueuedText(const char* s, const char* b) : subject(s), body(b) {}
    const char* getSubject() const override { return subject; }
    const char* getBody() const override { return body; }
    const char* subject;
    const char* body;
};
} // namespace

TEST_F(AM_AudioManParameters, QueuedPreferenceMessages)
{
    AM_FrameLogCapture log;
    QueuedText set("COM_SET_AUDIO_PREF", "No Such:x:y");
    engine.receiveMessage(&set, kMsg_InterCom, 0, nullptr);
    // Split at the first ':' only.
    EXPECT_EQ(log.count("didn't find matching preference value for \"x:y\""), 1);
    EXPECT_EQ(log.count("didn't find matching preference for \"No Such\""), 1);

    QueuedText noColon("COM_SET_AUDIO_PREF", "NoColon");
    engine.receiveMessage(&noColon, kMsg_InterCom, 0, nullptr);
    EXPECT_EQ(log.count("error: AM_PreferencesAudio::decodeIntercomMessage no delimiter ':' found"), 1);

    // Set to 1 so that the change to 0 can be seen: choosing a fixed range by preference switches
    // off the range taken from MIDI.
    engine.mpeRangeFromMidi = 1;
    QueuedText range("COM_SET_AUDIO_PREF", "MPE Pitch Bend Range:+/-24");
    engine.receiveMessage(&range, kMsg_InterCom, 0, nullptr);
    EXPECT_EQ(engine.mpeRangeFromMidi, 0);
    ASSERT_NE(engine.getPreference("MPE Pitch Bend Range"), nullptr);
    EXPECT_EQ(engine.getPreference("MPE Pitch Bend Range")->number, 24);

    QueuedText ask("COM_REQUEST_AUDIO_PREF", "MPE Pitch Bend Range");
    engine.receiveMessage(&ask, kMsg_InterCom, 0, nullptr);
    {
        // The mutex is held while the message is fetched and its text compared, because the
        // pointer belongs to the shared queue object. The block releases it before the next
        // message is handled.
        std::lock_guard lock(AM_InterComObject::interComMutex());
        const char* text = engine.interCom->nextMessage();
        ASSERT_NE(text, nullptr);
        // In the queued text the receiver follows \@, the subject \# and the body \+. The body has
        // the same name:value form that the set message takes.
        EXPECT_STREQ(text, "\\@ViewMan\\#COM_AUDIO_PREF_STATE_REPORT\\+MPE Pitch Bend Range:+/-24");
    }
    QueuedText askMissing("COM_REQUEST_AUDIO_PREF", "Nope");
    engine.receiveMessage(&askMissing, kMsg_InterCom, 0, nullptr);
    EXPECT_EQ(log.count("didn't find matching preference for message: Nope"), 1);

    // This engine was not engaged, so it has no InterCom yet; sending must log that and return
    // instead of using the null pointer.
    AM_TestEngine idle;
    idle.messageToInterCom("ViewMan", "X", "Y");
    EXPECT_EQ(log.count("AM_AudioMan::messageToInterCom can't send InterCom is NULL"), 1);
}

TEST(AM_AudioManSurround, OldPresetsConvertTheSurroundOption)
{
    AM_EngineTables tables;
    AM_TestEngine engine;
    // Set before engage(), so the engine is set up with six outputs from the start.
    engine.processDescription.numOutputs = 6;
    engine.engage();
    const AM_ParamInfo* option = engine.findParameter("PCore", "SurrO");
    const AM_ParamInfo* lfe = engine.findParameter("PCore", "LFEBy");
    const AM_ParamInfo* center = engine.findParameter("PCore", "CenBy");
    ASSERT_TRUE(option && lfe && center);
    // Clears both targets first so that a result cannot be left over from the case before, then
    // sets the option, since the conversion reads it when the preset message arrives. The
    // message's value is the preset's revision. The pair returned is LFEBy, then CenBy.
    auto convert = [&](float o, std::int32_t revision)
    {
        engine.setParameterValue(lfe->ParamID, 0.0f, false);
        engine.setParameterValue(center->ParamID, 0.0f, false);
        engine.setParameterValue(option->ParamID, o, false);
        engine.receiveMessage(nullptr, kMsg_PresetRead, revision, nullptr);
        return std::pair(engine.getParameterValue(lfe->ParamID, false),
                         engine.getParameterValue(center->ParamID, false));
    };
    // Option 2 turns on both targets, option 1 only the first. The later rows keep option 2 and
    // change one condition each, so unchanged zeros show that this condition alone blocks the
    // conversion.
    EXPECT_EQ(convert(2.0f, 100), std::pair(1.0f, 1.0f));
    EXPECT_EQ(convert(1.0f, 100), std::pair(1.0f, 0.0f));
    EXPECT_EQ(convert(2.0f, 16958), std::pair(0.0f, 0.0f)); // too new
    EXPECT_EQ(convert(2.0f, 0), std::pair(0.0f, 0.0f));
    // Changed after engage() on purpose: the output count is looked at when the message arrives.
    engine.processDescription.numOutputs = 2;
    EXPECT_EQ(convert(2.0f, 100), std::pair(0.0f, 0.0f)); // stereo
}

TEST(AM_AudioManAttributes, EditsMadeWhileCreatingModulesApplyBeforeTheHostList)
{
    AM_EngineTables tables;
    // Engines of one product share its published table: the plain engine leaves first.
    std::int32_t hostCount = 0;
    {
        AM_TestEngine plain;
        plain.engage();
        // Baseline with no edits; the edited engine must publish exactly one parameter fewer.
        hostCount = plain.getNumParams(true);
    }

    AM_TestEngine engine;
    // Must be assigned before engage(), which runs it during set-up. Edits made there can still
    // affect the host list and the initial values.
    engine.configure = [](AM_TestEngine& e)
    {
        e.makeNotAutomatable("FLT", "Cutoff");
        e.setParameterShortname("FLT", "Cutoff", "Freq");
        e.setParameterRange("VCA", "Level", 0.0f, 2.0f, 1.5f);
        e.setDefaultModulation("VCA", "Steps", "Envelope 2");
        e.hideParameter("VCA", "Nope");
    };
    // Opened before engage() because the failed edit on Nope is reported during it.
    AM_FrameLogCapture log;
    engine.engage();
    const AM_ParamInfo* freq = engine.findParameter("FLT", "Freq");
    ASSERT_NE(freq, nullptr);
    EXPECT_EQ(freq->flags & kParam_Automatable, 0u);
    // Without the automatable flag the parameter gets no place in the host list, and -1 marks
    // that. It stays reachable by its ParamID and by both names.
    EXPECT_EQ(freq->hostIndex, -1);
    EXPECT_EQ(engine.getNumParams(true), hostCount - 1);
    EXPECT_EQ(engine.findParameter("FLT", "Cutoff"), freq);
    const AM_ParamInfo* level = engine.findParameter("VCA", "Level");
    ASSERT_NE(level, nullptr);
    EXPECT_FLOAT_EQ(level->maxValue, 2.0f);
    // The set-up gives every parameter its default after the edits.
    EXPECT_FLOAT_EQ(engine.getParameterValue(level->ParamID, false), 1.5f);
    EXPECT_FLOAT_EQ(engine.findParameter("VCA", "Steps")->defaultValue,
                    static_cast<float>(engine.findModSourceIndex("Env2")));
    EXPECT_EQ(log.count("ALERT! AM_AudioMan::hideParameter couldn't hide VCA Nope"), 1);
}

TEST_F(AM_AudioManParameters, AudioThreadPathsAllocateNothing)
{
    const std::int32_t cutoff = id("FLT", "Cutoff");
    const std::int32_t mode = id("VCA", "Mode");
    const std::int32_t hostLevel = info("FLT", "Level").hostIndex;
    // Lookups and mode changes are done before counting begins, so that only the work repeated on
    // the audio thread is measured.
    engine.setRenderMode(1);
    engine.processRecord->swingAnchorActive = 1;
    AM_AllocationCounter::begin();
    // No test macros inside the loop, since their own allocations could be counted too.
    for (int i = 0; i < 1000; ++i)
    {
        engine.setParameterValue(cutoff, 20.0f + static_cast<float>(i), false);
        engine.setParameterValue(hostLevel, static_cast<float>(i % 100) / 100.0f, true);
        engine.setParameterValueNormalized(mode, static_cast<float>(i % 3) / 2.0f, false);
        engine.setParameterValue(cutoff, 20.0f + static_cast<float>(i), false); // unchanged: early return
        engine.receiveMessage(nullptr, kMsg_VoicesActive, 0, nullptr);
        engine.render(); // the first one runs the passive timer tick
    }
    EXPECT_EQ(AM_AllocationCounter::end(), 0);
    // The last pass has i = 999, so 20 + 999 = 1019. This confirms that the writes took effect and
    // the zero count does not come from skipped work.
    EXPECT_FLOAT_EQ(engine.getParameterValue(cutoff, false), 1019.0f);
}
