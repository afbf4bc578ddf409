#include "vexlor_core/parallel.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace vexlor_core {
namespace {

TEST(ParallelFor, RunsEveryPieceExactlyOnce) {
    for (const std::size_t count : {0u, 1u, 2u, 7u, 1000u}) {
        SCOPED_TRACE(count);
        std::vector<std::atomic<int>> hits(count);
        parallel_for(count, [&](std::size_t i) { hits[i].fetch_add(1); });
        for (const auto& h : hits) EXPECT_EQ(h.load(), 1);
    }
}

TEST(ParallelFor, NestedCallsFinish) {
    std::atomic<int> total{0};
    parallel_for(16, [&](std::size_t) { parallel_for(16, [&](std::size_t) { total.fetch_add(1); }); });
    EXPECT_EQ(total.load(), 256);
}

TEST(ParallelFor, RethrowsAfterEveryPieceFinished) {
    std::atomic<int> ran{0};
    EXPECT_THROW(parallel_for(64,
                              [&](std::size_t i) {
                                  ran.fetch_add(1);
                                  if (i % 10 == 3) throw std::runtime_error("piece failed");
                              }),
                 std::runtime_error);
    EXPECT_EQ(ran.load(), 64);
}

}  // namespace
}  // namespace vexlor_core
