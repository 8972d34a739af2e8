/*
 * Builds a CPU load report for the module tree: it ranks recently timed modules by load and
 * publishes names, meters, peaks, machine data and hints as parameters. The constructor reads the
 * machine data once and fills the texts that need no measurement. After that, updateReport reads
 * the status parameter, switches timing on or off throughout the tree, and turns the load values
 * left in the modules into lines. The results live in one report structure, and the parameter
 * table points into it by byte offset, so a reader of a parameter sees the report directly. Text
 * lines are announced to the engine when they differ from the stored ones.
 */
#include "DovuvUzuzuzuFrame/AM_CPU_ReporterImpl.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <new>
#include <set>
#include <sstream>
#include <thread>
#include <utility>

#include <fmt/format.h>
#include <unistd.h>

#include "DovuvUzuzuzuFrame/AM_ProcessRecord.h"
#include "DovuvUzuzuzuFrame/AM_StopWatch.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "simd/SimdPath.h"

namespace
{
using Report = AM_CPU_ReporterImpl::Report;

constexpr std::uint32_t kFlagsMeter = 0x8000;
constexpr std::uint32_t kFlagsText = 0x8008000;
constexpr std::uint32_t kFlagsPeakSwitch = 0x1008100;

// Fills a fixed text field completely: at most size - 1 characters, then zeros to the end, so the
// field is terminated and keeps no remains of a longer earlier text. With size 64, a source of 70
// characters leaves 63 and one zero. The size must be at least 1, because size - 1 would wrap at
// zero.
void copyText(char* target, std::size_t size, const char* source)
{
    const std::size_t n = strnlen(source, size - 1);
    std::memcpy(target, source, n);
    std::memset(target + n, 0, size - n);
}

// The index serves as both ParamID and local index, so it has to equal the record's position in
// the table. The owner and host indices start at -1.
AM_ParamInfo makeRecord(std::int32_t index, const char* shortName, const char* longName, std::uint32_t kind,
                        float maxValue, std::uint32_t flags, std::int32_t storage, std::size_t offset)
{
    AM_ParamInfo r{};
    AM_ParamInfo::init(r, shortName, longName, static_cast<std::int32_t>(kind), 0.0f, maxValue, 0.0f,
                       kUnit_Generic);
    r.ParamID = index;
    r.curvation = 0.5f;
    r.flags = flags;
    r.ownerIndex = -1;
    r.localIndex = index;
    r.hostIndex = -1;
    r.storageKind = storage;
    r.storageOffset = static_cast<std::int64_t>(offset);
    return r;
}

// Offsets of kind 3 count from the reporter's report fields.
const AM_ParamInfo* parameterTable()
{
    // Built once on first use and never changed, so pointers to its records stay valid. The order
    // of the push_back calls is the parameter numbering: 0 status, 1 to 10 meters, 11 to 20 module
    // lines, 21 to 28 single values and texts, 29 to 38 peaks, 39 and 40 the peak switches. A
    // record inserted in the middle shifts all later ones and must be matched by their index
    // arguments and the index constants.
    static const std::vector<AM_ParamInfo> table = []
    {
        std::vector<AM_ParamInfo> t;
        t.reserve(AM_CPU_ReporterImpl::kNumParameters);
        // The status is the one value kept in the parameter block; the records after it address
        // the report fields.
        t.push_back(
            makeRecord(0, "Status", "Status", kParamKind_Int, 1.0f, 0x8080, kParamStorage_ParameterBlock, 0));
        char s[32];
        char l[64];
        for (std::int32_t i = 0; i < 10; ++i)
        {
            std::snprintf(s, sizeof s, "Meter%d", i);
            std::snprintf(l, sizeof l, "Meter %d", i);
            // A meter is a four-byte float, so Meter3 is parameter 4 and lies 12 bytes behind the
            // start of the meters.
            t.push_back(makeRecord(1 + i, s, l, kParamKind_Meter, 100.0f, kFlagsMeter,
                                   kParamStorage_ModuleObject,
                                   offsetof(Report, meters) + 4 * static_cast<std::size_t>(i)));
        }
        for (std::int32_t i = 0; i < 10; ++i)
        {
            std::snprintf(s, sizeof s, "Module%d", i);
            std::snprintf(l, sizeof l, "Module %d", i);
            // The stride of 64 must equal the size of one module line. Module2 is parameter 13 and
            // starts 128 bytes into the lines.
            t.push_back(makeRecord(11 + i, s, l, kParamKind_Text, 64.0f, kFlagsText,
                                   kParamStorage_ModuleObject,
                                   offsetof(Report, moduleLines) + 64 * static_cast<std::size_t>(i)));
        }
        t.push_back(makeRecord(21, "Voices", "Number of Voices", kParamKind_Meter, 100.0f, kFlagsMeter,
                               kParamStorage_ModuleObject, offsetof(Report, voiceCount)));
        t.push_back(makeRecord(22, "CPU tot", "CPU total", kParamKind_Meter, 100.0f, kFlagsMeter,
                               kParamStorage_ModuleObject, offsetof(Report, cpuTotal)));
        t.push_back(makeRecord(23, "CPUMake", "CPU Make", kParamKind_Text, 256.0f, kFlagsText,
                               kParamStorage_ModuleObject, offsetof(Report, cpuMakeText)));
        t.push_back(makeRecord(24, "Cores", "Cores", kParamKind_Text, 64.0f, kFlagsText,
                               kParamStorage_ModuleObject, offsetof(Report, coresText)));
        t.push_back(makeRecord(25, "GHz", "GHz", kParamKind_Text, 64.0f, kFlagsText,
                               kParamStorage_ModuleObject, offsetof(Report, clockText)));
        t.push_back(makeRecord(26, "CPUFeat", "CPU Features", kParamKind_Text, 64.0f, kFlagsText,
                               kParamStorage_ModuleObject, offsetof(Report, featuresText)));
        t.push_back(makeRecord(27, "SampleR", "Sample Rate", kParamKind_Text, 64.0f, kFlagsText,
                               kParamStorage_ModuleObject, offsetof(Report, sampleRateText)));
        t.push_back(makeRecord(28, "Suggest", "Suggestions", kParamKind_Text, 512.0f, kFlagsText,
                               kParamStorage_ModuleObject, offsetof(Report, suggestionsText)));
        for (std::int32_t i = 0; i < 10; ++i)
        {
            std::snprintf(s, sizeof s, "Peak%d", i);
            std::snprintf(l, sizeof l, "Peak %d", i);
            t.push_back(makeRecord(29 + i, s, l, kParamKind_Meter, 100.0f, kFlagsMeter,
                                   kParamStorage_ModuleObject,
                                   offsetof(Report, peaks) + 4 * static_cast<std::size_t>(i)));
        }
        t.push_back(makeRecord(39, "PkEnab", "Peak Readout", kParamKind_Int, 1.0f, kFlagsPeakSwitch,
                               kParamStorage_ModuleObject, offsetof(Report, peakReadout)));
        t.push_back(makeRecord(40, "PkFact", "Peak Factor", kParamKind_Int, 1.0f, kFlagsPeakSwitch,
                               kParamStorage_ModuleObject, offsetof(Report, peakFactor)));
        return t;
    }();
    return table.data();
}

// Decides whether a load is multiplied by the number of voices. The copy count is 1 by default,
// and a module with two copies still counts as a single one here.
bool isPerVoice(const AM_AudioObject* m)
{
    return m->copyCount > 2;
}

// The module's name after its ":" and one following blank.
const char* displayName(const AM_AudioObject* m)
{
    const char* text = m->getName();
    // "CPU Rep: CPU Reporter" becomes "CPU Reporter". A name without a colon is returned whole,
    // and the result points into the module's own name.
    if (const char* colon = std::strchr(text, ':')) text = colon[1] == ' ' ? colon + 2 : colon + 1;
    return text;
}
} // namespace

