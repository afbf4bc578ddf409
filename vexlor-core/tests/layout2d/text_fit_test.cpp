// Names made readable and shortened apart: the one rule the legend and the
// crosshair readout share.
#include "vexlor_core/text_fit.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "vexlor_core/utf8.hpp"

namespace vexlor_core {
namespace {

// 1, 2, ... for n names.
std::vector<std::size_t> numbers_for(std::size_t n) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < n; ++i) out.push_back(i + 1);
    return out;
}

// What a text reads as, written independently of the helper: each
// character the font has a visible glyph for stays, every other character
// is a gap, and gaps at the ends do not show.
std::u32string read_as(const std::string& text) {
    std::u32string out;
    for (const char32_t c : decode_utf8(text)) {
        const bool ink = (c > 0x20 && c < 0x7F) || c == 0x2013 || c == 0x00B7 || c == 0x00D7 || c == 0x2212;
        out.push_back(ink ? c : U' ');
    }
    while (!out.empty() && out.back() == U' ') out.pop_back();
    while (!out.empty() && out.front() == U' ') out.erase(out.begin());
    return out;
}

TEST(TextFit, InkIsWhatTheFontDraws) {
    struct Case {
        char32_t c;
        bool ink;
    };
    const Case cases[] = {{U'a', true},       {U'~', true},   {U'!', true},    {U' ', false},  {0x7F, false},
                          {0x2013, true},     {0x00B7, true}, {0x00D7, true},  {0x2212, true}, {U'\u00e9', false},
                          {U'\u0416', false}, {0x3B8, false}, {0xFFFD, false}, {U'\t', false}, {0x1F600, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<std::uint32_t>(c.c));
        EXPECT_EQ(draws_ink(c.c), c.ink);
    }
    EXPECT_TRUE(has_ink("\u00f1and\u00fa"));
    EXPECT_FALSE(has_ink("\u0414\u0430\u0432\u043b\u0435\u043d\u0438\u0435"));
    EXPECT_FALSE(has_ink("   "));
    EXPECT_FALSE(has_ink(""));
}

