/*
 * Turns audio preference choices into shared constant value objects and keeps the current choice
 * of each carried option per AM_PreferencesAudio. An option class makes its values once per
 * process; an instance holds atomic pointers to them, filled in by the constructor, and a change
 * of preference swaps one pointer in its place. Text messages arrive through decodeIntercomMessage
 * for preferences and through receiveCom for MIDI assignments, which are parsed, put into the
 * instance's map, written to file and then announced. The extractor applies named audio
 * preferences to the same places, and the label lists at the end stand apart from the instances.
 */
#include "DovuvUzuzuzuFrame/AM_PreferencesAudio.h"

#include <cstring>
#include <initializer_list>
#include <memory>
#include <utility>

#include "DovuvUzuzuzuFrame/AM_IParaManEngine.h"
#include "DovuvUzuzuzuFrame/AM_InterComObject.h"
#include "DovuvUzuzuzuFrame/AM_ObjectHost.h"
#include "ObjectLibrary/AM_MidiCCNames.h"
#include "ObjectLibrary/AM_STD_Format.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
// Counts the live instances, so a number in the log can come round again: create two, destroy one,
// and the next one created is # 2 once more.
std::atomic<std::int32_t> gInstances{0};

// Makes one object per pair of label and number and returns plain pointers in the order given. A
// second call for the same class would add a second set of objects, which is why all() keeps the
// first result in a static.
template <class C>
std::vector<const C*> makeValues(std::initializer_list<std::pair<const char*, std::int32_t>> list)
{
    // Each class C has its own storage, since every instantiation has its own static. It owns the
    // values; when the vector grows only the unique_ptrs move, so pointers already handed out stay
    // valid.
    static std::vector<std::unique_ptr<C>> storage;
    std::vector<const C*> out;
    for (const auto& [label, number] : list)
    {
        storage.push_back(std::make_unique<C>(label, number));
        out.push_back(storage.back().get());
    }
    return out;
}

// "None" = 0, then one value per named controller, numbered with its controller.
template <class C>
std::vector<const C*> makeControllerValues()
{
    // Separate for each controller option: the four Control options and MPE_TimbreCC have the same
    // labels and numbers, but each needs objects of its own type, because the key comes from the
    // class.
    static std::vector<std::unique_ptr<C>> storage;
    std::vector<const C*> out;
    storage.push_back(std::make_unique<C>("None", 0));
    out.push_back(storage.back().get());
    for (const AM_MidiCCName& cc : getMidiCCNames())
    {
        storage.push_back(std::make_unique<C>(cc.name, cc.controller));
        out.push_back(storage.back().get());
    }
    return out;
}

// The target must have room for 32 bytes. All of them are cleared and at most 31 are copied, so
// the text is terminated even when it is cut: a 40-byte name keeps its first 31. A null source
// gives an empty string.
void copy31(char* target, const char* source)
{
    std::memset(target, 0, 32);
    if (source) std::memcpy(target, source, strnlen(source, 31));
}
} // namespace

// Defines the members of one option class. The static in all() builds the list on the first call,
// so the value pointers are the same for the whole process and can be stored without ownership.
// Override is the index applyPreference hands to the engine; with -1 it makes no such call. The
// number beside a label need not be its position: in "Number Of Threads" the label "2" has number
// 2 at position 0.
#define AM_DEFINE_OPTION(Class, Key, Override, Maker)                                                        \
    const char* Class::getKey() const                                                                        \
    {                                                                                                        \
        return Key;                                                                                          \
    }                                                                                                        \
    std::int32_t Class::getOverrideIndex() const                                                             \
    {                                                                                                        \
        return Override;                                                                                     \
    }                                                                                                        \
    const std::vector<const Class*>& Class::all()                                                            \
    {                                                                                                        \
        static const std::vector<const Class*> list = Maker;                                                 \
        return list;                                                                                         \
    }                                                                                                        \
    void Class::fillValues(std::vector<const SmartEnum*>& out) const                                         \
    {                                                                                                        \
        for (const Class* v : all())                                                                         \
            out.push_back(v);                                                                                \
    }                                                                                                        \
    const Class* Class::byLabel(const char* text)                                                            \
    {                                                                                                        \
        for (const Class* v : all())                                                                         \
            if (v->label == text) return v;                                                                  \
        return nullptr;                                                                                      \
    }

