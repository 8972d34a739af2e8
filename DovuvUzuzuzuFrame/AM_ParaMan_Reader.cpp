// The preset text reader. One call reads one text: the meta block, the adapter search,
// the chunk section, then the settings line by line. Calls nest (a script may load a
// state); each level has its own chunk buffer, and the outer call's position and module
// are put back at the end.
//
// Input comes from files, hosts and the clipboard, so every read is bounded by the
// length the caller gives; text without a zero byte in it is read from a terminated copy.

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "DovuvUzuzuzuFrame/AM_ChunkCodec.h"
#include "DovuvUzuzuzuFrame/AM_MachineCompiler.h"
#include "DovuvUzuzuzuFrame/AM_PScript.h"
#include "DovuvUzuzuzuFrame/AM_ParaMan.h"
#include "DovuvUzuzuzuFrame/AM_PresetAdapter.h"
#include "DovuvUzuzuzuFrame/ParamKeyWords.h"
#include "ObjectLibrary/AM_STD_Format.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
constexpr std::uint32_t kValueNamesFlag = 0x4000;
constexpr std::int32_t kLineCapacity = 251;
constexpr std::int64_t kMaxChunkBytes = 32000000;
constexpr std::int32_t kMaxStoredSources = 1024;
constexpr const char* kGuard = "DEADBEEF_HERE";
constexpr std::int32_t kGuardBytes = 4 + 14;
// All chunk sections of one text together: a small multiple of the one section the
// writer produces, so a text of many maximal sections is refused instead of holding the
// host's thread for seconds while each is cleared and expanded.
constexpr std::int64_t kMaxChunkBytesPerText = 2 * kMaxChunkBytes;

enum Defaults
{
    kOpen = 0,
    kPending = 1,
    kOff = 2
};

std::uint32_t get32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
void swap32(std::uint8_t* p)
{
    std::swap(p[0], p[3]);
    std::swap(p[1], p[2]);
}

std::string lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}
std::string noBlanks(const std::string& s)
{
    std::string out;
    for (char c : s)
        if (c != ' ') out += c;
    return out;
}
bool equalNoCase(const std::string& a, const std::string& b)
{
    return lower(a) == lower(b);
}
bool equalLoose(const std::string& a, const std::string& b)
{
    return lower(noBlanks(a)) == lower(noBlanks(b));
}
void exchange(std::string& name, const char* a, const char* b)
{
    if (name == a)
        name = b;
    else if (name == b)
        name = a;
}

// The running source that a stored source name stands for, or -1.
std::int32_t matchModSource(const std::string& stored, const std::vector<AM_Name32>& running)
{
    const auto count = static_cast<std::int32_t>(running.size());
    for (std::int32_t k = 0; k < count; ++k)
        if (equalNoCase(stored, running[k].c_str())) return k;
    std::string name = noBlanks(stored);
    static constexpr const char* kRenames[][2] = {
        {"ArpModulator", "ArpMod"},  {"Pressure", "ATouch"}, {"KeyFollow", "KeyFol"},
        {"Voice", "StackVoice"},     {"ADSR1", "Env1"},      {"ADSR2", "Env2"},
        {"ADSR3", "Env3"},           {"ADSR4", "Env4"},      {"BreathCtrl", "Control A"},
        {"Expression", "Control B"}, {"Breath", "CtrlA"},    {"Xpress", "CtrlB"},
        {"MMap1", "Mapper 1"},       {"MMap2", "Mapper 2"},  {"MMap3", "Mapper 3"},
        {"MMap4", "Mapper 4"}};
    for (const auto& r : kRenames)
        exchange(name, r[0], r[1]);
    for (std::int32_t k = 0; k < count; ++k)
        if (equalNoCase(name, running[k].c_str())) return k;
    for (std::int32_t k = 0; k < count; ++k)
        if (AM_ParaMan::sourceNamesMatch(name.c_str(), running[k].c_str()) ||
            AM_ParaMan::sourceNamesMatch(name.c_str(), noBlanks(running[k].c_str()).c_str()))
            return k;
    if (name == "KeyFollow2") name = "KeyFollow";
    if (name == "StackVoice" || name == "VoiceStack" || name == "Voice") name = "Constant";
    for (std::int32_t k = 0; k < count; ++k)
        if (equalLoose(name, running[k].c_str())) return k;
    return -1;
}

std::int32_t matchVcaSource(const std::string& stored, const std::vector<AM_Name32>& running)
{
    const auto count = static_cast<std::int32_t>(running.size());
    for (std::int32_t k = 0; k < count; ++k)
        if (AM_ParaMan::sourceNamesMatch(stored.c_str(), running[k].c_str()) ||
            AM_ParaMan::sourceNamesMatch(stored.c_str(), noBlanks(running[k].c_str()).c_str()))
            return k;
    std::string name = stored;
    exchange(name, "ADSR1", "Env1");
    exchange(name, "ADSR2", "Env2");
    exchange(name, "ADSR3", "Env3");
    exchange(name, "ADSR4", "Env4");
    for (std::int32_t k = 0; k < count; ++k)
        if (name == running[k].c_str()) return k;
    return -1;
}

