/*
 * Carries an older preset over in two phases. While the text is read, names go through the tables
 * below and settings that cannot be stored directly are parked in members. applyRules then
 * corrects the parameters already loaded and writes the parked settings, addressing each one
 * through the engine by its ParamID. The preset's source table has to be noted before applyRules,
 * because the matrix, pulse-width and AR conversions look their sources up in it, and begin has to
 * clear the parked state before another preset is read.
 */
#include "modules/SarvoMk1_Adapter.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "DovuvUzuzuzuFrame/AM_AudioMan.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"

namespace
{
const AM_PresetAdapter::Rename kModuleRenames[2] = {{"Chrs1", "Chrs"}, {"PCore", "main"}};
const AM_PresetAdapter::Rename kParameterAliases[2] = {{"#cm", "main"}, {"#Chrs1", "#Chrs"}};
const AM_PresetAdapter::Rule kRules[13] = {
    {"VCO", "syncMd", 4, 4.0f, 0.0f},   {"Ring", "RMmode", 4, 0.0f, 0.0f},   {"VCF", "FFMsrc", 4, 0.0f, 0.0f},
    {"NSE", "Mix", 1, -1.0f, 5.0f},     {"Dly", "Mix", 4, 0.0f, 0.0f},       {"main", "#Dly", 4, 0.0f, 0.0f},
    {"Rev", "Mix", 4, 0.0f, 0.0f},      {"main", "#Rev", 4, 0.0f, 0.0f},     {"VCO", "wave2", 3, 2.0f, 0.0f},
    {"VCO", "tune1", 4, 0.0f, 0.0f},    {"Mix", "OscSub", 2, 0.9f, -100.0f}, {"VCF", "Res", 0, 0.65f, 0.0f},
    {"VCA", "Vol", 0, 1.6666666f, 0.0f}};

// Sends one parameter of the old oscillator module to the module and parameter that hold it now.
// Names are compared whole and with case. The new names may have at most 7 characters, since
// copyName8 cuts longer ones and the lookup would then miss.
struct OscillatorRow
{
    const char* oldName;
    const char* module;
    const char* parameter;
};
// Searched in this order.
const OscillatorRow kOscillatorRows[31] = {
    {"Shp1", "VCO", "wave1"},    {"TMSrc1", "VCO", "TMSrc1"},  {"TMDpt1", "VCO", "TMDpt1"},
    {"Shp2", "VCO", "wave2"},    {"Tune2", "VCO", "tune2"},    {"Fine2", "VCO", "fine2"},
    {"TMSrc2", "VCO", "TMSrc2"}, {"TMDpt2", "VCO", "TMDpt2"},  {"VtoD", "VCO", "vibDpt"},
    {"PWDpt", "VCO", "PWpt1"},   {"Detune", "VCO", "detune"},  {"Sync", "VCO", "sync"},
    {"OscVol1", "Mix", "osc1"},  {"OscVol2", "Mix", "osc2"},   {"SubVol", "Mix", "oscSub"},
    {"NseVol", "Mix", "Noise"},  {"Noise", "NSE", "Mix"},      {"RMVol", "Mix", "Ringm"},
    {"FBVol", "Mix", "Feedb"},   {"VCFmod", "VCF", "VCFMode"}, {"VCFPol", "VCF", "Poles"},
    {"Cutoff", "VCF", "Cutoff"}, {"FMSrc1", "VCF", "FM1src"},  {"FMDpt1", "VCF", "FM1"},
    {"FMSrc2", "VCF", "FM2src"}, {"FMDpt2", "VCF", "FM2"},     {"KeyFol", "VCF", "KeyFol"},
    {"Res", "VCF", "Res"},       {"MxSp", "VCF", "MixSp"},     {"RMi1", "Ring", "RMi1"},
    {"RMi2", "Ring", "RMi2"}};

// The range an old parameter had, used to rescale a matrix depth that pointed at it. With
// newRangeGiven false the new range is read from the live target instead. For Noise the old span
// is 3 - 1 = 2 and the new one 4 - 3 = 1, so a depth of 20 becomes 40.
struct OldRangeRow
{
    const char* parameter;
    float oldMin, oldMax, newMin, newMax;
    bool newRangeGiven;
};
const OldRangeRow kOldRanges[4] = {{"Tune2", 0, 24, 0, 0, false},
                                   {"Noise", 1, 3, 3, 4, true},
                                   {"TMDpt1", -24, 24, 0, 0, false},
                                   {"TMDpt2", -24, 24, 0, 0, false}};

// Multiplies a parameter by factor depending on the preset's revision. Mode 0 applies below the
// threshold; another mode applies from the threshold upwards, and then only if a revision was read
// at all.
struct RevisionRule
{
    const char* module;
    const char* parameter;
    std::int32_t threshold;
    std::int32_t mode;
    float factor;
};
// A preset without a revision counts as revision 0 and so gets all four factors. One of revision
// 23000 is past 22948 but below 23155, so only CcOp and Vol are scaled.
const RevisionRule kRevisionRules[4] = {{"VCO", "fine2", 22948, 0, 2.0f},
                                        {"VCO", "detune", 22948, 0, 2.0f},
                                        {"main", "CcOp", 23155, 0, 0.5f},
                                        {"VCA", "Vol", 23155, 0, 0.6f}};

// out must have room for 8 bytes and must not overlap text, because it is cleared first. At most 7
// characters are copied, so the last byte stays 0: "Envelope1" becomes "Envelop".
void copyName8(char* out, const char* text)
{
    std::memset(out, 0, 8);
    std::strncpy(out, text, 7);
}

// Both names are accepted because renameModule may already have turned "Sarvo" into "VCO" by the
// time a parameter is looked up, as it has in convertMatrixSlot.
bool isOscillatorModule(const char* m)
{
    return std::strcmp(m, "Sarvo") == 0 || std::strcmp(m, "VCO") == 0;
}

bool isLocked(const AM_ParamInfo& info)
{
    return (info.flags & kParam_Locked) != 0;
}
} // namespace