#define NO_YES makeValues<CLASS>({{"NO", 0}, {"YES", 1}})

// clang-format off
AM_DEFINE_OPTION(ControlADefaultCC, "Control A Default", -1, makeControllerValues<ControlADefaultCC>())
AM_DEFINE_OPTION(ControlBDefaultCC, "Control B Default", -1, makeControllerValues<ControlBDefaultCC>())
AM_DEFINE_OPTION(ControlCDefaultCC, "Control C Default", -1, makeControllerValues<ControlCDefaultCC>())
AM_DEFINE_OPTION(ControlDDefaultCC, "Control D Default", -1, makeControllerValues<ControlDDefaultCC>())
AM_DEFINE_OPTION(MPE_TimbreCC, "MPE Timbre Default", -1, makeControllerValues<MPE_TimbreCC>())
AM_DEFINE_OPTION(MPE_TimbrePolarity, "MPE Timbre Polarity", -1, makeValues<MPE_TimbrePolarity>({{"Unipolar", 0}, {"Bipolar", 1}}))
AM_DEFINE_OPTION(CtrlMidiBehaviour, "Ctrl MIDI Behaviour", -1, makeValues<CtrlMidiBehaviour>({{"additive", 0}, {"replace", 1}}))
AM_DEFINE_OPTION(MPE_PitchBendRange, "MPE Pitch Bend Range", -1, makeValues<MPE_PitchBendRange>({{"+/-1", 1}, {"+/-2", 2}, {"+/-3", 3}, {"+/-6", 6}, {"+/-12", 12}, {"+/-18", 18}, {"+/-24", 24}, {"+/-30", 30}, {"+/-36", 36}, {"+/-42", 42}, {"+/-48", 48}, {"+/-96", 96}}))
AM_DEFINE_OPTION(OutputClipperThreshold, "Output Clipper Threshold", -1, makeValues<OutputClipperThreshold>({{"-6 dB", 0}, {"0 dB", 1}, {"6 dB", 2}, {"12 dB", 3}}))
AM_DEFINE_OPTION(OutputClipperAlgorithm, "Output Clipper Algorithm", -1, makeValues<OutputClipperAlgorithm>({{"Bypass", 0}, {"Hard", 1}, {"Medium", 2}, {"Soft", 3}}))
AM_DEFINE_OPTION(MidiControlSmoothing, "SmoothMidiCtrls", 4, makeValues<MidiControlSmoothing>({{"OFF", 0}, {"LIGHT", 1}, {"SMOOTH", 2}}))
AM_DEFINE_OPTION(MidiControlReset, "ResetMidiCtrls", 10, makeValues<MidiControlReset>({{"NO", 0}, {"YES", 1}}))
AM_DEFINE_OPTION(ShowAlternativeParameterValueStrings, "Parameter Values", -1, makeValues<ShowAlternativeParameterValueStrings>({{"raw only", 0}, {"scaled & raw", 1}, {"scaled only", 2}}))
AM_DEFINE_OPTION(BaseLatency, "BaseLatencyBuffer16", 1, makeValues<BaseLatency>({{"NO", 0}, {"YES", 1}}))
AM_DEFINE_OPTION(PrefixParameterWithModuleName, "PrefixParamNamesWithModule", -1, makeValues<PrefixParameterWithModuleName>({{"NO", 0}, {"YES", 1}}))
AM_DEFINE_OPTION(ShortModuleName, "ShortModuleName", -1, makeValues<ShortModuleName>({{"NO", 0}, {"YES", 1}}))
AM_DEFINE_OPTION(ClapRemotePages, "ClapRemotePages", -1, makeValues<ClapRemotePages>({{"NO", 0}, {"YES", 1}}))
AM_DEFINE_OPTION(XY_AutoSetup, "XY Auto Setup", -1, makeValues<XY_AutoSetup>({{"never", 0}, {"on load", 1}, {"if empty", 2}}))
AM_DEFINE_OPTION(NKS_AutoMap, "NKS Auto Map", -1, makeValues<NKS_AutoMap>({{"NO", 0}, {"YES", 1}}))
AM_DEFINE_OPTION(NKS_ColourFit, "NKS Colour Fit", -1, makeValues<NKS_ColourFit>({{"NO", 0}, {"YES", 1}}))
AM_DEFINE_OPTION(AutoTag_Features, "Auto Tag Features", -1, makeValues<AutoTag_Features>({{"never", 0}, {"on load", 1}, {"if empty", 2}}))
AM_DEFINE_OPTION(RT_LatencyCompensation, "RT Latency Compensation", -1, makeValues<RT_LatencyCompensation>({{"NO", 0}, {"YES", 1}}))
AM_DEFINE_OPTION(Sequencer_AutoRootNote, "SequencerAutoRoot", -1, makeValues<Sequencer_AutoRootNote>({{"NO", 0}, {"YES", 1}}))
AM_DEFINE_OPTION(Multicore_NumberOfThreads, "Number Of Threads", -1, makeValues<Multicore_NumberOfThreads>({{"2", 2}, {"3", 3}, {"4", 4}, {"5", 5}, {"6", 6}, {"7", 7}, {"8", 8}}))
AM_DEFINE_OPTION(HQ_On_By_Default, "HQ Default", -1, makeValues<HQ_On_By_Default>({{"NO", 0}, {"YES", 1}}))
AM_DEFINE_OPTION(Sleepy_On_By_Default, "Sleepy Default", -1, makeValues<Sleepy_On_By_Default>({{"NO", 0}, {"YES", 1}}))
// clang-format on
#undef NO_YES
#undef AM_DEFINE_OPTION

