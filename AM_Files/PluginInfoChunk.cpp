/*
 * Packs the plug-in id as a MessagePack map of the inherited values; validate accepts the chunk
 * only once VST_magic has a value.
 */
#include "AM_Files/PluginInfoChunk.h"

#include "AM_Files/NKS_ChunkProperties.h"

PluginInfoChunk::PluginInfoChunk() : MsgPackChunk(PluginInfoChunkProperty::VST_magic) {}

bool PluginInfoChunk::validate()
{
    return findValue(&PluginInfoChunkProperty::VST_magic) != nullptr;
}

std::uint32_t PluginInfoChunk::write(MsgPackByteStream& stream)
{
    const std::size_t start = stream.size();
    Packer packer(stream);
    packer.pack_map(static_cast<std::uint32_t>(values.size()));
    writeValues(stream);
    return bytesSince(stream, start);
}
