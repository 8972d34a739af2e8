// AM_VST3_Processor: the parameter list, value conversions, MIDI mapping, units and programs.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "AM_VST3/AM_VST3_Processor.h"
#include "AM_VST3/AM_VST3_Text.h"
#include "AM_VST3/OstraParameter.h"
#include "DovuvUzuzuzuFrame/AM_HostIntake.h"
#include "DovuvUzuzuzuFrame/AM_InstanceRecs.h"
#include "DovuvUzuzuzuFrame/AM_ParaMan.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "DovuvUzuzuzuFrame/AM_SharedCell.h"
#include "ObjectLibrary/AM_Guarded.h"
#include "ObjectLibrary/AM_Name32.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "modules/SarvoPro_AudioMan.h"

using namespace Steinberg;
using Vst::ParameterInfo;

namespace
{
// Presents the engine's parameters, the MIDI controllers and the program choice to a VST3 host as
// one parameter list, and converts between normalised values and the engine's own. An engine
// parameter's id is its index, while MIDI controllers and the program have ids of their own. The
// conversions, getters and setters test for those special ids first and look up the rest with
// recordByHostId. Engine parameters are set directly, but MIDI values go through the host intake
// to the audio thread. Units mirror the engine's modules under one root, and programs come from
// the current MIDI bank.
std::string fixedText(const char* text, std::size_t capacity)
{
    return std::string(text, strnlen(text, capacity));
}

// The range includes kMidiIdBase and excludes its upper end. Passing this test is what makes id -
// kMidiIdBase a valid index into the arrays of MIDI values.
bool isMidiId(Vst::ParamID id)
{
    return id >= AM_VST3_Processor::kMidiIdBase &&
           id < AM_VST3_Processor::kMidiIdBase + AM_VST3_Processor::kMidiParameterCount;
}

// Hosts send normalised values; anything outside 0..1 is held to it (an infinity to its
// end, NaN to 0) before it becomes a plain value or an integer.
double unitInterval(double n)
{
    // NaN has to be caught first: its comparisons are all false, so clamp would hand it back
    // unchanged.
    if (std::isnan(n)) return 0.0;
    return std::clamp(n, 0.0, 1.0);
}

std::int32_t roundToStep(double n)
{
    // Rounds to the nearest of 128 steps: 0.5 gives 63.5 + 0.5 and so 64, and 1.0 gives 127.
    return static_cast<std::int32_t>(std::floor(127.0 * unitInterval(n) + 0.5));
}

// Whether the unit a parameter's value text shows changes over its range (a time shown in ms
// and in s, a frequency in Hz and in kHz): looked at the ends, the middle and the quarters.
bool unitFollowsValue(SarvoPro_AudioMan& engine, std::int32_t index, const AM_ParamInfo& record)
{
    // Only float parameters are sampled; for the other kinds the unit counts as fixed.
    if (record.kindLow() != kParamKind_Float) return false;
    const std::string first(engine.getDisplayValueString(index, record.minValue, true).unitText());
    // For a range of 0..10 this looks at 2.5, 5, 7.5 and 10 and compares each with the unit at 0.
    // The first difference settles it.
    for (const float f : {0.25f, 0.5f, 0.75f, 1.0f})
    {
        const float v = record.minValue + f * (record.maxValue - record.minValue);
        if (engine.getDisplayValueString(index, v, true).unitText() != first) return true;
    }
    return false;
}
} // namespace

// Without an engine the count is 0, so the MIDI parameters then start at index 0 of the list.
std::int32_t AM_VST3_Processor::engineParameterCount()
{
    return engine ? engine->getNumParams(true) : 0;
}

const AM_ParamInfo* AM_VST3_Processor::recordByHostId(ParamID id)
{
    // The count is cast to the unsigned id type, not the id to a signed one: a very large id could
    // otherwise turn negative and pass as below the count.
    if (!engine || id >= static_cast<ParamID>(engineParameterCount())) return nullptr;
    return engine->getParamInfo(static_cast<std::int32_t>(id), true);
}

// The result is empty without an engine or a module entry, and getParameterInfo then leaves out
// the prefix.
std::string AM_VST3_Processor::moduleNameOf(const AM_ParamInfo& record, bool shortName)
{
    const AM_ModuleTableEntry* entry = engine ? engine->getModuleDescriptor(record.ownerIndex) : nullptr;
    if (!entry) return {};
    return shortName ? fixedText(entry->shortName, sizeof entry->shortName)
                     : fixedText(entry->longName, sizeof entry->longName);
}

