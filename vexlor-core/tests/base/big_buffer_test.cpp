#include "vexlor_core/big_buffer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <new>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "vexlor_core/parallel.hpp"

namespace vexlor_core {
namespace {

// Buffers of every size class hold what is written to their ends, copy it,
// and hand it over on a move; big ones start on a huge-page boundary.
TEST(BigBuffer, EverySizeHoldsItsElements) {
    struct Case {
        const char* name;
        std::size_t n;  // floats
        bool aligned;   // at or above BIG_BUFFER_BYTES: starts on a huge page
    };
    const Case cases[] = {
        {"empty", 0, false},
        {"one", 1, false},
        {"a page", 1024, false},
        {"3 MiB", (std::size_t{3} << 20) / 4, false},
        {"just under the big size", BIG_BUFFER_BYTES / 4 - 1, false},
        {"the big size", BIG_BUFFER_BYTES / 4, true},
        {"9 MiB and a bit", (std::size_t{9} << 20) / 4 + 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BigBuffer<float> b(c.n);
        ASSERT_EQ(b.size(), c.n);
        ASSERT_EQ(b.span().size(), c.n);
        if (c.n == 0) {
            EXPECT_EQ(b.data(), nullptr);
            continue;
        }
        if (c.aligned) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b.data()) % HUGE_PAGE_BYTES, 0u);
        }
        b[c.n - 1] = -2.0f;
        b[0] = 1.5f;
        const float last = c.n == 1 ? 1.5f : -2.0f;
        const BigBuffer<float> copy = b;
        EXPECT_NE(copy.data(), b.data());
        EXPECT_EQ(copy[0], 1.5f);
        EXPECT_EQ(copy[c.n - 1], last);
        BigBuffer<float> moved = std::move(b);
        EXPECT_EQ(b.size(), 0u);  // a moved-from buffer is empty
        EXPECT_EQ(moved[c.n - 1], last);
        moved = copy;
        EXPECT_EQ(moved.size(), c.n);
        EXPECT_EQ(moved[0], 1.5f);
    }
}

// Whether the mapping that holds `p` is marked for transparent huge pages
// (the "hg" flag the kernel lists for it); none when the kernel has no such
// pages at all.
std::optional<bool> huge_page_advised(const void* p) {
    if (!std::filesystem::exists("/sys/kernel/mm/transparent_hugepage/enabled")) return std::nullopt;
    std::ifstream smaps("/proc/self/smaps");
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        std::uintptr_t from = 0, to = 0;
        char dash = 0;
        std::istringstream head(line);
        if (head >> std::hex >> from >> dash >> to && dash == '-') {
            inside = from <= at && at < to;
        } else if (inside && line.starts_with("VmFlags:")) {
            std::istringstream flags(line.substr(8));
            for (std::string flag; flags >> flag;)
                if (flag == "hg") return true;
            return false;
        }
    }
    return false;
}

// Big buffers, and the whole huge pages inside smaller storage that is
// advised, are marked for huge pages; the marking is what makes them fault
// in 2 MiB at a time. (Only the marking is checked: whether the kernel then
// finds a free huge page depends on the machine.)
TEST(BigBuffer, BigStorageIsMarkedForHugePages) {
    if (!huge_page_advised(nullptr).has_value()) GTEST_SKIP() << "this kernel has no transparent huge pages";
    const BigBuffer<float> big((std::size_t{9} << 20) / 4);
    EXPECT_EQ(huge_page_advised(big.data()), true);
    EXPECT_EQ(huge_page_advised(big.data() + big.size() - 1), true);

    // Storage that the list helpers grow, from empty and from a list that
    // already holds a little.
    constexpr std::size_t N = (std::size_t{8} << 20) / 4;
    const std::vector<float> items(N, 2.0f);
    struct Case {
        const char* name;
        void (*grow)(std::vector<float>&, std::span<const float>);
    };
    const Case cases[] = {
        {"reserve_big", [](std::vector<float>& v, std::span<const float> more) { reserve_big(v, more.size()); }},
        {"resize_big", [](std::vector<float>& v, std::span<const float> more) { resize_big(v, more.size()); }},
        {"append_big", [](std::vector<float>& v, std::span<const float> more) { append_big(v, more); }},
    };
    for (const Case& c : cases) {
        for (const std::size_t had : {std::size_t{0}, std::size_t{1000}}) {
            SCOPED_TRACE(testing::Message() << c.name << " onto " << had);
            std::vector<float> v(had, 1.0f);
            c.grow(v, items);
            // The first huge-page boundary inside the new storage.
            const auto start = reinterpret_cast<std::uintptr_t>(v.data());
            const std::uintptr_t boundary = (start + HUGE_PAGE_BYTES - 1) & ~std::uintptr_t{HUGE_PAGE_BYTES - 1};
            EXPECT_EQ(huge_page_advised(reinterpret_cast<const void*>(boundary)), true);
        }
    }
}

