#include "AM_Files/MsgPackChunk.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>

#include "AM_Files/AM_Exception.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
constexpr std::size_t kMaxFormattedSize = 1u << 20;
constexpr std::size_t kMaxDepth = 64;

// Texts are copied into the object's zone, so parsed objects never point into the
// unpacker's buffer.
bool copyTexts(msgpack::type::object_type, std::size_t, void*)
{
    return false;
}
} // namespace

MsgPackChunk::~MsgPackChunk() = default;

MsgPackKeyValuePair& MsgPackChunk::entryFor(const MsgPackKeyValuePairDefinition* def, MsgPackValueType type,
                                            const char* typeMessage)
{
    if (!def) throw ValueTypeException("def = NULL");
    for (MsgPackKeyValuePair& entry : values)
    {
        if (entry.definition != def) continue;
        if (def->type != type) throw ValueTypeException(formatString(typeMessage, def->getName().c_str()));
        return entry;
    }
    // Identity, not the name: "name" of one chunk class is no key of another.
    for (const SmartEnum* known : definitions->getValues())
    {
        if (known != def) continue;
        if (def->type != type) throw ValueTypeException(formatString(typeMessage, def->getName().c_str()));
        MsgPackKeyValuePair& entry = values.emplace_back();
        entry.definition = def;
        return entry;
    }
    throw ValueTypeException(formatString("def key \"%s\" not known", def->getName().c_str()));
}

void MsgPackChunk::setIntValue(const MsgPackKeyValuePairDefinition* def, std::int32_t value)
{
    entryFor(def, kMsgPackInt, "Error: setIntValue \"%s\" is not a int property ").intValue = value;
}

void MsgPackChunk::setFloatValue(const MsgPackKeyValuePairDefinition* def, float value)
{
    entryFor(def, kMsgPackFloat, "Error: setFloatValue \"%s\" is not a float property ").floatValue = value;
}

void MsgPackChunk::setBoolValue(const MsgPackKeyValuePairDefinition* def, bool value)
{
    entryFor(def, kMsgPackBool, "Error: setBoolValue \"%s\" is not a bool property ").boolValue = value;
}

void MsgPackChunk::setStringValue(const MsgPackKeyValuePairDefinition* def, const std::string& value)
{
    // Copy first: a failed allocation must not leave an empty entry behind.
    std::string copy = value;
    entryFor(def, kMsgPackString, "Error: setStringValue \"%s\" is not a string property ").stringValue =
        std::move(copy);
}

const MsgPackKeyValuePair* MsgPackChunk::findValue(const MsgPackKeyValuePairDefinition* def) const
{
    for (const MsgPackKeyValuePair& entry : values)
        if (entry.definition == def) return &entry;
    return nullptr;
}

const std::string& MsgPackChunk::getStringValue(const MsgPackKeyValuePairDefinition* def) const
{
    const MsgPackKeyValuePair* entry = def ? findValue(def) : nullptr;
    if (!entry)
        throw ValueNotSetException(
            formatString("Error! getIntProperty key \"%s\" not set\n", def ? def->getName().c_str() : ""));
    if (def->type != kMsgPackString)
        throw ValueTypeException(
            formatString("Error: getStringValue \"%s\" is not a string property ", def->getName().c_str()));
    return entry->stringValue;
}

bool MsgPackChunk::parseMap(const msgpack::object& object)
{
    // std::map orders the keys by their bytes and keeps the later of two equal keys.
    const auto map = object.as<std::map<std::string, msgpack::object>>();
    for (const auto& [key, value] : map)
    {
        const auto* def = dynamic_cast<const MsgPackKeyValuePairDefinition*>(definitions->fromName(key));
        if (!def)
        {
            AM_STD::logPrintf("Error! MsgPackChunk::parseMap couldn't find definition for key \"%s\"\n",
                              key.c_str());
            continue;
        }
        switch (value.type)
        {
        case msgpack::type::BOOLEAN:
            if (def->type == kMsgPackBool) setBoolValue(def, value.via.boolean);
            break;
        case msgpack::type::POSITIVE_INTEGER:
        case msgpack::type::NEGATIVE_INTEGER:
        {
            // Out of the 32-bit range fails whatever the key's type.
            const auto number = value.as<std::int32_t>();
            if (def->type == kMsgPackInt) setIntValue(def, number);
            break;
        }
        case msgpack::type::FLOAT64:
            if (def->type == kMsgPackFloat) setFloatValue(def, static_cast<float>(value.via.f64));
            break;
        case msgpack::type::STR:
        case msgpack::type::BIN:
            if (def->type == kMsgPackString) setStringValue(def, value.as<std::string>());
            break;
        case msgpack::type::ARRAY:
            parseArray(key, value);
            break;
        case msgpack::type::MAP:
            if (MsgPackChunk* sub = getSubChunk(key))
            {
                sub->parseMap(value);
                break;
            }
            AM_STD::logPrintf("Error! no subchunk defined for key %s", key.c_str());
            return false;
        default:
            AM_STD::logPrintf("can't find property with matching type for name %s\n", key.c_str());
            break;
        }
    }
    return true;
}