// Needs an engine. It passes false where the host-facing methods pass true, so the stored indices
// must not be used as host ids; they are meant for the view's extern_setParameter. A name that is
// not found leaves its entry as it was, and of two equal names the later index stays.
void AM_VST3_Processor::findControllerMirrorParameters()
{
    // The position in this list is the index into mirrorIndices, so it has to follow the order of
    // the kMirror constants.
    static constexpr const char* kNames[kMirrorCount] = {"rMW", "rPW", "rCA", "rCB", "rCC", "rCD"};
    const std::int32_t n = engine->getNumParams(false);
    for (std::int32_t index = 0; index < n; ++index)
        if (const AM_ParamInfo* record = engine->getParamInfo(index, false))
            for (std::int32_t m = 0; m < kMirrorCount; ++m)
                if (strncmp(record->shortName, kNames[m], sizeof record->shortName) == 0)
                    mirrorIndices[m] = index;
}

int32 AM_VST3_Processor::getParameterCount()
try
{
    // The list holds the engine's parameters first, then the MIDI block, then the program
    // parameter if there is a list to choose from. getParameterInfo relies on the same order.
    return engineParameterCount() + kMidiParameterCount + (publishesProgramList() ? 1 : 0);
}
catch (...)
{
    return AM_Guarded::caught("VST3 getParameterCount", 0);
}

// The index is a position in the list, not an id. Only for engine parameters are the two the same
// number.
tresult AM_VST3_Processor::getParameterInfo(int32 index, ParameterInfo& info)
try
{
    const std::int32_t P = engineParameterCount();
    if (index < 0) return kInvalidArgument;
    if (index == P + kMidiParameterCount && publishesProgramList())
    {
        info.id = kProgramId;
        AM_VST3_Text::copyTo(info.title, 128, "Program");
        AM_VST3_Text::copyTo(info.shortTitle, 128, "PRG");
        info.units[0] = 0;
        info.stepCount = 127;
        info.defaultNormalizedValue = 0.0;
        info.unitId = Vst::kRootUnitId;
        info.flags = ParameterInfo::kIsProgramChange;
        return kResultOk;
    }
    if (index >= P && index < P + kMidiParameterCount)
    {
        // b counts 16 channels per controller: b = 18 is controller 1 on the third channel and is
        // titled "CC 1, CH 3". Channels are shown from 1 but stored from 0.
        const std::int32_t b = index - P;
        char title[32];
        std::snprintf(title, sizeof title, "CC %d, CH %d", b / 16, b % 16 + 1);
        info.id = kMidiIdBase + static_cast<ParamID>(b);
        AM_VST3_Text::copyTo(info.title, 128, title);
        AM_VST3_Text::copyTo(info.shortTitle, 128, title);
        info.units[0] = 0;
        info.stepCount = 127;
        info.defaultNormalizedValue = 0.0;
        info.unitId = Vst::kRootUnitId;
        // No flags, so the host does not offer these for automation; it finds them through
        // getMidiControllerAssignment.
        info.flags = 0;
        return kResultOk;
    }
    // From here on index lies in 0..P-1. P is 0 without an engine, so this line also guards the
    // engine access that follows.
    if (index >= P) return kInvalidArgument;

    const AM_ParamInfo* record = engine->getParamInfo(index, true);
    if (!record) return kInvalidArgument;
    std::string name = fixedText(record->longName, sizeof record->longName);
    if (prefixParameterNames)
        if (const std::string module = moduleNameOf(*record, shortModuleNames); !module.empty())
            name = module + "/" + name;

    const OstraParameter parameter(*record);
    // Takes over everything that OstraParameter supplies, so the fields set below have to come
    // after this line.
    info = parameter.getInfo();
    AM_VST3_Text::copyTo(info.title, 128, name);
    AM_VST3_Text::copyTo(info.shortTitle, 128, fixedText(record->shortName, sizeof record->shortName));
    info.id = static_cast<ParamID>(index);
    // Only the automation flag is kept from the copied info. The bypass flag is added afterwards,
    // and would be lost if this line came later.
    info.flags = parameter.getInfo().flags & ParameterInfo::kCanAutomate;

    // This compares addresses, so it marks the very record the engine names as its bypass. A
    // bypass has one step, which makes it an on/off parameter for the host.
    if (engine->bypassParameter == record)
    {
        info.flags |= ParameterInfo::kIsBypass;
        info.stepCount = 1;
        AM_STD::logPrintf("making %s : %s vst3 plugin bypass param", moduleNameOf(*record, false).c_str(),
                          fixedText(record->longName, sizeof record->longName).c_str());
    }
    info.units[0] = 0;
    // The one unit label is filled only if the unit holds over the whole range. Otherwise it stays
    // empty and getParamStringByValue writes the unit into each text.
    if (valueTexts)
    {
        if (record->kindLow() == kParamKind_Complex && record->complexKind() == kParamComplex_Text)
            AM_STD::logPrintf(
                "Warning: AM_VST_base::getParameterLabel paramInfo is null. That's unexpected!");
        else if (!unitFollowsValue(*engine, index, *record))
            AM_VST3_Text::copyTo(info.units, 128, engine->getDisplayValueString(index, true).unitText());
    }
    // A parameter called "Bypass" in its long or short name is a bypass too, whatever its case.
    // The record's own names are compared because the title may carry a module prefix and would
    // not match.
    if (AM_VST3_Text::equalsIgnoringCase(fixedText(record->longName, sizeof record->longName), "Bypass") ||
        AM_VST3_Text::equalsIgnoringCase(fixedText(record->shortName, sizeof record->shortName), "Bypass"))
    {
        info.flags |= ParameterInfo::kIsBypass;
        info.stepCount = 1;
    }
    info.defaultNormalizedValue = OstraParameter::normalize(*record, record->defaultValue);
    // Unit 0 is the root, so modules are shifted by one: the module with index 0 is unit 1.
    // getUnitInfo takes the one off again.
    info.unitId = record->ownerIndex + 1;
    return kResultOk;
}
catch (...)
{
    return AM_Guarded::caught("VST3 getParameterInfo", kInternalError);
}

