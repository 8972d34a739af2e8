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
#include <string_view>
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
// A Complex parameter carrying this flag takes a quoted value straight from its line. Without
// quotes, or without the flag, the value is read as the index of a record in the binary block.
constexpr std::uint32_t kValueNamesFlag = 0x4000;
// The line buffer in readLines has 255 bytes. Fullness is tested before a character is stored and
// one turn stores at most one, so used never passes 251 and the closing zero still fits.
constexpr std::int32_t kLineCapacity = 251;
constexpr std::int64_t kMaxChunkBytes = 32000000;
// Bounds the counts of "#nm" and "#nv" lines, and with them the size of the source maps that are
// allocated from those counts.
constexpr std::int32_t kMaxStoredSources = 1024;
constexpr const char* kGuard = "DEADBEEF_HERE";
// The guard is 13 characters plus its zero, 14 bytes, and it starts 4 bytes past the end of the
// block. Whoever reserves a block must add these 18 bytes to its size.
constexpr std::int32_t kGuardBytes = 4 + 14;
// All chunk sections of one text together: a small multiple of the one section the
// writer produces, so a text of many maximal sections is refused instead of holding the
// host's thread for seconds while each is cleared and expanded.
constexpr std::int64_t kMaxChunkBytesPerText = 2 * kMaxChunkBytes;

// What happens to parameters the text does not name. kOpen is undecided and the first "#cm" line
// of a whole preset turns it into kPending. kPending means that marked parameters get their
// default value in endReading. kOff means that they keep their present value.
enum Defaults
{
    kOpen = 0,
    kPending = 1,
    kOff = 2
};

// Puts the number together byte by byte, lowest first, so the result does not depend on the byte
// order or alignment rules of the machine. The bytes 10 01 00 00 (hex) give 0x110, which is 272.
std::uint32_t get32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
// Reverses four bytes in place, so a second call on the same bytes brings the first order back. A
// caller must make sure that a word is turned once.
void swap32(std::uint8_t* p)
{
    std::swap(p[0], p[3]);
    std::swap(p[1], p[2]);
}

// Changes ASCII letters alone, so the result does not depend on the locale and bytes above 0x7F
// pass through as they are.
std::string lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}
// Drops spaces but keeps tabs.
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
// Works in both directions, so one table row serves texts and running names that use either
// spelling. The else matters: two separate tests would turn a into b and straight back into a.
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
    // The attempts go from strict to loose, and the first hit wins. A loose comparison placed
    // earlier could pick a similar name although an exact one stands further down the list.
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
    // No name occurs in two rows, so a later row cannot undo an earlier one. A stored "ADSR1"
    // becomes "Env1" and is then found in a running list that has "Env1". A stored "Env1" becomes
    // "ADSR1" for a list with that spelling.
    for (const auto& r : kRenames)
        exchange(name, r[0], r[1]);
    for (std::int32_t k = 0; k < count; ++k)
        if (equalNoCase(name, running[k].c_str())) return k;
    for (std::int32_t k = 0; k < count; ++k)
        if (AM_ParaMan::sourceNamesMatch(name.c_str(), running[k].c_str()) ||
            AM_ParaMan::sourceNamesMatch(name.c_str(), noBlanks(running[k].c_str()).c_str()))
            return k;
    // Last resorts, tried after the exchanged name has failed too. By now a stored "Voice" reads
    // "StackVoice" and a stored "StackVoice" reads "Voice", which is why both spellings are listed
    // as standing for "Constant".
    if (name == "KeyFollow2") name = "KeyFollow";
    if (name == "StackVoice" || name == "VoiceStack" || name == "Voice") name = "Constant";
    for (std::int32_t k = 0; k < count; ++k)
        if (equalLoose(name, running[k].c_str())) return k;
    return -1;
}

std::int32_t matchVcaSource(const std::string& stored, const std::vector<AM_Name32>& running)
{
    // Unlike matchModSource this tries sourceNamesMatch on the stored name first, against the
    // running name with and without its blanks. The exchange of envelope names comes after that
    // and is compared with exact case.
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
    // A single name must leave room for its zero: a text as long as the whole field is refused
    // even when all its characters agree.
    if (!list) return std::strncmp(area, text, size) == 0 && std::strlen(text) < size;
    std::size_t k = 0;
    while (k < size && area[k] != '\0')
    {
        // strnlen keeps the step inside the field when the last name has no zero. With "OSC1",
        // zero, "COsc1", zero, zero, the scan compares at offsets 0 and 5 and ends at offset 11,
        // on the empty name.
        const std::size_t n = strnlen(area + k, size - k);
        if (std::strlen(text) == n && std::memcmp(area + k, text, n) == 0) return true;
        k += n + 1;
    }
    return false;
}

// Splits "module:parameter" at the last ':' within the first 8 characters.
bool splitTarget(const char* value, std::string& module, std::string& parameter)
{
    // The search runs backwards from at most 8 characters, so a module name has 7 characters or
    // fewer. "a:b:c" splits into "a:b" and "c". Without a ':' in that range both output strings
    // stay untouched.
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
    // Parsing in 64 bits lets values outside the int range be seen and refused instead of wrapped.
    // Text after the digits is ignored, so "800px" gives 800. An exception from here passes
    // through readSetting, which first restores its state.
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
        // An escape is consumed as a pair, so the second backslash of an escaped backslash cannot
        // start a new escape: backslash, backslash, n becomes a backslash and the letter n, not a
        // line break. A lone backslash at the end is kept.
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
    // The test k + n <= length keeps memcmp inside the given length and makes a start beyond the
    // end return null. Zero bytes have no special meaning here.
    for (std::size_t k = from; k + n <= length; ++k)
        if (std::memcmp(text + k, needle, n) == 0) return text + k;
    return nullptr;
}

// One accepted section, kept as offsets into the text instead of pointers. It is filled by
// findChunkSections and expanded later by readChunkSection.
struct ChunkSection
{
    std::int64_t at;   // the "$$$$"
    std::int64_t code; // the code text after the size
    std::int64_t size; // bytes the section may expand to
};

// The "$$$$<size>" sections whose code text walks cleanly, in order. Throws before
// anything is read when together they would expand past the bound of one text.
// The count of a "#nm" or "#nv" line, limited to what a text may store.
std::int32_t storedCount(const char* value, const char* what)
{
    std::int32_t n = 0;
    AM_STD::SScanf(value, "%d", &n);
    // An out-of-range count is limited and the reading goes on: 5000 becomes 1024 and -3 becomes
    // 0. Names beyond the limited count are then ignored by the "#ms" and "#mv" lines.
    if (n < 0 || n > kMaxStoredSources)
    {
        AM_STD::logPrintf("ERROR(readSetting): %d %s", n, what);
        n = std::clamp(n, 0, kMaxStoredSources);
    }
    return n;
}