// --- AM_PreferencesAudio -----------------------------------------------------------------

AM_PreferencesAudio::AM_PreferencesAudio(const AM_ParaManPluginInfo& description)
{
    const std::int32_t n = ++gInstances;
    copy31(productName, description.names.product.c_str());
    copy31(makerName, description.names.maker.c_str());
    copy31(subName, description.names.subName.c_str());
    AM_STD::logPrintf("new instance of  AM_PreferencesAudio created for %s # %d", subName, n);
    // The controller options are built in this order, once per process.
    ControlADefaultCC::all();
    ControlBDefaultCC::all();
    ControlCDefaultCC::all();
    ControlDDefaultCC::all();
    MPE_TimbreCC::all();

    // Appends an option's starting value. A label that byLabel did not find gives null and is left
    // out, as is anything past kMaxCarried, so every place below count holds a value and the
    // searches can use it without a null check. setPreference overwrites places but adds none, so
    // an option left out here cannot be set through it later.
    auto carry = [this](const AudioPrefEnum* v)
    {
        if (v && count < kMaxCarried) current[static_cast<std::size_t>(count++)].store(v);
    };
    // These three options have an override index, but the constructor just records the starting
    // choice and sends nothing to an engine.
    carry(MidiControlSmoothing::byLabel("LIGHT"));
    carry(MidiControlReset::byLabel("YES"));
    carry(BaseLatency::byLabel("YES"));
    // Without defaultControllers the four keys are absent from the list, not set to "None", so
    // findPreference and placeOf answer null for them.
    if (description.defaultControllers)
    {
        // The label has to equal a name from getMidiCCNames exactly. If a controller is renamed
        // there, byLabel finds nothing and the option drops out of this list without a log.
        carry(ControlADefaultCC::byLabel("CC 2 Breath"));
        carry(ControlBDefaultCC::byLabel("CC 11 Expression"));
        carry(ControlCDefaultCC::byLabel("CC 75 Sound 6"));
        carry(ControlDDefaultCC::byLabel("CC 76 Sound 7"));
    }
    // Here too the option is absent, not "NO", when the description asks for no compensation; a
    // reader has to handle null from findPreference as a case of its own.
    if (!description.noLatencyCompensation) carry(RT_LatencyCompensation::byLabel("NO"));
    carry(PrefixParameterWithModuleName::byLabel("NO"));
    carry(ShortModuleName::byLabel("YES"));
    carry(ShowAlternativeParameterValueStrings::byLabel("scaled only"));
    carry(ClapRemotePages::byLabel("YES"));
    carry(MPE_TimbreCC::byLabel("CC 74 Sound 5"));
    carry(MPE_TimbrePolarity::byLabel("Unipolar"));
    carry(MPE_PitchBendRange::byLabel("+/-48"));
}