TEST(BigBuffer, CountsWhoseBytesOverflowAreRefused) {
    EXPECT_THROW(BigBuffer<float>(SIZE_MAX / 2), std::bad_alloc);
    EXPECT_THROW(BigBuffer<std::uint64_t>(SIZE_MAX / 8 + 1), std::bad_alloc);
}

TEST(ReserveBig, ReservesLikeReserveAndKeepsTheElements) {
    std::vector<float> v = {1.0f, 2.0f, 3.0f};
    reserve_big(v, (std::size_t{8} << 20) / 4);
    EXPECT_GE(v.capacity(), (std::size_t{8} << 20) / 4);
    EXPECT_EQ(v, (std::vector<float>{1.0f, 2.0f, 3.0f}));
    const float* kept = v.data();
    reserve_big(v, 10);  // already room: nothing moves
    EXPECT_EQ(v.data(), kept);
}

TEST(OnPool, FaultInAndCopyWriteExactlyTheirBytesInPieces) {
    // Starts and lengths about the pieces' ends (an eighth of a huge page)
    // and the pages', on one thread and several: a copy writes every byte
    // inside, a fault-in leaves every byte as it was or sets the first byte
    // inside and that of every later page to 0 (where it cannot back pages
    // without writing), and neither writes a byte outside.
    constexpr std::size_t PIECE = HUGE_PAGE_BYTES / 8;
    const unsigned before = worker_threads();
    // Both on a page boundary, so that offsets into them are offsets into pages.
    std::vector<unsigned char> storage(5 * PIECE + 64 + PAGE_BYTES), source(storage.size() + 5);  // copied from 5 on
    const std::size_t align = (PAGE_BYTES - reinterpret_cast<std::uintptr_t>(storage.data()) % PAGE_BYTES) % PAGE_BYTES;
    const std::span<unsigned char> block = std::span(storage).subspan(align, 5 * PIECE + 64);
    for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<unsigned char>(i * 7 + 1);
    for (const unsigned threads : {1u, 4u}) {
        set_worker_threads(threads);
        for (const std::size_t start : {std::size_t{0}, std::size_t{1}, PAGE_BYTES - 1, PIECE - 1, PIECE + 3}) {
            for (const std::size_t length : {std::size_t{0}, std::size_t{1}, PAGE_BYTES - start % PAGE_BYTES,
                                             PAGE_BYTES + 1, 2 * PIECE - 1, 2 * PIECE + 1, block.size() - start - 1}) {
                for (const bool copy : {false, true}) {
                    SCOPED_TRACE(testing::Message() << threads << " threads, " << start << " + " << length
                                                    << (copy ? ", copy" : ", fault-in"));
                    std::fill(block.begin(), block.end(), 0xAB);
                    if (copy)
                        copy_on_pool(block.data() + start, source.data() + 5, length);
                    else
                        fault_in_on_pool(block.data() + start, length);
                    std::size_t wrong = 0;
                    for (std::size_t i = 0; i < block.size(); ++i) {
                        const bool inside = i >= start && i < start + length;
                        const bool page_first = i == start || i % PAGE_BYTES == 0;
                        const unsigned char want = !inside ? 0xAB : copy ? source[i - start + 5] : 0xAB;
                        const bool zeroed = !copy && inside && page_first && block[i] == 0;
                        wrong += block[i] != want && !zeroed;
                    }
                    EXPECT_EQ(wrong, 0u);
                }
            }
        }
    }
    set_worker_threads(before);
}

TEST(AppendInPlace, AppendsWhatIsWrittenInPlaceAndNothingOnAThrow) {
    // Long enough for huge pages and pieces on the pool.
    std::vector<float> v = {1.0f, 2.0f};
    constexpr std::size_t N = (std::size_t{6} << 20) / 4 + 3;
    append_in_place(v, N, [&](std::span<float> room) {
        ASSERT_EQ(room.size(), N);
        parallel_ranges(room.size(), POOL_PIECE, [&](std::size_t a, std::size_t b) {
            for (std::size_t i = a; i < b; ++i) room[i] = static_cast<float>(i) + 0.5f;
        });
    });
    ASSERT_EQ(v.size(), N + 2);
    EXPECT_EQ(v[0], 1.0f);
    EXPECT_EQ(v[1], 2.0f);
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < N; ++i) wrong += v[2 + i] != static_cast<float>(i) + 0.5f;
    EXPECT_EQ(wrong, 0u);

    const std::vector<float> kept = v;
    EXPECT_THROW(append_in_place(v, 10, [](std::span<float>) { throw std::bad_alloc(); }), std::bad_alloc);
    EXPECT_EQ(v, kept);

    // Room for more than is kept: only the first ones written become elements.
    const std::span<float> room = spare_room(v, 100);
    room[0] = 7.0f;
    room[1] = 8.0f;
    keep_written(v, 2);
    ASSERT_EQ(v.size(), kept.size() + 2);
    EXPECT_EQ(v[kept.size()], 7.0f);
    EXPECT_EQ(v.back(), 8.0f);
}

