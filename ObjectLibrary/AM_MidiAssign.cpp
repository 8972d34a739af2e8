#include "ObjectLibrary/AM_MidiAssign.h"

#include "ObjectLibrary/AM_Alloc.h"
#include "ObjectLibrary/AM_DirectoryFinderHook.h"
#include "ObjectLibrary/AM_RegularFile.h"
#include "ObjectLibrary/AM_ReplacingFile.h"
#include "ObjectLibrary/AM_STD_Format.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_STD_String.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace
{

constexpr std::int32_t kSupportFolder = 8;
constexpr std::int32_t kCommonDomain = 1;
constexpr std::int32_t kLineCapacity = 127;
constexpr std::int32_t kStoredPageLimit = 127;
constexpr std::int32_t kStoredAssignmentLimit = AM_MIDIAssign::kMaxAssignments - 1;
constexpr std::int32_t kModeLabelsRead = 8; // "none" to "fineSelected"

std::mutex gFileMutex;
std::mutex gCounterMutex;
std::uint32_t gWriteCounter = 0;

AM_MIDIAssign& checked(AM_MIDIAssign* map)
{
    if (!map) throw std::invalid_argument("AM_MIDIAssign: no map");
    return *map;
}

void buildHeader(AM_MIDIAssign& map)
{
    if (map.headerLength != 0) return;
    const std::int32_t n = AM_STD::sprint(map.header, "// %s %s %s\n\n\n", "Global", "MidiCC", "Map");
    map.headerLength = static_cast<std::uint32_t>(n);
}

template <std::size_t N>
std::array<AM_Name32, N> labels(const char* const (&texts)[N])
{
    std::array<AM_Name32, N> out;
    for (std::size_t i = 0; i < N; ++i)
        out[i].assign(texts[i]);
    return out;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool matchesNameList(const AM_MIDIAssign::Provider::Parameter& p, std::string_view name)
{
    for (const std::string& n : p.shortNames)
        if (n == name) return true;
    return false;
}

// The parameter a "module:name" text names; false when the module or the parameter is
// unknown. Texts without a colon among their first 8 characters name no parameter.
bool resolveParameter(const char* text, const AM_MIDIAssign::Provider& provider, std::int32_t& parameter)
{
    parameter = -1;
    const std::string_view all(text);
    const std::size_t colon = all.substr(0, 8).find(':');
    if (colon == std::string_view::npos) return true;
    const std::string_view moduleText = all.substr(0, colon);
    std::string_view name = all.substr(colon + 1);
    if (const std::size_t blank = name.substr(0, 8).find(' '); blank != std::string_view::npos)
        name = name.substr(0, blank);

    const auto module = provider.findModule(moduleText);
    if (!module || module->number < 0) return false;
    const std::int32_t count = provider.getNumParameters();
    for (std::int32_t i = 0; i < count; ++i)
    {
        const auto p = provider.getParameter(i);
        if (p && p->moduleIndex == module->number && matchesNameList(*p, name))
        {
            parameter = p->id;
            return true;
        }
    }
    return false;
}

template <std::size_t N>
const char* labelOf(const std::array<AM_Name32, N>& table, std::uint8_t index)
{
    // A value no label stands for is written as the first label, which reads back as 0.
    return table[index < N ? index : 0].c_str();
}

} // namespace

AM_MIDIAssign::AM_MIDIAssign()
{
    assignments = static_cast<Assignment*>(
        AM_MemoryRecord::alloc(sizeof(Assignment) * kMaxAssignments, "AM_MidiAssign.cpp", __LINE__));
    pages =
        static_cast<Page*>(AM_MemoryRecord::alloc(sizeof(Page) * kMaxPages, "AM_MidiAssign.cpp", __LINE__));
    if (!assignments || !pages) throw std::bad_alloc();
    std::memset(assignments, 0, sizeof(Assignment) * kMaxAssignments);
    std::memset(pages, 0, sizeof(Page) * kMaxPages);
}

AM_MIDIAssign::~AM_MIDIAssign()
{
    AM_MemoryRecord::free(assignments, "AM_MidiAssign.cpp", __LINE__);
    AM_MemoryRecord::free(pages, "AM_MidiAssign.cpp", __LINE__);
}

const std::array<AM_Name32, 15>& AM_MIDIAssign::modeLabels()
{
    static const auto table =
        labels({"none", "normal", "integer", "fine", "octaves", "semitone", "selected", "fineSelected",
                "page", "pageUpDown", "pageLeftRight", "pageLeft", "pageRight", "pageUp", "pageDown"});
    return table;
}

const std::array<AM_Name32, 4>& AM_MIDIAssign::controllerTypeLabels()
{
    static const auto table = labels({"Encoder127", "Encoder64", "Continuous7bit", "Continuous14bit"});
    return table;
}

const std::array<AM_Name32, 16>& AM_MIDIAssign::channelLabels()
{
    static const auto table = []
    {
        std::array<AM_Name32, 16> t;
        for (int i = 0; i < 16; ++i)
            t[static_cast<std::size_t>(i)].assign(std::to_string(i + 1));
        return t;
    }();
    return table;
}

const std::array<AM_Name32, 159>& AM_MIDIAssign::controllerLabels()
{
    static const auto table = []
    {
        std::array<AM_Name32, 159> t;
        for (int i = 0; i < 127; ++i)
            t[static_cast<std::size_t>(i)].assign(std::to_string(i + 1));
        for (int i = 0; i < 32; ++i)
        {
            char text[8];
            AM_STD::sprint(text, "%d%d+%d", i / 10, i % 10, i + 32);
            t[static_cast<std::size_t>(127 + i)].assign(text);
        }
        return t;
    }();
    return table;
}

std::uint32_t AM_MIDIAssign::writeCounter()
{
    std::lock_guard lock(gCounterMutex);
    return gWriteCounter;
}

bool AM_MIDIAssign::readFile(const std::filesystem::path& path, AM_MIDIAssign* map, const Provider& provider)
{
    AM_MIDIAssign& m = checked(map);
    buildHeader(m);
    std::lock_guard fileLock(gFileMutex);
    AM_STD::logPrintf("READING midiAssignFile");

    std::string bytes, reason;
    std::error_code ec;
    if (!AM_RegularFile::read(path, AM_RegularFile::kSettingsBound, bytes, reason) &&
        std::filesystem::exists(std::filesystem::symlink_status(path, ec)))
        AM_STD::logPrintf("ERROR: Can't read midiassign-file '%s': %s", path.c_str(), reason.c_str());
    if (bytes.empty())
    {
        AM_STD::logPrintf("No midiassign-file");
        return false;
    }
    return setFromText(bytes.c_str(), &m, provider);
}

bool AM_MIDIAssign::setFromText(const char* text, AM_MIDIAssign* map, const Provider& provider)
{
    AM_MIDIAssign& m = checked(map);
    std::lock_guard lock(m.mutex);
    m.assignmentCount = 0;

    AM_STD::LineReader reader(text, false);
    char line[kLineCapacity + 1];
    std::int32_t pagesRead = 0;
    while (reader.nextLine(line, kLineCapacity) != 0)
    {
        if (line[0] == 'P')
        {
            AM_STD::logPrintf("PAGE!");
            std::int32_t number = 0, left = 0, right = 0, third = 0, fourth = 0;
            char name[kLineCapacity + 1] = {};
            const std::int32_t n = AM_STD::SScanf(line, "Page%d:%s, %d, %d, %d, %d", &number, name, &left,
                                                  &right, &third, &fourth);
            if (n != 6)
            {
                AM_STD::logPrintf("%d results", n);
                continue;
            }
            AM_STD::logPrintf("result: Page id %d, %s, %d, %d, %d, %d ", number, name, left, right, third,
                              fourth);
            if (pagesRead >= kStoredPageLimit) continue;
            Page& page = m.pages[pagesRead++];
            std::memset(&page, 0, sizeof(page));
            std::memcpy(page.name, name, std::min(std::strlen(name), sizeof(page.name) - 1));
            page.number = static_cast<std::uint8_t>(number);
            page.targets[0] = static_cast<std::uint8_t>(left);
            page.targets[1] = static_cast<std::uint8_t>(right);
            page.targets[2] = static_cast<std::uint8_t>(third);
            page.targets[3] = static_cast<std::uint8_t>(fourth);
            m.pageCount = pagesRead;
            continue;
        }
        Assignment a{};
        if (!parseLine(line, &a, provider)) continue;
        if (m.assignmentCount >= kStoredAssignmentLimit)
        {
            AM_STD::logPrintf(
                "error: MidiAssignMap::setNumberOfMIDIassigns, number of assigns is limited to 1024");
            continue;
        }
        m.assignments[m.assignmentCount++] = a;
    }
    return true;
}

bool AM_MIDIAssign::parseLine(const char* line, Assignment* out, const Provider& provider)
{
    std::int32_t channel = 0, controller = -1, page = 0;
    char parameterText[kLineCapacity + 1] = {};
    char modeText[kLineCapacity + 1] = {};
    char typeText[kLineCapacity + 1] = {};
    char pageOnlyText[kLineCapacity + 1] = {};
    const std::int32_t n = AM_STD::SScanf(line, "%d:%d=%s, %s, %d, %s, %s ", &channel, &controller,
                                          parameterText, modeText, &page, typeText, pageOnlyText);
    if (n == 7 && out)
    {
        std::int32_t parameter = -1;
        const unsigned char first = static_cast<unsigned char>(parameterText[0]);
        if (first <= ' ' || first == 0x7F || first >= 0x80)
            AM_STD::logPrintf("Param starts non-ascii '%s'", parameterText);
        else if (controller >= 0 && controller <= 127)
        {
            if (!resolveParameter(parameterText, provider, parameter)) return false;
        }

        out->channel = static_cast<std::uint8_t>(channel);
        out->controller = static_cast<std::uint8_t>(controller);
        out->page = static_cast<std::uint8_t>(page);
        out->parameter = parameter;
        const auto& types = controllerTypeLabels();
        for (std::size_t i = 0; i < types.size(); ++i)
            if (types[i].view() == typeText) out->controllerType = static_cast<std::uint8_t>(i);
        const auto& modes = modeLabels();
        for (std::int32_t i = 0; i < kModeLabelsRead; ++i)
            if (modes[static_cast<std::size_t>(i)].view() == modeText)
                out->mode = static_cast<std::uint8_t>(i);
        out->pageOnly = std::strcmp(pageOnlyText, "Yes") == 0 ? 1 : 0;
        out->readMark[0] = 1;
        out->readMark[1] = 1;
        return true;
    }

    const std::string_view rest = trimmed(line ? std::string_view(line) : std::string_view());
    if (!rest.empty() && rest.substr(0, 2) != "//")
        AM_STD::logPrintf("Error: was not able to parse line: '%s'", line);
    return false;
}

std::int32_t AM_MIDIAssign::writeLine(char* out, const Assignment& a, const Provider& provider)
{
    const char* mode = labelOf(modeLabels(), a.mode);
    const char* type = labelOf(controllerTypeLabels(), a.controllerType);
    const char* pageOnly = a.pageOnly ? "Yes" : "No";
    if (a.parameter >= 0)
    {
        const auto p = provider.getParameter(a.parameter);
        const auto module = p ? provider.getModule(p->moduleIndex) : std::nullopt;
        if (p && module && !p->shortNames.empty())
        {
            const std::string moduleShort = AM_Name32(module->shortName).c_str();
            const std::string moduleLong = AM_Name32(module->longName).c_str();
            const std::string paramShort = AM_Name32(p->shortNames.front()).c_str();
            const std::string paramLong = AM_Name32(p->longName).c_str();
            return AM_STD::sprint(out, "%d:%d=%s:%s, %s, %d, %s, %s //%s:%s\n", a.channel, a.controller,
                                  moduleShort.c_str(), paramShort.c_str(), mode, a.page, type, pageOnly,
                                  moduleLong.c_str(), paramLong.c_str());
        }
    }
    return AM_STD::sprint(out, "%d:%d=none, %s, %d, %s, %s //no parameter\n", a.channel, a.controller, mode,
                          a.page, type, pageOnly);
}

bool AM_MIDIAssign::writeFile(const std::filesystem::path& path, AM_MIDIAssign* map, const Provider& provider)
{
    AM_MIDIAssign& m = checked(map);
    std::lock_guard fileLock(gFileMutex);
    buildHeader(m);

    AM_ReplacingFile file(path);
    if (!file.isOpen())
    {
        AM_STD::logPrintf("Can't open midiAssignFile for writing");
        return false;
    }
    AM_STD::logPrintf("WRITING midiAssignFile");
    file.write(m.header, m.headerLength);

    {
        std::lock_guard lock(m.mutex);
        char line[512];
        if (m.pageCount > 0)
        {
            AM_STD::logPrintf("// writing PAGE Layout\n\n");
            for (std::int32_t i = 0; i < m.pageCount; ++i)
            {
                const Page& p = m.pages[i];
                char name[sizeof(p.name) + 1] = {};
                std::memcpy(name, p.name, sizeof(p.name));
                const std::int32_t n = AM_STD::sprint(line, "Page%d:%s, %d, %d, %d, %d\n", p.number, name,
                                                      p.targets[0], p.targets[1], p.targets[2], p.targets[3]);
                if (file.write(line, static_cast<std::size_t>(n)) < static_cast<std::size_t>(n))
                    AM_STD::logPrintf("write bytes to midimap file failed a bit");
            }
        }
        if (m.assignmentCount > 0)
        {
            AM_STD::logPrintf("// writing Controller List\n\n");
            for (std::int32_t i = 0; i < m.assignmentCount; ++i)
            {
                const std::int32_t n = writeLine(line, m.assignments[i], provider);
                if (file.write(line, static_cast<std::size_t>(n)) < static_cast<std::size_t>(n))
                    AM_STD::logPrintf("write bytes to midimap file failed a bit");
            }
        }
    }

    // A file that could not be written whole does not replace the one before it.
    if (!file.commit())
    {
        AM_STD::logPrintf("Can't write midiAssignFile, the previous one is kept");
        return false;
    }
    std::lock_guard counterLock(gCounterMutex);
    ++gWriteCounter;
    return true;
}

void AM_MIDIAssign::removeAssignment(AM_MIDIAssign* map, const Assignment* assignment)
{
    AM_MIDIAssign& m = checked(map);
    std::lock_guard lock(m.mutex);
    for (std::int32_t i = 0; i < m.assignmentCount; ++i)
    {
        if (&m.assignments[i] != assignment) continue;
        for (std::int32_t j = i; j + 1 < m.assignmentCount; ++j)
            m.assignments[j] = m.assignments[j + 1];
        --m.assignmentCount;
        Assignment& freed = m.assignments[m.assignmentCount];
        freed.channel = 0;
        freed.controller = 0;
        freed.parameter = 0;
        freed.mode = 0;
        freed.page = 0;
        freed.controllerType = 0;
        return;
    }
}

void AM_MIDIAssign::removeParameter(AM_MIDIAssign* map, std::int32_t parameterId)
{
    AM_MIDIAssign& m = checked(map);
    for (;;)
    {
        const Assignment* found = nullptr;
        {
            std::lock_guard lock(m.mutex);
            for (std::int32_t i = 0; i < m.assignmentCount && !found; ++i)
                if (m.assignments[i].parameter == parameterId) found = &m.assignments[i];
        }
        if (!found) return;
        removeAssignment(&m, found);
    }
}

std::optional<std::filesystem::path> getMidiAssignPath(std::string_view makerName,
                                                       std::string_view productName, std::string_view subName)
{
    const auto folder = findDirectory(kSupportFolder, kCommonDomain, makerName, productName, subName, 0);
    if (!folder) return std::nullopt;
    return *folder / ("com." + std::string(makerName) + "." + std::string(subName) + ".midiassign.txt");
}