// Tries the sources of text in turn: the plain number for program and MIDI ids, a value name for
// integer parameters, the engine's display text if valueTexts is on, and last OstraParameter's own
// text.
tresult AM_VST3_Processor::getParamStringByValue(ParamID id, ParamValue n, Vst::String128 string)
try
{
    if (!string) return kInvalidArgument;
    // A value that is not a number has no text; one past 0..1 shows the end it passed.
    if (std::isnan(n)) return kInvalidArgument;
    n = unitInterval(n);
    if ((programChangeSupport && id == kProgramId) || isMidiId(id))
    {
        char text[16];
        std::snprintf(text, sizeof text, "%d", roundToStep(n));
        AM_VST3_Text::copyTo(string, 128, text);
        return kResultOk;
    }
    const AM_ParamInfo* record = recordByHostId(id);
    if (!record) return kInvalidArgument;
    const auto index = static_cast<std::int32_t>(id);
    const OstraParameter parameter(*record);
    if (record->kindLow() == kParamKind_Int)
    {
        const AM_Name32* names = nullptr;
        const std::int32_t count = engine->getValueNames(index, &names, true);
        if (count > 0 && names)
        {
            // Names are counted from the lower end of the range: with a minimum of 1, the plain
            // value 3 shows names[2]. The value is rounded because a normalised position seldom
            // lands exactly on a step.
            const auto i = static_cast<std::int32_t>(std::lround(parameter.toPlain(n) - record->minValue));
            // A value beyond the names given is no error; it falls through to the display text
            // below.
            if (i >= 0 && i < count)
            {
                AM_VST3_Text::copyTo(string, 128, names[i].view());
                return kResultOk;
            }
        }
    }
    const bool text = record->kindLow() == kParamKind_Complex && record->complexKind() == kParamComplex_Text;
    if (valueTexts && !text)
    {
        const double m = record->minValue, M = record->maxValue;
        // A range of -12..12 at 0.75 gives -12 + 24 * 0.75 = 6.
        const auto plain = static_cast<float>(m + (M - m) * n);
        const AM_ValueToString::ValueString shown = engine->getDisplayValueString(index, plain, true);
        std::string shownText = engine->hostValueText(index, plain, true, std::string(shown.text()), true);
        // A unit the value's size picks (ms or s, Hz or kHz) cannot stand in the parameter's
        // one label: the text carries it, so "1.19 ms" and "20.0 s" read back as they show.
        if (!shown.unitText().empty() && unitFollowsValue(*engine, index, *record))
            shownText += " " + std::string(shown.unitText());
        AM_VST3_Text::copyTo(string, 128, shownText);
        return kResultOk;
    }
    if (valueTexts && text)
        AM_STD::logPrintf("Warning: AM_VST_base::getParameterLabel paramInfo is null. That's unexpected!");
    // Reached with valueTexts off, and by text parameters even when it is on.
    parameter.toString(n, string);
    return kResultOk;
}
catch (...)
{
    return AM_Guarded::caught("VST3 getParamStringByValue", kInternalError);
}

