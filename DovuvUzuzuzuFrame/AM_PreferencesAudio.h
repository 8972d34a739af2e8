#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "DovuvUzuzuzuFrame/AM_Object.h"
#include "ObjectLibrary/AM_MidiAssign.h"
#include "ObjectLibrary/AM_Name32.h"
#include "ObjectLibrary/AM_Preferences.h"
#include "ObjectLibrary/SmartEnum.h"

class AM_InterComObject;
class AM_IParaManEngine;
struct AM_ParaManPluginInfo;

// An option whose values are process-wide constant objects with a label and a number.
class AudioPrefEnum : public SmartEnum
{
public:
    AudioPrefEnum(std::string text, std::int32_t n) : SmartEnum(std::move(text)), label(name), number(n) {}
    virtual const char* getKey() const = 0;
    virtual std::int32_t getOverrideIndex() const = 0;
    const AudioPrefEnum* findValue(const char* text) const
    {
        return text ? static_cast<const AudioPrefEnum*>(fromName(text)) : nullptr;
    }

    const std::string& label; // the value's name, as preference files spell it
    std::int32_t number;
};

// One class per option; its values are the instances that all() lists.
#define AM_AUDIO_PREF_OPTION(Class)                                                                          \
    class Class : public AudioPrefEnum                                                                       \
    {                                                                                                        \
    public:                                                                                                  \
        using AudioPrefEnum::AudioPrefEnum;                                                                  \
        const char* getKey() const override;                                                                 \
        std::int32_t getOverrideIndex() const override;                                                      \
        void fillValues(std::vector<const SmartEnum*>& out) const override;                                  \
        static const std::vector<const Class*>& all();                                                       \
        static const Class* byLabel(const char* text);                                                       \
    };

AM_AUDIO_PREF_OPTION(ControlADefaultCC)
AM_AUDIO_PREF_OPTION(ControlBDefaultCC)
AM_AUDIO_PREF_OPTION(ControlCDefaultCC)
AM_AUDIO_PREF_OPTION(ControlDDefaultCC)
AM_AUDIO_PREF_OPTION(MPE_TimbreCC)
AM_AUDIO_PREF_OPTION(MPE_TimbrePolarity)
AM_AUDIO_PREF_OPTION(CtrlMidiBehaviour)
AM_AUDIO_PREF_OPTION(MPE_PitchBendRange)
AM_AUDIO_PREF_OPTION(OutputClipperThreshold)
AM_AUDIO_PREF_OPTION(OutputClipperAlgorithm)
AM_AUDIO_PREF_OPTION(MidiControlSmoothing)
AM_AUDIO_PREF_OPTION(MidiControlReset)
AM_AUDIO_PREF_OPTION(ShowAlternativeParameterValueStrings)
AM_AUDIO_PREF_OPTION(BaseLatency)
AM_AUDIO_PREF_OPTION(PrefixParameterWithModuleName)
AM_AUDIO_PREF_OPTION(ShortModuleName)
AM_AUDIO_PREF_OPTION(ClapRemotePages)
AM_AUDIO_PREF_OPTION(XY_AutoSetup)
AM_AUDIO_PREF_OPTION(NKS_AutoMap)
AM_AUDIO_PREF_OPTION(NKS_ColourFit)
AM_AUDIO_PREF_OPTION(AutoTag_Features)
AM_AUDIO_PREF_OPTION(RT_LatencyCompensation)
AM_AUDIO_PREF_OPTION(Sequencer_AutoRootNote)
AM_AUDIO_PREF_OPTION(Multicore_NumberOfThreads)
AM_AUDIO_PREF_OPTION(HQ_On_By_Default)
AM_AUDIO_PREF_OPTION(Sleepy_On_By_Default)
#undef AM_AUDIO_PREF_OPTION

// The engine-side current values of one product's global options, shared by all its
// instances in the process, and the engine's MIDI-assignment map. Changed on the main
// thread; the audio thread only reads the value references, each replaced in one store.
class AM_PreferencesAudio : public AM_Object
{
public:
    static constexpr std::int32_t kMaxCarried = 16;

