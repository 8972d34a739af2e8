#pragma once

#include <cstddef>
#include <cstdint>

// The allocator for plain memory blocks. Each block is labelled with the caller's
// source file and line ("AM_ParaMan.cpp-412"), live blocks are kept in a ring, and
// anomalies go to the debug log: zero-size requests, releases of null or unknown
// blocks, and blocks released after the closing report at library unload.
//
// Layout of one heap allocation: label, gap, header {base address, size}, user bytes
// (16-byte aligned). Blocks from alloc are released only through free.
class AM_MemoryRecord
{
public:
    static void* alloc(std::uint64_t size, const char* sourceFile, std::int32_t line);
    static void free(void* block, const char* sourceFile, std::int32_t line);

    // The requested size and the label of a live block.
    static std::uint64_t blockSize(const void* block);
    static const char* blockLabel(const void* block);

    static std::int32_t liveAllocations();
    static bool isRecording();
    // Runs the closing report as library unload does; recording stops until the next
    // allocation. For tests of the late-release reports.
    static void closeDown();

    static constexpr int kRingSize = 10000;

    AM_MemoryRecord() = default;
    ~AM_MemoryRecord();
    AM_MemoryRecord(const AM_MemoryRecord&) = delete;
    AM_MemoryRecord& operator=(const AM_MemoryRecord&) = delete;
};
