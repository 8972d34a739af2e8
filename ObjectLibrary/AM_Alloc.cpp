#include "ObjectLibrary/AM_Alloc.h"

#include "ObjectLibrary/AM_STD_Log.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_set>

namespace
{
// The same 16 bytes on 32-bit x86, where a pointer takes 4 and a 64-bit field would align to 4.
struct BlockHeader
{
    void* base;
    alignas(8) std::uint64_t size;
};
static_assert(sizeof(BlockHeader) == 16);
static_assert(offsetof(BlockHeader, size) == 8);

constexpr std::uint64_t kLabelSlack = 60;

// Trivially destructible on purpose: releases keep arriving after the closing report,
// while the library's static objects are being destroyed.
struct Bookkeeping
{
    std::int32_t live = 0;
    bool recording = false;
    void* ring[AM_MemoryRecord::kRingSize] = {};
    std::int32_t cursor = 0;
    std::int32_t allocations = 0;
    std::int32_t releases = 0;
    // Live blocks the ring does not hold: those that found it full, and those still
    // live when recording restarted. With them every live block is known, so a block
    // released twice is recognised and never handed to the heap a second time.
    std::unordered_set<void*>* unrecorded = nullptr;
};
constinit Bookkeeping gBook;
std::mutex gBookMutex;

BlockHeader* headerOf(const void* block)
{
    return reinterpret_cast<BlockHeader*>(static_cast<char*>(const_cast<void*>(block)) - sizeof(BlockHeader));
}

void keepUnrecorded(void* block)
{
    try
    {
        if (!gBook.unrecorded) gBook.unrecorded = new std::unordered_set<void*>();
        gBook.unrecorded->insert(block);
    }
    catch (const std::bad_alloc&)
    {
    }
}

bool forgetUnrecorded(void* block)
{
    return gBook.unrecorded && gBook.unrecorded->erase(block) > 0;
}

// Searches backwards from the cursor entry itself; the cursor stays where it stopped.
bool takeFromRing(void* block)
{
    for (int i = 0; i < AM_MemoryRecord::kRingSize; ++i)
    {
        if (gBook.ring[gBook.cursor] == block)
        {
            gBook.ring[gBook.cursor] = nullptr;
            return true;
        }
        gBook.cursor = gBook.cursor == 0 ? AM_MemoryRecord::kRingSize - 1 : gBook.cursor - 1;
    }
    return false;
}

void startRecording()
{
    for (void*& entry : gBook.ring)
    {
        if (entry) keepUnrecorded(entry);
        entry = nullptr;
    }
    gBook.cursor = 0;
    gBook.allocations = 0;
    gBook.releases = 0;
    gBook.recording = true;
}

void recordInRing(void* block)
{
    for (int i = 0; i < AM_MemoryRecord::kRingSize; ++i)
    {
        gBook.cursor = gBook.cursor == AM_MemoryRecord::kRingSize - 1 ? 0 : gBook.cursor + 1;
        if (!gBook.ring[gBook.cursor])
        {
            gBook.ring[gBook.cursor] = block;
            return;
        }
    }
    keepUnrecorded(block);
}

// The file name: after the last separator among the characters from the second to
// the second-to-last, else the whole path.
void fileNameOf(const char* path, const char*& name, std::size_t& length)
{
    if (!path) path = "";
    const std::size_t n = std::strlen(path);
    name = path;
    length = n;
    for (std::size_t i = n >= 2 ? n - 2 : 0; i >= 1 && i + 1 < n; --i)
    {
        if (path[i] == '/' || path[i] == '\\')
        {
            name = path + i + 1;
            length = n - i - 1;
            return;
        }
    }
}

bool reportsLateFree(std::int32_t n)
{
    return n < 5 || n % 100 == 0 || (n < 100 && n % 10 == 0);
}

void closingReport()
{
    std::int32_t allocations = 0, releases = 0;
    {
        std::lock_guard<std::mutex> lock(gBookMutex);
        if (!gBook.recording) return;
        allocations = gBook.allocations;
        releases = gBook.releases;
        gBook.recording = false;
    }
    AM_STD::logPrintf("AM_MemoryRecord closing down with %d allocations vs %d freed", allocations, releases);
}

// Registered before every static object of default priority and so destroyed after all
// of them: the closing report counts the blocks still live once they have released theirs.
__attribute__((init_priority(101))) AM_MemoryRecord gMemoryRecord;
} // namespace

