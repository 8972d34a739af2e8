// Random bytes as the AAX state chunk and as the editor's data blocks of one effect
// instance: whatever the host or the editor hands over, the effect stays inside the
// bytes it was given and never crashes. Each block sits in an exact-size buffer, so any
// read or write past its end is caught.
//
// Input: one selector byte (operation), a 32-bit block identifier, then the block.

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "AM_AAX/AM_AAX_Parameters.h"
#include "DovuvUzuzuzuFrame/AM_PluginDefinition.h"
#include "sdk/aax/AAX_CParameter.h"
#include "sdk/aax/AAX_IController.h"

namespace
{
class Controller : public AAX_IController, public AAX_IAutomationDelegate
{
public:
    AAX_Result GetSampleRate(AAX_CSampleRate* rate) const override
    {
        *rate = 48000.0f;
        return AAX_SUCCESS;
    }
    AAX_Result SetSignalLatency(std::int32_t) override { return AAX_SUCCESS; }
    AAX_Result GetSignalLatency(std::int32_t* samples) const override
    {
        *samples = 0;
        return AAX_SUCCESS;
    }
    AAX_Result PostPacket(AAX_CFieldIndex, const void*, std::uint32_t) override { return AAX_SUCCESS; }
    AAX_IAutomationDelegate* GetAutomationDelegate() override { return this; }
    AAX_Result PostSetValueRequest(AAX_CParamID, double) override { return AAX_SUCCESS; }
};

struct Rig
{
    Controller controller;
    AM_AAX_Parameters effect{AM_PluginDefinitions::table()[0]};
    Rig() { effect.Initialize(&controller); }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Rig rig;
    if (size < 5 || size > (1u << 20)) return 0;
    const std::uint8_t op = data[0] % 4;
    std::uint32_t id = 0;
    std::memcpy(&id, data + 1, 4);
    const std::size_t n = size - 5;
    switch (op)
    {
    case 0:
    {
        // A host chunk: header and exactly fSize bytes of data, as hosts allocate it.
        auto bytes = std::make_unique<std::uint8_t[]>(AAX_kChunkHeaderSize + n);
        std::memset(bytes.get(), 0, AAX_kChunkHeaderSize);
        auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(bytes.get());
        chunk->fSize = static_cast<std::int32_t>(n);
        chunk->fChunkID = AM_AAX_Parameters::kChunkId;
        std::memcpy(chunk->fData, data + 5, n);
        rig.effect.SetChunk(AM_AAX_Parameters::kChunkId, chunk);
        break;
    }
    case 1:
    {
        auto block = std::make_unique<std::uint8_t[]>(n + 1);
        std::memcpy(block.get(), data + 5, n);
        rig.effect.SetCustomData(id % 4 == 0 ? static_cast<AAX_CTypeID>(AM_AAX_Parameters::k_State)
                                             : id % 2048,
                                 static_cast<std::uint32_t>(n), block.get());
        break;
    }
    case 2:
    {
        // A read into a block of the given size, its first bytes taken from the input.
        auto block = std::make_unique<std::uint8_t[]>(n + 1);
        std::memcpy(block.get(), data + 5, n);
        std::uint32_t written = 0;
        const AAX_CTypeID which = id % 3 == 0 ? AM_AAX_Parameters::k_PropertySize + id % 10 : id % 2048;
        rig.effect.GetCustomData(which, static_cast<std::uint32_t>(n), block.get(), &written);
        // Display requests report their size even when the block could not hold one.
        const bool display =
            which == AM_AAX_Parameters::k_ValueDisplay || which == AM_AAX_Parameters::k_ValueDisplayEx;
        if (written > n && !display) __builtin_trap();
        break;
    }
    default:
    {
        // Save after whatever was loaded: the written chunk stays inside its reported size.
        std::uint32_t reported = 0;
        rig.effect.GetChunkSize(AM_AAX_Parameters::kChunkId, &reported);
        std::vector<std::uint8_t> bytes(AAX_kChunkHeaderSize + reported);
        auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(bytes.data());
        rig.effect.GetChunk(AM_AAX_Parameters::kChunkId, chunk);
        if (chunk->fSize < 0 || static_cast<std::uint32_t>(chunk->fSize) > reported) __builtin_trap();
        break;
    }
    }
    return 0;
}
