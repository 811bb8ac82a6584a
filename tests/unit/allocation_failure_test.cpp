#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <new>

// AddressSanitizer refuses huge requests itself unless it may return null to the allocator; it
// still warns first, so the report is matched as the last line.
extern "C" char const* __asan_default_options() {
    return "allocator_may_return_null=1";
}

namespace {

// Keeps the allocations below from being optimised away.
void* volatile g_sink = nullptr;

// Read at run time: compilers refuse a new-expression whose constant size is this large.
std::size_t volatile g_huge_size = std::size_t{1} << 62;
constexpr std::align_val_t WIDE{256};

TEST(AllocationFailureDeathTest, EveryFormReportsTheRequestedSizeAndAborts) {
    struct Form {
        char const* name;
        std::function<void()> allocate;
        char const* report;
    };
    char const* const huge = "(^|\n)memory allocation of 4611686018427387904 bytes failed\n$";
    Form const forms[] = {
        {"new[]", [] { g_sink = new char[g_huge_size]; }, huge},
        {"new", [] { g_sink = ::operator new(g_huge_size); }, huge},
        {"nothrow new[]", [] { g_sink = new (std::nothrow) char[g_huge_size]; }, huge},
        {"nothrow new", [] { g_sink = ::operator new(g_huge_size, std::nothrow); }, huge},
        {"aligned new", [] { g_sink = ::operator new(g_huge_size, WIDE); }, huge},
        {"aligned nothrow new[]",
         [] { g_sink = ::operator new[](g_huge_size, WIDE, std::nothrow); }, huge},
        // The alignment slack would overflow the size itself.
        {"aligned new of SIZE_MAX", [] { g_sink = ::operator new(SIZE_MAX, WIDE); },
         "(^|\n)memory allocation of 18446744073709551615 bytes failed\n$"},
    };
    for (auto const& form : forms) {
        EXPECT_DEATH(form.allocate(), form.report) << form.name;
    }
}

TEST(AllocationFailure, AlignedBlocksAreAlignedAndReleasable) {
    for (std::size_t const size : {0u, 1u, 255u, 256u, 4097u}) {
        void* const block = ::operator new(size, WIDE);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 256, 0u) << size;
        std::fill_n(static_cast<char*>(block), size, 'x');
        ::operator delete(block, WIDE);
    }
}

TEST(AllocationFailure, ZeroByteBlocksAreDistinct) {
    void* const first = ::operator new(0);
    void* const second = ::operator new(0);
    EXPECT_NE(first, nullptr);
    EXPECT_NE(first, second);
    ::operator delete(first);
    ::operator delete(second);
}

} // namespace