// --- voice ---------------------------------------------------------------------------------------

void CPU_ReporterVoice::process(std::int32_t*, std::int32_t*, void*, AM_ProcessRecord* record)
{
    // Renders no audio; it just keeps the current sub-block count in the voice state, and leaves
    // the old count when there is no record.
    if (record) subBlockCounter = record->subBlockCount;
}

// --- construction ----------------------------------------------------------------------------------

AM_CPU_ReporterImpl::AM_CPU_ReporterImpl(AM_IAudioObjectEngine* owningEngine)
    : AM_AudioObjectTmpl(owningEngine, "CPU Rep: CPU Reporter")
{
    numParameters = kNumParameters;
    numChannels = 2;
    numModSources = 0;
    numModSourceValues = 0;
    flags |= kAM_InCircuit;

    fields.peakReadout = 1;
    fields.peakFactor = 1;
    fields.peakMode = 2;
    // No computed peak mode is -1, so the first report with the status on writes the total line
    // even if the load is still zero.
    fields.lastPeakMode = -1;
    for (auto& line : fields.moduleLines)
        copyText(line, sizeof line, "-");
    copyText(fields.featuresText, sizeof fields.featuresText, "-");
    copyText(fields.sampleRateText, sizeof fields.sampleRateText, "-");
    copyText(fields.suggestionsText, sizeof fields.suggestionsText,
             "Run Module Performance Test for suggestions.");

    machineInfo = readMachineInfo();
    // The division is in whole units of 2^30 bytes, so 33500000000 bytes are shown as 31 GB.
    const std::string make = fmt::format("Machine: {} with {} GB RAM", machineInfo.cpuName,
                                         machineInfo.totalMemory / (std::uint64_t{1} << 30));
    const std::string clock = fmt::format("MHz: {}", machineInfo.mhz);
    const std::string cores = fmt::format("Cores: {} (Logical) {} (Physical)", machineInfo.logicalProcessors,
                                          machineInfo.physicalCores);
    copyText(fields.cpuMakeText, sizeof fields.cpuMakeText, make.c_str());
    copyText(fields.clockText, sizeof fields.clockText, clock.c_str());
    copyText(fields.coresText, sizeof fields.coresText, cores.c_str());
    AM_STD::logText(make.c_str());
    AM_STD::logText(clock.c_str());
    AM_STD::logText(cores.c_str());
}