void* AM_MemoryRecord::alloc(std::uint64_t size, const char* sourceFile, std::int32_t line)
{
    if (size == 0)
    {
        AM_STD::logPrintf("Allocating 0 bytes in %s - %d", sourceFile, line);
        return nullptr;
    }
    const char* name;
    std::size_t nameLength;
    fileNameOf(sourceFile, name, nameLength);
    char lineText[16];
    const std::size_t lineLength = static_cast<std::size_t>(AM_STD::sprint(lineText, "%d", line));

    // No heap can supply this much; refusing it keeps the size sum from wrapping.
    if (size > (std::uint64_t(1) << 62)) return nullptr;
    std::uint64_t total = size + nameLength + lineLength + kLabelSlack;
    total = (total + 15) & ~std::uint64_t(15);
    // On 32-bit x86 the sum can pass the size the allocator takes.
    if (total != static_cast<std::size_t>(total)) return nullptr;
    char* base = static_cast<char*>(std::aligned_alloc(16, total));
    if (!base) return nullptr;

    std::memcpy(base, name, nameLength);
    base[nameLength] = '-';
    std::memcpy(base + nameLength + 1, lineText, lineLength);
    base[nameLength + 1 + lineLength] = 0;
    const std::uintptr_t afterLabel =
        reinterpret_cast<std::uintptr_t>(base) + nameLength + lineLength + 2 + sizeof(BlockHeader);
    char* user = base + (((afterLabel + 15) & ~std::uintptr_t(15)) - reinterpret_cast<std::uintptr_t>(base));
    BlockHeader* header = headerOf(user);
    header->base = base;
    header->size = size;

    std::lock_guard<std::mutex> lock(gBookMutex);
    ++gBook.live;
    if (!gBook.recording) startRecording();
    ++gBook.allocations;
    recordInRing(user);
    return user;
}

void AM_MemoryRecord::free(void* block, const char* sourceFile, std::int32_t line)
{
    if (!block)
    {
        AM_STD::logPrintf("freeing NULL in %s %d", sourceFile, line);
        return;
    }
    bool known;
    bool inRing = false;
    bool recording;
    std::int32_t live = 0;
    {
        std::lock_guard<std::mutex> lock(gBookMutex);
        recording = gBook.recording;
        if (recording)
        {
            ++gBook.releases;
            inRing = takeFromRing(block);
            known = inRing || forgetUnrecorded(block);
        }
        else
        {
            // After the closing report the ring is no longer searched from the cursor,
            // but it still tells live blocks from ones released before.
            inRing = true;
            known = false;
            for (void*& entry : gBook.ring)
            {
                if (entry == block)
                {
                    entry = nullptr;
                    known = true;
                    break;
                }
            }
            known = known || forgetUnrecorded(block);
        }
        if (known) live = --gBook.live;
    }

    if (!known || !inRing) AM_STD::logPrintf("free on non-existant memory block %s", sourceFile);
    if (!known) return; // released before, or never ours: the heap must not see it again

    BlockHeader* header = headerOf(block);
    if (!recording)
    {
        if (live == 0)
            AM_STD::logPrintf("0 allocations left, all memory purged by %s", "SarvoPro");
        else if (reportsLateFree(live))
            AM_STD::logPrintf("%d late free %X - %s", live,
                              static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(block)),
                              static_cast<const char*>(header->base));
    }
    std::free(header->base);
}

std::uint64_t AM_MemoryRecord::blockSize(const void* block)
{
    return block ? headerOf(block)->size : 0;
}

const char* AM_MemoryRecord::blockLabel(const void* block)
{
    return block ? static_cast<const char*>(headerOf(block)->base) : "";
}

std::int32_t AM_MemoryRecord::liveAllocations()
{
    std::lock_guard<std::mutex> lock(gBookMutex);
    return gBook.live;
}

bool AM_MemoryRecord::isRecording()
{
    std::lock_guard<std::mutex> lock(gBookMutex);
    return gBook.recording;
}

void AM_MemoryRecord::closeDown()
{
    closingReport();
}

AM_MemoryRecord::~AM_MemoryRecord()
{
    if (this == &gMemoryRecord) closingReport();
}