AM_PreferencesAudio::~AM_PreferencesAudio()
{
    const std::int32_t n = --gInstances;
    AM_STD::logPrintf("AM_PreferencesAudio::~AM_PreferencesAudio(), instanceCount after destruction: %d", n);
    // The instance owns its assignment map. The exchange empties the member before the delete, so
    // no stale pointer is left in it.
    delete midiMap.exchange(nullptr);
}

std::int32_t AM_PreferencesAudio::instanceCount()
{
    return gInstances.load();
}

void AM_PreferencesAudio::setMidiAssign(AM_MIDIAssign* map)
{
    // Takes ownership of the new map and deletes the one it replaces, so the caller must free
    // neither. Null drops the current map. If the map passed in is the one already in place, old
    // equals it and nothing is deleted.
    AM_MIDIAssign* old = midiMap.exchange(map, std::memory_order_acq_rel);
    if (old != map) delete old;
}

AM_MIDIAssign* AM_PreferencesAudio::ensureMidiAssign()
{
    // Creates the map on first need without a lock. If two threads both find none, the
    // compare-exchange lets one of them install its map. The other's exchange fails and writes the
    // installed pointer into expected; it deletes its own map and returns that pointer, so both
    // callers work on the same map.
    if (AM_MIDIAssign* map = midiAssign()) return map;
    auto* made = new AM_MIDIAssign;
    AM_MIDIAssign* expected = nullptr;
    if (midiMap.compare_exchange_strong(expected, made, std::memory_order_acq_rel)) return made;
    delete made;
    return expected;
}

std::int32_t AM_PreferencesAudio::receiveMessage(AM_Object*, std::uint32_t message, std::int32_t, void*)
{
    // The message just leaves a log line; the map is not read. Without a boss the host name is
    // logged as empty.
    if (message == kMsg_MidiAssignmentsChanged)
        AM_STD::logPrintf("got the message! Host= %s", boss ? boss->getName() : "");
    return 0;
}

const AudioPrefEnum* AM_PreferencesAudio::findPreference(const char* key) const
{
    if (!key) return nullptr;
    // Each place is loaded once into v, so the key compared and the value returned belong to the
    // same object even if another thread swaps the choice in between.
    for (std::int32_t k = 0; k < count; ++k)
        if (const AudioPrefEnum* v = current[static_cast<std::size_t>(k)].load();
            std::strcmp(v->getKey(), key) == 0)
            return v;
    return nullptr;
}

// Returns the place, not its present value, so a caller can keep the address and load the current
// choice again without another search by key. That works because setPreference overwrites the
// place and leaves it where it is. The address is valid no longer than this object.
const std::atomic<const AudioPrefEnum*>* AM_PreferencesAudio::placeOf(const char* key) const
{
    if (!key) return nullptr;
    for (std::int32_t k = 0; k < count; ++k)
        if (std::strcmp(current[static_cast<std::size_t>(k)].load()->getKey(), key) == 0)
            return &current[static_cast<std::size_t>(k)];
    return nullptr;
}

