#include "platform/graphics/PixelAllocator.h"

#include <cstdint>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace ondessa::graphics {

namespace {
// A quarter of a 1024 x 768 screen and up: picture-sized buffers stay on the heap.
constexpr std::size_t kMappedBytes = std::size_t(1) << 20;
// The kernel backs only whole, aligned 2 MB stretches with a huge page; a screen is seldom a
// whole number of them, and an unaligned start would leave up to 4 MB in small pages.
constexpr std::size_t kHugePageBytes = std::size_t(2) << 20;

std::size_t mappedLength(std::size_t bytes)
{
    return (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
}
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
#if defined(MADV_POPULATE_WRITE)
        madvise(memory, length, MADV_POPULATE_WRITE);
#endif
        return memory;
    }
#endif
    return ::operator new(bytes);
}

void releasePixelMemory(void* memory, std::size_t bytes) noexcept
{
#if defined(__linux__)
    if (bytes >= kMappedBytes) {
        munmap(memory, mappedLength(bytes));
        return;
    }
#endif
    ::operator delete(memory);
}

} // namespace ondessa::graphics
