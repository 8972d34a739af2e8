// The preset text writer: createSetting walks the state once per call and reports the
// text piece by piece; createBinarySection runs it twice (measure, then fill) so one
// allocation fits, and appends the encoded chunk block.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "DovuvUzuzuzuFrame/AM_ChunkCodec.h"
#include "DovuvUzuzuzuFrame/AM_ParaMan.h"
#include "ObjectLibrary/AM_Alloc.h"
#include "ObjectLibrary/AM_DirectoryFinderHook.h"
#include "ObjectLibrary/AM_Name32.h"
#include "ObjectLibrary/AM_STD_Format.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_STD_String.h"

namespace
{
// Only integer parameters whose flags carry this bit are asked for value names in createSetting;
// the others are written as plain numbers.
constexpr std::uint32_t kValueNamesFlag = 0x4000;
constexpr std::int32_t kSupportFolder = 8;
constexpr std::int32_t kCommonDomain = 1;
// The %d receives chunkByteCount, the payload total counted by createSetting, not the length of
// the code text that follows.
constexpr const char* kChunkHeader =
    "\n\n// Section for ugly compressed binary Data\n// DON'T TOUCH THIS\n\n$$$$%d\n";

// A real value as the fewest decimals, two at least, that read back as the same float:
// a host that sets a value finds it again after a save and restore, and values two
// decimals hold keep the text they always had. Fixed decimals throughout, as every reader
// of these texts takes them; a value that needs more than the writer's most (below 1e-10)
// is written with all of them, within 1e-19 of itself.
void formatReal(char* out, float value)
{
    for (std::int32_t decimals = 2;; ++decimals)
    {
        out[AM_STD::DtoA(out, static_cast<double>(value), decimals)] = '\0';
        float back = 0.0f;
        if (decimals >= AM_STD::kMaxDecimals || (AM_STD::SScanf(out, "%f", &back) == 1 && back == value))
            return;
    }
}

// Copies at most `limit` characters and terminates.
void copyCut(char* target, const char* source, std::size_t limit)
{
    const std::size_t n = strnlen(source, limit);
    std::memcpy(target, source, n);
    target[n] = '\0';
}

// Compares the bytes of the probe as they lie in memory: most significant first they read "BblL",
// on a little-endian host "LlbB".
bool bigEndianHost()
{
    const std::uint32_t probe = 0x42626C4C;
    return std::memcmp(&probe, "BblL", 4) == 0;
}

struct Counter
{
    std::int64_t length = 0;
};
// Terminators are not counted, so a caller that stores the text has to add one byte for the last
// of them.
void countPiece(AM_ParaMan*, const char* text, void* context)
{
    static_cast<Counter*>(context)->length += static_cast<std::int64_t>(std::strlen(text));
}

struct Appender
{
    char* cursor;
};
// Copies the terminator too but moves the cursor only by n, so the next piece overwrites it and
// the text stays terminated after each call. The buffer must hold the sum of all pieces plus one
// byte; nothing is checked here.
void appendPiece(AM_ParaMan*, const char* text, void* context)
{
    auto* a = static_cast<Appender*>(context);
    const std::size_t n = std::strlen(text);
    std::memcpy(a->cursor, text, n + 1);
    a->cursor += n;
}
} // namespace

AM_ParaMan::PresetBuffer::~PresetBuffer()
{
    if (data) AM_MemoryRecord::free(data, __FILE__, __LINE__);
}

// Only grows: a request that fits gets the present block back with its old bytes. Otherwise the
// old block is freed before the new one is taken, so its contents are not carried over and
// pointers into it become invalid.
std::uint8_t* AM_ParaMan::PresetBuffer::reserve(std::int64_t bytes)
{
    if (data && capacity >= bytes) return data;
    if (data) AM_MemoryRecord::free(data, __FILE__, __LINE__);
    data = static_cast<std::uint8_t*>(
        AM_MemoryRecord::alloc(static_cast<std::uint64_t>(bytes), __FILE__, __LINE__));
    capacity = bytes;
    return data;
}

// The caller provides the room in out; createBinarySection sizes it with
// AM_ChunkCodec::maxEncodedSize.
std::int32_t AM_ParaMan::encodeBinary(char* out, const std::uint8_t* data, std::int32_t length)
{
    return AM_ChunkCodec::encode(out, data, length);
}