AM_CPU_ReporterImpl::~AM_CPU_ReporterImpl()
{
    AM_STD::logPrintf("AM_CPU_ReporterImpl destructor called.");
}

std::int32_t AM_CPU_ReporterImpl::getStateSize()
{
    return getVoiceSize() + AM_SimpleAudioObject::kVoiceOffset + 1;
}

const AM_ParamInfo* AM_CPU_ReporterImpl::getLocalParameterInfo(std::int32_t localIndex)
{
    // The range check relies on the table holding exactly kNumParameters records. An index outside
    // it gives null, which getParameterPointer passes on.
    return localIndex >= 0 && localIndex < kNumParameters ? &parameterTable()[localIndex] : nullptr;
}

std::int32_t AM_CPU_ReporterImpl::getValueNames(std::int32_t, const AM_Name32** table)
{
    // No parameter here has named values. The table pointer is cleared so that the caller does not
    // keep an earlier one.
    if (table) *table = nullptr;
    return 0;
}

// Turns the storage kind and offset of the parameter's record into an address. Block and state
// cells give null until memory has been assigned, while report fields exist as long as the module
// does. For a text parameter the answer is the address of its first character.
void* AM_CPU_ReporterImpl::getParameterPointer(std::int32_t localIndex)
{
    const AM_ParamInfo* info = getLocalParameterInfo(localIndex);
    if (!info) return nullptr;
    const auto offset = static_cast<std::ptrdiff_t>(info->storageOffset);
    switch (info->storageKind)
    {
    case kParamStorage_ParameterBlock:
        return parameterBlock ? parameterBlock + offset : nullptr;
    case kParamStorage_StateMemory:
        return stateMemory ? stateMemory + offset : nullptr;
    case kParamStorage_ModuleObject:
        return reinterpret_cast<std::uint8_t*>(&fields) + offset;
    case kParamStorage_Absolute:
        return reinterpret_cast<void*>(static_cast<std::uintptr_t>(info->storageOffset));
    default:
        return nullptr;
    }
}