// Replaces the choice for a key and returns the new value; the old one needs no release, since its
// option class owns it. A null or uncarried key gives null without a log, an unknown label gives
// null with one, and the current choice stays in both cases. Engine overrides are not touched
// here.
const AudioPrefEnum* AM_PreferencesAudio::setPreference(const char* key, const char* label)
{
    if (!key) return nullptr;
    for (std::int32_t k = 0; k < count; ++k)
    {
        const AudioPrefEnum* v = current[static_cast<std::size_t>(k)].load();
        if (std::strcmp(v->getKey(), key) != 0) continue;
        if (const AudioPrefEnum* found = v->findValue(label))
        {
            current[static_cast<std::size_t>(k)].store(found);
            return found;
        }
        AM_STD::logPrintf(
            "AM_AudioMan::setPreference called but didn't find matching preference value for \"%s\"",
            label ? label : "");
        // An option has one place in the list, so an unknown label ends the search.
        return nullptr;
    }
    return nullptr;
}

bool AM_PreferencesAudio::getPreferenceText(char* out, const char* key) const
{
    const AudioPrefEnum* v = findPreference(key);
    if (!v || !out) return false;
    // The buffer must hold 128 bytes: all are cleared and at most 127 copied, which keeps the text
    // terminated. The result looks like SmoothMidiCtrls:LIGHT, the same form that a
    // COM_SET_AUDIO_PREF body has. On a false return the buffer has not been written.
    std::memset(out, 0, 128);
    const std::string text = std::string(v->getKey()) + ":" + v->label;
    std::memcpy(out, text.data(), std::min<std::size_t>(text.size(), 127));
    return true;
}

// Stores the choice and passes it to the engine where the option has an override index. Key
// SmoothMidiCtrls with label SMOOTH finds the value with number 2 and override index 4, so the
// engine gets setOverride(4, 2). "HQ Default" has index -1 and is stored without that call.
const AudioPrefEnum* AM_PreferencesAudio::applyPreference(AM_IParaManEngine& engine,
                                                          AM_PreferencesAudio* prefs, const char* key,
                                                          const char* label)
{
    const AudioPrefEnum* v = prefs ? prefs->setPreference(key, label) : nullptr;
    if (v)
    {
        if (v->getOverrideIndex() >= 0) engine.setOverride(v->getOverrideIndex(), v->number);
        return v;
    }
    // Null does not tell missing prefs, an unknown key and an unknown label apart, so both
    // messages are logged for each of them.
    AM_STD::logPrintf(
        "AM_AudioMan::setPreference called but didn't find matching preference value for \"%s\"",
        label ? label : "");
    AM_STD::logPrintf("AM_AudioMan setPreference called but didn't find matching preference for \"%s\"",
                      key ? key : "");
    return nullptr;
}

void AM_PreferencesAudio::decodeIntercomMessage(AM_IParaManEngine& engine, const char* subject,
                                                const char* body)
{
    if (!subject || !body) return;
    if (std::strcmp(subject, "COM_SET_AUDIO_PREF") == 0)
    {
        const char* colon = std::strchr(body, ':');
        if (!colon)
        {
            AM_STD::logPrintf("error: AM_PreferencesAudio::decodeIntercomMessage no delimiter ':' found");
            return;
        }
        // Splits at the first colon, so a label may contain a colon but a key may not.
        // BaseLatencyBuffer16:NO gives the key BaseLatencyBuffer16 and the label NO.
        const std::string key(body, static_cast<std::size_t>(colon - body));
        // Goes to the engine because this object's own setPreference would change the stored
        // choice without setting an override.
        engine.setPreference(key.c_str(), colon + 1);
    }
    else if (std::strcmp(subject, "COM_REQUEST_AUDIO_PREF") == 0)
    {
        // The body of a request is the bare key. A key that is not carried gets no report back,
        // just the log line.
        char text[128] = {};
        if (getPreferenceText(text, body))
            engine.messageToInterCom("ViewMan", "COM_AUDIO_PREF_STATE_REPORT", text);
        else
            AM_STD::logPrintf(
                "AM_AudioMan received INTERCOM_MESSAGE_REQUEST_AUDIO_PREF but didn't find matching "
                "preference for message: %s",
                body);
    }
}

