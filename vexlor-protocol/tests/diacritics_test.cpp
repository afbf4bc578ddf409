/*
 * Checks the diacritic table used to number placeholder cells: its size and its first and last
 * entries, that it is strictly increasing, and that the pre-encoded writer and the length lookup
 * agree with the general UTF-8 encoder at every index.
 */
#include "vexlor_protocol/diacritics.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "vexlor_core/utf8.hpp"

namespace {

using vexlor_protocol::diacritics::diacritic_utf8_len;
using vexlor_protocol::diacritics::DIACRITICS;
using vexlor_protocol::diacritics::write_diacritic;

TEST(Diacritics, PublishedEnds) {
    ASSERT_EQ(DIACRITICS.size(), 297u);
    const std::uint32_t head[] = {0x0305, 0x030D, 0x030E, 0x0310, 0x0312, 0x033D};
    const std::uint32_t tail[] = {0x1D242, 0x1D243, 0x1D244};
    EXPECT_TRUE(std::equal(std::begin(head), std::end(head), DIACRITICS.begin()));
    EXPECT_TRUE(std::equal(std::begin(tail), std::end(tail), DIACRITICS.end() - 3));
}

// Every number must decode back to itself, so no entry may repeat.
TEST(Diacritics, StrictlyIncreasingSoEveryNumberIsDistinct) {
    // greater_equal finds the first pair whose earlier entry is not below the later one, so
    // reaching end means the table is strictly increasing.
    EXPECT_TRUE(std::adjacent_find(DIACRITICS.begin(), DIACRITICS.end(), std::greater_equal<>()) == DIACRITICS.end());
}

TEST(Diacritics, EncodingLengthBandsByIndex) {
    for (std::size_t i = 0; i < DIACRITICS.size(); ++i) {
        SCOPED_TRACE(i);
        // Indices 0..107 take two UTF-8 bytes, 108..282 take three and 283..296 take four; because
        // the table is sorted, each band is one contiguous run.
        const std::size_t want = i < 108 ? 2 : i < 283 ? 3 : 4;
        std::string ref;
        vexlor_core::append_utf8(ref, static_cast<char32_t>(DIACRITICS[i]));
        EXPECT_EQ(ref.size(), want);
        EXPECT_EQ(diacritic_utf8_len(i), want);
    }
}

// The pre-encoded fast path against the general UTF-8 encoder.
TEST(Diacritics, WriteMatchesUtf8Encoder) {
    for (std::size_t i = 0; i < DIACRITICS.size(); ++i) {
        SCOPED_TRACE(i);
        std::string ref;
        vexlor_core::append_utf8(ref, static_cast<char32_t>(DIACRITICS[i]));
        char buf[8] = {};
        char* end = write_diacritic(buf, i);
        EXPECT_EQ(std::string(static_cast<char*>(buf), end), ref);
    }
}

}  // namespace
