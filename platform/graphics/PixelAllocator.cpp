#include "platform/graphics/PixelAllocator.h"

#include <cstdint>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace ondessa::graphics {

namespace {
// A quarter of a 1024 x 768 screen and up: mapped in huge pages.
constexpr std::size_t kMappedBytes = std::size_t(1) << 20;
// Picture-sized buffers: mapped in small pages, all filled in by one call. From the heap they
// would be fresh pages too (glibc maps blocks this large itself), each faulting on first touch.
constexpr std::size_t kPopulatedBytes = std::size_t(128) << 10;
constexpr std::size_t kPageBytes = std::size_t(4) << 10;
// The kernel backs only whole, aligned 2 MB stretches with a huge page; a screen is seldom a
// whole number of them, and an unaligned start would leave up to 4 MB in small pages.
constexpr std::size_t kHugePageBytes = std::size_t(2) << 20;

std::size_t mappedLength(std::size_t bytes)
{
    const std::size_t unit = bytes >= kMappedBytes ? kHugePageBytes : kPageBytes;
    return (bytes + unit - 1) / unit * unit;
}

#if defined(__linux__)
// Asks the kernel to fill in every page of `memory` now; a hint that older kernels ignore.
void populate([[maybe_unused]] void* memory, [[maybe_unused]] std::size_t length)
{
#if defined(MADV_POPULATE_WRITE)
    madvise(memory, length, MADV_POPULATE_WRITE);
#endif
}
#endif
} // namespace

void* allocatePixelMemory(std::size_t bytes)
{
#if defined(__linux__)
    if (bytes >= kMappedBytes) {
        // Mapped one huge page larger, then trimmed to an aligned start and a whole number.
        const std::size_t length = mappedLength(bytes);
        void* mapped = mmap(nullptr, length + kHugePageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            throw std::bad_alloc();
        const auto start = reinterpret_cast<std::uintptr_t>(mapped);
        const std::uintptr_t aligned = (start + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
        if (aligned > start)
            munmap(mapped, aligned - start);
        if (const std::size_t after = start + length + kHugePageBytes - (aligned + length))
            munmap(reinterpret_cast<void*>(aligned + length), after);
        void* memory = reinterpret_cast<void*>(aligned);
        // Both are hints: an older kernel, or one without huge pages, faults pages in as usual.
        madvise(memory, length, MADV_HUGEPAGE);
        populate(memory, length);
        return memory;
    }
    if (bytes >= kPopulatedBytes) {
        const std::size_t length = mappedLength(bytes);
        void* memory = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            throw std::bad_alloc();
        populate(memory, length);
        return memory;
    }
#endif
    return ::operator new(bytes);
}

void releasePixelMemory(void* memory, std::size_t bytes) noexcept
{
#if defined(__linux__)
    if (bytes >= kPopulatedBytes) {
        munmap(memory, mappedLength(bytes));
        return;
    }
#endif
    ::operator delete(memory);
}

} // namespace ondessa::graphics