// n is written only on success, so the caller's value survives a text that cannot be read.
// kInvalidArgument stands for a bad id or missing input, kResultFalse for a text without a usable
// value.
tresult AM_VST3_Processor::getParamValueByString(ParamID id, Vst::TChar* string, ParamValue& n)
try
{
    if (!string) return kInvalidArgument;
    const std::string narrow = AM_VST3_Text::toUtf8(string, 128);
    if ((programChangeSupport && id == kProgramId) || isMidiId(id))
    {
        long long value = 0;
        const int read = std::sscanf(narrow.c_str(), "%lld", &value);
        // sscanf gives EOF for a text that is empty or only blanks, and 0 for one that starts with
        // something else than a number.
        if (read == EOF) return kInvalidArgument;
        if (read != 1) return kResultFalse; // no number: no value
        // A number past the ends is held to them: "200" gives 127 / 127 = 1.0 and "-5" gives 0.
        n = static_cast<double>(std::clamp<long long>(value, 0, 127)) / 127.0;
        return kResultOk;
    }
    const AM_ParamInfo* record = recordByHostId(id);
    if (!record) return kInvalidArgument;
    if (valueTexts)
    {
        const AM_AudioMan::ParsedValue parsed =
            engine->parseValueText(static_cast<std::int32_t>(id), narrow.c_str(), true, true, true);
        // A result that is infinite or NaN is refused although the parser calls it valid, since it
        // is handed to the host below without further conversion.
        if (!parsed.valid || !std::isfinite(parsed.value)) return kResultFalse;
        n = parsed.value;
        return kResultOk;
    }
    const OstraParameter parameter(*record);
    // Parsing works on a copy so that a failure leaves n as the caller passed it.
    ParamValue value = n;
    if (!parameter.fromString(string, value)) return kResultFalse;
    n = value;
    return kResultOk;
}
catch (...)
{
    return AM_Guarded::caught("VST3 getParamValueByString", kInternalError);
}

// The four value-returning methods cannot report an error: an id that names nothing gives 0.
Vst::ParamValue AM_VST3_Processor::normalizedParamToPlain(ParamID id, ParamValue n)
try
{
    n = unitInterval(n);
    // The program value is left unrounded while a MIDI value goes to its step: 0.3 gives 38.1 here
    // and 38 on the next line.
    if (programChangeSupport && id == kProgramId) return 127.0 * n;
    if (isMidiId(id)) return std::floor(127.0 * n + 0.5);
    const AM_ParamInfo* record = recordByHostId(id);
    if (!record) return 0.0;
    const double m = record->minValue, M = record->maxValue;
    return M == m ? m : m + (M - m) * n;
}
catch (...)
{
    return AM_Guarded::caught("VST3 normalizedParamToPlain", 0.0);
}

Vst::ParamValue AM_VST3_Processor::plainParamToNormalized(ParamID id, ParamValue plain)
try
{
    // Goes back from 0..127 and holds the result to 0..1, so a plain value of 254 gives 1.0.
    if ((programChangeSupport && id == kProgramId) || isMidiId(id)) return unitInterval(plain / 127.0);
    const AM_ParamInfo* record = recordByHostId(id);
    return record ? OstraParameter::normalize(*record, plain) : 0.0;
}
catch (...)
{
    return AM_Guarded::caught("VST3 plainParamToNormalized", 0.0);
}

// Program and MIDI values come from the copies this class keeps. Engine parameters are read from
// the engine each time, so changes that did not come from the host show up as well.
Vst::ParamValue AM_VST3_Processor::getParamNormalized(ParamID id)
try
{
    if (programChangeSupport && id == kProgramId) return currentProgram / 127.0;
    // The load pairs with the store in setMidiControllerParameter, since both go through the same
    // shared cell.
    if (isMidiId(id)) return AM_SharedCell::load(midiControllerValues[id - kMidiIdBase]) / 127.0;
    const AM_ParamInfo* record = recordByHostId(id);
    if (!record) return 0.0;
    return OstraParameter::normalize(*record, engine->getParameterValue(static_cast<std::int32_t>(id), true));
}
catch (...)
{
    return AM_Guarded::caught("VST3 getParamNormalized", 0.0);
}