// Collects the sections without writing to the chunk buffer. An unusable section is skipped, while
// too many bytes in total raise an exception. At that point no meta text and no parameter value
// has been changed yet.
std::vector<ChunkSection> findChunkSections(const char* text, std::int64_t textEnd)
{
    std::vector<ChunkSection> found;
    std::int64_t total = 0;
    // A marker must have more than 50 characters left from its first '$' to the end of the text.
    // The arithmetic is signed, so for a shorter text the limit is zero or negative and the loop
    // does not run.
    for (std::int64_t k = 0; k < textEnd - 50; ++k)
    {
        if (text[k] != '$' || std::strncmp(text + k, "$$$$", 4) != 0) continue;
        std::int64_t n = 0;
        std::int64_t d = k + 4;
        // The digit loop stops as soon as n passes kMaxChunkBytes, so a long row of digits cannot
        // overflow it. The largest value it can reach is 320000009.
        for (; d < textEnd && text[d] >= '0' && text[d] <= '9' && n <= kMaxChunkBytes; ++d)
            n = n * 10 + (text[d] - '0');
        // Covers a marker without digits as well as a size of 0. In a row of five '$' the first
        // position ends here, because a '$' follows the marker, and the next position is tried in
        // its turn.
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
        // Two sections of the full 32000000 bytes reach 64000000 and pass; one more byte raises.
        // Sections that were skipped above do not count.
        total += n;
        if (total > kMaxChunkBytesPerText)
            throw std::length_error("the binary chunks of the text expand past " +
                                    std::to_string(kMaxChunkBytesPerText) + " bytes");
        found.push_back({k, d, n});
    }
    return found;
}

// True when the "#AM=" name is this engine's own sub-name, its blanks and tabs aside: the
// settings lines lose them on reading, and earlier releases wrote the spaced sub-name
// without them ("SarvoPro" for "Sarvo Pro"). Such texts are ours and need no adapter.
bool isOwnProductName(std::string_view name, std::string_view subName)
{
    const auto squeezed = [](std::string_view text)
    {
        std::string out;
        for (const char c : text)
            if (c != ' ' && c != '\t') out += c;
        return out;
    };
    return name == subName || squeezed(name) == squeezed(subName);
}
} // namespace

// What the steps of one readSetting call share: the text, the call's mode and level, and
// what each step leaves for the next.
struct AM_ParaMan::SettingRead
{
    // Either the caller's buffer or the terminated copy held by readSetting, so it must not be
    // kept after that call ends.
    const char* text = nullptr; // terminated
    std::int64_t length = 0;
    // Settings are read up to here. When length is larger, the bytes behind the zero may hold a
    // raw binary block, which readChunkSection looks for.
    std::int64_t textEnd = 0; // the first zero byte, or the length
    std::int32_t mode = 0;
    std::uint32_t exclusion = 0;
    std::int32_t level = 0;    // nesting level: the chunk buffer of this call
    std::int32_t selected = 0; // the module of a module preset, 0 for a whole preset
    bool ownLevel = true;      // false for calls nested past the last level
    bool readMeta = false;
    AM_PScript* machine = nullptr;
    std::vector<ChunkSection> sections;
    // The meta block.
    std::int64_t readStart = 0; // where the settings start
    // Indexed by the kMeta values, not by the order in which readMetaBlock searches for the keys.
    bool metaPresent[kMetaCount] = {};
    // The defaults and the preset adapter.
    std::int32_t defaults = kOpen;
    AM_PresetAdapter* adapter = nullptr;
    // Set by the latest "#cm" line of a whole preset. It decides whether the adapter is asked to
    // rename parameters that translateParameter does not handle.
    bool moduleHasAliases = false;
    const char* subName = "";
    // The chunk section.
    const std::uint8_t* block = nullptr;
    std::int64_t blockSize = 0;
    // The same memory as block. Writing is needed because records stored in the other byte order
    // are turned in place when they are looked up.
    std::uint8_t* mutableBlock = nullptr;
    // The settings.
    std::vector<std::uint8_t> pendingDefault;
    // Indexed by the number a source had in the text, holding its number in the running lists.
    // Entries start at 0 and are filled by "#ms" and "#mv" lines in their order of appearance.
    std::vector<std::int32_t> sourceMap, vcaMap;
    std::int32_t storedSources = 0, sourcesRead = 0, storedVca = 0, vcaRead = 0;
    // -1 says that the text named no revision. endReading then reports kRevision instead.
    std::int32_t revision = -1;
    std::int32_t programRead = 0;
    // The id of the parameter found last, from which the next search starts. It is a hint: a value
    // outside the current module is ignored.
    std::int32_t lastFound = -1;
    // Members of the selected module in a module preset. All entries are -1 until the selected
    // module's own "#cm" line has been read.
    std::int32_t subModules[32];
    // Set when a module preset reaches a section outside the selected module. readLines then ends
    // without evaluating anything still in its buffer.
    bool stop = false;

    void markAll(std::uint8_t v) { std::fill(pendingDefault.begin(), pendingDefault.end(), v); }
    // An adapter found for the text's product starts; one that wants no defaults turns them off.
    void beginAdapter()
    {
        adapter->begin();
        if (!adapter->wantsDefaults())
        {
            AM_STD::logPrintf("no defaults");
            defaults = kOff;
        }
    }
};