bool AM_ParaMan::decodeBinary(std::uint8_t* out, const char* text, std::int32_t maxBytes)
{
    return AM_ChunkCodec::decode(out, text, maxBytes);
}

// Besides reporting text, each call adds to chunkByteCount and marks chunks, so a caller that
// needs the total must clear chunkByteCount first.
void AM_ParaMan::createSetting(ParamReportProc report, void* context)
{
    if (!report)
    {
        AM_STD::logPrintf("AM_ParaMan::createSetting: inParamReportProc is NULL!");
        return;
    }
    char line[1024];
    // The pieces mostly sit in the one line buffer, which the next piece overwrites, so a report
    // procedure has to use or copy the text before it returns.
    auto put = [&](const char* text) { report(this, text, context); };

    const std::uint32_t exclusion = 0x500u | (doNotSaveInstance ? 0x8000u : 0u);
    // A positive moduleFilter wins over selectModule. Zero means the whole state is written; any
    // other value limits the output to that module and what lies inside it.
    const std::int32_t selected = moduleFilter > 0 ? moduleFilter : selectModule;
    const bool comments = patchFormat == 2;

    // Meta block. Every value is escaped, so whatever a text holds it cannot end the
    // quoted value or the block early.
    static constexpr const char* kKeys[kMetaCount] = {"Author:\n'",     "Description:\n'", "Usage:\n'",
                                                      "Categories:\n'", "Features:\n'",    "Character:\n'",
                                                      "Bank:\n'"};
    // The output order, with the bank first. kKeys is indexed by the same constants, so its
    // entries must follow their numeric order rather than this one.
    static constexpr std::int32_t kOrder[kMetaCount] = {
        kMetaBank, kMetaAuthor, kMetaDescription, kMetaUsage, kMetaCategories, kMetaFeatures, kMetaCharacter};
    bool allExist = true, anyText = false;
    for (const char* t : metaText)
    {
        allExist = allExist && t;
        anyText = anyText || (t && t[0]);
    }
    // One null text suppresses the whole block. That is also why the loop below can read value[0]
    // without testing the pointer.
    if (selected == 0 && allExist && anyText)
    {
        put("/*@Meta\n\n");
        for (std::int32_t k : kOrder)
        {
            const char* value = metaText[k];
            if (!value[0]) continue;
            if (k == kMetaAuthor)
            {
                // firstAuthor is filled once and kept across calls. When a later text differs from
                // it, the name of that preset is noted, but only while authorChangePreset is still
                // empty.
                if (!firstAuthor[0]) copyCut(firstAuthor, value, 254);
                if (std::strcmp(value, firstAuthor) != 0 && !authorChangePreset[0])
                    copyCut(authorChangePreset, presetFileName, 126);
            }
            // The length is bounded by the field's capacity, so a text that fills its field
            // without a terminator is not read past the end.
            const std::string escaped = AM_STD::escape(
                std::string_view(value, strnlen(value, static_cast<std::size_t>(metaCapacity[k]))));
            put(kKeys[k]);
            put(escaped.c_str());
            put("'\n\n");
        }
        put("*/\n\n");
    }

    const AM_ParaManPluginInfo* plugin = paraEngine ? &paraEngine->getPluginInfo() : nullptr;
    AM_STD::sprint(line, "#AM=%s\n", plugin ? plugin->names.subName.c_str() : "");
    put(line);
    AM_CoreProcessCells* proc = paraEngine ? paraEngine->getCoreProcessCells() : nullptr;
    // The program number of the core process cells takes precedence; the member program serves
    // only when there are none. The number is written in hexadecimal.
    AM_STD::sprint(line, "#Vers=%X\n", proc ? proc->programNumber : program);
    put(line);
    put(bigEndianHost() ? "#Endian=big\n" : "#Endian=little\n");

    if (comments) put("\n/*\n\n\tModulator Reference Table\n\n*/\n\n");
    // The count line comes before its entries, and exactly that many #ms lines follow. The #nv and
    // #mv lines work the same way.
    AM_STD::sprint(line, "#nm=%d\n", static_cast<std::int32_t>(sourceNames.size()));
    put(line);
    for (const AM_Name32& n : sourceNames)
    {
        AM_STD::sprint(line, "#ms=%s\n", n.c_str());
        put(line);
    }
    AM_STD::sprint(line, "#nv=%d\n", static_cast<std::int32_t>(vcaNames.size()));
    put(line);
    for (const AM_Name32& n : vcaNames)
    {
        AM_STD::sprint(line, "#mv=%s\n", n.c_str());
        put(line);
    }
    if (selected != 0) AM_STD::logPrintf("ParaMan selectedModule: %d", selected);

    // Starts far from any ordinary module index, so the first parameter written opens a #cm
    // section.
    std::int32_t lastModule = -0x7FFFFFFF;
    // Drops to false only for an inactive module while patchCompression is on and no module is
    // selected; the next active module sets it back.
    bool writing = true;
    std::int32_t chunkIndex = 0;
    const AM_ModuleTableEntry* selectedEntry =
        selected != 0 && paraEngine ? paraEngine->getModuleDescriptor(selected) : nullptr;
    for (std::int32_t id = 0; id < numParams && records; ++id)
    {
        AM_ParamInfo& info = records[id];
        // A parameter of another module is kept only if the selected module is among its owner's
        // ancestors. With 5 selected, an owner 7 whose parent is 6, itself a child of 5, is found
        // by climbing from 6 to 5. If 5 is a container that is enough; otherwise 7 must also be in
        // the member list of 5.
        if (selected != 0 && info.ownerIndex != selected)
        {
            AM_AudioObject* m = paraEngine ? paraEngine->getModule(info.ownerIndex) : nullptr;
            if (!m)
            {
                AM_STD::logPrintf("ALERT: Module with ID %d is NULL", info.ownerIndex);
                continue;
            }
            bool inside = false;
            for (AM_AudioObject* a = m->getParentModule(); a && !inside; a = a->getParentModule())
            {
                if (a->getModuleIndex() != selected) continue;
                if (a->isContainer())
                    inside = true;
                else if (selectedEntry)
                    for (std::int16_t member : selectedEntry->members)
                    {
                        // A negative member ends the list before the end of the array.
                        if (member < 0) break;
                        if (member == info.ownerIndex) inside = true;
                    }
            }
            if (!inside) continue;
        }
        const std::uint32_t kind = info.kindLow();
        // Filtered before the module change is looked at, so a module with nothing but skipped
        // parameters gets no #cm line.
        if (kind == kParamKind_Meter || (info.flags & stateExclusion(id, exclusion))) continue;

        AM_AudioObject* module = info.ownerIndex == moduleIndex ? this : moduleOf(info);
        if (info.ownerIndex != lastModule)
        {
            lastModule = info.ownerIndex;
            // A parameter whose module cannot be found counts as active and is written under an
            // empty name.
            const bool active = module ? module->isActive(info.ownerIndex) : true;
            if (active) writing = true;
            if (!active && patchCompression && selected == 0)
            {
                // lastModule is already set, so the module's remaining parameters do not come back
                // here; the test on writing below drops them.
                writing = false;
                continue;
            }
            if (comments)
            {
                AM_STD::sprint(line, "\n/*\n\n\t%s\n\n*/\n\n", module ? module->getName() : "");
                put(line);
            }
            AM_STD::sprint(line, "#cm=%s\n", module ? module->getShortName() : "");
            put(line);
        }
        if (!writing) continue;

        const float value = getParamValue(id);
        switch (kind)
        {
        case kParamKind_Int:
        {
            char text[64];
            const AM_Name32* names = nullptr;
            const std::int32_t count = (info.flags & kValueNamesFlag) ? getValueNamesById(id, &names) : 0;
            // Names are counted from the minimum: with a minimum of 1, a value of 3 gives floor(3
            // - 1 + 0.5) = 2, the third name. An index outside the list falls back to the number.
            const auto index = static_cast<std::int32_t>(std::floor(value - info.minValue + 0.5f));
            const bool named = names && index >= 0 && index < count;
            if (named)
                AM_STD::sprint(text, "'%s'", names[index].c_str());
            else
                AM_STD::sprint(text, "%d", static_cast<std::int32_t>(std::floor(value + 0.5f)));
            if (!comments)
                AM_STD::sprint(line, "%s=%s\n", info.shortName, text);
            else if (named)
                AM_STD::sprint(line, "%s=%s\t\t\t\t// %s=%s\n", info.shortName, text, info.longName,
                               names[index].c_str());
            else
                AM_STD::sprint(line, "%s=%s\t\t\t\t// %s\n", info.shortName, text, info.longName);
            break;
        }
        case kParamKind_Float:
        case kParamKind_XYAxis:
        {
            char text[64];
            formatReal(text, value);
            if (comments)
                AM_STD::sprint(line, "%s=%s\t\t\t// %s\n", info.shortName, text, info.longName);
            else
                AM_STD::sprint(line, "%s=%s\n", info.shortName, text);
            break;
        }
        case kParamKind_Complex:
            // For this kind maxValue holds the payload size in bytes, and 16 more are counted per
            // chunk, so a maxValue of 100 adds 116. The text line carries only the chunk's running
            // number; the data itself is appended by createBinarySection.
            chunkByteCount += static_cast<std::int32_t>(info.maxValue) + 16;
            if (comments)
                AM_STD::sprint(line, "%s=%d\t\t\t\t// binary data for %s\n", info.shortName, chunkIndex,
                               info.longName);
            else
                AM_STD::sprint(line, "%s=%d\n", info.shortName, chunkIndex);
            ++chunkIndex;
            // Marked in the same order as the numbers are given out, so both have to stay
            // together.
            markChunk(id);
            break;
        case kParamKind_ParamRef:
        {
            // The value is the id of another parameter, written as module and parameter short
            // names. A negative id, or one without a parameter info, is written as none:assigned.
            const auto target = static_cast<std::int32_t>(std::floor(value + 0.5f));
            const AM_ParamInfo* t = target >= 0 ? getParamInfo(target) : nullptr;
            AM_AudioObject* tm = t ? (t->ownerIndex == moduleIndex ? this : moduleOf(*t)) : nullptr;
            if (!t)
                AM_STD::sprint(line, comments ? "%s=none:assigned\t// %s\n" : "%s=none:assigned\n",
                               info.shortName, info.longName);
            else if (comments)
                AM_STD::sprint(line, "%s=%s:%s\t// %s\n", info.shortName, tm ? tm->getShortName() : "",
                               t->shortName, info.longName);
            else
                AM_STD::sprint(line, "%s=%s:%s\n", info.shortName, tm ? tm->getShortName() : "",
                               t->shortName);
            break;
        }
        default:
            // Continues the parameter loop, not just the switch. Otherwise the put below would
            // report whatever line still holds from the piece before.
            continue;
        }
        put(line);
        // The lock line follows its parameter's line directly and names the module again.
        if (info.flags & kParam_Locked)
        {
            lastModule = info.ownerIndex;
            AM_STD::sprint(line, "#lock=%s:%s\n", module ? module->getShortName() : "", info.shortName);
            put(line);
        }
    }
}