void AM_VST3_Processor::selectProgram(std::int32_t program)
{
    currentProgram = program;
    char name[64] = {};
    engine->setMidiProgram(program, name);
    // The view is told only after the engine has been given the new program, and only if there is
    // a view.
    if (view) view->presentPresetChanged();
}

tresult AM_VST3_Processor::setParamNormalized(ParamID id, ParamValue n)
try
{
    if (programChangeSupport && id == kProgramId)
    {
        const std::int32_t c = roundToStep(n);
        // A host may send the same value again and again. Only a real change of the rounded number
        // selects a program.
        if (c != currentProgram) selectProgram(c);
        return kResultOk;
    }
    if (isMidiId(id)) return setMidiControllerParameter(id, n);
    const AM_ParamInfo* record = recordByHostId(id);
    if (!record) return kInvalidArgument;
    // NaN is refused here, before unitInterval: that would turn it into 0 and move the parameter
    // to its minimum.
    if (std::isnan(n)) return kInvalidArgument;
    n = unitInterval(n);
    const auto index = static_cast<std::int32_t>(id);
    const double m = record->minValue, M = record->maxValue;
    // The inverse of OstraParameter::normalize as getParamNormalized uses it: 0..200 at 0.25 sets
    // 50.
    const auto plain = static_cast<float>(M == m ? m : m + (M - m) * n);
    // An open editor follows the engine's value on its tick.
    engine->setParameterValue(index, plain, true);
    return kResultOk;
}
catch (...)
{
    return AM_Guarded::caught("VST3 setParamNormalized", kInternalError);
}

void AM_VST3_Processor::sendControlChange(std::int32_t channel, std::int32_t controller, std::int32_t value,
                                          std::int32_t offset)
{
    // Hands the controller to the intake together with its offset, unlike
    // setMidiControllerParameter, which posts values that have none.
    engine->getHostIntake().controller(channel, controller, value, offset);
}

// Stores the value for getParamNormalized, passes it to the intake unless the processing step has
// done so already, and then lets an open view show it.
tresult AM_VST3_Processor::setMidiControllerParameter(ParamID id, ParamValue n)
{
    if (!isMidiId(id)) return kInvalidArgument;
    // An infinity becomes 0 here and not the end it passed, as it would in unitInterval. From here
    // on n is finite, which the pitch bend below needs.
    n = std::isfinite(n) ? std::clamp(n, 0.0, 1.0) : 0.0;
    const std::int32_t b = static_cast<std::int32_t>(id - kMidiIdBase);
    const std::int32_t v = std::clamp(roundToStep(n), 0, 127);
    // Stored before the early returns below, so the host reads the new value back on each of those
    // paths too.
    AM_SharedCell::store(midiControllerValues[static_cast<std::size_t>(b)], static_cast<std::uint8_t>(v));
    // Set by the processing step, which has already sent this value to the engine.
    if (midiControllerDirty[b].exchange(0) != 0) return kResultOk;
    // Without an engine the value has still been stored, so this counts as success.
    if (!engine) return kResultOk;
    // Undoes the layout of the ids: b = 18 is controller 1 on channel 2, counted from 0.
    const std::int32_t c = b / 16, channel = b % 16;
    // Hosts set these on the main thread while blocks run: the intake hands the value to the
    // audio thread, which plays it at the start of its next block.
    static_assert(Vst::kAfterTouch == AM_HostIntake::kPostedPressure &&
                  Vst::kPitchBend == AM_HostIntake::kPostedBend);
    AM_HostIntake& intake = engine->getHostIntake();
    // The three cases differ in range: pressure is posted as 0..1, pitch bend as -1..1 with 0.5 at
    // its centre 0, and other controllers as a whole step of 0..127. Pressure and bend use n and
    // not v, so they keep more than 128 steps.
    if (c == Vst::kAfterTouch)
        intake.postControl(channel, c, static_cast<float>(n));
    else if (c == Vst::kPitchBend)
        intake.postControl(channel, c, static_cast<float>(2.0 * n - 1.0));
    else
        intake.postControl(channel, c, static_cast<float>(v));

    if (view && c != Vst::kAfterTouch)
    {
        // Stays negative when the controller has no counterpart among the parameters.
        std::int32_t mirror = -1;
        // The fixed controllers are tested first, so an assignable one set to the modulation
        // wheel's number does not take its place. Among A to D the first match with a valid index
        // ends the search.
        if (c == Vst::kPitchBend)
            mirror = mirrorIndices[kMirrorPitchWheel];
        else if (c == Vst::kCtrlModWheel)
            mirror = mirrorIndices[kMirrorModWheel];
        else if (const AM_ParaMan* paraMan = engine->getParaMan())
        {
            // The controller numbers of the assignable controllers A to D (0: none).
            for (std::int32_t k = 0; k < 4 && mirror < 0; ++k)
                if (paraMan->controlCC[k] != 0 && paraMan->controlCC[k] == c)
                    mirror = mirrorIndices[kMirrorA + k];
        }
        // The view gets the step of 0..127 for pitch bend too, where the centre is 64.
        if (mirror >= 0) view->extern_setParameter(mirror, static_cast<float>(v), true);
    }
    return kResultOk;
}