void AM_ParaMan::readSetting(const char* input, std::int32_t inputLength, std::int32_t mode)
{
    // Nothing has been changed at this point, so a null or empty input leaves the position, module
    // and nesting level alone.
    if (!input || inputLength <= 0) return;
    SettingRead r;
    r.mode = mode;
    // Work on a terminated text.
    std::string owned;
    r.text = input;
    // With a zero byte inside the given length the input is used in place, and bytes after the
    // zero stay reachable. A copied text has its end at its full length, so no binary tail can
    // follow it.
    if (!std::memchr(input, 0, static_cast<std::size_t>(inputLength)))
    {
        owned.assign(input, static_cast<std::size_t>(inputLength));
        r.text = owned.c_str();
    }
    r.length = inputLength;
    r.textEnd = static_cast<std::int64_t>(strnlen(r.text, static_cast<std::size_t>(r.length)));

    // Nested calls overwrite both members while the outer call still works with them, so finish
    // puts them back on the normal and on the exception path.
    const std::int32_t savedModule = currentModule;
    const std::int32_t savedPosition = readPosition;
    if (mode != 2) AM_SharedCell::store(outDated, 0.0f); // a meter: the render reads it
    r.exclusion = mode == 2 ? 0x400u : 0x500u;
    // r.level is limited because it picks the chunk buffer. stateInfoLevel itself keeps the true
    // depth, so the single decrement in finish balances this increment even when the limit was
    // hit.
    r.level = ++stateInfoLevel;
    if (r.level > 7)
    {
        AM_STD::logPrintf("stateInfoLevel exceeds limit");
        r.level = 7;
    }
    else if (r.level < 0)
    {
        AM_STD::logPrintf("stateInfoLevel negative");
        r.level = 0;
    }
    // A positive moduleFilter takes precedence over selectModule. The result 0 means that a whole
    // preset is read.
    r.selected = moduleFilter > 0 ? moduleFilter : selectModule;

    // Must run exactly once for each call that raised the level. endReading may have deleted the
    // machine already and set the pointer to null, so the test here prevents a second delete.
    // Variables are released before their machine goes.
    auto finish = [&]()
    {
        if (r.machine)
        {
            releaseVariables(r.machine);
            delete r.machine;
            r.machine = nullptr;
        }
        currentModule = savedModule;
        readPosition = savedPosition;
        --stateInfoLevel;
    };

    // Calls nested past the last level would overwrite the outer call's block.
    r.ownLevel = stateInfoLevel <= 7;
    try
    {
        // A call nested too deep gets no sections and, in readChunkSection, no binary tail either.
        // It can still read ordinary values, but lines that refer to a binary record find no
        // block.
        r.sections = r.ownLevel ? findChunkSections(r.text, r.textEnd) : std::vector<ChunkSection>{};
        if (r.mode == 0 || r.mode == 1)
        {
            std::memset(firstAuthor, 0, sizeof firstAuthor);
            std::memset(authorChangePreset, 0, sizeof authorChangePreset);
            // Ends all running ramps before new values arrive. Both the remaining steps and the
            // count of active ramps go to zero, so the two stay in agreement.
            if (records && rampIndex && ramps && activeCount)
            {
                for (std::int32_t id = 0; id < numParams; ++id)
                    if (rampIndex[id] >= 0) ramps[rampIndex[id]].remaining = 0;
                *activeCount = 0;
            }
        }
        // Announces the start with revision 0 and no data. endReading sends the same message again
        // with the revision and a pointer to the mode, which tells a receiver the end from the
        // start.
        notifyBoss(kMsgToAll, kMsg_PresetRead, 0, nullptr);
        r.subName = paraEngine ? paraEngine->getPluginInfo().names.subName.c_str() : "";
        r.readMeta = mode == 0 || mode == 1;
        // This order is needed: the meta block fixes readStart, and the adapter search begins
        // there, so that a "#AM=" inside a description is not taken for the product line.
        readMetaBlock(r);
        findPresetAdapter(r);

        // --- start of the settings ---
        currentModule = -1;
        // A module preset, or any text in mode 2, must not reset parameters it does not name. From
        // kOff only a "#defaults=yes" line can switch the defaults on.
        if (r.selected != 0 || r.mode == 2) r.defaults = kOff;
        patchNamed = 1;
        readPosition = 0;

        readChunkSection(r);

        // One mark for each parameter id, all clear. It has to be sized before readLines, since
        // the first "#cm" line may set all marks and every parameter found clears its own by
        // index.
        r.pendingDefault.assign(static_cast<std::size_t>(std::max(numParams, 0)), 0);
        std::fill(std::begin(r.subModules), std::end(r.subModules), -1);
        readLines(r);
        endReading(r);
    }
    catch (...)
    {
        finish();
        throw;
    }
    finish();
}

