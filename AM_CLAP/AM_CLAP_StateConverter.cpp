/*
 * Builds two state converters for each product record, one per source format, and offers them
 * through a constant factory of C callbacks. buildList fills a shared list, which the factory
 * functions count, index and search by identifier. A converter handed out calls back into
 * convertState, which reads the source stream to its end, has the engine's reader judge it and
 * copies it on unchanged. The list owns the converters, so buildList must run before the factory
 * can find any, and freeList ends the life of every pointer given out.
 */
#include "AM_CLAP/AM_CLAP_StateConverter.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include "AM_CLAP/AM_CLAP_Product.h"
#include "DovuvUzuzuzuFrame/AM_StateTextCheck.h"

namespace
{
std::vector<std::unique_ptr<AM_CLAP_StateConverter>>& converters()
{
    static std::vector<std::unique_ptr<AM_CLAP_StateConverter>> list;
    return list;
}

void destroyConverter(clap_plugin_state_converter_t*) {}

// The C boundary of convertState: a standard exception, such as a failed allocation, becomes a
// false result carrying its text. The message starts out as the null-stream case, the one failure
// that sets no text of its own.
bool convertStateEntry(clap_plugin_state_converter_t*, const clap_istream_t* src, const clap_ostream_t* dst,
                       char* errorBuffer, size_t errorBufferSize)
{
    std::string error = "no source or destination stream";
    try
    {
        if (src && dst && AM_CLAP_StateConverter::convertState(src, dst, error)) return true;
    }
    catch (const std::exception& e)
    {
        error = e.what();
    }
    // snprintf cuts a long message to the host's buffer and still terminates it.
    if (errorBuffer && errorBufferSize > 0) std::snprintf(errorBuffer, errorBufferSize, "%s", error.c_str());
    return false;
}

// Installed for normalized and plain values alike; either output pointer may be null.
bool sameValue(clap_plugin_state_converter_t*, clap_id srcId, double srcValue, clap_id* dstId,
               double* dstValue)
{
    if (dstId) *dstId = srcId;
    if (dstValue) *dstValue = srcValue;
    return true;
}

std::uint32_t factoryCount(const clap_plugin_state_converter_factory_t*)
{
    return static_cast<std::uint32_t>(converters().size());
}

const clap_plugin_state_converter_descriptor_t*
factoryDescriptor(const clap_plugin_state_converter_factory_t*, std::uint32_t index)
{
    auto& list = converters();
    return index < list.size() ? list[index]->descriptor() : nullptr;
}

// Allocates nothing: two calls with one id return the same listed object, which works because
// convertState keeps nothing in it.
clap_plugin_state_converter_t* factoryCreate(const clap_plugin_state_converter_factory_t*, const char* id)
{
    if (!id) return nullptr;
    for (auto& c : converters())
        if (std::strcmp(c->descriptor()->id, id) == 0) return c->converter();
    return nullptr;
}

const clap_plugin_state_converter_factory_t kFactory{factoryCount, factoryDescriptor, factoryCreate};
} // namespace

// The CLAP structures hold raw pointers into this object's strings, so each string is finished
// before its c_str() is taken and the object must not move afterwards. The list keeps unique_ptrs,
// so its growth moves only the pointers.
AM_CLAP_StateConverter::AM_CLAP_StateConverter(Kind k, const std::string& clapId, const char* name,
                                               const char* vendor, const char* version,
                                               std::uint32_t pluginId, const std::uint8_t classId[16])
    : kind(k), destinationId(clapId), vendorText(vendor ? vendor : ""), versionText(version ? version : "")
{
    const char* standard = kind == kFromVst2 ? "vst2" : "vst3";
    const std::string prefix = AM_CLAP_Products::kVendorPrefix;
    // The prefix is taken off here because the format below puts it back in front: the prefix plus
    // "Foo" becomes the prefix plus "converter.Foo.vst2->clap".
    const std::string bare =
        clapId.compare(0, prefix.size(), prefix) == 0 ? clapId.substr(prefix.size()) : clapId;
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%sconverter.%s.%s->%s", prefix.c_str(), bare.c_str(), standard,
                  "clap");
    converterId = buffer;
    std::snprintf(buffer, sizeof buffer, "%s Converter", name ? name : "");
    nameText = buffer;
    if (kind == kFromVst2)
    {
        // The id is written as a signed decimal: 0x41424344 gives "1094861636", while an id with
        // the top bit set gives a negative number.
        std::snprintf(buffer, sizeof buffer, "%d", static_cast<std::int32_t>(pluginId));
        sourceId = buffer;
    }
    else
        sourceId = vst3IdText(classId);

    clapDescriptor.clap_version = CLAP_VERSION;
    clapDescriptor.src_plugin_id = {standard, sourceId.c_str()};
    clapDescriptor.dst_plugin_id = {"clap", destinationId.c_str()};
    clapDescriptor.id = converterId.c_str();
    clapDescriptor.name = nameText.c_str();
    clapDescriptor.vendor = vendorText.c_str();
    clapDescriptor.version = versionText.c_str();
    clapDescriptor.description = "Official Converter";

    clapConverter.desc = &clapDescriptor;
    clapConverter.converter_data = this;
    clapConverter.destroy = destroyConverter;
    clapConverter.convert_state = convertStateEntry;
    clapConverter.convert_normalized_value = sameValue;
    clapConverter.convert_plain_value = sameValue;
}

