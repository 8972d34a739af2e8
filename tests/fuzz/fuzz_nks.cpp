// Random bytes as an NKS preset file, or as the MessagePack payload of one of its chunks:
// reading must refuse what is broken with an exception and never read out of bounds; what
// it accepts must write out and read back to the same bytes.
#include "AM_Files/ControllerAssignmentChunk.h"
#include "AM_Files/NKS_PresetIO.h"
#include "AM_Files/PluginInfoChunk.h"
#include "AM_Files/SoundInfoChunk.h"
#include "ObjectLibrary/AM_STD_Log.h"

#include <cstdlib>
#include <exception>

namespace
{
void quiet(const char*) {}

template <class Chunk>
void fuzzChunk(const std::uint8_t* data, std::size_t size)
{
    Chunk chunk;
    MsgPackByteStream in;
    in.assign(data, size);
    try
    {
        chunk.read(in, static_cast<std::uint32_t>(size));
    }
    catch (const std::exception&)
    {
        return;
    }
    // What read and validated writes, and its written form reads back to the same bytes.
    MsgPackByteStream first, second;
    try
    {
        chunk.write(first);
        Chunk again;
        again.read(first, static_cast<std::uint32_t>(first.size()));
        again.write(second);
    }
    catch (const std::exception&)
    {
        std::abort();
    }
    if (first.str() != second.str()) std::abort();
}

void fuzzFile(const std::uint8_t* data, std::size_t size)
{
    NKS_Preset preset;
    try
    {
        preset = NKS_PresetIO::read(data, size, 1);
    }
    catch (const std::exception&)
    {
        return;
    }
    // A preset that read and validated must write; its written form is a fixed point.
    std::vector<std::uint8_t> first, second;
    try
    {
        first = NKS_PresetIO::write(preset);
        const NKS_Preset again = NKS_PresetIO::read(first.data(), first.size(), 2);
        if (again.pluginState != preset.pluginState || again.name != preset.name ||
            again.bankChain != preset.bankChain || again.pages.size() != preset.pages.size())
            std::abort();
        second = NKS_PresetIO::write(again);
    }
    catch (const std::exception&)
    {
        std::abort();
    }
    if (first != second) std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool silenced = (AM_STD::LogTesting::setDebuggerSink(&quiet), true);
    (void)silenced;
    if (size == 0) return 0;
    // The first byte picks what the rest is.
    const std::uint8_t mode = data[0] % 4;
    ++data;
    --size;
    switch (mode)
    {
    case 0:
        fuzzFile(data, size);
        break;
    case 1:
        fuzzChunk<SoundInfoChunk>(data, size);
        break;
    case 2:
        fuzzChunk<ControllerAssignmentChunk>(data, size);
        break;
    default:
        fuzzChunk<PluginInfoChunk>(data, size);
        break;
    }
    return 0;
}
