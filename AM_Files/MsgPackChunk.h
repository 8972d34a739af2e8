#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <msgpack.hpp>

#include "ObjectLibrary/SmartEnum.h"

// One MessagePack map of an NKS chunk as a list of typed properties.
//
// Each chunk class fixes a registry of key definitions (value type, required or not).
// Reading visits the keys of a map in ascending byte order, stores the scalar ones that
// match their definition and hands arrays to the chunk class; writing packs the set
// properties in definition order with the smallest MessagePack forms, so a chunk read and
// written again gives the same bytes whatever order the keys had in the file.
//
// Everything that comes from a file is checked: MessagePack sizes are bounded by the
// payload, types are checked before any conversion, and failures are thrown (the
// AM_Exception classes, or msgpack-c's own errors, both std::exception).

enum MsgPackValueType : std::int32_t
{
    kMsgPackInt = 0,
    kMsgPackBool = 1,
    kMsgPackFloat = 2,
    kMsgPackString = 3,
    kMsgPackArray = 4,
};

// One key of a chunk class; its SmartEnum name is the MessagePack key.
class MsgPackKeyValuePairDefinition : public SmartEnum
{
public:
    MsgPackKeyValuePairDefinition(const char* key, MsgPackValueType valueType, bool isRequired)
        : SmartEnum(key), type(valueType), required(isRequired)
    {
    }

    const MsgPackValueType type;
    const bool required;
};

// One set property. Only the field of the definition's type is meaningful.
struct MsgPackKeyValuePair
{
    const MsgPackKeyValuePairDefinition* definition = nullptr;
    float floatValue = 0.0f;
    std::int32_t intValue = 0;
    bool boolValue = false;
    std::string stringValue;
};

// The in-memory byte stream chunks are read from and written to. Its size is the length
// of its content; msgpack-c's packer writes into it.
class MsgPackByteStream
{
public:
    void write(const char* bytes, std::size_t count) { content.append(bytes, count); }
    void put(std::uint8_t byte) { content.push_back(static_cast<char>(byte)); }
    std::size_t size() const { return content.size(); }
    const std::string& str() const { return content; }
    void assign(const std::uint8_t* bytes, std::size_t count)
    {
        content.assign(reinterpret_cast<const char*>(bytes), count);
    }
    void clear() { content.clear(); }

private:
    std::string content;
};

class MsgPackChunk
{
public:
    explicit MsgPackChunk(const MsgPackKeyValuePairDefinition& registry) : definitions(&registry) {}
    virtual ~MsgPackChunk();
    MsgPackChunk(const MsgPackChunk&) = default;
    MsgPackChunk& operator=(const MsgPackChunk&) = default;

    // Packs the whole chunk as one map; returns the number of bytes written.
    virtual std::uint32_t write(MsgPackByteStream& stream) = 0;
    virtual bool validate() = 0;
    // The chunk that takes a nested map under `key`, or null.
    virtual MsgPackChunk* getSubChunk(const std::string& key) = 0;
    virtual bool parseArray(const std::string& key, const msgpack::object& array) = 0;

    void setIntValue(const MsgPackKeyValuePairDefinition* def, std::int32_t value);
    void setFloatValue(const MsgPackKeyValuePairDefinition* def, float value);
    void setBoolValue(const MsgPackKeyValuePairDefinition* def, bool value);
    void setStringValue(const MsgPackKeyValuePairDefinition* def, const std::string& value);
    const std::string& getStringValue(const MsgPackKeyValuePairDefinition* def) const;

    // The entry of a definition, or null when it was never set.
    const MsgPackKeyValuePair* findValue(const MsgPackKeyValuePairDefinition* def) const;
    const std::vector<MsgPackKeyValuePair>& getValues() const { return values; }

    // False only when reading stopped at a nested map.
    bool parseMap(const msgpack::object& object);
    bool doValidateState();
    // Reads one map from the first `length` bytes of the stream.
    bool read(const MsgPackByteStream& stream, std::uint32_t length);
    // Packs the set properties (without the map header); returns the bytes written.
    std::uint32_t writeValues(MsgPackByteStream& stream);

    static std::string formatString(const char* format, ...) __attribute__((format(printf, 1, 2)));

protected:
    using Packer = msgpack::packer<MsgPackByteStream>;
    static void packString(Packer& packer, const std::string& text);
    static void packFloat(Packer& packer, float value);
    static std::uint32_t bytesSince(const MsgPackByteStream& stream, std::size_t start);

    const MsgPackKeyValuePairDefinition* definitions;
    std::vector<MsgPackKeyValuePair> values;

private:
    MsgPackKeyValuePair& entryFor(const MsgPackKeyValuePairDefinition* def, MsgPackValueType type,
                                  const char* typeMessage);
};
