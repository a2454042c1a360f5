#pragma once
// Memory for surfaces' pixels. A screen-sized buffer is mapped on its own, in huge pages where
// the system offers them, and the kernel fills in all of its pages in one go: on virtual
// machines a fault for each fresh 4 KB page costs more than everything else a start-up does.
// A picture-sized buffer is mapped on its own in small pages, also filled in at once; smaller
// buffers come from the ordinary heap.

#include <cstddef>

namespace ondessa::graphics {

// Throws std::bad_alloc when the memory cannot be had.
void* allocatePixelMemory(std::size_t bytes);
void releasePixelMemory(void* memory, std::size_t bytes) noexcept;

template<typename T>
struct PixelAllocator {
    using value_type = T;
    PixelAllocator() = default;
    template<typename U>
    PixelAllocator(const PixelAllocator<U>&) noexcept { }
    T* allocate(std::size_t count) { return static_cast<T*>(allocatePixelMemory(count * sizeof(T))); }
    void deallocate(T* memory, std::size_t count) noexcept { releasePixelMemory(memory, count * sizeof(T)); }
    template<typename U>
    bool operator==(const PixelAllocator<U>&) const noexcept { return true; }
};

} // namespace ondessa::graphics