    explicit AM_PreferencesAudio(const AM_ParaManPluginInfo& description);
    ~AM_PreferencesAudio() override;

    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                void* out) override;
    const char* getName() const override { return "Preferences"; }

    const AudioPrefEnum* findPreference(const char* key) const;
    // Where an option's current value is kept, for a reader that must not search by name
    // (the audio thread): each change is one store there. Null for an option these
    // preferences do not carry. The place lives as long as the preferences, which live
    // for the process.
    const std::atomic<const AudioPrefEnum*>* placeOf(const char* key) const;
    const AudioPrefEnum* setPreference(const char* key, const char* label);
    // "key:label" into out (128 bytes).
    bool getPreferenceText(char* out, const char* key) const;
    // The engine's handling of "COM_SET_AUDIO_PREF" and "COM_REQUEST_AUDIO_PREF".
    void decodeIntercomMessage(AM_IParaManEngine& engine, const char* subject, const char* body);
    std::int32_t receiveCom(const char* subject, const char* body, AM_InterComObject* queue,
                            const AM_MIDIAssign::Provider* provider);
    std::int32_t sendUpdateMessage(AM_InterComObject* queue);

    // What the engine's setPreference does before it reacts to the option: the new value,
    // with its override set on the engine; null (and the engine's two messages) otherwise.
    static const AudioPrefEnum* applyPreference(AM_IParaManEngine& engine, AM_PreferencesAudio* prefs,
                                                const char* key, const char* label);

    // The map is made once and read by the audio thread (MIDI learn) without a lock: its
    // pointer is published with release and read with acquire.
    AM_MIDIAssign* midiAssign() const { return midiMap.load(std::memory_order_acquire); }
    // The map, made here when there is none yet (main thread; a race of two makers keeps one).
    AM_MIDIAssign* ensureMidiAssign();
    // The product's MIDI-assignment file, by the names these preferences belong to.
    std::optional<std::filesystem::path> midiAssignPath() const
    {
        return getMidiAssignPath(makerName, productName, subName);
    }
    // Takes ownership. A map it replaces is deleted: replace none while blocks run.
    void setMidiAssign(AM_MIDIAssign* map);

    std::int32_t numCarried() const { return count; }
    const AudioPrefEnum* carriedAt(std::int32_t k) const
    {
        return current[static_cast<std::size_t>(k)].load();
    }
    // Replaces the value at a place of the current list (the extractor's swap).
    void replaceAt(std::int32_t k, const AudioPrefEnum* value)
    {
        current[static_cast<std::size_t>(k)].store(value);
    }

    static std::int32_t instanceCount();

    char productName[32] = {};
    char makerName[32] = {};
    char subName[32] = {};

private:
    void writeMidiFile(const AM_MIDIAssign::Provider& provider, const char* failure);

    std::atomic<AM_MIDIAssign*> midiMap{nullptr};
    std::array<std::atomic<const AudioPrefEnum*>, kMaxCarried> current{};
    std::int32_t count = 0;
};

// Loads the "AudioPrefs" preferences of the file into a product's current values.
class AudioPreferenceExtractor : public AM_IPreferencesStorage
{
public:
    explicit AudioPreferenceExtractor(AM_PreferencesAudio* prefs) : target(prefs) {}
    void setPreference(const char* section, const char* name, const char* value, std::int32_t id,
                       std::int32_t kind, bool write) override;
    std::optional<std::string> getPreference(const char*, const char*, std::int32_t) override
    {
        return std::nullopt;
    }
    void setAuthor(const char*) override {}

private:
    AM_PreferencesAudio* target;
};

// The constant label lists the editor builds its preference menus from.
namespace AM_PreferenceLabels
{
const std::vector<AM_Name32>& noYes();
const std::vector<AM_Name32>& smoothing();
const std::vector<AM_Name32>& offOn();
const std::vector<AM_Name32>& inversion();
const std::vector<AM_Name32>& scrollDetection();
const std::vector<AM_Name32>& scrollMode();
const std::vector<AM_Name32>& controlTargets();
const std::vector<AM_Name32>& pitchBendRanges();
const std::vector<AM_Name32>& clipperAlgorithms();
const std::vector<AM_Name32>& clipperThresholds();
const std::vector<AM_Name32>& autoModes();
const std::vector<AM_Name32>& valueDisplay();
const std::vector<AM_Name32>& threadCounts();
const std::vector<AM_Name32>& uiSizes();
const std::vector<AM_Name32>& gamma(); // ends with an empty label
const std::vector<AM_Name32>& speeds();
const std::vector<AM_Name32>& animation();
const std::vector<AM_Name32>& selectionOrder();
const std::vector<AM_Name32>& selectionFixed();
const std::vector<AM_Name32>& fileKinds(); // ends with an empty label
const std::vector<AM_Name32>& controllers();
const std::vector<AM_Name32>& circuitOnOff();
} // namespace AM_PreferenceLabels
