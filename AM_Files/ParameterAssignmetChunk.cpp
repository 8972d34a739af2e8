/*
 * Packs one controller slot as a single MessagePack map whose pairs all come from the inherited
 * values, with no lists or sub-chunks.
 */
#include "AM_Files/ParameterAssignmetChunk.h"

#include "AM_Files/NKS_ChunkProperties.h"

ParameterAssignmetChunk::ParameterAssignmetChunk() : MsgPackChunk(ParameterAssignmetChunkProperty::name) {}

std::uint32_t ParameterAssignmetChunk::write(MsgPackByteStream& stream)
{
    const std::size_t start = stream.size();
    Packer packer(stream);
    packer.pack_map(static_cast<std::uint32_t>(values.size()));
    writeValues(stream);
    return bytesSince(stream, start);
}