bool AM_CLAP_StateConverter::convertState(const clap_istream_t* source, const clap_ostream_t* destination,
                                          std::string& error)
{
    // The whole source is read and checked before a byte is written: a host must not be
    // handed garbage as a converted state, nor half a copy.
    std::vector<char> state;
    std::uint8_t buffer[kChunkSize];
    for (;;)
    {
        // A short read is normal and only 0 means the end: 20000 bytes may arrive as 16384, 3616,
        // then 0.
        const std::int64_t got = source->read(source, buffer, kChunkSize);
        if (got == 0) break;
        if (got < 0 || got > static_cast<std::int64_t>(kChunkSize))
        {
            error = "the source state cannot be read";
            return false;
        }
        // Tested before the append, so the vector never grows past the limit of 64 MiB.
        if (state.size() + static_cast<std::size_t>(got) > kMaxStateSize)
        {
            error = "the source state is larger than any state of this plug-in";
            return false;
        }
        state.insert(state.end(), buffer, buffer + got);
    }
    // An empty state converts to an empty one: there is nothing to refuse.
    if (state.empty()) return true;
    // The engine's own reading of a host state decides, so a conversion succeeds exactly
    // for what the plug-in's state load would take.
    std::string why;
    if (!AM_StateTextCheck::readsWhole(state.data(), static_cast<std::int64_t>(state.size()), &why))
    {
        error = "the source is not a state of this plug-in: " + why;
        return false;
    }
    std::size_t written = 0;
    // The host may take fewer bytes than offered, so the rest is offered again. A result of 0
    // counts as failure, since the loop would otherwise never end.
    while (written < state.size())
    {
        const std::uint64_t offered = state.size() - written;
        const std::int64_t n = destination->write(destination, state.data() + written, offered);
        if (n <= 0 || static_cast<std::uint64_t>(n) > offered)
        {
            error = "the converted state cannot be written";
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

// Bytes 78 56 34 12 at the start print as "12345678"; the last eight bytes print in stored order.
std::string AM_CLAP_StateConverter::vst3IdText(const std::uint8_t b[16])
{
    const std::uint32_t a = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    const std::uint32_t c = b[4] | (b[5] << 8);
    const std::uint32_t d = b[6] | (b[7] << 8);
    char tail[13];
    // Each pass writes two digits and a terminator that the next pass overwrites; the last one
    // lands in tail[12].
    for (int i = 0; i < 6; ++i)
        std::snprintf(tail + 2 * i, 3, "%02X", b[10 + i]);
    char mid[5];
    std::snprintf(mid, sizeof mid, "%02X%02X", b[8], b[9]);
    char out[64];
    std::snprintf(out, sizeof out, "{%08X-%04X-%04X-%s-%s}", a, c, d, mid, tail);
    return out;
}

// Appends to the list without clearing it, so a second call without freeList between them would
// list each converter twice.
bool AM_CLAP_StateConverter::buildList()
{
    auto& list = converters();
    const std::uint32_t n = AM_CLAP_Products::count();
    list.reserve(list.size() + 2 * n);
    for (std::uint32_t i = 0; i < n; ++i)
    {
        const AM_CLAP_Product& p = *AM_CLAP_Products::get(i);
        std::uint8_t classId[16];
        AM_CLAP_Products::classIdentifier(p, classId);
        const std::string id = AM_CLAP_Products::clapIdentifier(p);
        for (Kind k : {kFromVst2, kFromVst3})
            list.push_back(std::make_unique<AM_CLAP_StateConverter>(k, id, p.name, p.maker, p.version,
                                                                    p.pluginId, classId));
    }
    return true;
}

void AM_CLAP_StateConverter::freeList()
{
    converters().clear();
}

const clap_plugin_state_converter_factory_t* AM_CLAP_StateConverter::factory()
{
    return &kFactory;
}