TEST(TextFit, ReadableNames) {
    struct Case {
        const char* name;
        std::vector<std::string> in;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"names with ink stay", {"temp", "\u00f1and\u00fa_rate"}, {"temp", "\u00f1and\u00fa_rate"}},
        {"no ink: series N", {"\u0422\u0435\u043c\u043f", "", "  ", "ok"}, {"series 1", "series 2", "series 3", "ok"}},
        // Both read " _a": each takes its number.
        {"drawn alike", {"\u03b8_a", "\u03bb_a", "b"}, {"\u03b8_a #1", "\u03bb_a #2", "b"}},
        {"a gap at the end does not show", {"ab", "ab\u00e9"}, {"ab #1", "ab\u00e9 #2"}},
        {"the same text twice stays as given", {"cpu", "cpu"}, {"cpu", "cpu"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string_view> views(c.in.begin(), c.in.end());
        EXPECT_EQ(readable_names(views, numbers_for(c.in.size())), c.want);
    }
}

TEST(TextFit, ShortenApart) {
    struct Case {
        const char* name;
        std::vector<std::string> in;
        std::size_t chars;
        std::vector<std::string> want;
    };
    const auto cluster = [](int k) { return "cluster_channel_cpu_west_count_requests_0" + std::to_string(k); };
    const Case cases[] = {
        {"names that fit stay whole", {"alpha", "beta"}, 5, {"alpha", "beta"}},
        {"different starts: the starts",
         {"alpha_channel_values", "beta_channel_values", "x"},
         12,
         {"alpha_cha...", "beta_chan...", "x"}},
        // They differ in their last character; the end reaches back over
        // the word "00" it starts in.
        {"a common start keeps the end",
         {cluster(0), cluster(1), cluster(2), cluster(3)},
         17,
         {"cluster_chan...00", "cluster_chan...01", "cluster_chan...02", "cluster_chan...03"}},
        // "u_west" is the fewest end characters that tell all four apart;
        // the word it starts in is "eu", "us".
        {"ends that differ inside a word",
         {"requests_per_second_eu_west", "requests_per_second_eu_east", "requests_per_second_us_west",
          "requests_per_second_us_east", "errors"},
         12,
         {"re...eu_west", "re...eu_east", "re...us_west", "re...us_east", "errors"}},
        // An end that is a number takes the word before it while the start
        // keeps half of the 22 characters around the dots.
        {"a number takes the word before it",
         {"request_latency_milliseconds_gateway_0", "request_latency_milliseconds_gateway_1"},
         25,
         {"request_laten...gateway_0", "request_laten...gateway_1"}},
        // A word that reaches the start is not taken whole.
        {"one long word", {"averagelatencyvalue1", "averagelatencyvalue2"}, 8, {"aver...1", "aver...2"}},
        {"at least one character and the dots", {"abcdefg", "xy"}, 2, {"a...", "xy"}},
        // The start has no ink: an end is kept, as long for every cut name.
        {"a start without ink",
         {"\u00f1\u00f1\u00f1\u00f1\u00f1\u00f1\u00f1\u00f1z", "plain_long_name"},
         6,
         {"\u00f1\u00f1...z", "pl...e"}},
        // They differ only far from both ends: each ends in its number.
        {"alike at both ends", {"common_A_tail_long", "common_B_tail_long"}, 8, {"com...#1", "com...#2"}},
        {"characters, not bytes", {"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9abc", "x"}, 5, {"\u00e9...c", "x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shorten_apart(c.in, numbers_for(c.in.size()), c.chars), c.want);
    }
}

// Over random sets of names and rooms: every name fits the room (or four
// characters), one that fits stays whole, a cut one keeps a start of the
// name and an end of it, or its number, each shows ink, and two different
// names never read the same. Only a number too long for the room may
// exceed it, and then stands alone.
TEST(TextFit, RandomNamesStayApart) {
    std::mt19937 rng(55);
    const std::vector<std::string> stems = {"cluster_channel_cpu_west_count_requests_",
                                            "requests_per_second_",
                                            "latency",
                                            "\u00f1and\u00fa_",
                                            "\u03b8",
                                            "Average request latency over the last five minutes ",
                                            "x",
                                            "common_"};
    const std::vector<std::string> tails = {"", "_total", "eu_west", "us_east", "(ms)", "_tail_long"};
    for (int round = 0; round < 2000; ++round) {
        const std::size_t n = 1 + rng() % 12;
        std::vector<std::string> names;
        for (std::size_t i = 0; i < n; ++i) {
            std::string name = stems[rng() % stems.size()];
            if (rng() % 2) name += std::to_string(rng() % 40);
            name += tails[rng() % tails.size()];
            names.push_back(name);
        }
        const std::vector<std::string_view> views(names.begin(), names.end());
        const std::vector<std::string> readable = readable_names(views, numbers_for(n));
        const std::size_t chars = rng() % 40;
        const std::vector<std::string> out = shorten_apart(readable, numbers_for(n), chars);
        ASSERT_EQ(out.size(), n);
        for (std::size_t i = 0; i < n; ++i) {
            SCOPED_TRACE(readable[i] + " -> " + out[i] + " in " + std::to_string(chars));
            const std::size_t len = count_scalars(out[i]);
            const std::string tag = "#" + std::to_string(i + 1);
            if (out[i] == tag) continue;
            EXPECT_LE(len, std::max<std::size_t>(chars, 4));
            if (count_scalars(readable[i]) <= chars) {
                EXPECT_EQ(out[i], readable[i]);
            }
            if (out[i] != readable[i]) {
                const auto dots = out[i].find("...");
                ASSERT_NE(dots, std::string::npos);
                EXPECT_TRUE(readable[i].starts_with(out[i].substr(0, dots)));
                const std::string end = out[i].substr(dots + 3);
                EXPECT_TRUE(readable[i].ends_with(end) || end == tag);
                // What the cut keeps of the name shows ink (a number does).
                EXPECT_FALSE(read_as(out[i].substr(0, dots) + " " + end).empty());
            }
            EXPECT_FALSE(read_as(out[i]).empty());
            for (std::size_t j = 0; j < i; ++j) {
                if (readable[i] != readable[j]) {
                    EXPECT_NE(read_as(out[i]), read_as(out[j])) << out[j];
                }
            }
        }
    }
}

TEST(TextFit, SmallestNameScale) {
    const std::int32_t want[][2] = {{-3, -3}, {0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {9, 7}};
    for (const auto& w : want) EXPECT_EQ(smallest_name_scale(w[0]), w[1]) << w[0];
}

}  // namespace
}  // namespace vexlor_core