// Builds the voice inside memory that the caller provides, which must hold getVoiceSize() bytes
// with the alignment of the voice. The voice does not own this memory, so it has to be destroyed
// in place and not deleted.
AM_SimpleAudioObject::Voice* AM_CPU_ReporterImpl::constructVoice(void* address)
{
    std::memset(address, 0, sizeof(CPU_ReporterVoice));
    return ::new (address) CPU_ReporterVoice();
}

std::int32_t AM_CPU_ReporterImpl::getVoiceSize()
{
    return static_cast<std::int32_t>(sizeof(CPU_ReporterVoice));
}

// The context is handed back unchanged on each call of the counter, so it must stay valid while
// reports run. Without a counter the report assumes one voice.
void AM_CPU_ReporterImpl::setVoiceCounter(VoiceCounter counter, void* context)
{
    voiceCounter = counter;
    voiceCounterContext = context;
}

std::int32_t AM_CPU_ReporterImpl::getStatus()
{
    const auto* status = static_cast<const std::int32_t*>(getParameterPointer(kStatus));
    // Before the parameter block is assigned the status reads as 0, which updateReport treats as
    // switched off.
    return status ? *status : 0;
}

// --- helpers ---------------------------------------------------------------------------------------

void AM_CPU_ReporterImpl::setTimingSwitch(AM_AudioObject* subtree, bool on)
{
    // Visits the given module, its following siblings and everything below them. Started at the
    // main circuit it reaches the whole tree; started at an inner module it would also switch that
    // module's later siblings.
    for (AM_AudioObject* m = subtree; m; m = m->nextModule())
    {
        m->timingEnabled = on ? 1 : 0;
        if (AM_AudioObject* c = m->firstChildModule()) setTimingSwitch(c, on);
    }
}

void AM_CPU_ReporterImpl::collectTimedModules(AM_AudioObject* subtree, std::vector<AM_AudioObject*>& list,
                                              std::uint64_t threshold)
{
    for (AM_AudioObject* m = subtree; m; m = m->nextModule())
    {
        // Containers are not listed themselves, but the walk still descends into them. A module
        // qualifies if it was timed at or after the threshold and carries at least one of the two
        // flags. The list comes out in tree order, parents before children.
        if (!m->isContainer() && m->timedPosition >= threshold &&
            (m->getFlags() & (kAM_MultiInstance | kAM_GatedByModulation)) != 0)
            list.push_back(m);
        if (AM_AudioObject* c = m->firstChildModule()) collectTimedModules(c, list, threshold);
    }
}

std::string AM_CPU_ReporterImpl::readCpuName()
{
    return Simd::processorName();
}

// The machine's clock, memory and cores from the system's processor and memory tables.
AM_CPU_ReporterImpl::MachineInfo AM_CPU_ReporterImpl::readMachineInfo()
{
    MachineInfo info;
    info.cpuName = readCpuName();

    // Logical processors of the same core share a pair of physical id and core id, so the set
    // counts each core once. Two packages of four cores with two threads each give 16 entries in
    // the file and 8 pairs.
    std::set<std::pair<std::string, std::string>> cores;
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    std::string physicalId;
    while (std::getline(cpuinfo, line))
    {
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string key = line.substr(0, colon);
        // The keys are padded with tabs before the colon, so without this trim the comparisons
        // below would fail.
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t'))
            key.pop_back();
        // Skips the colon and the blank after it; a line that ends at the colon gives an empty
        // value.
        const std::string value = colon + 2 <= line.size() ? line.substr(colon + 2) : std::string();
        // Takes the first non-zero clock in the file and drops the fraction, so 2399.998 becomes
        // 2399.
        if (key == "cpu MHz" && info.mhz == 0)
            info.mhz = static_cast<std::int32_t>(std::strtod(value.c_str(), nullptr));
        else if (key == "physical id")
            physicalId = value;
        else if (key == "core id")
            cores.emplace(physicalId, value);
    }

    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    // sysconf answers -1 on failure, so both values are checked before the cast to unsigned. The
    // product is formed in 64 bits.
    if (pages > 0 && pageSize > 0)
        info.totalMemory = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
    info.logicalProcessors = static_cast<std::int32_t>(std::thread::hardware_concurrency());
    info.physicalCores = static_cast<std::int32_t>(cores.size());
    // Some systems list no core ids, and the file may not open at all; the logical count then
    // stands in.
    if (info.physicalCores == 0) info.physicalCores = info.logicalProcessors;
    return info;
}