// Returns a pointer into presetText, which stays the owner: the caller must not free it, and the
// next call overwrites or replaces it. For the same reason prefix must not point into that buffer.
// Both prefix and outLength may be null. The state must not change between the two createSetting
// passes, as the second writes into room measured by the first.
char* AM_ParaMan::createBinarySection(std::int32_t* outLength, const char* prefix)
{
    notifyBoss(kMsgToAll, kMsg_PresetWriting, 0, nullptr);

    Counter counter;
    chunkByteCount = 0;
    createSetting(countPiece, &counter);
    const std::int64_t a = counter.length;
    // One byte more than the prefix for the newline that follows it. With prefix "abc" and 100
    // characters of text, p is 4 and c is 105 with the terminator, rounded up to 108 when
    // patchFormat is not negative.
    const std::int64_t p = prefix ? static_cast<std::int64_t>(std::strlen(prefix)) + 1 : 0;
    std::int64_t c = a + p + 1;
    if (patchFormat >= 0) c = (c + 3) & ~std::int64_t{3};
    const std::int64_t e = patchFormat != 0 ? c + 2 * std::int64_t{chunkByteCount} : c + chunkByteCount;

    // Room for the code text is checked rather than assumed: a short text with chunks
    // would not fit 4 x e.
    char headerText[128];
    // Formatted before the allocation because its length is part of the room needed.
    const std::int32_t headerLength = AM_STD::sprint(headerText, kChunkHeader, chunkByteCount);
    const std::int64_t needed =
        chunkByteCount > 0
            ? c + headerLength + static_cast<std::int64_t>(AM_ChunkCodec::maxEncodedSize(chunkByteCount)) + 2
            : e;
    if (presetText.capacity < e || presetText.capacity < needed)
    {
        // Four times e leaves slack, so later and somewhat longer presets can reuse the block.
        presetText.reserve(std::max(4 * e, needed));
    }
    char* text = reinterpret_cast<char*>(presetText.data);
    // Clears what an earlier preset left behind. The padding up to c has to be zero, as the loop
    // that turns it into newlines looks for zeros.
    std::memset(text, 0, static_cast<std::size_t>(std::max(e, needed)));
    if (prefix)
    {
        std::memcpy(text, prefix, static_cast<std::size_t>(p - 1));
        text[p - 1] = '\n';
    }

    Appender appender{text + p};
    // Cleared again because the measuring pass has already added every chunk; without this the
    // total would double.
    chunkByteCount = 0;
    createSetting(appendPiece, &appender);

    std::int64_t length = e;
    if (chunkByteCount > 0 && (patchFormat >= 0 || moduleFilter > 0 || selectModule != 0))
    {
        // Five times the payload, but at least 16384 bytes: 1000 bytes of chunks get 16384, 4000
        // get 20000.
        const std::int64_t chunkRoom = std::max<std::int64_t>(5 * std::int64_t{chunkByteCount}, 16384);
        std::uint8_t* chunks =
            chunkBuffers[0].capacity >= chunkRoom ? chunkBuffers[0].data : chunkBuffers[0].reserve(chunkRoom);
        const std::int32_t blockSize = writeComplexChunks(chunks);
        // The header begins on the last byte of the rounded text area, so the terminator of the
        // text must not survive in front of it.
        char* header = text + c - 1;
        std::memcpy(header, headerText, static_cast<std::size_t>(headerLength) + 1);
        // Zeros left by rounding would end the string before the header. With 104 bytes of prefix
        // and text, c is 108 and the header starts at 107, so bytes 104 to 106 become newlines.
        for (std::int64_t k = std::max<std::int64_t>(c - 9, 0); k < c - 1; ++k)
            if (text[k] == '\0') text[k] = '\n';
        char* code = header + headerLength;
        if (2 * e - (c - 1 + headerLength) < chunkByteCount) AM_STD::logPrintf("WARNING! This may crash");
        const std::int32_t codeLength = encodeBinary(code, chunks, blockSize);
        static std::int32_t largestCode = 0;
        largestCode = std::max(largestCode, codeLength);
        code[codeLength] = '\n';
        code[codeLength + 1] = '\0';
        code[codeLength + 2] = '\0';
        // Counts the newline and both zeros. With c at 108, a header of 60 and a code text of 200,
        // the newline lands at 367, the zeros at 368 and 369, and the length is 370.
        length = c + headerLength + codeLength + 2;
    }
    if (outLength) *outLength = static_cast<std::int32_t>(length);

    // Override 3 also dumps the finished section as a C array into the support folder. A missing
    // folder or a failed open leaves f null, which is only logged; the returned text is not
    // affected.
    if (paraEngine && paraEngine->getOverride(3))
    {
        AM_STD::logPrintf("kAM_Override_PrintBinaryState");
        const AM_ParaManPluginInfo& plugin = paraEngine->getPluginInfo();
        std::FILE* f = nullptr;
        if (const auto folder = findDirectory(kSupportFolder, kCommonDomain, plugin.names.maker.view(),
                                              plugin.names.product.view(), plugin.names.subName.view(), 0))
        {
            char fileName[128];
            std::snprintf(fileName, sizeof fileName, "%s.%X.state.h", plugin.names.subName.c_str(),
                          static_cast<unsigned>(plugin.version));
            f = std::fopen((*folder / fileName).string().c_str(), "wb");
        }
        if (!f)
            AM_STD::logPrintf("can't do that file thing");
        else
        {
            AM_STD::logPrintf("\n\nBINARY STATE\n");
            std::fprintf(f, "int initStateSize = %d;\n\n", static_cast<int>(length));
            std::fprintf(f, "char init_state[] = {\n");
            for (std::int64_t k = 0; k < length; ++k)
            {
                if (k % 32 == 0) std::fprintf(f, "\n");
                // The cast through signed char gives the same numbers whether plain char is signed
                // or not: a byte of 0xFF is written as -1.
                std::fprintf(f, "%d,", static_cast<int>(static_cast<signed char>(text[k])));
            }
            std::fprintf(f, "\n};\n\n");
            std::fclose(f);
        }
    }

    notifyBoss(kMsgToAll, kMsg_PresetWriting, 1, nullptr);
    return text;
}
