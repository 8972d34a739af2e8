/*
 * Reads and writes a MessagePack map that mixes plain properties with three lists. The properties
 * sit in the inherited values, while parseArray fills the lists and write packs them after the
 * properties. Parsing appends, so a second array under the same key extends its list instead of
 * replacing it.
 */
#include "AM_Files/SoundInfoChunk.h"

#include "AM_Files/AM_Exception.h"
#include "AM_Files/NKS_ChunkProperties.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
void packTexts(msgpack::packer<MsgPackByteStream>& packer, const std::vector<std::string>& texts)
{
    packer.pack_array(static_cast<std::uint32_t>(texts.size()));
    for (const std::string& text : texts)
        packer.pack(text);
}
} // namespace

SoundInfoChunk::SoundInfoChunk() : MsgPackChunk(SoundInfoChunkProperty::name) {}

MsgPackChunk* SoundInfoChunk::getSubChunk(const std::string&)
{
    return nullptr;
}

bool SoundInfoChunk::parseArray(const std::string& key, const msgpack::object& array)
{
    // Everything is converted before anything is appended, so a type error in the middle
    // of an array leaves the lists as they were.
    if (key == "bankchain" || key == "modes")
    {
        auto texts = array.as<std::vector<std::string>>();
        std::vector<std::string>& list = key == "bankchain" ? bankChain : modes;
        list.insert(list.end(), std::make_move_iterator(texts.begin()), std::make_move_iterator(texts.end()));
        return true;
    }
    if (key == "types")
    {
        const auto entries = array.as<std::vector<std::vector<msgpack::object>>>();
        std::vector<std::vector<std::string>> read;
        read.reserve(entries.size());
        for (const auto& entry : entries)
        {
            std::vector<std::string>& type = read.emplace_back();
            // Elements past the second are dropped without being converted: an entry of three
            // texts keeps the first two, and an empty entry stays as an empty type.
            for (std::size_t i = 0; i < entry.size() && i < 2; ++i)
                type.push_back(entry[i].as<std::string>());
        }
        types.insert(types.end(), std::make_move_iterator(read.begin()), std::make_move_iterator(read.end()));
        return true;
    }
    AM_STD::logPrintf("Error: unexpected array, key %s", key.c_str());
    return false;
}

bool SoundInfoChunk::validate()
{
    // A missing bank chain is reported by exception, so this method never returns false. An empty
    // first entry counts as missing, whatever follows it.
    if (bankChain.empty() || bankChain.front().empty())
        throw ValueNotSetException("bankChain has to have at least one entry\n");
    return true;
}

std::uint32_t SoundInfoChunk::write(MsgPackByteStream& stream)
{
    // Runs before the first byte is packed, so an exception from here leaves no half-written map
    // in the stream.
    doValidateState();
    const std::size_t start = stream.size();
    Packer packer(stream);
    // The map header states its number of pairs before they follow, so each list must be counted
    // under the same condition that packs it below. With 5 values, a bank chain, modes and no
    // types the count is 7.
    const std::size_t count =
        values.size() + (bankChain.empty() ? 0 : 1) + (types.empty() ? 0 : 1) + (modes.empty() ? 0 : 1);
    packer.pack_map(static_cast<std::uint32_t>(count));
    writeValues(stream);
    if (!bankChain.empty())
    {
        packString(packer, SoundInfoChunkProperty::bankchain.getName());
        packTexts(packer, bankChain);
    }
    if (!types.empty())
    {
        packString(packer, SoundInfoChunkProperty::types.getName());
        packer.pack_array(static_cast<std::uint32_t>(types.size()));
        for (const auto& type : types)
            packTexts(packer, type);
    }
    if (!modes.empty())
    {
        packString(packer, SoundInfoChunkProperty::modes.getName());
        packTexts(packer, modes);
    }
    return bytesSince(stream, start);
}