// The record's names (one, or a list of zero-terminated names ended by an empty one).
bool nameListMatches(const char* area, std::size_t size, bool list, const char* text)
{
    if (!list) return std::strncmp(area, text, size) == 0 && std::strlen(text) < size;
    std::size_t k = 0;
    while (k < size && area[k] != '\0')
    {
        const std::size_t n = strnlen(area + k, size - k);
        if (std::strlen(text) == n && std::memcmp(area + k, text, n) == 0) return true;
        k += n + 1;
    }
    return false;
}

// Splits "module:parameter" at the last ':' within the first 8 characters.
bool splitTarget(const char* value, std::string& module, std::string& parameter)
{
    const std::size_t n = strnlen(value, 8);
    for (std::size_t k = n; k-- > 0;)
        if (value[k] == ':')
        {
            module.assign(value, k);
            parameter.assign(value + k + 1);
            return true;
        }
    return false;
}

// A decimal override number; texts that are no number, or out of range, raise.
std::int32_t overrideNumber(const char* text)
{
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(p, &end, 10);
    if (end == p) throw std::invalid_argument("invalid stoi argument");
    if (errno == ERANGE || v < INT_MIN || v > INT_MAX) throw std::out_of_range("stoi argument out of range");
    return static_cast<std::int32_t>(v);
}

// Undoes the writer's escapes exactly; an unknown sequence stays as it was.
void unescapeMeta(std::string& s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t k = 0; k < s.size(); ++k)
    {
        if (s[k] == '\\' && k + 1 < s.size())
        {
            const char c = s[k + 1];
            const char plain = c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
            if (c == 'n' || c == 'r' || c == 't' || c == '"' || c == '\'' || c == '\\')
            {
                out += plain;
                ++k;
                continue;
            }
        }
        out += s[k];
    }
    s.swap(out);
}

const char* find(const char* text, std::size_t length, const char* needle, std::size_t from = 0)
{
    const std::size_t n = std::strlen(needle);
    for (std::size_t k = from; k + n <= length; ++k)
        if (std::memcmp(text + k, needle, n) == 0) return text + k;
    return nullptr;
}

struct ChunkSection
{
    std::int64_t at;   // the "$$$$"
    std::int64_t code; // the code text after the size
    std::int64_t size; // bytes the section may expand to
};

// The "$$$$<size>" sections whose code text walks cleanly, in order. Throws before
// anything is read when together they would expand past the bound of one text.
std::vector<ChunkSection> findChunkSections(const char* text, std::int64_t textEnd)
{
    std::vector<ChunkSection> found;
    std::int64_t total = 0;
    for (std::int64_t k = 0; k < textEnd - 50; ++k)
    {
        if (text[k] != '$' || std::strncmp(text + k, "$$$$", 4) != 0) continue;
        std::int64_t n = 0;
        std::int64_t d = k + 4;
        for (; d < textEnd && text[d] >= '0' && text[d] <= '9' && n <= kMaxChunkBytes; ++d)
            n = n * 10 + (text[d] - '0');
        if (n == 0)
        {
            AM_STD::logPrintf("couldn't determine max size of compressed binary chunk.../n");
            continue;
        }
        if (n > kMaxChunkBytes)
        {
            AM_STD::logPrintf("Horribly big number for binary chunk: %d/n",
                              static_cast<std::int32_t>(std::min<std::int64_t>(n, INT_MAX)));
            continue;
        }
        // Walk the code text first: the level's one buffer still holds an earlier
        // section's block, which a broken later section must not destroy.
        if (!AM_ChunkCodec::decode(nullptr, text + d, n)) continue;
        total += n;
        if (total > kMaxChunkBytesPerText)
            throw std::length_error("the binary chunks of the text expand past " +
                                    std::to_string(kMaxChunkBytesPerText) + " bytes");
        found.push_back({k, d, n});
    }
    return found;
}
} // namespace