bool MsgPackChunk::doValidateState()
{
    for (const SmartEnum* value : definitions->getValues())
    {
        const auto* def = static_cast<const MsgPackKeyValuePairDefinition*>(value);
        if (!def->required || def->type == kMsgPackArray) continue;
        if (!findValue(def))
            throw ValueNotSetException(formatString(
                "Error! doValidateState missing required property \"%s\"\n\n", def->getName().c_str()));
    }
    return validate();
}

bool MsgPackChunk::read(const MsgPackByteStream& stream, std::uint32_t length)
{
    const std::string& content = stream.str();
    const std::size_t size = std::min<std::size_t>(content.size(), length);

    // No element of an array or map, and no text, can be larger or more numerous than the
    // bytes that hold it. Bounding the limits by the payload keeps a forged count from
    // making the unpacker reserve gigabytes before it notices the bytes are missing.
    // The depth is bounded too: NKS maps nest four levels, and every level of a deeper
    // forged nesting would cost parser memory for a single byte of input.
    const std::size_t bound = std::max<std::size_t>(size, 1);
    const msgpack::unpack_limit limit(bound, bound, bound, bound, bound, kMaxDepth);
    msgpack::unpacker unpacker(&copyTexts, nullptr, MSGPACK_UNPACKER_INIT_BUFFER_SIZE, limit);
    unpacker.reserve_buffer(size);
    if (size) std::memcpy(unpacker.buffer(), content.data(), size);
    unpacker.buffer_consumed(size);

    msgpack::object_handle handle;
    msgpack::object object; // nil when the bytes hold no complete object
    if (unpacker.next(handle)) object = handle.get();
    parseMap(object);
    return doValidateState();
}

void MsgPackChunk::packString(Packer& packer, const std::string& text)
{
    packer.pack(text); // throws msgpack::container_size_overflow beyond 2^32 - 1 bytes
}

void MsgPackChunk::packFloat(Packer& packer, float value)
{
    // Whole numbers go out as integers, as msgpack-c packs them; the bounds are checked
    // here so that values at the edge of the 64-bit range never convert out of range.
    if (value == std::trunc(value))
    {
        if (value >= 0.0f && value < 18446744073709551616.0f)
        {
            packer.pack_uint64(static_cast<std::uint64_t>(value));
            return;
        }
        if (value < 0.0f && value >= -9223372036854775808.0f)
        {
            packer.pack_int64(static_cast<std::int64_t>(value));
            return;
        }
    }
    packer.pack_float(value); // NaN, infinities and fractions: float32
}

std::uint32_t MsgPackChunk::bytesSince(const MsgPackByteStream& stream, std::size_t start)
{
    return static_cast<std::uint32_t>(stream.size() - start);
}

std::uint32_t MsgPackChunk::writeValues(MsgPackByteStream& stream)
{
    const std::size_t start = stream.size();
    Packer packer(stream);
    for (const SmartEnum* value : definitions->getValues())
    {
        const MsgPackKeyValuePair* entry =
            findValue(static_cast<const MsgPackKeyValuePairDefinition*>(value));
        if (!entry) continue;
        packString(packer, entry->definition->getName());
        switch (entry->definition->type)
        {
        case kMsgPackInt:
            packer.pack_int32(entry->intValue);
            break;
        case kMsgPackBool:
            if (entry->boolValue)
                packer.pack_true();
            else
                packer.pack_false();
            break;
        case kMsgPackFloat:
            packFloat(packer, entry->floatValue);
            break;
        case kMsgPackString:
            packString(packer, entry->stringValue);
            break;
        case kMsgPackArray:
            break;
        }
    }
    return bytesSince(stream, start);
}

std::string MsgPackChunk::formatString(const char* format, ...)
{
    std::string buffer(2 * std::strlen(format) + 50, '\0');
    for (;;)
    {
        va_list args;
        va_start(args, format);
        const int result = std::vsnprintf(buffer.data(), buffer.size(), format, args);
        va_end(args);
        if (result < 0)
        {
            // A conversion the C runtime cannot render at all: doubling would never end.
            if (buffer.size() > kMaxFormattedSize) return format;
            buffer.resize(buffer.size() * 2);
        }
        else if (static_cast<std::size_t>(result) >= buffer.size())
            buffer.resize(static_cast<std::size_t>(result) + 1);
        else
        {
            buffer.resize(static_cast<std::size_t>(result));
            return buffer;
        }
    }
}