SarvoMk1_Adapter::SarvoMk1_Adapter(AM_AudioMan* engine)
    : AM_PresetAdapter(engine, "SarvoMk1"), audioMan(engine)
{
    numModuleRenames = 2;
    moduleRenames = kModuleRenames;
    numAliases = 2;
    aliases = kParameterAliases;
    // The counts are given apart from the tables, so a row added to kRules, kModuleRenames or
    // kParameterAliases needs its count changed here too.
    numRules = 13;
    rules = kRules;
    // sourceMap has no initializer of its own; this call fills it with -1 before anything can read
    // it.
    begin();
}

SarvoMk1_Adapter::~SarvoMk1_Adapter() = default;

// Rewrites the name in place, so the buffer must be writable and hold at least 8 bytes. The
// product's own renames come first and the base class then sees the result.
bool SarvoMk1_Adapter::renameModule(char* moduleName)
{
    if (!moduleName) return false;
    static const char* const kProductRenames[3][2] = {{"Sarvo", "VCO"}, {"ADSR1", "ENV1"}, {"ADSR2", "ENV2"}};
    for (const auto& r : kProductRenames)
        if (std::strcmp(moduleName, r[0]) == 0)
        {
            copyName8(moduleName, r[1]);
            break;
        }
    return AM_PresetAdapter::renameModule(moduleName);
}

// Returns true only when both outputs have been written; on false they are untouched and the
// caller keeps its own names. Modules that were merely renamed keep the parameter name, while the
// old oscillator's parameters are spread over several modules by the table: "Sarvo" with "NseVol"
// gives "Mix" and "Noise".
bool SarvoMk1_Adapter::translateParameter(const char* module, const char* parameter, char* outModule,
                                          char* outParameter)
{
    if (!module || !parameter || !outModule || !outParameter) return false;
    const char* newModule = nullptr;
    if (std::strcmp(module, "Chrs1") == 0)
        newModule = "Chrs";
    else if (std::strcmp(module, "PCore") == 0)
        newModule = "main";
    else if (std::strcmp(module, "ADSR1") == 0 || std::strcmp(module, "Envelope1") == 0)
        newModule = "ENV1";
    else if (std::strcmp(module, "ADSR2") == 0 || std::strcmp(module, "Envelope2") == 0)
        newModule = "ENV2";
    if (newModule)
    {
        copyName8(outModule, newModule);
        copyName8(outParameter, parameter);
        return true;
    }
    if (!isOscillatorModule(module)) return false;
    for (const OscillatorRow& row : kOscillatorRows)
        if (std::strcmp(row.oldName, parameter) == 0)
        {
            copyName8(outModule, row.module);
            copyName8(outParameter, row.parameter);
            return true;
        }
    return false;
}