void AM_CPU_ReporterImpl::copyLongName(char* longName, const char* text)
{
    // The target must have room for 60 bytes, all of which are cleared. At most 17 characters are
    // copied, so the result is terminated, and a null text gives an empty name.
    std::memset(longName, 0, 60);
    if (text) std::memcpy(longName, text, strnlen(text, 17));
}

AM_AudioObject* AM_CPU_ReporterImpl::mainCircuit()
{
    // Climbs to the root of the tree. A reporter that has no parent yet gets null, and
    // updateReport then skips the walks over the tree.
    AM_AudioObject* top = this;
    while (AM_AudioObject* p = top->getParentModule())
        top = p;
    return top == this ? nullptr : top;
}

void AM_CPU_ReporterImpl::reportParameter(std::int32_t localIndex)
{
    // The engine expects the global id: with a parameter offset of 200, local index 11 is reported
    // as 211.
    if (engine) engine->reportParameterChange(getParameterOffset() + localIndex);
}

// --- the report (timer thread) -------------------------------------------------------------------

std::int32_t AM_CPU_ReporterImpl::updateReport()
{
    AM_AudioObject* main = mainCircuit();
    const std::int32_t status = getStatus();
    if (status != fields.lastStatus)
    {
        AM_STD::logPrintf("Status Changed");
        fields.lastStatus = status;
        if (main) setTimingSwitch(main, status == 1);
    }

    // Mode 0 hides the peaks, 1 is readout without the factor, 2 is readout with it. The
    // constructor's settings of 1 and 1 give 2.
    fields.peakMode = fields.peakReadout == 0 ? 0 : (fields.peakFactor != 0 ? 2 : 1);
    // With the status at 0 the last lines and meters stay as they were; just the peak mode is
    // refreshed.
    if (fields.lastStatus == 0) return fields.peakMode;

    const std::int32_t voices = voiceCounter ? voiceCounter(voiceCounterContext) : 1;
    fields.voiceCount = static_cast<float>(voices);
    if (stopWatch) fields.cpuTotal = static_cast<float>(std::clamp(stopWatch->getLastLoad(), 0.0, 100.0));

    AM_ProcessRecord* record = engine ? engine->getProcessRecord() : nullptr;
    const std::uint64_t counter = record ? record->subBlockCount : 0;
    // Keeps modules timed within the last 100 sub-blocks: at count 5000 the threshold is 4900. Up
    // to a count of 100 the threshold is the count itself, which avoids wrapping below zero.
    const std::uint64_t threshold = counter > 100 ? counter - 100 : counter;
    std::vector<AM_AudioObject*> timed;
    if (main) collectTimedModules(main, timed, threshold);
    // Never below 1, so a per-voice module keeps its plain load when no voice sounds.
    const float f = voices > 1 ? static_cast<float>(voices) : 1.0f;

    const auto weightOf = [&](AM_AudioObject* m, float value)
    {
        if (m->timedPosition < threshold)
        {
            m->averageLoad = 0.0f;
            m->peakLoad = 0.0f;
            return 0.0f;
        }
        return isPerVoice(m) ? value * f : value;
    };
    std::vector<std::pair<float, AM_AudioObject*>> ranked;
    ranked.reserve(timed.size());
    float total = 0.0f;
    float peakSum = 0.0f;
    for (AM_AudioObject* m : timed)
    {
        const float w = weightOf(m, m->averageLoad);
        ranked.emplace_back(w, m);
        // The sums cover every collected module, including those that rank too low to get a line.
        total += w;
        peakSum += weightOf(m, m->peakLoad);
    }
    // Highest weighted load first. The stable sort leaves modules of equal load in tree order, so
    // their lines do not swap places between reports.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });

    std::string suggestions;
    std::int32_t suggestionTexts = 0;
    char text[kLineSize * 2];
    // The last line is reserved for the total, so the loop stops one short.
    for (std::int32_t i = 0; i < kLines - 1; ++i)
    {
        AM_AudioObject* m = i < static_cast<std::int32_t>(ranked.size())
                                ? ranked[static_cast<std::size_t>(i)].second
                                : nullptr;
        if (m)
        {
            // The meter shows the load of all voices together, while the text gives the load of
            // one and the factor. At 1.5 percent and 4 voices the line reads "~1.500000% x 4
            // voices" and the meter stands at 6.
            const float scale = isPerVoice(m) ? f : 1.0f;
            fields.meters[i] = m->averageLoad * scale;
            fields.peaks[i] = fields.peakMode == 0 ? 0.0f : m->peakLoad * scale;
            std::int32_t n = std::snprintf(text, sizeof text, "%s: ~%f%%", displayName(m),
                                           static_cast<double>(m->averageLoad));
            // snprintf returns the length the full text would need, which can exceed the buffer.
            // The suffix is added only if the first part fitted, as text + n would otherwise point
            // past the end.
            if (isPerVoice(m) && voices > 1 && n >= 0 && n < static_cast<std::int32_t>(sizeof text))
                std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), " x %d voices", voices);
            // Hints are gathered in rank order, so when the limit is reached it is the costlier
            // modules that have been heard.
            if (const char* hint = m->getCpuReportText(); hint && suggestionTexts < kMaxSuggestionTexts)
            {
                suggestions += hint;
                ++suggestionTexts;
            }
        }
        else
        {
            fields.meters[i] = 0.0f;
            fields.peaks[i] = 0.0f;
            std::snprintf(text, sizeof text, "n/a");
        }
        // Cut to the stored length before comparing; otherwise a longer line would differ from its
        // stored copy every time and be reported on each pass.
        text[kLineSize - 1] = '\0';
        if (std::strcmp(text, fields.moduleLines[i]) != 0)
        {
            copyText(fields.moduleLines[i], kLineSize, text);
            reportParameter(kModule0 + i);
        }
    }

    const float p = fields.peakMode > 0 && peakSum > 0.0f ? std::min(peakSum, 100.0f) : 0.0f;
    if (total != fields.meters[9] || p != fields.peaks[9] || fields.peakMode != fields.lastPeakMode)
    {
        fields.lastPeakMode = fields.peakMode;
        std::snprintf(text, sizeof text, "CPU Total: ~%f%%", static_cast<double>(total));
        copyText(fields.moduleLines[9], kLineSize, text);
        // The meter stops at 100 while the text keeps the full sum.
        fields.meters[9] = std::clamp(total, 0.0f, 100.0f);
        fields.peaks[9] = p;
        reportParameter(kModule0 + 9);
    }

    const float rate = engine ? engine->getSampleRate() : (record ? record->sampleRate : 0.0f);
    // Compared in whole hertz, so a change of the fraction alone is not reported.
    const auto rateValue = static_cast<std::int32_t>(rate);
    if (rateValue != fields.lastSampleRate)
    {
        fields.lastSampleRate = rateValue;
        std::snprintf(fields.sampleRateText, sizeof fields.sampleRateText, "SampleRate: %d", rateValue);
        reportParameter(kSampleRate);
    }
    const std::int32_t level = record ? record->vectorExtension : 0;
    if (level != fields.lastInstructionSet)
    {
        fields.lastInstructionSet = level;
        std::snprintf(fields.featuresText, sizeof fields.featuresText, "Instruction Set: %d", level);
        reportParameter(kFeatures);
    }
    if (rate > 64000.0f) suggestions += "Reduce Samplerate. ";
    if (suggestions.empty()) suggestions = "None available.";
    // Leaves room for the terminator and, as with the module lines, makes the comparison below
    // work on exactly what would be stored.
    if (suggestions.size() > sizeof fields.suggestionsText - 1)
        suggestions.resize(sizeof fields.suggestionsText - 1);
    if (suggestions != fields.suggestionsText)
    {
        copyText(fields.suggestionsText, sizeof fields.suggestionsText, suggestions.c_str());
        reportParameter(kSuggestions);
    }
    return fields.peakMode;
}
