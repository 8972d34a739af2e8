#pragma once

#include <cstddef>
#include <cstdint>

#include "sdk/aax/AAX.h"

// A plug-in chunk as hosts store it in sessions and presets: a fixed header, then
// fSize bytes of data. The host allocates header + the size the plug-in reported.
struct AAX_SPlugInChunk
{
    std::int32_t fSize; // bytes of fData
    std::int32_t fVersion;
    AAX_CTypeID fManufacturerID;
    AAX_CTypeID fProductID;
    AAX_CTypeID fPlugInID;
    AAX_CTypeID fChunkID;
    std::uint8_t fName[32];
    char fData[1];
};
static_assert(offsetof(AAX_SPlugInChunk, fSize) == 0);
static_assert(offsetof(AAX_SPlugInChunk, fVersion) == 4);
static_assert(offsetof(AAX_SPlugInChunk, fManufacturerID) == 8);
static_assert(offsetof(AAX_SPlugInChunk, fProductID) == 12);
static_assert(offsetof(AAX_SPlugInChunk, fPlugInID) == 16);
static_assert(offsetof(AAX_SPlugInChunk, fChunkID) == 20);
static_assert(offsetof(AAX_SPlugInChunk, fName) == 24);
static_assert(offsetof(AAX_SPlugInChunk, fData) == 56);

inline constexpr std::size_t AAX_kChunkHeaderSize = offsetof(AAX_SPlugInChunk, fData);
