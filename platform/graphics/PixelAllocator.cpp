#include "platform/graphics/PixelAllocator.h"

#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace ondessa::graphics {

namespace {
// A quarter of a 1024 x 768 screen and up: picture-sized buffers stay on the heap.
constexpr std::size_t kMappedBytes = std::size_t(1) << 20;
} // namespace

void* allocatePixelMemory(std::size_t bytes)
{
#if defined(__linux__)
    if (bytes >= kMappedBytes) {
        void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            throw std::bad_alloc();
        // Both are hints: an older kernel, or one without huge pages, faults pages in as usual.
        madvise(memory, bytes, MADV_HUGEPAGE);
#if defined(MADV_POPULATE_WRITE)
        madvise(memory, bytes, MADV_POPULATE_WRITE);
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
        munmap(memory, bytes);
        return;
    }
#endif
    ::operator delete(memory);
}

} // namespace ondessa::graphics