// --- meta block ---
void AM_ParaMan::readMetaBlock(SettingRead& r)
{
    // In the other modes readStart stays 0. The meta block is then passed over by readLines as an
    // ordinary comment.
    if (r.readMeta)
    {
        // The spelling at the very start of the text selects the handling of long texts below: 2
        // for "@meta", 3 for "@Meta", 0 when the text does not begin with either.
        const std::int32_t style = std::strncmp(r.text, "/*@meta", 7) == 0   ? 2
                                   : std::strncmp(r.text, "/*@Meta", 7) == 0 ? 3
                                                                             : 0;
        // Parallel to kKeys: the entry at a position says which meta index the key at that
        // position fills. A change to one table must be made in the other.
        static constexpr std::int32_t kOrder[kMetaCount] = {kMetaBank,     kMetaAuthor,     kMetaDescription,
                                                            kMetaUsage,    kMetaCategories, kMetaFeatures,
                                                            kMetaCharacter};
        static constexpr const char* kKeys[kMetaCount] = {
            "Bank:", "Author:", "Description:", "Usage:", "Categories:", "Features:", "Character:"};
        std::string values[kMetaCount];
        std::int64_t metaEnd = -1;
        const char* mark = find(r.text, static_cast<std::size_t>(r.textEnd), "@Meta");
        if (!mark) mark = find(r.text, static_cast<std::size_t>(r.textEnd), "@meta");
        // Each key is searched from the mark again, so the keys may stand in any order in the
        // text. Without a mark the loop does not run and no field counts as present.
        for (std::int32_t o = 0; o < kMetaCount && mark; ++o)
        {
            const char* key = find(r.text, static_cast<std::size_t>(r.textEnd), kKeys[o],
                                   static_cast<std::size_t>(mark - r.text));
            if (!key) continue;
            std::int64_t k = (key - r.text) + static_cast<std::int64_t>(std::strlen(kKeys[o]));
            // The cast matters where char is signed: bytes from 0x80 up would be negative there
            // and be skipped as blanks.
            while (k < r.textEnd && static_cast<unsigned char>(r.text[k]) <= 0x20)
                ++k;
            if (k >= r.textEnd || r.text[k] != '\'') continue;
            ++k;
            std::string v;
            bool closed = false;
            for (; k < r.textEnd; ++k)
            {
                // Takes the backslash and the following character together, so an escaped quote
                // does not close the value. Both are kept as they are, because unescapeMeta undoes
                // them later.
                if (r.text[k] == '\\' && k + 1 < r.textEnd)
                {
                    v += r.text[k];
                    v += r.text[++k];
                    continue;
                }
                if (r.text[k] == '\'')
                {
                    closed = true;
                    break;
                }
                v += r.text[k];
            }
            // A value that is empty or never closed counts as missing: the field is not marked
            // present and its buffer is left cleared.
            if (!closed || v.empty()) continue;
            r.metaPresent[kOrder[o]] = true;
            values[kOrder[o]] = std::move(v);
            metaEnd = k;
        }
        if (r.selected == 0)
        {
            std::int32_t want[kMetaCount] = {};
            // One byte more than the text for the zero, so a missing field still asks for 1. The
            // cap keeps the size within a 32-bit integer.
            for (std::int32_t m = 0; m < kMetaCount; ++m)
                want[m] = static_cast<std::int32_t>(std::min<std::size_t>(values[m].size() + 1, INT_MAX / 2));
            reserveMetaBuffers(want);
            // Must follow reserveMetaBuffers: the parameter cells hold pointers to these texts,
            // and they are fetched again here so that none refers to an earlier buffer.
            refreshMetaCells();
            for (std::int32_t m = 0; m < kMetaCount; ++m)
            {
                if (!metaText[m]) continue;
                // The whole buffer is cleared even when the text lacks this field, so the previous
                // preset's text does not remain. The zeros also terminate whatever is copied
                // below, as no copy reaches the last byte.
                std::memset(metaText[m], 0, static_cast<std::size_t>(metaCapacity[m]));
                if (!r.metaPresent[m]) continue;
                std::string v = values[m];
                unescapeMeta(v);
                const bool shortText = m == kMetaAuthor || m == kMetaBank;
                const bool limited =
                    m == kMetaAuthor || m == kMetaBank || m == kMetaDescription || m == kMetaUsage;
                std::size_t limit = static_cast<std::size_t>(metaCapacity[m] - 1);
                // Except in the "@Meta" style, author and bank are held to 127 characters,
                // description and usage to 511. The other fields are bounded by their buffer
                // alone.
                if (limited && style != 3) limit = std::min<std::size_t>(limit, shortText ? 127 : 511);
                if (style == 2 && limited)
                {
                    // Here the copy may fill the buffer up to its last byte, beyond the limit.
                    // importMetaText then works on that buffer and is given limit + 1 as its size,
                    // so 128 or 512 where the buffer is large enough.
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
                find(r.text, static_cast<std::size_t>(r.textEnd), "*/", static_cast<std::size_t>(metaEnd));
            r.readStart = close ? (close - r.text) + 2 : r.textEnd;
        }
    }
}

// --- adapter search ---
AM_PresetAdapter* AM_ParaMan::lookupPresetAdapter(const char* product)
{
    return presetAdapterLookup ? presetAdapterLookup(presetAdapterContext, product) : nullptr;
}

void AM_ParaMan::findPresetAdapter(SettingRead& r)
{
    if (r.readMeta)
        if (const char* am = find(r.text, static_cast<std::size_t>(r.textEnd),
                                  "#AM=", static_cast<std::size_t>(r.readStart)))
        {
            std::string product;
            // No length test is needed: the text is terminated and a zero is below 0x20, so the
            // loop stops there at the latest. A line end stops it too, and the name is cut at 32
            // characters.
            for (const char* c = am + 4; product.size() < 32 && static_cast<unsigned char>(*c) >= 0x20 &&
                                         static_cast<unsigned char>(*c) < 0x80;
                 ++c)
                product += *c;
            // This search runs ahead of the line reader because an adapter may turn the defaults
            // off, which must be settled before the first "#cm" line marks all parameters.
            if (!isOwnProductName(product, r.subName))
            {
                AM_STD::logPrintf("seeking for a PresetAdapter for '%s'", product.c_str());
                if ((r.adapter = lookupPresetAdapter(product.c_str())))
                {
                    AM_STD::logPrintf("FOUND IT");
                    if (r.selected != 0)
                        AM_STD::logPrintf("using PresetAdapter for Module Preset");
                    else
                        r.beginAdapter();
                }
            }
        }
}

// --- chunk section ---
void AM_ParaMan::readChunkSection(SettingRead& r)
{
    // All sections of the text share this one buffer, so each replaces the one before it and the
    // last one that decodes is used.
    PresetBuffer& chunks = chunkBuffers[r.level];
    for (const ChunkSection& section : r.sections)
    {
        // A marker inside the meta block belongs to a description and is not a chunk.
        if (section.at < r.readStart) continue;
        const std::int64_t n = section.size;
        std::uint8_t* out = chunks.reserve(n + kGuardBytes);
        std::memset(out, 0, static_cast<std::size_t>(n + kGuardBytes));
        // The guard goes in before decoding, so endReading can notice anything that wrote past the
        // block, be it the decoder or a later step.
        std::memcpy(out + n + 4, kGuard, 14);
        // The buffer has just been cleared, so a block from an earlier section no longer exists.
        // If this decode fails the pointer must not go on referring to it.
        r.block = nullptr;
        if (decodeBinary(out, r.text + section.code, static_cast<std::int32_t>(n)))
        {
            r.block = out;
            r.blockSize = n;
        }
    }
    if (!r.block && r.ownLevel)
    {
        // A raw block may follow the zero of the text, starting at a multiple of 4 bytes from
        // readStart. With readStart 0 and textEnd 10, the text and its zero take 11 bytes and the
        // block starts at 12.
        const std::int64_t offset = r.readStart + (((r.textEnd - r.readStart) + 1 + 3) & ~std::int64_t{3});
        if (r.length > offset)
        {
            r.blockSize = r.length - offset;
            std::uint8_t* out = chunks.reserve(r.blockSize + kGuardBytes);
            std::memcpy(out, r.text + offset, static_cast<std::size_t>(r.blockSize));
            std::memcpy(out + r.blockSize + 4, kGuard, 14);
            r.block = out;
        }
    }
    r.mutableBlock = const_cast<std::uint8_t*>(r.block);
}

// --- settings ---
AM_AudioObject* AM_ParaMan::moduleAt(std::int32_t index)
{
    // The own index is answered without the engine, so it works even when there is none. Any other
    // index then gives null.
    return index == moduleIndex ? this : (paraEngine ? paraEngine->getModule(index) : nullptr);
}

// Prefers the module table, whose name field may list several aliases. An index without a table
// entry is compared with the live module's one short name.
bool AM_ParaMan::moduleNamed(std::int32_t index, const char* name)
{
    const AM_ModuleTableEntry* d = paraEngine ? paraEngine->getModuleDescriptor(index) : nullptr;
    if (d) return nameListMatches(d->shortName, sizeof d->shortName, d->hasAlias != 0, name);
    AM_AudioObject* m = moduleAt(index);
    return m && std::strcmp(m->getShortName(), name) == 0;
}

// The lowest matching index wins; -1 means that no module has the name or that there is no engine.
std::int32_t AM_ParaMan::findModuleNamed(const char* name)
{
    const std::int32_t count = paraEngine ? paraEngine->getNumModules() : 0;
    for (std::int32_t k = 0; k < count; ++k)
        if (moduleNamed(k, name)) return k;
    return -1;
}

namespace
{
bool enclosedBy(AM_AudioObject* m, std::int32_t container)
{
    // Starts with the module itself, so a module counts as enclosed by itself.
    for (AM_AudioObject* a = m; a; a = a->getParentModule())
        if (a->getModuleIndex() == container) return true;
    return false;
}
} // namespace

void AM_ParaMan::applyOverride(const char* key, const char* value)
{
    // Receives every line that named no parameter, so most keys are turned away here by the
    // missing '!'. Unknown '!' keys fall through the chain below without effect.
    if (!overridesAllowed || key[0] != '!' || !paraEngine) return;
    const std::string v = value;
    if (std::strcmp(key, "!INSTRUCTION_SET") == 0)
    {
        // Parallel to kValues: "AVX2" is entry 3 and sets override 9 to 7.
        static constexpr const char* kSets[] = {"SKALAR", "SSE4.2", "AVX", "AVX2", "AVX512F"};
        static constexpr std::int32_t kValues[] = {0, 5, 6, 7, 8};
        for (std::int32_t k = 0; k < 5; ++k)
            if (v == kSets[k])
            {
                paraEngine->setOverride(9, kValues[k]);
                return;
            }
        AM_STD::logPrintf("'%s' is not a known Intel instruction set. (SKALAR|SSE4.2|AVX|AVX2|AVX512F)",
                          value);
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
        // Any other word leaves the setting as it is.
        if (v == "OFF")
            paraEngine->setOverride(4, 0);
        else if (v == "LIGHT")
            paraEngine->setOverride(4, 1);
        else if (v == "SMOOTH")
            paraEngine->setOverride(4, 2);
    }
}

void AM_ParaMan::setReadValue(std::int32_t id, float v)
{
    // An unchanged value causes neither a set nor a host notification, so loading a preset much
    // like the present one stays quiet towards the host.
    if (v == getParamValue(id)) return;
    setParam(id, v, 0.0f, true);
    if (paraEngine) paraEngine->notifyHost(1, id);
}

// A "#cm" line: the module the following lines set.
void AM_ParaMan::readModuleLine(SettingRead& r, const char* rawValue)
{
    char name[40] = {};
    // Copies at most 31 characters into 40 zeroed bytes, so the name is terminated however long
    // the value is.
    std::strncpy(name, rawValue, 31);
    static constexpr const char* kOld[][2] = {{"M4>11", "4in11"}, {"M4>12", "4in12"}, {"M4>13", "4in13"},
                                              {"M4>41", "4in41"}, {"M4>42", "4in42"}, {"M4>43", "4in43"}};
    for (const auto& r : kOld)
        if (std::strcmp(name, r[0]) == 0) std::strcpy(name, r[1]);
    // Cleared first, so that the lines under an unknown module are ignored by readParameterLine
    // instead of being applied to the module before it.
    currentModule = -1;
    if (r.selected == 0)
    {
        // The first module line of a text that has not spoken about defaults marks all parameters.
        // Later module lines find kPending and must not mark again, as that would undo the marks
        // already cleared by parameters read.
        if (r.defaults == kOpen)
        {
            r.markAll(1);
            r.defaults = kPending;
        }
        if (std::strcmp(name, "COsc1") == 0) std::strcpy(name, "OSC1");
        if (std::strcmp(name, "COsc2") == 0) std::strcpy(name, "OSC2");
        // The adapter may rewrite the name in the local buffer, so it must be asked before the
        // module is looked up.
        r.moduleHasAliases = r.adapter ? r.adapter->renameModule(name) : false;
        currentModule = findModuleNamed(name);
        return;
    }
    if (r.adapter) r.adapter->renameModule(name);
    AM_AudioObject* sel = moduleAt(r.selected);
    if (sel && sel->matchesShortName(name))
    {
        currentModule = r.selected;
        // Remembers the members of the selected module. The sections that follow are matched
        // against these first, ahead of the search through all modules.
        if (const AM_ModuleTableEntry* d = paraEngine ? paraEngine->getModuleDescriptor(r.selected) : nullptr)
            for (std::int32_t k = 0; k < 32; ++k)
                r.subModules[k] = d->members[k];
        return;
    }
    for (std::int32_t sub : r.subModules)
        if (sub >= 0 && moduleNamed(sub, name))
        {
            currentModule = sub;
            return;
        }
    const std::int32_t count = paraEngine ? paraEngine->getNumModules() : 0;
    for (std::int32_t k = 0; k < count; ++k)
    {
        AM_AudioObject* m = moduleAt(k);
        if (!m) continue;
        bool hit = std::strcmp(m->getShortName(), name) == 0;
        // Aliases count here when the selected module has aliases itself; otherwise the short name
        // must match exactly.
        if (!hit && sel && sel->hasAlias) hit = moduleNamed(k, name) || m->matchesShortName(name);
        if (hit)
        {
            // The first module with this name decides and the search ends there, whether or not it
            // lies inside the selected one. This keeps a module preset from setting parameters
            // elsewhere.
            if (enclosedBy(m, r.selected)) currentModule = k;
            break;
        }
    }
    // The section belongs to no module inside the selection, so the rest of the text is not read.
    if (currentModule < 0) r.stop = true;
}

// A parameter line of the current module; false where it names none.
bool AM_ParaMan::readParameterLine(SettingRead& r, const char* rawKey, char* value)
{
    if (currentModule < 0) return false;
    // Kept because an adapter can switch the module below, and a line that names no parameter must
    // leave it unchanged.
    const std::int32_t moduleBefore = currentModule;
    std::string key = rawKey;
    AM_AudioObject* m = moduleAt(currentModule);
    if (!m) return false;
    if (r.adapter)
    {
        // Hands over the names as the text has them, before any translation changes the key.
        r.adapter->noteParameter(m->getShortName(), key.c_str(), value);
        char newModule[9] = {}, newParameter[9] = {};
        // Eight characters and a zero are provided for each translated name. If the new module is
        // not found, the new parameter name is looked up in the current module.
        if (r.adapter->translateParameter(m->getShortName(), key.c_str(), newModule, newParameter))
        {
            const std::int32_t k = findModuleNamed(newModule);
            if (k >= 0) currentModule = k;
            key = newParameter;
            m = moduleAt(currentModule);
            if (!m) return false;
        }
        else if (r.moduleHasAliases)
            key = r.adapter->renameParameter(key.c_str());
    }
    const std::int32_t first = m == this ? parameterOffset : m->getParameterOffset();
    const std::int32_t count = m->getNumParameters(false);
    std::int32_t id = -1;
    // The module's range must lie inside the parameter table before any record in it is read.
    if (records && count > 0 && first >= 0 && first + count <= numParams)
    {
        // The search starts behind the last hit and wraps round, which suits texts that list
        // parameters in table order. With first 100, count 10 and lastFound 104 the order is 105
        // to 109, then 100 to 104. Where two parameters share a name, a second line reaches the
        // second one.
        const std::int32_t start =
            r.lastFound >= first && r.lastFound < first + count ? r.lastFound + 1 - first : 0;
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
    r.lastFound = id;
    AM_ParamInfo& info = records[id];
    // Cleared before the tests below, so a parameter that the text names but this mode may not set
    // keeps its value and gets no default either.
    r.pendingDefault[static_cast<std::size_t>(id)] = 0;
    const std::uint32_t kind = info.kindLow();
    // True is returned for a skipped parameter too, since the line was recognised and must not go
    // on to applyOverride. Locked parameters and instance settings are set in mode 1 alone.
    if (((info.flags & (kParam_Locked | kParam_InstanceSetting)) && r.mode != 1) ||
        ((info.flags2 & kParam2_NotInModulePreset) && r.selected != 0) || kind == kParamKind_Meter ||
        (info.flags & stateExclusion(id, r.exclusion)))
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
                    // Names count from the minimum value: with a minimum of 1, the third name (k =
                    // 2) gives 3. A name that is not in the list leaves 0.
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
                // Source numbers in the text follow the source list of the text, so they are
                // mapped to the running one. Numbers above the stored count move by the difference
                // of the lists: with 8 stored and 10 running, 9 becomes 11. A result above the
                // maximum becomes 0.
                const auto running = static_cast<std::int32_t>(sourceNames.size());
                if (number >= 0 && number < r.storedSources)
                    number = r.sourceMap[static_cast<std::size_t>(number)];
                else if (number > r.storedSources)
                    number += running - r.storedSources;
                if (static_cast<float>(number) <= info.maxValue)
                    AM_STD::logPrintf("Param %s can exceed number of ModSources", info.longName);
                else
                    number = 0;
            }
            // Without a "#nv" line the map is empty and each number becomes 0.
            if (info.flags & kParam_VcaSourceSelector)
                number = number >= 0 && number < static_cast<std::int32_t>(r.vcaMap.size())
                             ? r.vcaMap[static_cast<std::size_t>(number)]
                             : 0;
            v = static_cast<float>(number);
            // Taken from this object's own "Revision" parameter and not from another module's. The
            // number goes out with the closing message. outDated becomes 1 from 24042 on and 0 for
            // 101 to 24041.
            if (number > 100 && m == this && std::strcmp(info.longName, "Revision") == 0)
            {
                r.revision = number;
                loadedRevision = number;
                AM_SharedCell::store(outDated, number > 24041 ? 1.0f : 0.0f);
            }
        }
        setReadValue(id, v);
        break;
    }
    case kParamKind_Float:
    case kParamKind_XYAxis:
    {
        float v = 0.0f;
        AM_STD::SScanf(value, "%f", &v);
        setReadValue(id, v);
        break;
    }
    case kParamKind_ParamRef:
    {
        std::string module, parameter;
        // References are stored as names and become the target's ParamID here. "none:" followed by
        // anything gives -1. Without a ':' or with an unknown target the present value stays.
        if (!splitTarget(value, module, parameter)) break;
        if (r.adapter)
        {
            char newModule[9] = {}, newParameter[9] = {};
            if (r.adapter->translateParameter(module.c_str(), parameter.c_str(), newModule, newParameter))
            {
                module = newModule;
                parameter = newParameter;
            }
        }
        if (module == "none")
            setReadValue(id, -1.0f);
        else if (const AM_ParamInfo* t =
                     paraEngine ? paraEngine->findParameter(module.c_str(), parameter.c_str()) : nullptr)
            setReadValue(id, static_cast<float>(t->ParamID));
        break;
    }
    case kParamKind_Complex:
    {
        if ((info.flags & kValueNamesFlag) && quoted && valueLength > 2)
        {
            // The zero replaces the closing quote and is counted in the size. The value 'ab' with
            // its quotes has length 4, and the call gets "ab" plus the zero, 3 bytes.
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
        if (!r.mutableBlock)
        {
            AM_STD::logPrintf("Binary Chunks are NULL!");
            break;
        }
        bool found = false;
        std::int64_t position = 0;
        // Records lie one behind the other: 16 bytes of header, with the payload size in the
        // second word, then the payload. There is no table of positions, so reaching record n
        // means walking over all records before it.
        for (std::int32_t n = 0; position + 16 <= r.blockSize; ++n)
        {
            std::uint8_t* record = r.mutableBlock + position;
            // This order of the mark says that the record was written with the other byte order.
            // Turning the header in place makes the mark read "cbMA", so a later lookup does not
            // turn the record again.
            if (std::memcmp(record, "AMbc", 4) == 0)
            {
                for (std::int32_t w = 0; w < 4; ++w)
                    swap32(record + 4 * w);
                const auto size = static_cast<std::int32_t>(get32(record + 4));
                // The size has not been checked yet at this point, so each step is also held to
                // the end of the block.
                if (!(info.flags & kParam_ByteBlock) && size > 0)
                    for (std::int64_t w = 0; w + 4 <= size && position + 16 + w + 4 <= r.blockSize; w += 4)
                        swap32(record + 16 + w);
            }
            const auto size = static_cast<std::int32_t>(get32(record + 4));
            // The sum is formed in 64 bits, so a huge size cannot wrap past the test. After a bad
            // record the start of the next one is unknown, hence the walk ends.
            if (std::memcmp(record, "cbMA", 4) != 0 || size < 0 || position + 16 + size > r.blockSize)
            {
                AM_STD::logPrintf("FOUND INVALID BINARY CHUNK #%d", static_cast<std::int32_t>(position));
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
}

// One "key=value" line.
void AM_ParaMan::readSettingLine(SettingRead& r, char* key, char* value)
{
    if (std::strcmp(key, "#AM") == 0)
    {
        AM_STD::logPrintf("Preset from '%s'", value);
        // The value has lost its blanks by now, while findPresetAdapter searched with the name as
        // written. If this lookup finds nothing, an adapter found earlier stays in use.
        if (r.selected == 0 && !isOwnProductName(value, r.subName))
        {
            AM_STD::logPrintf("seeking for a PresetAdapter for '%s'", value);
            if (AM_PresetAdapter* a = lookupPresetAdapter(value))
            {
                AM_STD::logPrintf("FOUND IT");
                r.adapter = a;
                r.adapter->begin();
            }
        }
    }
    else if (std::strcmp(key, "#nm") == 0)
    {
        const std::int32_t n = storedCount(value, "modulation sources");
        r.storedSources = n;
        r.sourcesRead = 0;
        // Starts a new map with all entries 0. This line must come before the "#ms" lines, because
        // names beyond the stored count are ignored.
        r.sourceMap.assign(static_cast<std::size_t>(n), 0);
        // Recognises a text by its source count when no adapter was found by name. An adapter
        // found already is not replaced.
        if (n == 13 && !r.adapter && std::strcmp(r.subName, "FendralVA") == 0)
        {
            AM_STD::logPrintf("importing Pellick preset into FendralVA");
            if ((r.adapter = lookupPresetAdapter("Pellick")))
            {
                AM_STD::logPrintf("FOUND IT");
                r.beginAdapter();
            }
        }
    }
    else if (std::strcmp(key, "#nv") == 0)
    {
        const std::int32_t n = storedCount(value, "VCA sources");
        r.storedVca = n;
        r.vcaRead = 0;
        r.vcaMap.assign(static_cast<std::size_t>(n), 0);
    }
    else if (std::strcmp(key, "#ms") == 0)
    {
        if (r.sourcesRead >= r.storedSources) return;
        const std::int32_t k = matchModSource(value, sourceNames);
        if (k < 0) AM_STD::logPrintf("ALERT! Can't find Modulation Source '%s'", value);
        // An unknown source still takes its place in the map, as 0, so that the numbers of the
        // sources after it stay right.
        r.sourceMap[static_cast<std::size_t>(r.sourcesRead)] = std::max(k, 0);
        if (r.adapter)
            r.adapter->noteModSource(r.sourcesRead,
                                     k >= 0 ? sourceNames[static_cast<std::size_t>(k)].c_str() : value);
        ++r.sourcesRead;
    }
    else if (std::strcmp(key, "#mv") == 0)
    {
        if (r.vcaRead >= r.storedVca) return;
        const std::int32_t k = matchVcaSource(value, vcaNames);
        if (k < 0) AM_STD::logPrintf("ALERT! '%s' is not a known VCA Source", value);
        r.vcaMap[static_cast<std::size_t>(r.vcaRead++)] = std::max(k, 0);
    }
    else if (std::strcmp(key, "#defaults") == 0)
    {
        if (std::strcmp(value, "no") == 0)
        {
            // Takes back marks set earlier. From here on the parameters missing in the text keep
            // their values.
            if (r.defaults == kPending) r.markAll(0);
            r.defaults = kOff;
        }
        else if (std::strcmp(value, "yes") == 0)
        {
            // Marks are set when switching on, not on a repeated "yes", since parameters read in
            // between have cleared theirs and would otherwise be reset at the end.
            if (r.defaults != kPending) r.markAll(1);
            r.defaults = kPending;
        }
    }
    else if (std::strcmp(key, "#Vers") == 0)
    {
        // The number is hexadecimal: "10" means 16. It is kept for endReading, which passes it to
        // setProgram when the defaults are pending, while the adapter learns it at once.
        const std::uint32_t number = static_cast<std::uint32_t>(std::strtoul(value, nullptr, 16));
        if (number != 0) r.programRead = static_cast<std::int32_t>(number);
        if (r.adapter) r.adapter->setVersion(static_cast<std::int32_t>(number));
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
        if (r.mode != 1) return;
        std::string module, parameter;
        const AM_ParamInfo* p = nullptr;
        if (splitTarget(value, module, parameter) && paraEngine)
            p = paraEngine->findParameter(module.c_str(), parameter.c_str());
        // The flag makes readings in other modes skip this parameter, and the defaults in
        // endReading leave it out in every mode.
        if (p && records)
            records[p->ParamID].flags |= kParam_Locked;
        else
            AM_STD::logPrintf("#lock, no Param found : '%s:%s'", module.c_str(), parameter.c_str());
    }
    else if (std::strcmp(key, "#cm") == 0)
        readModuleLine(r, value);
    else
    {
        // A line the adapter moved to another module moves alone: the section's
        // later lines still belong to the section's module, and would be lost there.
        const std::int32_t sectionModule = currentModule;
        const bool taken = readParameterLine(r, key, value);
        if (r.adapter) currentModule = sectionModule;
        if (!taken) applyOverride(key, value);
    }
}

// --- line reading ---
void AM_ParaMan::readLines(SettingRead& r)
{
    char lineBuffer[255];
    std::int32_t used = 0;
    // Index of the '=' that ended the key, or -1 while there is none. A zero is stored in its
    // place, so key and value are two terminated strings in one buffer.
    std::int32_t keyEnd = -1;
    bool inQuotes = false;
    std::int32_t lineCounter = 1;
    auto endLine = [&]()
    {
        lineBuffer[used] = '\0';
        // A line without '=' or with nothing after it has no effect.
        if (keyEnd >= 0 && lineBuffer[keyEnd + 1] != '\0')
            readSettingLine(r, lineBuffer, lineBuffer + keyEnd + 1);
        used = 0;
        keyEnd = -1;
        // A quote left open ends with its line and does not change how the next line treats
        // blanks.
        inQuotes = false;
    };
    std::int64_t pos = r.readStart;
    const std::int64_t end = std::min(r.textEnd, r.length);
    while (pos < end && !r.stop)
    {
        // Counted from readStart and not from the start of the text. Updated before every
        // character, so a script or parameter change started below runs with the position that
        // caused it.
        readPosition = static_cast<std::int32_t>(pos - r.readStart);
        const char ch = r.text[pos];
        if (used >= kLineCapacity)
        {
            endLine();
            ++pos;
            continue;
        }
        if (ch == '\n')
        {
            // For a carriage return followed by a line feed this finds an empty buffer. Only the
            // line feed counts as a line, so such a pair is counted once.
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
            // Two '$' followed by two other characters end the settings. "$$$$1200" arrives here
            // at its third '$', after the first two were skipped, so the code text of a chunk
            // section is not read as settings.
            if (pos + 3 < end && r.text[pos + 1] == '$' && r.text[pos + 2] != '$' && r.text[pos + 3] != '$')
            {
                endLine();
                break;
            }
            ++pos;
        }
        else if (ch == '/' && pos + 1 < end && r.text[pos + 1] == '/')
        {
            // Stops in front of the line end, which then ends the current line in the usual way. A
            // setting ahead of the comment is still evaluated.
            while (pos < end && r.text[pos] != '\n' && r.text[pos] != '\r')
                ++pos;
        }
        else if (ch == '/' && pos + 1 < end && r.text[pos + 1] == '*')
        {
            pos += 2;
            while (pos < end && !(r.text[pos] == '*' && pos + 1 < end && r.text[pos + 1] == '/'))
            {
                if (r.text[pos] == '\n') ++lineCounter;
                ++pos;
            }
            // A comment that is never closed runs to the end of the text; the min keeps the
            // position from passing it.
            pos = std::min(pos + 2, end);
        }
        else if (ch == '<' && pos + 1 < end && r.text[pos + 1] == '?')
        {
            AM_STD::logPrintf("start Compile in line %d", lineCounter);
            // One machine serves all scripts of the text. It is made at the first script and
            // released in endReading, or in finish after an exception.
            if (!r.machine)
            {
                r.machine = new AM_PScript();
                initMachine(r.machine, keyWords);
            }
            const std::int32_t consumed =
                AM_MachineCompiler::compileAndRun(r.machine, r.text + pos + 2, lineCounter);
            // The number of characters used by the script is limited, so the position can neither
            // go back nor leave the text. "<?" was matched within the text, so the upper limit is
            // at least 0.
            const std::int64_t advance = std::clamp<std::int64_t>(consumed, 0, end - (pos + 2));
            // Scripts may span lines; without this count the next script would be given a wrong
            // line number.
            for (std::int64_t k = pos + 2; k < pos + 2 + advance; ++k)
                if (r.text[k] == '\n') ++lineCounter;
            pos += 2 + advance;
        }
        else if (ch == '<')
            ++pos;
        else if (ch == '=' && keyEnd < 0)
        {
            // Taken for the first '=' of a line. Later ones are stored as ordinary characters of
            // the value.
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
    // The last line may lack a line end. After a stop the buffer is not evaluated.
    if (!r.stop && used > 0) endLine();
}

// --- end of reading ---
void AM_ParaMan::endReading(SettingRead& r)
{
    // Runs after the last line, when the marks left over belong to parameters that the text did
    // not name.
    if (r.defaults == kPending)
    {
        if (r.readMeta && r.selected == 0)
            for (std::int32_t m = 0; m < kMetaCount; ++m)
                if (!r.metaPresent[m] && metaText[m])
                    std::memset(metaText[m], 0, static_cast<std::size_t>(metaCapacity[m]));
        // Comes before the defaults.
        if (r.programRead != 0) setProgram(r.programRead, false);
        for (std::int32_t id = 0; id < numParams && records; ++id)
        {
            if (!r.pendingDefault[static_cast<std::size_t>(id)]) continue;
            // Cleared before the value is set, so each mark is used once.
            r.pendingDefault[static_cast<std::size_t>(id)] = 0;
            AM_ParamInfo& info = records[id];
            if (info.flags & (kParam_InstanceSetting | kParam_Locked | kParam_DisplayOnly | kParam_Hidden)) continue;
            const std::uint32_t kind = info.kindLow();
            if (kind == kParamKind_Int || kind == kParamKind_Float || kind == kParamKind_ParamRef)
            {
                setParam(id, info.defaultValue, 0.0f, true);
                if (paraEngine) paraEngine->notifyHost(1, id);
            }
            else if (info.kind == kParamKind_Text)
            {
                // Text parameters are emptied with a single zero byte, unless the owner says that
                // it keeps this value itself.
                AM_AudioObject* owner = info.ownerIndex == moduleIndex ? this : moduleOf(info);
                if (owner && !owner->ownsComplexValue(info.localIndex))
                {
                    static const char kEmpty[1] = {0};
                    setParameterValueComplex(id, kEmpty, 1);
                }
            }
        }
    }
    // The scripts are finished, so the machine goes before the adapter's rules run. The null tells
    // finish that nothing is left to delete.
    if (r.machine)
    {
        releaseVariables(r.machine);
        delete r.machine;
        r.machine = nullptr;
    }
    if (r.adapter)
    {
        // The rules come last, after the values of the text and the defaults are in place, so they
        // can work on the complete state. loading is held true meanwhile and then returns to its
        // earlier value, which a nested call may need.
        adapterRunning = true;
        const bool wasLoading = loading;
        loading = true;
        r.adapter->applyRules();
        loading = wasLoading;
        adapterRunning = false;
    }
    std::int32_t modeOut = r.mode;
    notifyBoss(kMsgToAll, kMsg_PresetRead, r.revision >= 0 ? r.revision : kRevision, &modeOut);
    if ((r.mode == 0 || r.mode == 1) && activeCount) suspendRamps();
    // Compares the 14 guard bytes written when the block was made. A difference means that
    // something wrote past the end of the block; it is logged and the reading still counts as
    // done.
    if (r.block && std::memcmp(r.block + r.blockSize + 4, kGuard, 14) != 0)
    {
        // One byte more than the guard, all zero, so the altered bytes can be printed as a string.
        char found[15] = {};
        std::memcpy(found, r.block + r.blockSize + 4, 14);
        AM_STD::logPrintf("WARNING: Buffer Overrun detected!");
        AM_STD::logPrintf("Memory address %d should read '%s', but found '%s' instead.",
                          static_cast<std::int32_t>(r.blockSize + 4), kGuard, found);
        AM_STD::logPrintf("Memory has been altered over the maximum boundary of %d bytes.",
                          static_cast<std::int32_t>(r.blockSize));
    }
}

void AM_ParaMan::refreshMetaCells()
{
    if (!records) return;
    for (std::int32_t local = 0; local < numOwnParameters; ++local)
    {
        // Local numbers become global ids by adding the module's offset. The range is tested
        // before either table is touched, and cells of other kinds are left alone.
        const std::int32_t id = parameterOffset + local;
        if (id >= 0 && id < numParams && records[id].kind == kParamKind_Text)
            cells[id] = getParameterPointer(local);
    }
}