void AM_PreferencesAudio::writeMidiFile(const AM_MIDIAssign::Provider& provider, const char* failure)
{
    // Runs after the map was changed. Without a path or a map it logs the caller's text and
    // returns, and the change stays in memory; the callers get no result and announce the change
    // either way. The numbers (1) to (3) in the texts tell which message led here.
    const auto path = midiAssignPath();
    if (AM_MIDIAssign* map = midiAssign(); path && map)
        AM_MIDIAssign::writeFile(*path, map, provider);
    else
        AM_STD::logPrintf("%s", failure);
}

// Handles three messages: change an assignment by index, add one, delete one by index. Each checks
// the provider, the text and, where there is one, the index before it changes an entry, then keeps
// the order map, file, announcement, so whoever reads the map on the announcement finds the change
// in it. Other subjects are just logged. The result is 0 on every path and tells the caller
// nothing about success.
std::int32_t AM_PreferencesAudio::receiveCom(const char* subject, const char* body, AM_InterComObject* queue,
                                             const AM_MIDIAssign::Provider* provider)
{
    if (!subject || !body) return 0;
    // The mask keeps the low 31 bits of the object's address, so %d prints a number that is not
    // negative.
    AM_STD::logPrintf("AM_PreferencesAudio::receiveCom %d, %s %s",
                      static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(this) & 0x7FFFFFFF), subject,
                      body);
    if (std::strcmp(subject, "SINGLE_MIDI_ASSIGN_CHANGED") == 0)
    {
        // The body is an index, the arrow and an assignment line. For a body beginning with 12->
        // the distance arrow - body is 2, so indexText receives 12 and the line starts two
        // characters after the arrow's start.
        const char* arrow = std::strstr(body, "->");
        if (!arrow)
        {
            AM_STD::logPrintf("ERROR: AM_PreferencesAudio::receiveCom no delimiter '->' found");
            return 0;
        }
        // At most 7 characters go into 8 zeroed bytes, so the text is terminated. Text without a
        // number leaves the index at -1, which the range check below refuses. The line buffer
        // works the same way with 499 of 500 bytes.
        char indexText[8] = {};
        std::memcpy(indexText, body, std::min<std::size_t>(static_cast<std::size_t>(arrow - body), 7));
        std::int32_t index = -1;
        if (AM_STD::SScanf(indexText, "%d", &index) != 1) index = -1;
        char line[500] = {};
        std::memcpy(line, arrow + 2, strnlen(arrow + 2, 499));
        if (!provider)
        {
            AM_STD::logPrintf(
                "ERROR: AM_PreferencesAudio::receiveCom -> no parameter provider set, can't update midi "
                "assign");
            return 0;
        }
        AM_MIDIAssign::Assignment a{};
        // A line that does not parse must not turn into controller 0 on parameter 0.
        if (!AM_MIDIAssign::parseLine(line, &a, *provider))
        {
            AM_STD::logPrintf("ERROR: AM_PreferencesAudio::receiveCom -> can't parse midi assign '%s'", line);
            return 0;
        }
        AM_MIDIAssign* map = midiAssign();
        // A change needs an entry that exists: with an assignmentCount of 5, indices 0 to 4 pass
        // and 5 is refused, so this message cannot append.
        if (!map || index < 0 || index >= map->assignmentCount)
        {
            AM_STD::logPrintf("ERROR: AM_PreferencesAudio::receiveCom -> wtf are you sending me?");
            return 0;
        }
        {
            // The inner block ends the lock before the file is written and the views are told, so
            // this method does not hold the mutex during those calls.
            std::lock_guard lock(map->mutex);
            map->assignments[index] = a;
        }
        writeMidiFile(*provider, "ERROR: Can't write MIDI Assign file. (1)");
        sendUpdateMessage(queue);
    }
    else if (std::strcmp(subject, "ADD_MIDI_ASSIGN") == 0)
    {
        if (!provider)
        {
            AM_STD::logPrintf(
                "ERROR: AM_PreferencesAudio::receiveCom -> no parameter provider set, can't update midi "
                "assign");
            return 0;
        }
        char line[500] = {};
        std::memcpy(line, body, strnlen(body, 499));
        AM_MIDIAssign::Assignment a{};
        if (!AM_MIDIAssign::parseLine(line, &a, *provider))
        {
            AM_STD::logPrintf("ERROR: AM_PreferencesAudio::receiveCom -> can't parse midi assign '%s'", line);
            return 0;
        }
        // An addition may be the first assignment, so this message creates the map where the other
        // two need one to exist. It comes after the parse, so a line that is refused does not
        // leave an empty map behind.
        AM_MIDIAssign* map = ensureMidiAssign();
        {
            std::lock_guard lock(map->mutex);
            // With a count of 1022 the addition is still taken: it goes to index 1022 and the
            // count becomes 1023, after which further ones are refused. Test and append share one
            // lock, so two additions cannot take the same index.
            if (map->assignmentCount > 1022)
                AM_STD::logPrintf("error: too many midi assigns. cannot set any more!");
            else
                map->assignments[map->assignmentCount++] = a;
        }
        // A refused addition is announced too: the views that asked for it read the map
        // again and show that it did not take the new assignment.
        writeMidiFile(*provider, "ERROR: Can't write MIDI Assign file. (2)");
        sendUpdateMessage(queue);
    }
    else if (std::strcmp(subject, "SINGLE_MIDI_ASSIGN_DELETED") == 0)
    {
        // The provider is needed for writeMidiFile below, which takes it by reference, so a null
        // one ends the message before the map is changed.
        if (!provider) return 0;
        std::int32_t index = -1;
        if (AM_STD::SScanf(body, "%d", &index) != 1) index = -1;
        AM_MIDIAssign* map = midiAssign();
        // Text without a number, a missing map and an index past the end all finish here with no
        // log of their own and no announcement.
        if (index == -1 || !map || index < 0 || index >= map->assignmentCount) return 0;
        AM_MIDIAssign::removeAssignment(map, &map->assignments[index]);
        writeMidiFile(*provider, "ERROR: Can't write MIDI Assign file. (3)");
        sendUpdateMessage(queue);
    }
    return 0;
}