// Parks the values that applyRules needs later. It changes no parameter, so the order in which the
// settings appear in the preset does not matter here.
void SarvoMk1_Adapter::noteParameter(const char* module, const char* parameter, const char* text)
{
    if (!module || !parameter || !text) return;
    auto asInt = [text]
    {
        // Text that does not start with a number leaves v at 0, and "%d" stops at a decimal point,
        // so "2.7" reads as 2.
        int v = 0;
        std::sscanf(text, "%d", &v);
        return static_cast<std::int32_t>(v);
    };
    auto asFloat = [text]
    {
        float v = 0.0f;
        std::sscanf(text, "%f", &v);
        return v;
    };
    const bool oscillator = isOscillatorModule(module);
    if (oscillator && std::strcmp(parameter, "Shp1") == 0)
    {
        shape1 = asFloat();
        shape1Seen = true;
    }
    else if (oscillator && std::strcmp(parameter, "Shp2") == 0)
    {
        shape2 = asFloat();
        shape2Seen = true;
    }
    if (std::strcmp(module, "main") == 0)
    {
        if (std::strcmp(parameter, "Rev") == 0)
        {
            revision = asInt();
            return;
        }
        // The slot number is the last character of the name: "MMVD2" sets viaDepth of
        // oldMatrixSlots[1].
        for (std::int32_t k = 1; k <= 2; ++k)
        {
            OldMatrixSlot& slot = oldMatrixSlots[k - 1];
            const std::string n = std::to_string(k);
            if (parameter == "MMS" + n)
                slot.source = asInt();
            else if (parameter == "MMD" + n)
                slot.depth = asFloat();
            else if (parameter == "MMVS" + n)
                slot.viaSource = asInt();
            else if (parameter == "MMVD" + n)
                slot.viaDepth = asFloat();
            else if (parameter == "MMT" + n)
            {
                // The target is written as "module:parameter", and the colon is looked for in the
                // first 32 characters only. "Sarvo:Cutoff" gives m = 5 and the parts "Sarvo" and
                // "Cutoff". Without a colon the slot keeps the target it had, which is empty after
                // begin. Both parts stop at 31 characters, so the cleared last byte ends the
                // string.
                const char* colon = static_cast<const char*>(std::memchr(text, ':', strnlen(text, 32)));
                if (!colon) continue;
                std::memset(slot.targetModule, 0, sizeof slot.targetModule);
                std::memset(slot.targetParameter, 0, sizeof slot.targetParameter);
                const std::size_t m = std::min<std::size_t>(static_cast<std::size_t>(colon - text), 31);
                std::memcpy(slot.targetModule, text, m);
                std::strncpy(slot.targetParameter, colon + 1, 31);
            }
        }
        return;
    }
    if (!oscillator) return;
    if (std::strcmp(parameter, "PWSrc") == 0)
    {
        pwSource = asInt();
        // Either of the two pulse-width settings raises the flag, which lets the conversion tell a
        // stored depth of 0 from a preset that has no pulse-width settings.
        pwSeen = true;
    }
    else if (std::strcmp(parameter, "PWDpt") == 0)
    {
        pwDepth = asFloat();
        pwSeen = true;
    }
    else if (std::strcmp(parameter, "ARDest") == 0)
        arDest = asInt();
    else if (std::strcmp(parameter, "ARDpt") == 0)
        arDepth = asFloat();
    else if (std::strcmp(parameter, "ARMod") == 0)
        arMod = asInt();
}

// Fills one entry of the table that turns the preset's source numbers into this product's. Indices
// outside 0 to 63 are ignored.
void SarvoMk1_Adapter::noteModSource(std::int32_t index, const char* name)
{
    if (index < 0 || index >= kSourceMapSize || !name) return;
    char compact[32] = {};
    std::size_t n = 0;
    // Spaces are dropped so that "Envelope 1" and "Envelope1" compare alike. The engine lookup at
    // the end still gets the name as it was stored.
    for (const char* c = name; *c && n < 31; ++c)
        if (*c != ' ') compact[n++] = *c;
    // The envelopes have other module names now, so their source number is taken from the module
    // itself; a missing module gives 0.
    auto firstSourceOf = [this](const char* module) -> std::int32_t
    {
        AM_AudioObject* m = audioMan ? audioMan->findModuleByName(module) : nullptr;
        return m ? m->firstModSource : 0;
    };
    const std::string s(compact);
    if (s == "ADSR1" || s == "Env1" || s == "Envelope1")
        sourceMap[index] = firstSourceOf("ENV1");
    else if (s == "ADSR2" || s == "Env2" || s == "Envelope2")
        sourceMap[index] = firstSourceOf("ENV2");
    else
        sourceMap[index] = audioMan ? audioMan->findModSourceIndex(name) : 0;
}

