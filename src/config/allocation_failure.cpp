// Global allocation functions: memory exhaustion at any allocation writes one line and aborts at
// once, without unwinding. The nothrow forms do the same instead of returning null, so no
// allocation anywhere in the process can fail quietly. Aligned blocks are carved out of malloc
// so that no platform-specific aligned allocator is needed.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

// Builds the line on the stack: the heap is what just ran out.
[[noreturn]] void allocation_failed(std::size_t size) noexcept {
    char line[64];
    int const length =
        std::snprintf(line, sizeof line, "memory allocation of %zu bytes failed\n", size);
    if (length > 0) {
        std::fwrite(line, 1, static_cast<std::size_t>(length), stderr);
        std::fflush(stderr);
    }
    std::abort();
}

void* allocate(std::size_t size) noexcept {
    // A zero-byte request still needs a unique, non-null pointer.
    void* const block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) {
        allocation_failed(size);
    }
    return block;
}

// The malloc'd block's address is kept in the word just below the aligned pointer.
void* allocate_aligned(std::size_t size, std::align_val_t alignment) noexcept {
    auto const align = static_cast<std::size_t>(alignment);
    std::size_t const overhead = align - 1 + sizeof(void*);
    if (size > SIZE_MAX - overhead) {
        allocation_failed(size);
    }
    void* const raw = std::malloc(size + overhead);
    if (raw == nullptr) {
        allocation_failed(size);
    }
    auto const first = reinterpret_cast<std::uintptr_t>(raw) + sizeof(void*);
    auto const aligned = (first + align - 1) & ~static_cast<std::uintptr_t>(align - 1);
    auto* const block = reinterpret_cast<void**>(aligned);
    block[-1] = raw;
    return block;
}

void release_aligned(void* block) noexcept {
    if (block != nullptr) {
        std::free(static_cast<void**>(block)[-1]);
    }
}

} // namespace

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void* operator new(std::size_t size, std::nothrow_t const&) noexcept {
    return allocate(size);
}
void* operator new[](std::size_t size, std::nothrow_t const&) noexcept {
    return allocate(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocate_aligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return allocate_aligned(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, std::nothrow_t const&) noexcept {
    return allocate_aligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, std::nothrow_t const&) noexcept {
    return allocate_aligned(size, alignment);
}

void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete(void* block, std::nothrow_t const&) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::nothrow_t const&) noexcept {
    std::free(block);
}
void operator delete(void* block, std::align_val_t) noexcept {
    release_aligned(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
    release_aligned(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
    release_aligned(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
    release_aligned(block);
}
void operator delete(void* block, std::align_val_t, std::nothrow_t const&) noexcept {
    release_aligned(block);
}
void operator delete[](void* block, std::align_val_t, std::nothrow_t const&) noexcept {
    release_aligned(block);
}
