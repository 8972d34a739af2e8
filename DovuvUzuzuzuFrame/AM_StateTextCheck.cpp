/*
 * Scans a state text once, line by line, for a header, an assignment and the first chunk section,
 * then applies the end-of-text and chunk checks to what the scan found. The tests run in order,
 * and the first that fails supplies the reason. A refusal changes nothing but that reason string.
 */
#include "DovuvUzuzuzuFrame/AM_StateTextCheck.h"

#include <cstring>
#include <string_view>

#include "DovuvUzuzuzuFrame/AM_ChunkCodec.h"

namespace
{
bool fail(std::string* reason, const char* why)
{
    if (reason) *reason = why;
    return false;
}

bool startsWith(std::string_view line, std::string_view prefix)
{
    return line.substr(0, prefix.size()) == prefix;
}
} // namespace

bool AM_StateTextCheck::readsWhole(const char* text, std::int64_t length, std::string* reason)
{
    if (!text || length <= 0) return fail(reason, "the state is empty");
    const std::size_t end = strnlen(text, static_cast<std::size_t>(length));
    const std::string_view all(text, end);
    if (all.empty()) return fail(reason, "the state is empty");

    bool header = false;
    bool assignment = false;
    std::size_t chunkLine = std::string_view::npos;
    std::size_t lineStart = 0;
    for (std::size_t k = 0; k < all.size(); ++k)
    {
        const auto c = static_cast<unsigned char>(all[k]);
        if (c < 0x20 && c != '\n' && c != '\r' && c != '\t') return fail(reason, "the state is not text");
        if (c != '\n') continue;
        const std::string_view line = all.substr(lineStart, k - lineStart);
        if (startsWith(line, "#AM=") || startsWith(line, "#cm=")) header = true;
        if (startsWith(line, "$$$$") && chunkLine == std::string_view::npos) chunkLine = lineStart;
        // A header holds an equals sign too, so lines that open with # or / do not count: "#AM=1"
        // alone sets no value, while "Vol=1" does.
        if (line.find('=') != std::string_view::npos && !startsWith(line, "#") && !startsWith(line, "/"))
            assignment = true;
        lineStart = k + 1;
    }
    if (!header) return fail(reason, "the state has no header or module section");
    if (!assignment) return fail(reason, "the state sets no value");
    // The scan classifies a line only on reaching its newline, so an unended last line has not
    // been classified and is refused here.
    if (all.back() != '\n') return fail(reason, "the state ends inside a line (cut off)");
    if (chunkLine != std::string_view::npos)
    {
        std::int64_t bytes = 0;
        std::size_t d = chunkLine + 4;
        // Stopping at 2^40 keeps the size far from overflow however many digits follow. For
        // "$$$$120x" bytes becomes 120 and d rests on the x, where the code begins.
        for (; d < all.size() && all[d] >= '0' && all[d] <= '9' && bytes < (std::int64_t{1} << 40); ++d)
            bytes = bytes * 10 + (all[d] - '0');
        if (bytes <= 0) return fail(reason, "the chunk section has no size");
        // The decoder reads a terminated text; the state may end at its length without one.
        const std::string code(all.substr(d));
        if (!AM_ChunkCodec::decode(nullptr, code.c_str(), bytes))
            return fail(reason, "the chunk section does not decode (cut off or damaged)");
    }
    return true;
}

bool AM_StateTextCheck::hasChunkSection(const char* text, std::int64_t length)
{
    if (!text || length <= 0) return false;
    const std::string_view all(text, strnlen(text, static_cast<std::size_t>(length)));
    // A hit inside a line is passed over: in "a$$$$", newline, "$$$$9" the match at 1 fails and
    // the one at 6 counts.
    for (std::size_t at = all.find("$$$$"); at != std::string_view::npos; at = all.find("$$$$", at + 1))
        if (at == 0 || all[at - 1] == '\n') return true;
    return false;
}