std::int32_t SarvoMk1_Adapter::mappedSource(std::int32_t index) const
{
    return index >= 0 && index < kSourceMapSize && sourceMap[index] >= 0 ? sourceMap[index] : 0;
}

// Puts each parked value back to its unset state so that nothing from one preset reaches the next.
// arDest starts at -1 because 0 is a real destination.
void SarvoMk1_Adapter::begin()
{
    revision = 0;
    version = 0;
    arDest = -1;
    arDepth = 0.0f;
    arMod = 0;
    pwDepth = 0.0f;
    pwSource = 0;
    pwSeen = shape1Seen = shape2Seen = false;
    shape1 = shape2 = 0.0f;
    // -1 marks an entry that was never noted. mappedSource turns it into 0, but convertMatrixSlot
    // tests for it directly.
    for (std::int32_t& s : sourceMap)
        s = -1;
    oldMatrixSlots[0] = OldMatrixSlot{};
    oldMatrixSlots[1] = OldMatrixSlot{};
}

// Null means either no engine or no such parameter. value and set use the engine without a test,
// so they may be called only with a record that came from here.
const AM_ParamInfo* SarvoMk1_Adapter::find(const char* module, const char* parameter)
{
    return engine ? engine->findParameter(module, parameter) : nullptr;
}

float SarvoMk1_Adapter::value(const AM_ParamInfo& info)
{
    return engine->getParameterValue(info.ParamID, false);
}

void SarvoMk1_Adapter::set(const AM_ParamInfo& info, float v)
{
    engine->setParameterValue(info.ParamID, v, false);
}

void SarvoMk1_Adapter::set(const char* module, const char* parameter, float v)
{
    if (const AM_ParamInfo* info = find(module, parameter)) set(*info, v);
}

std::int32_t SarvoMk1_Adapter::keyFollowSource()
{
    // The lookup answers 0 ("none") for a source it does not know; no source is then key
    // follow, rather than every unmapped one.
    const std::int32_t index = audioMan ? audioMan->findModSourceIndex("KeyFollow") : 0;
    return index > 0 ? index : -1;
}

// Runs once the preset's values are loaded. The order counts: several steps read a parameter,
// change it and write it back, so each works on the result of the ones before, and a second run on
// the same values would scale and shift them again.
void SarvoMk1_Adapter::applyRules()
{
    if (!engine) return;
    // The stored shapes go in ahead of the base rules because one of those rules names VCO wave2
    // and has to find the preset's value there.
    if (shape1Seen) set("VCO", "wave1", shape1);
    if (shape2Seen) set("VCO", "wave2", shape2);

    AM_PresetAdapter::applyRules();

    // Raises short attacks to the minimum of 4: 2.5 becomes 4, 6 stays. Locked parameters are left
    // alone, here and in the revision rules.
    for (const char* envelope : {"ENV1", "ENV2"})
        if (const AM_ParamInfo* attack = find(envelope, "Atk");
            attack && !isLocked(*attack) && value(*attack) < 4.0f)
            set(*attack, 4.0f);

    for (const RevisionRule& rule : kRevisionRules)
    {
        const bool applies =
            rule.mode == 0 ? revision < rule.threshold : revision != 0 && revision >= rule.threshold;
        if (!applies) continue;
        if (const AM_ParamInfo* info = find(rule.module, rule.parameter); info && !isLocked(*info))
            set(*info, value(*info) * rule.factor);
    }

    // Both filter modulation slots fold into Cutoff, so if both use key follow their offsets add
    // up.
    foldKeyFollow("VCO", "TMSrc1", "TMDpt1", "tune1");
    foldKeyFollow("VCO", "TMSrc2", "TMDpt2", "tune2");
    foldKeyFollow("VCF", "FM1src", "FM1", "Cutoff");
    foldKeyFollow("VCF", "FM2src", "FM2", "Cutoff");
    foldKeyFollow("LFO1", "FMS1", "FMD1", "Rate");
    foldKeyFollow("LFO2", "FMS1", "FMD1", "Rate");

    // The old slots go to MM1 and MM2, pulse width to MM4 and AR modulation to MM3, so no
    // conversion overwrites the slot of another.
    convertMatrixSlot(1);
    convertMatrixSlot(2);
    convertPulseWidthModulation();
    convertArModulation();
}