TEST(AppendBig, AppendsLongAndShortListsAsInsertWould) {
    std::vector<float> v = {1.0f}, want = {1.0f};
    std::vector<float> many((std::size_t{3} << 20) / 4 + 5);
    for (std::size_t i = 0; i < many.size(); ++i) many[i] = static_cast<float>(i);
    for (const std::size_t n : {std::size_t{1}, many.size(), std::size_t{3}}) {
        append_big(v, std::span<const float>(many).first(n));
        want.insert(want.end(), many.begin(), many.begin() + static_cast<std::ptrdiff_t>(n));
    }
    EXPECT_EQ(v, want);
    std::vector<std::pair<unsigned, unsigned>> edges = {{0, 1}};
    const std::vector<std::pair<unsigned, unsigned>> more = {{1, 2}, {2, 0}};
    append_big(edges, std::span<const std::pair<unsigned, unsigned>>(more));
    EXPECT_EQ(edges, (std::vector<std::pair<unsigned, unsigned>>{{0, 1}, {1, 2}, {2, 0}}));
}

// Both list helpers keep what the list held, grow its storage to at least
// twice its length when they must grow it (so that many appends copy the
// list a few times, not once each), and keep its storage when there is room.
TEST(GrowBig, GrowthKeepsTheElementsAndAtLeastDoubles) {
    struct Case {
        const char* name;
        std::size_t had, room, add;
        std::size_t least_capacity;  // 0: the storage is kept
    };
    const Case cases[] = {
        {"a little onto a full list", 1000, 1000, 1, 2000},
        {"more than the list again", 1000, 1000, 3000, 4000},
        {"onto nothing", 0, 0, 5, 5},
        {"a long list grown by one", (std::size_t{3} << 20) / 4, (std::size_t{3} << 20) / 4, 1,
         (std::size_t{3} << 20) / 2},
        {"within the room", 10, 100, 90, 0},
    };
    for (const bool resize : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << (resize ? "resize_big, " : "append_big, ") << c.name);
            std::vector<float> v;
            v.reserve(c.room);
            for (std::size_t i = 0; i < c.had; ++i) v.push_back(static_cast<float>(i));
            ASSERT_EQ(v.capacity(), c.room);
            const float* kept = v.data();
            std::vector<float> more(c.add);
            for (std::size_t i = 0; i < c.add; ++i) more[i] = -static_cast<float>(i) - 1.0f;
            if (resize)
                resize_big(v, c.had + c.add);
            else
                append_big(v, std::span<const float>(more));
            ASSERT_EQ(v.size(), c.had + c.add);
            if (c.least_capacity == 0) {
                EXPECT_EQ(v.data(), kept);
                EXPECT_EQ(v.capacity(), c.room);
            } else {
                EXPECT_GE(v.capacity(), c.least_capacity);
            }
            std::size_t wrong = 0;
            for (std::size_t i = 0; i < c.had; ++i) wrong += v[i] != static_cast<float>(i);
            for (std::size_t i = 0; i < c.add; ++i) wrong += v[c.had + i] != (resize ? 0.0f : more[i]);
            EXPECT_EQ(wrong, 0u);
        }
    }
}

// New elements are zero even in storage that held other bytes (a list
// shrunk and grown again), and shrinking keeps the first elements.
TEST(ResizeBig, NewElementsAreZeroAndShrinkingKeepsTheFront) {
    std::vector<float> v((std::size_t{3} << 20) / 4, -1.0f);
    resize_big(v, 3);
    EXPECT_EQ(v, (std::vector<float>{-1.0f, -1.0f, -1.0f}));
    resize_big(v, (std::size_t{3} << 20) / 4);
    EXPECT_EQ(std::count(v.begin() + 3, v.end(), 0.0f), static_cast<std::ptrdiff_t>(v.size() - 3));
}

}  // namespace
}  // namespace vexlor_core