// --- MIDI mapping -----------------------------------------------------------------------------

tresult AM_VST3_Processor::getMidiControllerAssignment(int32 busIndex, int16 channel,
                                                       Vst::CtrlNumber controller, ParamID& id)
try
{
    // Only the one event bus, the 16 channels and the controllers that have a parameter.
    if (busIndex != 0 || channel < 0 || channel > 15 || controller < 0 || controller >= Vst::kCountCtrlNumber)
        return kResultFalse;
    // The reverse of the split in setMidiControllerParameter: controller 74 on channel 2 is
    // kMidiIdBase + 16 * 74 + 2, so 1186 above the base.
    id = kMidiIdBase + 16u * static_cast<ParamID>(controller) + static_cast<ParamID>(channel);
    return kResultOk;
}
catch (...)
{
    return AM_Guarded::caught("VST3 getMidiControllerAssignment", kInternalError);
}

// --- units and programs -----------------------------------------------------------------------

int32 AM_VST3_Processor::getUnitCount()
try
{
    // One unit for each module and one for the root, which exists even without an engine.
    return (engine ? engine->getNumModules() : 0) + 1;
}
catch (...)
{
    return AM_Guarded::caught("VST3 getUnitCount", 0);
}

tresult AM_VST3_Processor::getUnitInfo(int32 unitIndex, Vst::UnitInfo& info)
try
{
    if (unitIndex == 0)
    {
        info.id = Vst::kRootUnitId;
        info.parentUnitId = Vst::kNoParentUnitId;
        AM_VST3_Text::copyTo(info.name, 128, "Root");
        // The 0 is the id that getProgramListInfo gives its list, so the two must stay equal.
        info.programListId = publishesProgramList() ? 0 : Vst::kNoProgramListId;
        return kResultOk;
    }
    // Unit 3 is the module with index 2. A negative unit index or a missing engine gives no entry,
    // and so kInvalidArgument.
    const AM_ModuleTableEntry* entry =
        engine && unitIndex > 0 ? engine->getModuleDescriptor(unitIndex - 1) : nullptr;
    if (!entry) return kInvalidArgument;
    info.id = unitIndex;
    info.parentUnitId = Vst::kRootUnitId;
    AM_VST3_Text::copyTo(info.name, 128,
                         shortModuleNames ? fixedText(entry->shortName, sizeof entry->shortName)
                                          : fixedText(entry->longName, sizeof entry->longName));
    info.programListId = Vst::kNoProgramListId;
    return kResultOk;
}
catch (...)
{
    return AM_Guarded::caught("VST3 getUnitInfo", kInternalError);
}

// Asks whether the current bank holds at least one program. The number of parameters, the number
// of program lists and the root unit's list id all hang on this answer, so they can change
// together when the bank changes.
bool AM_VST3_Processor::publishesProgramList() const
{
    if (!programChangeSupport || !engine) return false;
    const AM_InstanceRec* rec = engine->getInstanceRecord();
    if (!rec || !rec->midiPrograms) return false;
    // A program change selects in the current bank only.
    for (const AM_MidiProgram& entry : *rec->midiPrograms)
        if (entry.bank == engine->midiBank) return true;
    return false;
}