// Adds 0.1875 of the depth to the target when the selector is key follow: a depth of 16 moves the
// target up by 3. If one of the three parameters is missing, nothing is changed.
void SarvoMk1_Adapter::foldKeyFollow(const char* module, const char* source, const char* depth,
                                     const char* target)
{
    const AM_ParamInfo* s = find(module, source);
    const AM_ParamInfo* d = find(module, depth);
    const AM_ParamInfo* t = find(module, target);
    if (!s || !d || !t) return;
    // The old key follow was a modulation; this product plays it as a fixed offset. The
    // reader has already taken the selector through the preset's source table, so its value
    // is this product's source index (unlike the old matrix slots' collected sources).
    if (static_cast<std::int32_t>(value(*s)) == keyFollowSource())
        set(*t, value(*d) * 0.1875f + value(*t));
}

// Converts old slot k, 1 or 2, into the mod-matrix module of the same number. The target is found
// first, then the depth is rescaled from the old range to the new one, and the slot is written
// even when no target was found, with destination -1.
void SarvoMk1_Adapter::convertMatrixSlot(std::int32_t k)
{
    const OldMatrixSlot& slot = oldMatrixSlots[k - 1];
    const std::int32_t source = mappedSource(slot.source);
    const std::int32_t via = mappedSource(slot.viaSource);
    // mappedSource gives 0 both for an unknown entry and for "none", so whether the via entry was
    // noted at all is tested separately.
    const bool viaValid =
        slot.viaSource >= 0 && slot.viaSource < kSourceMapSize && sourceMap[slot.viaSource] >= 0;

    const AM_ParamInfo* target = nullptr;
    // The old pulse-width depth is no longer one parameter when it is modulated:
    // convertPulseWidthModulation puts it into MM4. A slot that modulated that depth therefore has
    // to point at MM4's Depth1.
    if (std::strcmp(slot.targetModule, "Sarvo") == 0 && std::strcmp(slot.targetParameter, "PWDpt") == 0 &&
        pwSeen && pwSource > 0)
        target = find("MM4", "Depth1");
    else if (slot.targetModule[0] && slot.targetParameter[0] && std::strcmp(slot.targetModule, "none") != 0)
    {
        char module[8];
        copyName8(module, slot.targetModule);
        renameModule(module);
        char outModule[8];
        char outParameter[8];
        // "Sarvo:Cutoff" is first renamed to VCO and then translated to VCF and Cutoff. A target
        // that needs no translation, such as "LFO1:Rate", fails here and is looked up under its
        // own parameter name.
        if (translateParameter(module, slot.targetParameter, outModule, outParameter))
        {
            const std::string m(outModule, strnlen(outModule, 8));
            const std::string p(outParameter, strnlen(outParameter, 8));
            target = find(m.c_str(), p.c_str());
        }
        else
        {
            const std::string m(module, strnlen(module, 8));
            target = find(m.c_str(), slot.targetParameter);
        }
    }

    const OldRangeRow* row = nullptr;
    if (std::strcmp(slot.targetModule, "Sarvo") == 0)
        for (const OldRangeRow& r : kOldRanges)
            if (std::strcmp(r.parameter, slot.targetParameter) == 0) row = &r;
    // Without a row the old range is taken to be the target's present one. With neither row nor
    // target the span is 0 and no key-follow offset or rescaling takes place.
    const float oldSpan = row      ? row->oldMax - row->oldMin
                          : target ? target->maxValue - target->minValue
                                   : 0.0f;
    float newSpan = 0.0f;
    if (row && row->newRangeGiven)
    {
        newSpan = row->newMax - row->newMin;
        if (row->newMin == -row->newMax) newSpan *= 0.5f;
    }
    else if (target)
    {
        newSpan = target->maxValue - target->minValue;
        // A range that is symmetric about zero counts only half its span. With a target of -24 to
        // 24 and no table row, oldSpan is 48 and newSpan 24, so the depth is doubled.
        if (target->minValue == -target->maxValue) newSpan *= 0.5f;
    }

    // Key follow without a via source becomes a fixed offset, as in foldKeyFollow, but with the
    // depth in percent of the old span. A depth of 100 on a span of 24 adds 1 * 24 * 0.1875 = 4.5.
    // It uses the stored depth, before the rescaling below.
    if (target && !(viaValid && via != 0) && source == keyFollowSource())
        set(*target, slot.depth * 0.01f * oldSpan * 0.1875f + value(*target));

    float depth = slot.depth;
    // The test keeps a missing target, or one whose minimum equals its maximum, from causing a
    // division by zero.
    if (newSpan > 0.0f) depth *= oldSpan / newSpan;

    const std::string matrix = "MM" + std::to_string(k);
    set(matrix.c_str(), "Source", static_cast<float>(source));
    set(matrix.c_str(), "Via", static_cast<float>(via));
    set(matrix.c_str(), "ViaDpt", slot.viaDepth);
    set(matrix.c_str(), "Dest1", target ? static_cast<float>(target->ParamID) : -1.0f);
    set(matrix.c_str(), "Depth1", depth);
}