std::int32_t AM_PreferencesAudio::sendUpdateMessage(AM_InterComObject* queue)
{
    // The announcement carries the write counter as decimal text. A 32-bit number needs at most 11
    // characters and a terminator, so 16 bytes are enough.
    char counter[16] = {};
    AM_STD::sprint(counter, "%d", static_cast<std::int32_t>(AM_MIDIAssign::writeCounter()));
    // The callers have already changed the map and tried to write the file, so a null queue loses
    // the announcement but not the assignment.
    if (!queue)
    {
        AM_STD::logPrintf(
            "AM_PreferencesAudio::sendUpdateMessage: can't send message because intercom pointer is "
            "NULL!");
        return 0;
    }
    for (const char* to : {"Preferences", "MidiLearnPane", "MidiAssignMenu"})
        queue->queueMessage(to, "MIDI_ASSIGN_MAP_CHANGED", counter);
    // The three views get a queued text message each; the boss gets the numeric message, the same
    // one that receiveMessage logs.
    queue->notifyBoss(1, kMsg_MidiAssignmentsChanged, 0, nullptr);
    return 0;
}

// --- the extractor ---------------------------------------------------------------------------

void AudioPreferenceExtractor::setPreference(const char*, const char* name, const char* value, std::int32_t,
                                             std::int32_t kind, bool)
{
    // Other kinds, a missing target and a null name are passed over without a log. For an audio
    // preference the key is looked up among the target's places and the value is replaced there.
    // Unlike applyPreference, this calls no setOverride, so an option with an override index
    // changes in the list alone.
    if (kind != AM_Preferences::kKindAudio || !target || !name) return;
    for (std::int32_t k = 0; k < target->numCarried(); ++k)
    {
        const AudioPrefEnum* v = target->carriedAt(k);
        if (std::strcmp(v->getKey(), name) != 0) continue;
        if (const AudioPrefEnum* found = v->findValue(value))
        {
            target->replaceAt(k, found);
            return;
        }
        AM_STD::logPrintf(
            "Warning! AudioPreferenceExtractor::setPreference didn't find matching preference value for "
            "\"%s\"",
            value ? value : "");
    }
    AM_STD::logPrintf(
        "Warning! AudioPreferenceExtractor::setPreference didn't find matching preference for \"%s\"", name);
}