void AM_ParaMan::readSetting(const char* input, std::int32_t inputLength, std::int32_t mode)
{
    if (!input || inputLength <= 0) return;
    // Work on a terminated text.
    std::string owned;
    const char* text = input;
    if (!std::memchr(input, 0, static_cast<std::size_t>(inputLength)))
    {
        owned.assign(input, static_cast<std::size_t>(inputLength));
        text = owned.c_str();
    }
    const std::int64_t length = inputLength;
    const std::int64_t textEnd = static_cast<std::int64_t>(strnlen(text, static_cast<std::size_t>(length)));

    const std::int32_t savedModule = currentModule;
    const std::int32_t savedPosition = readPosition;
    if (mode != 2) outDated = 0.0f;
    const std::uint32_t exclusion = mode == 2 ? 0x400u : 0x500u;
    std::int32_t level = ++stateInfoLevel;
    if (level > 7)
    {
        AM_STD::logPrintf("stateInfoLevel exceeds limit");
        level = 7;
    }
    else if (level < 0)
    {
        AM_STD::logPrintf("stateInfoLevel negative");
        level = 0;
    }
    const std::int32_t selected = moduleFilter > 0 ? moduleFilter : selectModule;

    AM_PScript* machine = nullptr;
    auto finish = [&]()
    {
        if (machine)
        {
            releaseVariables(machine);
            delete machine;
            machine = nullptr;
        }
        currentModule = savedModule;
        readPosition = savedPosition;
        --stateInfoLevel;
    };

    // Calls nested past the last level would overwrite the outer call's block.
    const bool ownLevel = stateInfoLevel <= 7;
    try
    {
        const std::vector<ChunkSection> sections =
            ownLevel ? findChunkSections(text, textEnd) : std::vector<ChunkSection>{};
        if (mode == 0 || mode == 1)
        {
            std::memset(firstAuthor, 0, sizeof firstAuthor);
            std::memset(authorChangePreset, 0, sizeof authorChangePreset);
            if (records && rampIndex && ramps && activeCount)
            {
                for (std::int32_t id = 0; id < numParams; ++id)
                    if (rampIndex[id] >= 0) ramps[rampIndex[id]].remaining = 0;
                *activeCount = 0;
            }
        }
        notifyBoss(0, 90, 0, nullptr);
        std::int32_t defaults = kOpen;
        AM_PresetAdapter* adapter = nullptr;
        bool moduleHasAliases = false;
        const char* subName = paraEngine ? paraEngine->getPluginInfo().names.subName.c_str() : "";

        // --- meta block ---
        std::int64_t readStart = 0;
        bool metaPresent[kMetaCount] = {};
        const bool readMeta = mode == 0 || mode == 1;
        if (readMeta)
        {
            const std::int32_t style = std::strncmp(text, "/*@meta", 7) == 0   ? 2
                                       : std::strncmp(text, "/*@Meta", 7) == 0 ? 3
                                                                               : 0;
            static constexpr std::int32_t kOrder[kMetaCount] = {
                kMetaBank,       kMetaAuthor,   kMetaDescription, kMetaUsage,
                kMetaCategories, kMetaFeatures, kMetaCharacter};
            static constexpr const char* kKeys[kMetaCount] = {
                "Bank:", "Author:", "Description:", "Usage:", "Categories:", "Features:", "Character:"};
            std::string values[kMetaCount];
            std::int64_t metaEnd = -1;
            const char* mark = find(text, static_cast<std::size_t>(textEnd), "@Meta");
            if (!mark) mark = find(text, static_cast<std::size_t>(textEnd), "@meta");
            for (std::int32_t o = 0; o < kMetaCount && mark; ++o)
            {
                const char* key = find(text, static_cast<std::size_t>(textEnd), kKeys[o],
                                       static_cast<std::size_t>(mark - text));
                if (!key) continue;
                std::int64_t k = (key - text) + static_cast<std::int64_t>(std::strlen(kKeys[o]));
                while (k < textEnd && static_cast<unsigned char>(text[k]) <= 0x20)
                    ++k;
                if (k >= textEnd || text[k] != '\'') continue;
                ++k;
                std::string v;
                bool closed = false;
                for (; k < textEnd; ++k)
                {
                    if (text[k] == '\\' && k + 1 < textEnd)
                    {
                        v += text[k];
                        v += text[++k];
                        continue;
                    }
                    if (text[k] == '\'')
                    {
                        closed = true;
                        break;
                    }
                    v += text[k];
                }
                if (!closed || v.empty()) continue;
                metaPresent[kOrder[o]] = true;
                values[kOrder[o]] = std::move(v);
                metaEnd = k;
            }
            if (selected == 0)
            {
                std::int32_t want[kMetaCount] = {};
                for (std::int32_t m = 0; m < kMetaCount; ++m)
                    want[m] =
                        static_cast<std::int32_t>(std::min<std::size_t>(values[m].size() + 1, INT_MAX / 2));
                reserveMetaBuffers(want);
                refreshMetaCells();
                for (std::int32_t m = 0; m < kMetaCount; ++m)
                {
                    if (!metaText[m]) continue;
                    std::memset(metaText[m], 0, static_cast<std::size_t>(metaCapacity[m]));
                    if (!metaPresent[m]) continue;
                    std::string v = values[m];
                    unescapeMeta(v);
                    const bool shortText = m == kMetaAuthor || m == kMetaBank;
                    const bool limited =
                        m == kMetaAuthor || m == kMetaBank || m == kMetaDescription || m == kMetaUsage;
                    std::size_t limit = static_cast<std::size_t>(metaCapacity[m] - 1);
                    if (limited && style != 3) limit = std::min<std::size_t>(limit, shortText ? 127 : 511);
                    if (style == 2 && limited)
                    {
                        std::memcpy(metaText[m], v.data(),
                                    std::min(v.size(), static_cast<std::size_t>(metaCapacity[m] - 1)));
                        importMetaText(metaText[m], static_cast<std::int32_t>(limit + 1), 2);
                    }
                    else
                        std::memcpy(metaText[m], v.data(), std::min(v.size(), limit));
                }
            }
            if (metaEnd >= 0)
            {
                const char* close =
                    find(text, static_cast<std::size_t>(textEnd), "*/", static_cast<std::size_t>(metaEnd));
                readStart = close ? (close - text) + 2 : textEnd;
            }
        }

        // --- adapter search ---
        auto lookupAdapter = [&](const char* product) -> AM_PresetAdapter*
        { return presetAdapterLookup ? presetAdapterLookup(presetAdapterContext, product) : nullptr; };
        if (readMeta)
            if (const char* am = find(text, static_cast<std::size_t>(textEnd),
                                      "#AM=", static_cast<std::size_t>(readStart)))
            {
                std::string product;
                for (const char* c = am + 4; product.size() < 32 && static_cast<unsigned char>(*c) >= 0x20 &&
                                             static_cast<unsigned char>(*c) < 0x80;
                     ++c)
                    product += *c;
                if (product != subName)
                {
                    AM_STD::logPrintf("seeking for a PresetAdapter for '%s'", product.c_str());
                    if ((adapter = lookupAdapter(product.c_str())))
                    {
                        AM_STD::logPrintf("FOUND IT");
                        if (selected != 0)
                            AM_STD::logPrintf("using PresetAdapter for Module Preset");
                        else
                        {
                            adapter->begin();
                            if (!adapter->wantsDefaults())
                            {
                                AM_STD::logPrintf("no defaults");
                                defaults = kOff;
                            }
                        }
                    }
                }
            }

        // --- start of the settings ---
        currentModule = -1;
        if (selected != 0 || mode == 2) defaults = kOff;
        patchNamed = 1;
        readPosition = 0;

        // --- chunk section ---
        const std::uint8_t* block = nullptr;
        std::int64_t blockSize = 0;
        PresetBuffer& chunks = chunkBuffers[level];
        for (const ChunkSection& section : sections)
        {
            if (section.at < readStart) continue;
            const std::int64_t n = section.size;
            std::uint8_t* out = chunks.reserve(n + kGuardBytes);
            std::memset(out, 0, static_cast<std::size_t>(n + kGuardBytes));
            std::memcpy(out + n + 4, kGuard, 14);
            block = nullptr;
            if (decodeBinary(out, text + section.code, static_cast<std::int32_t>(n)))
            {
                block = out;
                blockSize = n;
            }
        }
        if (!block && ownLevel)
        {
            const std::int64_t offset = readStart + (((textEnd - readStart) + 1 + 3) & ~std::int64_t{3});
            if (length > offset)
            {
                blockSize = length - offset;
                std::uint8_t* out = chunks.reserve(blockSize + kGuardBytes);
                std::memcpy(out, text + offset, static_cast<std::size_t>(blockSize));
                std::memcpy(out + blockSize + 4, kGuard, 14);
                block = out;
            }
        }
        std::uint8_t* mutableBlock = const_cast<std::uint8_t*>(block);

        // --- settings ---
        std::vector<std::uint8_t> pendingDefault(static_cast<std::size_t>(std::max(numParams, 0)), 0);
        auto markAll = [&](std::uint8_t v) { std::fill(pendingDefault.begin(), pendingDefault.end(), v); };
        std::vector<std::int32_t> sourceMap, vcaMap;
        std::int32_t storedSources = 0, sourcesRead = 0, storedVca = 0, vcaRead = 0;
        std::int32_t revision = -1;
        std::int32_t programRead = 0;
        std::int32_t lastFound = -1;
        std::int32_t subModules[32];
        std::fill(std::begin(subModules), std::end(subModules), -1);
        bool stop = false;

        auto moduleObject = [&](std::int32_t index) -> AM_AudioObject*
        { return index == moduleIndex ? this : (paraEngine ? paraEngine->getModule(index) : nullptr); };
        auto moduleNameMatches = [&](std::int32_t index, const char* name)
        {
            const AM_ModuleTableEntry* d = paraEngine ? paraEngine->getModuleDescriptor(index) : nullptr;
            if (d) return nameListMatches(d->shortName, sizeof d->shortName, d->hasAlias != 0, name);
            AM_AudioObject* m = moduleObject(index);
            return m && std::strcmp(m->getShortName(), name) == 0;
        };
        auto findModuleNamed = [&](const char* name) -> std::int32_t
        {
            const std::int32_t count = paraEngine ? paraEngine->getNumModules() : 0;
            for (std::int32_t k = 0; k < count; ++k)
                if (moduleNameMatches(k, name)) return k;
            return -1;
        };
        auto enclosedBy = [&](AM_AudioObject* m, std::int32_t container)
        {
            for (AM_AudioObject* a = m; a; a = a->getParentModule())
                if (a->getModuleIndex() == container) return true;
            return false;
        };

        auto applyOverride = [&](const char* key, const char* value)
        {
            if (!overridesAllowed || key[0] != '!' || !paraEngine) return;
            const std::string v = value;
            if (std::strcmp(key, "!INSTRUCTION_SET") == 0)
            {
                static constexpr const char* kSets[] = {"SKALAR", "SSE4.2", "AVX", "AVX2", "AVX512F"};
                static constexpr std::int32_t kValues[] = {0, 5, 6, 7, 8};
                for (std::int32_t k = 0; k < 5; ++k)
                    if (v == kSets[k])
                    {
                        paraEngine->setOverride(9, kValues[k]);
                        return;
                    }
                AM_STD::logPrintf(
                    "'%s' is not a known Intel instruction set. (SKALAR|SSE4.2|AVX|AVX2|AVX512F)", value);
            }
            else if (std::strcmp(key, "!EDITOR") == 0)
            {
                if (v == "YES") paraEngine->setOverride(0, 1);
            }
            else if (std::strcmp(key, "!EDITOR_WIDTH") == 0)
                paraEngine->setOverride(7, overrideNumber(value));
            else if (std::strcmp(key, "!EDITOR_HEIGHT") == 0)
                paraEngine->setOverride(8, overrideNumber(value));
            else if (std::strcmp(key, "!MIDI_LATENCY_OFFSET") == 0)
                paraEngine->setOverride(6, v == "NO" ? 1 : 0);
            else if (std::strcmp(key, "!DEBUG_SOME_MIDI_NOTE_CASES") == 0)
            {
                if (v == "YES") paraEngine->setOverride(5, 1);
            }
            else if (std::strcmp(key, "!PRINT_PUBLIC_PARAMS") == 0)
            {
                if (v == "YES") paraEngine->setOverride(2, 1);
            }
            else if (std::strcmp(key, "!PRINT_BINARY_STATE") == 0)
            {
                if (v == "YES") paraEngine->setOverride(3, 1);
            }
            else if (std::strcmp(key, "!SMOOTH_MIDI_CTRLS") == 0)
            {
                if (v == "OFF")
                    paraEngine->setOverride(4, 0);
                else if (v == "LIGHT")
                    paraEngine->setOverride(4, 1);
                else if (v == "SMOOTH")
                    paraEngine->setOverride(4, 2);
            }
        };

        auto setValue = [&](std::int32_t id, float v)
        {
            if (v == getParamValue(id)) return;
            setParam(id, v, 0.0f, true);
            if (paraEngine) paraEngine->notifyHost(1, id);
        };

        auto moduleSection = [&](const char* rawValue)
        {
            char name[40] = {};
            std::strncpy(name, rawValue, 31);
            static constexpr const char* kOld[][2] = {{"M4>11", "4in11"}, {"M4>12", "4in12"},
                                                      {"M4>13", "4in13"}, {"M4>41", "4in41"},
                                                      {"M4>42", "4in42"}, {"M4>43", "4in43"}};
            for (const auto& r : kOld)
                if (std::strcmp(name, r[0]) == 0) std::strcpy(name, r[1]);
            currentModule = -1;
            if (selected == 0)
            {
                if (defaults == kOpen)
                {
                    markAll(1);
                    defaults = kPending;
                }
                if (std::strcmp(name, "COsc1") == 0) std::strcpy(name, "OSC1");
                if (std::strcmp(name, "COsc2") == 0) std::strcpy(name, "OSC2");
                moduleHasAliases = adapter ? adapter->renameModule(name) : false;
                currentModule = findModuleNamed(name);
                return;
            }
            if (adapter) adapter->renameModule(name);
            AM_AudioObject* sel = moduleObject(selected);
            if (sel && sel->matchesShortName(name))
            {
                currentModule = selected;
                if (const AM_ModuleTableEntry* d =
                        paraEngine ? paraEngine->getModuleDescriptor(selected) : nullptr)
                    for (std::int32_t k = 0; k < 32; ++k)
                        subModules[k] = d->members[k];
                return;
            }
            for (std::int32_t sub : subModules)
                if (sub >= 0 && moduleNameMatches(sub, name))
                {
                    currentModule = sub;
                    return;
                }
            const std::int32_t count = paraEngine ? paraEngine->getNumModules() : 0;
            for (std::int32_t k = 0; k < count; ++k)
            {
                AM_AudioObject* m = moduleObject(k);
                if (!m) continue;
                bool hit = std::strcmp(m->getShortName(), name) == 0;
                if (!hit && sel && sel->hasAlias)
                    hit = moduleNameMatches(k, name) || m->matchesShortName(name);
                if (hit)
                {
                    if (enclosedBy(m, selected)) currentModule = k;
                    break;
                }
            }
            if (currentModule < 0) stop = true;
        };

        auto parameterLine = [&](const char* rawKey, char* value)
        {
            if (currentModule < 0) return false;
            const std::int32_t moduleBefore = currentModule;
            std::string key = rawKey;
            AM_AudioObject* m = moduleObject(currentModule);
            if (!m) return false;
            if (adapter)
            {
                adapter->noteParameter(m->getShortName(), key.c_str(), value);
                char newModule[9] = {}, newParameter[9] = {};
                if (adapter->translateParameter(m->getShortName(), key.c_str(), newModule, newParameter))
                {
                    const std::int32_t k = findModuleNamed(newModule);
                    if (k >= 0) currentModule = k;
                    key = newParameter;
                    m = moduleObject(currentModule);
                    if (!m) return false;
                }
                else if (moduleHasAliases)
                    key = adapter->renameParameter(key.c_str());
            }
            const std::int32_t first = m == this ? parameterOffset : m->getParameterOffset();
            const std::int32_t count = m->getNumParameters(false);
            std::int32_t id = -1;
            if (records && count > 0 && first >= 0 && first + count <= numParams)
            {
                const std::int32_t start =
                    lastFound >= first && lastFound < first + count ? lastFound + 1 - first : 0;
                for (std::int32_t k = 0; k < count && id < 0; ++k)
                {
                    const std::int32_t candidate = first + (start + k) % count;
                    const AM_ParamInfo& r = records[candidate];
                    if (nameListMatches(r.shortName, sizeof r.shortName, r.hasAlias != 0, key.c_str()))
                        id = candidate;
                }
            }
            if (id < 0)
            {
                currentModule = moduleBefore;
                return false;
            }
            lastFound = id;
            AM_ParamInfo& info = records[id];
            pendingDefault[static_cast<std::size_t>(id)] = 0;
            const std::uint32_t kind = info.kindLow();
            if (((info.flags & 0x8800u) && mode != 1) ||
                ((info.flags2 & kParam2_NotInModulePreset) && selected != 0) || kind == kParamKind_Meter ||
                (info.flags & stateExclusion(id, exclusion)))
                return true;
            const std::size_t valueLength = std::strlen(value);
            const bool quoted = valueLength >= 2 && value[0] == '\'' && value[valueLength - 1] == '\'';
            switch (kind)
            {
            case kParamKind_Int:
            {
                float v = 0.0f;
                if (quoted)
                {
                    const std::string name(value + 1, valueLength - 2);
                    const AM_Name32* names = nullptr;
                    const std::int32_t n = getValueNamesById(id, &names);
                    for (std::int32_t k = 0; k < n && names; ++k)
                        if (name == names[k].c_str())
                        {
                            v = static_cast<float>(k) + info.minValue;
                            break;
                        }
                }
                else
                {
                    std::int32_t number = 0;
                    AM_STD::SScanf(value, "%d", &number);
                    if (info.flags & kParam_ModSourceSelector)
                    {
                        const auto running = static_cast<std::int32_t>(sourceNames.size());
                        if (number >= 0 && number < storedSources)
                            number = sourceMap[static_cast<std::size_t>(number)];
                        else if (number > storedSources)
                            number += running - storedSources;
                        if (static_cast<float>(number) <= info.maxValue)
                            AM_STD::logPrintf("Param %s can exceed number of ModSources", info.longName);
                        else
                            number = 0;
                    }
                    if (info.flags & kParam_VcaSourceSelector)
                        number = number >= 0 && number < static_cast<std::int32_t>(vcaMap.size())
                                     ? vcaMap[static_cast<std::size_t>(number)]
                                     : 0;
                    v = static_cast<float>(number);
                    if (number > 100 && m == this && std::strcmp(info.longName, "Revision") == 0)
                    {
                        revision = number;
                        loadedRevision = number;
                        outDated = number > 24041 ? 1.0f : 0.0f;
                    }
                }
                setValue(id, v);
                break;
            }
            case kParamKind_Float:
            case kParamKind_XYAxis:
            {
                float v = 0.0f;
                AM_STD::SScanf(value, "%f", &v);
                setValue(id, v);
                break;
            }
            case kParamKind_ParamRef:
            {
                std::string module, parameter;
                if (!splitTarget(value, module, parameter)) break;
                if (adapter)
                {
                    char newModule[9] = {}, newParameter[9] = {};
                    if (adapter->translateParameter(module.c_str(), parameter.c_str(), newModule,
                                                    newParameter))
                    {
                        module = newModule;
                        parameter = newParameter;
                    }
                }
                if (module == "none")
                    setValue(id, -1.0f);
                else if (const AM_ParamInfo* t =
                             paraEngine ? paraEngine->findParameter(module.c_str(), parameter.c_str())
                                        : nullptr)
                    setValue(id, static_cast<float>(t->ParamID));
                break;
            }
            case kParamKind_Complex:
            {
                if ((info.flags & kValueNamesFlag) && quoted && valueLength > 2)
                {
                    value[valueLength - 1] = '\0';
                    AM_STD::logPrintf("k_VariableList '%s' - %d", value + 1, id);
                    setParameterValueComplex(id, value + 1, static_cast<std::int32_t>(valueLength - 1));
                    break;
                }
                std::int32_t index = -1;
                if (AM_STD::SScanf(value, "%d", &index) != 1)
                {
                    AM_STD::logPrintf("CHUNK INDEX UNDEFINED - '%s'", value);
                    index = -1;
                }
                if (!mutableBlock)
                {
                    AM_STD::logPrintf("Binary Chunks are NULL!");
                    break;
                }
                bool found = false;
                std::int64_t position = 0;
                for (std::int32_t n = 0; position + 16 <= blockSize; ++n)
                {
                    std::uint8_t* record = mutableBlock + position;
                    if (std::memcmp(record, "AMbc", 4) == 0)
                    {
                        for (std::int32_t w = 0; w < 4; ++w)
                            swap32(record + 4 * w);
                        const auto size = static_cast<std::int32_t>(get32(record + 4));
                        if (!(info.flags & kParam_ByteBlock) && size > 0)
                            for (std::int64_t w = 0; w + 4 <= size && position + 16 + w + 4 <= blockSize;
                                 w += 4)
                                swap32(record + 16 + w);
                    }
                    const auto size = static_cast<std::int32_t>(get32(record + 4));
                    if (std::memcmp(record, "cbMA", 4) != 0 || size < 0 || position + 16 + size > blockSize)
                    {
                        AM_STD::logPrintf("FOUND INVALID BINARY CHUNK #%d",
                                          static_cast<std::int32_t>(position));
                        break;
                    }
                    if (n == index)
                    {
                        setParameterValueComplex(id, record + 16, size);
                        found = true;
                        break;
                    }
                    position += 16 + size;
                }
                if (!found) AM_STD::logPrintf("CHUNK IS NULL - %s %s", m->getName(), info.longName);
                break;
            }
            default:
                break;
            }
            return true;
        };

        auto dispatch = [&](char* key, char* value)
        {
            if (std::strcmp(key, "#AM") == 0)
            {
                AM_STD::logPrintf("Preset from '%s'", value);
                if (selected == 0 && std::strcmp(value, subName) != 0)
                {
                    AM_STD::logPrintf("seeking for a PresetAdapter for '%s'", value);
                    if (AM_PresetAdapter* a = lookupAdapter(value))
                    {
                        AM_STD::logPrintf("FOUND IT");
                        adapter = a;
                        adapter->begin();
                    }
                }
            }
            else if (std::strcmp(key, "#nm") == 0)
            {
                std::int32_t n = 0;
                AM_STD::SScanf(value, "%d", &n);
                if (n < 0 || n > kMaxStoredSources)
                {
                    AM_STD::logPrintf("ERROR(readSetting): %d modulation sources", n);
                    n = std::clamp(n, 0, kMaxStoredSources);
                }
                storedSources = n;
                sourcesRead = 0;
                sourceMap.assign(static_cast<std::size_t>(n), 0);
                if (n == 13 && !adapter && std::strcmp(subName, "FendralVA") == 0)
                {
                    AM_STD::logPrintf("importing Pellick preset into FendralVA");
                    if ((adapter = lookupAdapter("Pellick")))
                    {
                        AM_STD::logPrintf("FOUND IT");
                        adapter->begin();
                        if (!adapter->wantsDefaults())
                        {
                            AM_STD::logPrintf("no defaults");
                            defaults = kOff;
                        }
                    }
                }
            }
            else if (std::strcmp(key, "#nv") == 0)
            {
                std::int32_t n = 0;
                AM_STD::SScanf(value, "%d", &n);
                if (n < 0 || n > kMaxStoredSources)
                {
                    AM_STD::logPrintf("ERROR(readSetting): %d VCA sources", n);
                    n = std::clamp(n, 0, kMaxStoredSources);
                }
                storedVca = n;
                vcaRead = 0;
                vcaMap.assign(static_cast<std::size_t>(n), 0);
            }
            else if (std::strcmp(key, "#ms") == 0)
            {
                if (sourcesRead >= storedSources) return;
                const std::int32_t k = matchModSource(value, sourceNames);
                if (k < 0) AM_STD::logPrintf("ALERT! Can't find Modulation Source '%s'", value);
                sourceMap[static_cast<std::size_t>(sourcesRead)] = std::max(k, 0);
                if (adapter)
                    adapter->noteModSource(sourcesRead,
                                           k >= 0 ? sourceNames[static_cast<std::size_t>(k)].c_str() : value);
                ++sourcesRead;
            }
            else if (std::strcmp(key, "#mv") == 0)
            {
                if (vcaRead >= storedVca) return;
                const std::int32_t k = matchVcaSource(value, vcaNames);
                if (k < 0) AM_STD::logPrintf("ALERT! '%s' is not a known VCA Source", value);
                vcaMap[static_cast<std::size_t>(vcaRead++)] = std::max(k, 0);
            }
            else if (std::strcmp(key, "#defaults") == 0)
            {
                if (std::strcmp(value, "no") == 0)
                {
                    if (defaults == kPending) markAll(0);
                    defaults = kOff;
                }
                else if (std::strcmp(value, "yes") == 0)
                {
                    if (defaults != kPending) markAll(1);
                    defaults = kPending;
                }
            }
            else if (std::strcmp(key, "#Vers") == 0)
            {
                const std::uint32_t number = static_cast<std::uint32_t>(std::strtoul(value, nullptr, 16));
                if (number != 0) programRead = static_cast<std::int32_t>(number);
                if (adapter) adapter->setVersion(static_cast<std::int32_t>(number));
            }
            else if (std::strcmp(key, "#patchname") == 0)
            {
                if (std::strcmp(value, "no") == 0)
                    patchNamed = 0;
                else if (std::strcmp(value, "yes") == 0)
                    patchNamed = 1;
            }
            else if (std::strcmp(key, "#lock") == 0)
            {
                if (mode != 1) return;
                std::string module, parameter;
                const AM_ParamInfo* p = nullptr;
                if (splitTarget(value, module, parameter) && paraEngine)
                    p = paraEngine->findParameter(module.c_str(), parameter.c_str());
                if (p && records)
                    records[p->ParamID].flags |= kParam_Locked;
                else
                    AM_STD::logPrintf("#lock, no Param found : '%s:%s'", module.c_str(), parameter.c_str());
            }
            else if (std::strcmp(key, "#cm") == 0)
                moduleSection(value);
            else
            {
                // A line the adapter moved to another module moves alone: the section's
                // later lines still belong to the section's module, and would be lost there.
                const std::int32_t sectionModule = currentModule;
                const bool taken = parameterLine(key, value);
                if (adapter) currentModule = sectionModule;
                if (!taken) applyOverride(key, value);
            }
        };

        // --- line reading ---
        char lineBuffer[255];
        std::int32_t used = 0;
        std::int32_t keyEnd = -1;
        bool inQuotes = false;
        std::int32_t lineCounter = 1;
        auto endLine = [&]()
        {
            lineBuffer[used] = '\0';
            if (keyEnd >= 0 && lineBuffer[keyEnd + 1] != '\0') dispatch(lineBuffer, lineBuffer + keyEnd + 1);
            used = 0;
            keyEnd = -1;
            inQuotes = false;
        };
        std::int64_t pos = readStart;
        const std::int64_t end = std::min(textEnd, length);
        while (pos < end && !stop)
        {
            readPosition = static_cast<std::int32_t>(pos - readStart);
            const char ch = text[pos];
            if (used >= kLineCapacity)
            {
                endLine();
                ++pos;
                continue;
            }
            if (ch == '\n')
            {
                endLine();
                ++lineCounter;
                ++pos;
            }
            else if (ch == '\r')
            {
                endLine();
                ++pos;
            }
            else if (ch == ' ' || ch == '\t')
            {
                if (inQuotes) lineBuffer[used++] = ch;
                ++pos;
            }
            else if (ch == '\'')
            {
                inQuotes = !inQuotes;
                lineBuffer[used++] = ch;
                ++pos;
            }
            else if (ch == '$')
            {
                if (pos + 3 < end && text[pos + 1] == '$' && text[pos + 2] != '$' && text[pos + 3] != '$')
                {
                    endLine();
                    break;
                }
                ++pos;
            }
            else if (ch == '/' && pos + 1 < end && text[pos + 1] == '/')
            {
                while (pos < end && text[pos] != '\n' && text[pos] != '\r')
                    ++pos;
            }
            else if (ch == '/' && pos + 1 < end && text[pos + 1] == '*')
            {
                pos += 2;
                while (pos < end && !(text[pos] == '*' && pos + 1 < end && text[pos + 1] == '/'))
                {
                    if (text[pos] == '\n') ++lineCounter;
                    ++pos;
                }
                pos = std::min(pos + 2, end);
            }
            else if (ch == '<' && pos + 1 < end && text[pos + 1] == '?')
            {
                AM_STD::logPrintf("start Compile in line %d", lineCounter);
                if (!machine)
                {
                    machine = new AM_PScript();
                    initMachine(machine, keyWords);
                }
                const std::int32_t consumed =
                    AM_MachineCompiler::compileAndRun(machine, text + pos + 2, lineCounter);
                const std::int64_t advance = std::clamp<std::int64_t>(consumed, 0, end - (pos + 2));
                for (std::int64_t k = pos + 2; k < pos + 2 + advance; ++k)
                    if (text[k] == '\n') ++lineCounter;
                pos += 2 + advance;
            }
            else if (ch == '<')
                ++pos;
            else if (ch == '=' && keyEnd < 0)
            {
                keyEnd = used;
                lineBuffer[used++] = '\0';
                ++pos;
            }
            else
            {
                lineBuffer[used++] = ch;
                ++pos;
            }
        }
        if (!stop && used > 0) endLine();

        // --- end of reading ---
        if (defaults == kPending)
        {
            if (readMeta && selected == 0)
                for (std::int32_t m = 0; m < kMetaCount; ++m)
                    if (!metaPresent[m] && metaText[m])
                        std::memset(metaText[m], 0, static_cast<std::size_t>(metaCapacity[m]));
            if (programRead != 0) setProgram(programRead, false);
            for (std::int32_t id = 0; id < numParams && records; ++id)
            {
                if (!pendingDefault[static_cast<std::size_t>(id)]) continue;
                pendingDefault[static_cast<std::size_t>(id)] = 0;
                AM_ParamInfo& info = records[id];
                if (info.flags & 0x8d00u) continue;
                const std::uint32_t kind = info.kindLow();
                if (kind == kParamKind_Int || kind == kParamKind_Float || kind == kParamKind_ParamRef)
                {
                    setParam(id, info.defaultValue, 0.0f, true);
                    if (paraEngine) paraEngine->notifyHost(1, id);
                }
                else if (info.kind == kParamKind_Text)
                {
                    AM_AudioObject* owner = info.ownerIndex == moduleIndex ? this : moduleOf(info);
                    if (owner && !owner->ownsComplexValue(info.localIndex))
                    {
                        static const char kEmpty[1] = {0};
                        setParameterValueComplex(id, kEmpty, 1);
                    }
                }
            }
        }
        if (machine)
        {
            releaseVariables(machine);
            delete machine;
            machine = nullptr;
        }
        if (adapter)
        {
            adapterRunning = true;
            const bool wasLoading = loading;
            loading = true;
            adapter->applyRules();
            loading = wasLoading;
            adapterRunning = false;
        }
        std::int32_t modeOut = mode;
        notifyBoss(0, 90, revision >= 0 ? revision : kRevision, &modeOut);
        if ((mode == 0 || mode == 1) && activeCount) suspendRamps();
        if (block && std::memcmp(block + blockSize + 4, kGuard, 14) != 0)
        {
            char found[15] = {};
            std::memcpy(found, block + blockSize + 4, 14);
            AM_STD::logPrintf("WARNING: Buffer Overrun detected!");
            AM_STD::logPrintf("Memory address %d should read '%s', but found '%s' instead.",
                              static_cast<std::int32_t>(blockSize + 4), kGuard, found);
            AM_STD::logPrintf("Memory has been altered over the maximum boundary of %d bytes.",
                              static_cast<std::int32_t>(blockSize));
        }
    }
    catch (...)
    {
        finish();
        throw;
    }
    finish();
}

void AM_ParaMan::refreshMetaCells()
{
    if (!records) return;
    for (std::int32_t local = 0; local < numOwnParameters; ++local)
    {
        const std::int32_t id = parameterOffset + local;
        if (id >= 0 && id < numParams && records[id].kind == kParamKind_Text)
            cells[id] = getParameterPointer(local);
    }
}