// Turns the old pulse-width depth into either a fixed PWpt1 value or a modulation through MM4. The
// built-in source selector is set to 0 in both cases, so the width is not modulated twice.
void SarvoMk1_Adapter::convertPulseWidthModulation()
{
    if (!pwSeen) return;
    const AM_ParamInfo* source = find("VCO", "PWSrc1");
    const AM_ParamInfo* depth = find("VCO", "PWpt1");
    if (!source || !depth) return;
    const std::int32_t a = mappedSource(pwSource);
    const bool modulated = pwSource > 0 && a != 0;
    set(*source, 0.0f);
    // The fixed depth is mapped to the new scale and limited to -100 to 0: 0 gives -100, 30 gives
    // -40, and 50 or more gives 0. With a source the depth goes to MM4 multiplied by -2 instead,
    // and the slot's shaping settings are written too, so that values already in MM4 cannot alter
    // it.
    if (!modulated)
    {
        set(*depth, std::min(std::max(pwDepth * 2.0f - 100.0f, -100.0f), 0.0f));
        return;
    }
    set(*depth, 0.0f);
    set("MM4", "Source", static_cast<float>(a));
    set("MM4", "Via", 0.0f);
    set("MM4", "ViaDpt", 100.0f);
    set("MM4", "Dest1", static_cast<float>(depth->ParamID));
    set("MM4", "Depth1", pwDepth * -2.0f);
    set("MM4", "Curve1", 2.0f);
    set("MM4", "Qntze1", 0.0f);
    set("MM4", "Rect1", 3.0f);
    set("MM4", "SH1", 0.0f);
    set("MM4", "Slew1", 0.0f);
}

// Sends the old AR modulation to the oscillator's FM depth or to the filter's. All three
// parameters must exist, or nothing is written.
void SarvoMk1_Adapter::convertArModulation()
{
    const AM_ParamInfo* filterDepth = find("VCF", "FFMdpt");
    const AM_ParamInfo* mode = find("VCO", "fmMode");
    const AM_ParamInfo* fmDepth = find("VCO", "fmDpt");
    if (!filterDepth || !mode || !fmDepth) return;
    const std::int32_t a = mappedSource(arMod);
    const bool modulated = arMod > 0 && a != 0;
    std::int32_t newMode = 0;
    const AM_ParamInfo* target = nullptr;
    // Destinations 0 and 1 share the FM depth and differ only in the mode they select, 1 or 2.
    // Destination 2 uses the filter depth with mode 0. With another value, including the -1 of a
    // preset without this setting, mode and both depths end at 0.
    switch (arDest)
    {
    case 0:
        newMode = 1;
        target = fmDepth;
        break;
    case 1:
        newMode = 2;
        target = fmDepth;
        break;
    case 2:
        target = filterDepth;
        break;
    default:
        break;
    }
    set(*mode, static_cast<float>(newMode));
    set(*filterDepth, 0.0f);
    set(*fmDepth, 0.0f);
    if (!target) return;
    // Only destination 0 is scaled: a depth of 50 becomes 47.
    const float depth = arDest == 0 ? arDepth * 0.94f : arDepth;
    // Without a usable source the depth is a plain setting. Otherwise the target stays at the 0
    // written above and MM3 supplies the whole amount.
    if (!modulated)
    {
        set(*target, depth);
        return;
    }
    set("MM3", "Source", static_cast<float>(a));
    set("MM3", "Via", 0.0f);
    set("MM3", "ViaDpt", 100.0f);
    set("MM3", "Dest1", static_cast<float>(target->ParamID));
    set("MM3", "Depth1", depth);
    set("MM3", "Rect1", 3.0f);
}