// --- label lists ---------------------------------------------------------------------------------

namespace AM_PreferenceLabels
{
namespace
{
std::vector<AM_Name32> list(std::initializer_list<const char*> labels)
{
    std::vector<AM_Name32> out;
    for (const char* l : labels)
        out.emplace_back(l);
    return out;
}
} // namespace

// Each list is built on the first call of its function and returned by reference afterwards, so
// callers share one copy and may keep the reference.
#define AM_LABELS(Name, ...)                                                                                 \
    const std::vector<AM_Name32>& Name()                                                                     \
    {                                                                                                        \
        static const auto l = list({__VA_ARGS__});                                                           \
        return l;                                                                                            \
    }
// A position in these lists is not always the number of the option value with the same label:
// "+/-48" is at position 10 of pitchBendRanges, while the MPE_PitchBendRange value has number 48.
// The label is what connects the two, so a text changed on one side has to change on the other.
AM_LABELS(noYes, "NO", "YES")
AM_LABELS(smoothing, "OFF", "LIGHT", "SMOOTH")
AM_LABELS(offOn, "off", "on")
AM_LABELS(inversion, "standard", "inverted", "invert sliders only")
AM_LABELS(scrollDetection, "auto detect", "vertical only", "vertical & horizontal")
AM_LABELS(scrollMode, "adaptive (scroll & adjust)", "scroll only", "on controls & scrollbars")
AM_LABELS(controlTargets, "None", "Control A", "Control B", "Control C", "Control D")
AM_LABELS(pitchBendRanges, "+/-1", "+/-2", "+/-3", "+/-6", "+/-12", "+/-18", "+/-24", "+/-30", "+/-36",
          "+/-42", "+/-48", "+/-96")
AM_LABELS(clipperAlgorithms, "Bypass", "Hard", "Medium", "Soft")
AM_LABELS(clipperThresholds, "-6 dB", "0 dB", "6 dB", "12 dB")
AM_LABELS(autoModes, "never", "on load", "if empty")
AM_LABELS(valueDisplay, "raw only", "scaled & raw", "scaled only")
AM_LABELS(threadCounts, "2", "3", "4", "5", "6", "7", "8")
AM_LABELS(uiSizes, "50%", "60%", "70%", "80%", "90%", "100%", "110%", "120%", "130%", "140%", "150%", "160%",
          "170%", "180%", "190%", "200%")
AM_LABELS(gamma, "brighter", "bright", "neutral", "dark", "darker", "")
AM_LABELS(speeds, "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1.0", "1.2", "1.4", "1.6",
          "1.8", "2.0")
AM_LABELS(animation, "None", "Fast", "Smooth")
AM_LABELS(selectionOrder, "Row then Column", "Column then Row", "Selection on Top")
AM_LABELS(selectionFixed, "Fixed", "Selection on Top")
AM_LABELS(fileKinds, "unknown", "directory", "patch", "module preset", "tune file", "midi file",
          "sample file", "text", "")
AM_LABELS(circuitOnOff, "Off", "On")
#undef AM_LABELS

const std::vector<AM_Name32>& controllers()
{
    // The controller labels come from the MIDI controller name module, so this namespace keeps no
    // second list that could drift from it.
    return midiCCChoiceListConst();
}
} // namespace AM_PreferenceLabels
