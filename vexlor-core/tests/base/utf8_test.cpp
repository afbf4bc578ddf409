// The text toolkit: decoding with malformed input reported, validation
// (whole and streamed), White_Space trimming, the quoted form of messages and
// ASCII case-insensitive comparison.

#include "vexlor_core/utf8.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "base/utf8_detail.hpp"

namespace vexlor_core {
namespace {

// Each case runs decode_next once from offset 0 and checks the scalar, the malformed flag and how
// far pos moved. A literal U+FFFD decodes as itself with malformed false, so callers must read the
// flag, not the scalar, to tell bad input. The cases also pin how much a bad sequence consumes:
// one byte for a stray continuation or an overlong lead, but the whole sequence for a surrogate,
// and only the two bytes before 'z' when a sequence is cut short.
TEST(Utf8Decode, ReportsMalformedSequencesApartFromARealReplacementCharacter) {
    struct Case {
        const char* name;
        std::string in;
        char32_t scalar;
        bool malformed;
        // Expected value of pos after the call, which is the bytes consumed because pos starts at
        // 0.
        std::size_t consumed;
    };
    const Case cases[] = {
        {"ascii", "a", U'a', false, 1},
        {"nul", std::string(1, '\0'), 0, false, 1},
        {"real U+FFFD", "\xEF\xBF\xBD", 0xFFFD, false, 3},
        {"four-byte", "\xF0\x9F\x98\x80", 0x1F600, false, 4},
        {"stray continuation", "\x80z", INVALID_SCALAR, true, 1},
        {"overlong", "\xC0\xAF", INVALID_SCALAR, true, 1},
        {"surrogate", "\xED\xA0\x80", INVALID_SCALAR, true, 3},
        {"above U+10FFFF", "\xF4\x90\x80\x80", INVALID_SCALAR, true, 4},
        {"truncated before ascii", "\xE2\x82z", INVALID_SCALAR, true, 2},
        {"truncated at end", "\xF0\x9F\x98", INVALID_SCALAR, true, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // decode_next takes pos by reference and advances it, so starting at 0 makes its final
        // value the length taken.
        std::size_t pos = 0;
        const Decoded d = decode_next(c.in, pos);
        EXPECT_EQ(d.scalar, c.scalar);
        EXPECT_EQ(d.malformed, c.malformed);
        EXPECT_EQ(pos, c.consumed);
    }
}

// scan_utf8 reports the length of the longest valid prefix and whether the text ends in the middle
// of a sequence. truncated is true only when the bytes simply run out after a lead. A wrong next
// byte, as in "ab", a lead, then 'z', is malformed, with valid 2 and truncated false.
TEST(Utf8Scan, StopsAtTheFirstBadByteAndTellsTruncationFromMalformed) {
    struct Case {
        const char* name;
        std::string in;
        // Bytes in the valid prefix; for "bad byte after an ascii run" that is the ten digits
        // before the bad byte.
        std::size_t valid;
        bool truncated;
    };
    const Case cases[] = {
        {"empty", "", 0, false},
        {"long ascii run", "0123456789abcdefghij", 20, false},
        {"mixed", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z", 11, false},
        {"bad byte after an ascii run", "0123456789\xFFrest", 10, false},
        {"cut after the lead", "ab\xE2", 2, true},
        {"cut after two of four", "ab\xF0\x9F", 2, true},
        {"bad second byte is not a cut", "ab\xE2z", 2, false},
        {"overlong three-byte", "\xE0\x80\xAF", 0, false},
        {"surrogate", "x\xED\xA0\x80", 1, false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", 0, false},
        {"lead F5", "\xF5\x80\x80\x80", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Utf8Scan scan = scan_utf8(c.in);
        EXPECT_EQ(scan.valid, c.valid);
        EXPECT_EQ(scan.truncated, c.truncated);
        // is_valid_utf8 must agree with the scan: text is valid exactly when the prefix covers
        // every byte, so empty text is valid.
        EXPECT_EQ(is_valid_utf8(c.in), c.valid == c.in.size());
    }
}

// The fixed seed 42 makes every run draw the same 20000 strings, so a failure can be reproduced.
TEST(Utf8Scan, AgreesWithTheDecoderOnRandomBytes) {
    // Oracle: text is valid exactly when the decoder finds nothing malformed.
    std::mt19937 rng(42);
    // Drawing from this small pool rather than all 256 byte values makes short random strings
    // repeat the same high bytes often.
    const unsigned char pool[] = {'a',  ' ',  0x80, 0x9F, 0xA0, 0xBF, 0xC2, 0xC0, 0xDF, 0xE0,
                                  0xE2, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF, 0x82, 0x90, 0x8F};
    for (int n = 0; n < 20000; ++n) {
        // rng() % 12 gives lengths 0 to 11, so empty strings are covered too.
        std::string s(rng() % 12, ' ');
        for (char& ch : s) ch = static_cast<char>(pool[rng() % sizeof pool]);
        // first_bad stays at s.size() when nothing is malformed, which is what scan_utf8 must
        // report for wholly valid text.
        std::size_t first_bad = s.size();
        // The loop has no increment of its own, because decode_next moves pos.
        for (std::size_t pos = 0; pos < s.size();) {
            const std::size_t start = pos;
            if (decode_next(s, pos).malformed) {
                // start is saved before the call because decode_next has already moved pos past
                // the bad sequence. A cut-off end is reported as malformed, so it counts as the
                // first bad offset.
                first_bad = start;
                break;
            }
        }
        SCOPED_TRACE(::testing::PrintToString(s));
        // ASSERT stops at the first mismatch, so one failing string is reported, with its bytes
        // printed by the trace.
        ASSERT_EQ(scan_utf8(s).valid, first_bad);
    }
}

// trim_white_space strips White_Space characters, multi-byte ones included, from both ends.
// is_blank must hold exactly when trimming leaves nothing. A lone truncated lead byte is not white
// space and is kept.
TEST(WhiteSpace, TrimsAndTellsBlankLinesOverUnicodeWhiteSpace) {
    struct Case {
        const char* name;
        std::string in;
        std::string trimmed;
    };
    const Case cases[] = {
        {"ascii", " \t a b \r\n", "a b"},
        {"no-break and ideographic spaces", "\xC2\xA0x\xE3\x80\x80", "x"},
        {"next line and line separator", "\xC2\x85x\xE2\x80\xA8", "x"},
        {"ogham space and narrow no-break", "\xE1\x9A\x80x\xE2\x80\xAF", "x"},
        {"U+200B and U+2060 are not white space", "\xE2\x80\x8Bx\xE2\x81\xA0", "\xE2\x80\x8Bx\xE2\x81\xA0"},
        {"all white space", " \xE2\x80\x8A\t", ""},
        {"a lone 0xC2 is kept", "x\xC2", "x\xC2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(trim_white_space(c.in), c.trimmed);
        EXPECT_EQ(is_blank(c.in), c.trimmed.empty());
    }
    // The byte-level test and the scalar test agree on every scalar value
    // below U+3001 (the last White_Space character is U+3000).
    for (char32_t c = 0; c <= 0x3001; ++c) {
        // Surrogates are not scalar values and have no UTF-8 form, so they are skipped.
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        std::string s;
        append_utf8(s, c);
        // The byte-level test counts c as white space when the span it reports from offset 0
        // reaches the end of the single encoded character.
        ASSERT_EQ(white_space_at(s, 0) == s.size(), is_white_space(c)) << static_cast<unsigned>(c);
    }
}

// Each input is checked in the default style, in Bare and in Typed. Bare leaves quotes,
// backslashes, marks, no-break spaces and unassigned or private-use code points as they are. It
// still escapes controls, DEL, C1 controls, format characters, the line and paragraph separators,
// and malformed bytes, the last as \x escapes.
TEST(Quote, EscapesWhatCouldHideOrReorderALineInBothStyles) {
    struct Case {
        const char* name;
        std::string in;
        std::string quoted;
        std::string bare;
    };
    const Case cases[] = {
        {"plain", "data.csv", "\"data.csv\"", "data.csv"},
        {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\"", "a\"b\\c"},
        {"short escapes", std::string("t\tn\nr\rz\0", 8), "\"t\\tn\\nr\\rz\\0\"", "t\\tn\\nr\\rz\\0"},
        {"escape and bell", "\x1b]0;x\x07", "\"\\u{1b}]0;x\\u{7}\"", "\\u{1b}]0;x\\u{7}"},
        {"DEL and C1", "\x7f\xC2\x9B", "\"\\u{7f}\\u{9b}\"", "\\u{7f}\\u{9b}"},
        {"byte-order mark", "\xEF\xBB\xBFx", "\"\\u{feff}x\"", "\\u{feff}x"},
        {"bidi override and isolate",
         "\xE2\x80\xAE"
         "a\xE2\x81\xA9",
         "\"\\u{202e}a\\u{2069}\"", "\\u{202e}a\\u{2069}"},
        {"neighbours of the bidi controls: a narrow space and an unassigned code point",
         "\xE2\x80\xA7\xE2\x80\xAF\xE2\x81\xA5", "\"\xE2\x80\xA7\\u{202f}\\u{2065}\"",
         "\xE2\x80\xA7\xE2\x80\xAF\xE2\x81\xA5"},
        {"combining acute",
         "a\xCC\x81"
         "b",
         "\"a\\u{301}b\"",
         "a\xCC\x81"
         "b"},
        {"variation selector, enclosing circle, spacing mark", "\xE2\x9D\xA4\xEF\xB8\x8F\xE2\x83\x9D\xE0\xA4\x83",
         "\"\xE2\x9D\xA4\\u{fe0f}\\u{20dd}\\u{903}\"", "\xE2\x9D\xA4\xEF\xB8\x8F\xE2\x83\x9D\xE0\xA4\x83"},
        {"unassigned, noncharacter, private use", "\xCD\xB8\xEF\xBF\xBF\xEE\x80\x80", "\"\\u{378}\\u{ffff}\\u{e000}\"",
         "\xCD\xB8\xEF\xBF\xBF\xEE\x80\x80"},
        {"no-break space, but not the space",
         "1 2\xC2\xA0"
         "3",
         "\"1 2\\u{a0}3\"",
         "1 2\xC2\xA0"
         "3"},
        {"zero-width space and soft hyphen",
         "a\xE2\x80\x8B"
         "b\xC2\xAD",
         "\"a\\u{200b}b\\u{ad}\"", "a\\u{200b}b\\u{ad}"},
        {"line and paragraph separators",
         "1\xE2\x80\xA8"
         "2\xE2\x80\xA9",
         "\"1\\u{2028}2\\u{2029}\"", "1\\u{2028}2\\u{2029}"},
        {"word joiner, tag and direction mark", "\xE2\x81\xA0\xF3\xA0\x80\x81\xE2\x80\x8F",
         "\"\\u{2060}\\u{e0001}\\u{200f}\"", "\\u{2060}\\u{e0001}\\u{200f}"},
        {"printable unicode", "caf\xC3\xA9 \xE2\x80\x94 \xEF\xBF\xBD", "\"caf\xC3\xA9 \xE2\x80\x94 \xEF\xBF\xBD\"",
         "caf\xC3\xA9 \xE2\x80\x94 \xEF\xBF\xBD"},
        {"malformed bytes", "a\xFF\xE2\x82", "\"a\\xff\\xe2\\x82\"", "a\\xff\\xe2\\x82"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The default style wraps the text in double quotes and escapes the quote and the
        // backslash. It also escapes marks, variation selectors, no-break and narrow spaces,
        // unassigned code points, noncharacters and private use.
        EXPECT_EQ(quote(c.in), c.quoted);
        EXPECT_EQ(quote(c.in, QuoteStyle::Bare), c.bare);
        // Short typed text is escaped as bare text, and a line that holds it
        // is written again unchanged.
        EXPECT_EQ(quote(c.in, QuoteStyle::Typed), c.bare);
        // Bare does not escape backslashes, so the escapes it has already written are not escaped
        // a second time.
        EXPECT_EQ(quote(c.bare, QuoteStyle::Bare), c.bare);
    }
}

TEST(Quote, CutsAQuotedValueAfterItsFirst200Characters) {
    const std::string a200(200, 'a');
    // Builds 200 copies of é (the two bytes named in the AsciiCase test), which is 400 bytes, so a
    // byte-based cut would fall halfway.
    const std::string e200 = [] {
        std::string s;
        for (int i = 0; i < 200; ++i) s += "\xC3\xA9";
        return s;
    }();
    struct Case {
        const char* name;
        std::string in;
        std::string typed;  // the Typed style; Quoted writes the same in double quotes
    };
    // In "a malformed sequence counts one", the two cut bytes count as one character though they
    // print as two \x escapes. The 199 'a' bring the count to 200, so 'b' is dropped.
    const Case cases[] = {
        {"200 characters stay whole", a200, a200},
        {"201 are cut", a200 + "b", a200 + "\u2026"},
        {"5 MB are cut", std::string(5'000'000, 'x'), std::string(200, 'x') + "\u2026"},
        {"characters, not bytes", e200 + "\xC3\xA9", e200 + "\u2026"},
        {"an escape as the last character kept", std::string(199, 'a') + "\x1b" + "bc",
         std::string(199, 'a') + "\\u{1b}\u2026"},
        {"a malformed sequence counts one", "\xE2\x82" + std::string(199, 'a') + "b",
         "\\xe2\\x82" + std::string(199, 'a') + "\u2026"},
        {"128 KiB of ESC", std::string(131071, '\x1b'),
         [] {
             std::string s;
             for (int i = 0; i < 200; ++i) s += "\\u{1b}";
             return s + "\u2026";
         }()},
    };
    // Quoted output must be exactly the Typed output inside double quotes, so both styles share
    // the cut and the escapes. For the ESC case that is 200 escapes plus the ellipsis, however
    // long the input.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(quote(c.in), "\"" + c.typed + "\"");
        EXPECT_EQ(quote(c.in, QuoteStyle::Typed), c.typed);
    }
    // Bare text (whole message lines) is never cut.
    EXPECT_EQ(quote(a200 + "bcd", QuoteStyle::Bare), a200 + "bcd");
}

// Known entries of the generated table, with the categories that put them
// there (or keep them out), and both ends of a few ranges.
TEST(EscapedInQuotes, HoldsTheMarksAndTheNonPrintableCharacters) {
    struct Case {
        char32_t c;
        bool escaped;
    };
    // Neighbours such as 0x036F and 0x0370, or 0xFE0F and 0xFE10, sit on either side of a range
    // edge, so an off-by-one in the table flips one of them.
    const Case cases[] = {
        {0x0000, true},    // Cc
        {0x001F, true},    // Cc
        {0x0020, false},   // the space
        {0x0041, false},   // Lu
        {0x007E, false},   // Sm
        {0x007F, true},    // Cc
        {0x009F, true},    // Cc
        {0x00A0, true},    // Zs
        {0x00A1, false},   // Po
        {0x00AD, true},    // Cf
        {0x00E9, false},   // Ll, precomposed
        {0x02FF, false},   // Sk, just below the combining marks
        {0x0300, true},    // Mn
        {0x0301, true},    // Mn
        {0x036F, true},    // Mn
        {0x0370, false},   // Lu
        {0x0377, false},   // Ll
        {0x0378, true},    // Cn
        {0x0903, true},    // Mc
        {0x0904, false},   // Lo
        {0x1680, true},    // Zs
        {0x200B, true},    // Cf
        {0x2010, false},   // Pd
        {0x202F, true},    // Zs
        {0x2065, true},    // Cn
        {0x20DD, true},    // Me
        {0x20AC, false},   // Sc
        {0x3000, true},    // Zs
        {0xD800, true},    // Cs
        {0xDFFF, true},    // Cs
        {0xE000, true},    // Co
        {0xF8FF, true},    // Co
        {0xF900, false},   // Lo
        {0xFE0E, true},    // Mn
        {0xFE0F, true},    // Mn
        {0xFE10, false},   // Po
        {0xFDD0, true},    // Cn, noncharacter
        {0xFFFC, false},   // So
        {0xFFFD, false},   // So
        {0xFFFE, true},    // Cn, noncharacter
        {0xFFFF, true},    // Cn, noncharacter
        {0x10000, false},  // Lo
        {0x1F600, false},  // So
        {0x1F3FB, false},  // Sk, an emoji modifier
        {0xE0001, true},   // Cf
        {0xE0100, true},   // Mn
        {0xF0000, true},   // Co
        {0x10FFFD, true},  // Co
        {0x10FFFF, true},  // Cn, noncharacter
    };
    // The hex value is printed on failure, so a wrong entry names its code point.
    for (const auto& c : cases)
        EXPECT_EQ(is_escaped_in_quotes(c.c), c.escaped) << std::hex << static_cast<unsigned>(c.c);
}

TEST(EscapedInQuotes, TableIsAscendingAndApart) {
    // The checks below require sorted, disjoint, inclusive lo..hi ranges within U+0000..U+10FFFF.
    const auto table = detail::QUOTE_ESCAPED;
    ASSERT_FALSE(table.empty());
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_LE(table[i].lo, table[i].hi) << i;
        EXPECT_LE(table[i].hi, 0x10FFFFu) << i;
        if (i > 0) {
            // hi is at most 0x10FFFF, so hi + 1 cannot wrap. For example, ranges 0x300..0x36F and
            // 0x370..0x377 fail, because 0x370 is not greater than 0x36F + 1.
            EXPECT_GT(table[i].lo, table[i - 1].hi + 1) << i;  // adjacent ranges would be one
        }
    }
}

// Both ends of every range and their outside neighbours: the format
// characters (category Cf) and the two separators are hidden, the spaces,
// marks and unassigned code points around them are not.
TEST(HiddenFormat, HoldsTheFormatCharactersAndTheLineSeparators) {
    struct Case {
        char32_t c;
        bool hidden;
    };
    // The cases pair range ends with the code points just outside them, such as 0x00AC, 0x00AD and
    // 0x00AE, or 0x2064 and 0x2065.
    const Case cases[] = {
        {0x0000, false},  {0x001B, false},   {0x007F, false}, {0x009B, false},  {0x00AC, false}, {0x00AD, true},
        {0x00AE, false},  {0x05FF, false},   {0x0600, true},  {0x0605, true},   {0x0606, false}, {0x061C, true},
        {0x06DD, true},   {0x070F, true},    {0x0890, true},  {0x0891, true},   {0x08E2, true},  {0x180E, true},
        {0x180D, false},  {0x200A, false},   {0x200B, true},  {0x200D, true},   {0x200F, true},  {0x2010, false},
        {0x2027, false},  {0x2028, true},    {0x2029, true},  {0x202A, true},   {0x202E, true},  {0x202F, false},
        {0x205F, false},  {0x2060, true},    {0x2064, true},  {0x2065, false},  {0x2066, true},  {0x2069, true},
        {0x206F, true},   {0x2070, false},   {0xFEFE, false}, {0xFEFF, true},   {0xFFF8, false}, {0xFFF9, true},
        {0xFFFB, true},   {0xFFFC, false},   {0xFFFD, false}, {0x110BD, true},  {0x110CD, true}, {0x13430, true},
        {0x1343F, true},  {0x13440, false},  {0x1BCA0, true}, {0x1BCA3, true},  {0x1D173, true}, {0x1D17A, true},
        {0x1D17B, false}, {0xE0000, false},  {0xE0001, true}, {0xE0002, false}, {0xE0020, true}, {0xE007F, true},
        {0xE0080, false}, {0x10FFFF, false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_hidden_format(c.c), c.hidden) << std::hex << static_cast<unsigned>(c.c);
}

// Only A to Z fold onto a to z. '@' (0x40) and '`' (0x60), like '[' (0x5B) and '{' (0x7B), differ
// by the same 0x20 as case pairs but are not letters, so they must stay unequal.
TEST(AsciiCase, ComparesAndLowersAsciiLettersOnly) {
    struct Case {
        std::string a, b;
        bool equal;
    };
    const Case cases[] = {
        {"inf", "INF", true},
        {"NaN", "nan", true},
        {"PnG", "png", true},
        {"png", "pngx", false},
        {"@", "`", false},
        {"[", "{", false},
        {"\xC3\x89", "\xC3\xA9", false},  // É and é: not ASCII
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a + " vs " + c.b);
        EXPECT_EQ(equals_ascii_ci(c.a, c.b), c.equal);
        // Swapping the arguments checks that the comparison is symmetric, including for strings of
        // different length.
        EXPECT_EQ(equals_ascii_ci(c.b, c.a), c.equal);
    }
    // Only the ASCII letters change; the digit, the dot and the two bytes of É pass through
    // unchanged.
    EXPECT_EQ(to_ascii_lower("MP4.\xC3\x89Z"), "mp4.\xC3\x89z");
}

}  // namespace
}  // namespace vexlor_core