int32 AM_VST3_Processor::getProgramListCount()
try
{
    return publishesProgramList() ? 1 : 0;
}
catch (...)
{
    return AM_Guarded::caught("VST3 getProgramListCount", 0);
}

tresult AM_VST3_Processor::getProgramListInfo(int32 listIndex, Vst::ProgramListInfo& info)
try
{
    // A plug-in without program changes reports the call as not implemented, which a host can tell
    // apart from a wrong list index.
    if (!programChangeSupport) return kNotImplemented;
    if (listIndex != 0 || !publishesProgramList()) return kInvalidArgument;
    info.id = 0;
    AM_VST3_Text::copyTo(info.name, 128, "program");
    // The list has all 128 numbers even if the bank defines only a few; getProgramName supplies
    // names for the gaps.
    info.programCount = 128;
    return kResultOk;
}
catch (...)
{
    return AM_Guarded::caught("VST3 getProgramListInfo", kInternalError);
}

// The list id is ignored because there is only one list. The first entry that matches both the
// current bank and the index gives the name.
tresult AM_VST3_Processor::getProgramName(Vst::ProgramListID, int32 programIndex, Vst::String128 name)
try
{
    if (!programChangeSupport) return kNotImplemented;
    if (!name) return kInvalidArgument;
    const AM_InstanceRec* rec = engine ? engine->getInstanceRecord() : nullptr;
    if (rec && rec->midiPrograms)
        for (const AM_MidiProgram& entry : *rec->midiPrograms)
            if (entry.bank == engine->midiBank && entry.program == programIndex)
            {
                // The name field is read up to its terminator or its full size, so it need not be
                // terminated.
                AM_VST3_Text::copyTo(name, 128,
                                     std::string_view(entry.name, strnlen(entry.name, sizeof entry.name)));
                return kResultOk;
            }
    char text[32];
    // A number that the bank does not define is shown with its index from 0, as in "Program 5".
    // This also serves a call without an engine.
    std::snprintf(text, sizeof text, "Program %d", programIndex);
    AM_VST3_Text::copyTo(name, 128, text);
    return kResultOk;
}
catch (...)
{
    return AM_Guarded::caught("VST3 getProgramName", kInternalError);
}

tresult AM_VST3_Processor::getProgramInfo(Vst::ProgramListID, int32, Vst::CString, Vst::String128)
try
{
    return kNotImplemented;
}
catch (...)
{
    return AM_Guarded::caught("VST3 getProgramInfo", kInternalError);
}

tresult AM_VST3_Processor::hasProgramPitchNames(Vst::ProgramListID, int32)
try
{
    return kNotImplemented;
}
catch (...)
{
    return AM_Guarded::caught("VST3 hasProgramPitchNames", kInternalError);
}

tresult AM_VST3_Processor::getProgramPitchName(Vst::ProgramListID, int32, int16, Vst::String128)
try
{
    return kNotImplemented;
}
catch (...)
{
    return AM_Guarded::caught("VST3 getProgramPitchName", kInternalError);
}

// The selection is fixed to the root. selectUnit accepts nothing else, so the two agree without
// any stored state.
Vst::UnitID AM_VST3_Processor::getSelectedUnit()
try
{
    return Vst::kRootUnitId;
}
catch (...)
{
    return AM_Guarded::caught("VST3 getSelectedUnit", 0);
}

tresult AM_VST3_Processor::selectUnit(Vst::UnitID unitId)
try
{
    return unitId == Vst::kRootUnitId ? kResultOk : kInvalidArgument;
}
catch (...)
{
    return AM_Guarded::caught("VST3 selectUnit", kInternalError);
}

tresult AM_VST3_Processor::getUnitByBus(Vst::MediaType, Vst::BusDirection, int32, int32, Vst::UnitID& unitId)
try
{
    // Buses are not tied to modules: whatever bus and channel are asked for, the answer is the
    // root unit.
    unitId = Vst::kRootUnitId;
    return kResultOk;
}
catch (...)
{
    return AM_Guarded::caught("VST3 getUnitByBus", kInternalError);
}

tresult AM_VST3_Processor::setUnitProgramData(int32, int32, IBStream*)
try
{
    // Neither the numbers nor the stream are looked at, so the stream's position stays where the
    // host left it.
    return kNotImplemented;
}
catch (...)
{
    return AM_Guarded::caught("VST3 setUnitProgramData", kInternalError);
}
