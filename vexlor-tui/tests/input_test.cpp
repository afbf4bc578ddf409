/*
 * Tests the input decoder by feeding it byte strings and draining events with next(). Each table
 * case is checked twice: once fed whole, and once one byte at a time, with a flush() at the end
 * that releases anything held back. The key, named, ch and mouse helpers build the expected
 * events. Separate tests check that an unfinished sequence waits for more bytes or a flush, and
 * that an overlong CSI does not stall later input.
 */
#include "vexlor_tui/input.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexlor_tui {
namespace {

using K = KeyCode::Kind;
using M = KeyModifiers;

// Defaults to a press with no modifiers, so most expectations only name the code.
KeyEvent key(KeyCode code, KeyModifiers mods = M::None, KeyKind kind = KeyKind::Press) {
    return KeyEvent{code, mods, kind};
}
KeyEvent named(K k, KeyModifiers mods = M::None) { return key(KeyCode::named(k), mods); }
KeyEvent ch(char32_t c, KeyModifiers mods = M::None) { return key(KeyCode::character(c), mods); }
MouseEvent mouse(MouseKind kind, MouseButton b, std::uint16_t col, std::uint16_t row, KeyModifiers mods = M::None) {
    return MouseEvent{kind, b, col, row, mods};
}

// Without the final flush, a trailing lone ESC or partial sequence stays inside the decoder and
// yields no event. The "lone Esc" and "Esc Esc" cases depend on the default of true.
std::vector<Event> decode_all(const std::string& bytes, bool flush = true) {
    InputDecoder d;
    d.feed(bytes);
    std::vector<Event> out;
    while (auto e = d.next()) out.push_back(*e);
    if (flush) {
        d.flush();
        while (auto e = d.next()) out.push_back(*e);
    }
    return out;
}

struct Case {
    const char* name;
    std::string bytes;
    std::vector<Event> expected;
};

// The byte-by-byte pass drains after every single byte, so the decoder must carry partial escape
// sequences and partial UTF-8 across feed() calls. It must also not emit an ESC early when the
// rest of its sequence has not arrived yet.
void run_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decode_all(c.bytes), c.expected);
        // Bytes split anywhere give the same events.
        InputDecoder d;
        std::vector<Event> split;
        for (char b : c.bytes) {
            d.feed(std::string(1, b));
            while (auto e = d.next()) split.push_back(*e);
        }
        d.flush();
        while (auto e = d.next()) split.push_back(*e);
        EXPECT_EQ(split, c.expected);
    }
}

// Modifier parameters follow xterm's 1 + bitmask (Shift 1, Alt 2, Ctrl 4). So ";2" is Shift, ";7"
// is 1+2+4, giving Alt|Ctrl, and "3;5~" is Ctrl+Delete. Control bytes map to Ctrl letters: 0x01 is
// a, 0x1a is z, NUL is space. In CSI u, 113 is 'q' and ":2"/":3" mark repeat and release. In
// modifyOtherKeys, 99 is 'c' with 5 meaning Ctrl.
TEST(InputDecoder, Keys) {
    const auto S = M::Shift;
    const auto A = M::Alt;
    const auto C = M::Ctrl;
    run_cases({
        {"plain letter", "q", {ch('q')}},
        {"upper case carries Shift", "Q", {ch('Q', S)}},
        {"symbols", "+=-[]r", {ch('+'), ch('='), ch('-'), ch('['), ch(']'), ch('r')}},
        {"space", " ", {ch(' ')}},
        {"UTF-8 character", "\xc3\xa9\xe2\x82\xac", {ch(U'\u00e9'), ch(U'\u20ac')}},
        {"Ctrl-C", "\x03", {ch('c', C)}},
        {"Ctrl-A and Ctrl-Z", std::string("\x01\x1a"), {ch('a', C), ch('z', C)}},
        {"Ctrl-space", std::string(1, '\0'), {ch(' ', C)}},
        {"Enter (CR and LF)", "\r\n", {named(K::Enter), named(K::Enter)}},
        {"Tab", "\t", {named(K::Tab)}},
        {"Backspace (DEL and BS)", "\x7f\x08", {named(K::Backspace), named(K::Backspace)}},
        {"lone Esc", "\x1b", {named(K::Esc)}},
        {"Esc Esc", "\x1b\x1b", {named(K::Esc), named(K::Esc)}},
        {"Alt+x", "\x1bx", {ch('x', A)}},
        {"arrows (CSI)", "\x1b[A\x1b[B\x1b[C\x1b[D", {named(K::Up), named(K::Down), named(K::Right), named(K::Left)}},
        {"arrows (SS3)", "\x1bOA\x1bOB\x1bOC\x1bOD", {named(K::Up), named(K::Down), named(K::Right), named(K::Left)}},
        {"Shift+arrows",
         "\x1b[1;2A\x1b[1;2B\x1b[1;2C\x1b[1;2D",
         {named(K::Up, S), named(K::Down, S), named(K::Right, S), named(K::Left, S)}},
        {"Ctrl+Alt+Left", "\x1b[1;7D", {named(K::Left, A | C)}},
        {"Home End (CSI, SS3, tilde)",
         "\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1~\x1b[4~\x1b[7~\x1b[8~",
         {named(K::Home), named(K::End), named(K::Home), named(K::End), named(K::Home), named(K::End), named(K::Home),
          named(K::End)}},
        {"Insert Delete PageUp PageDown",
         "\x1b[2~\x1b[3~\x1b[5~\x1b[6~\x1b[3;5~",
         {named(K::Insert), named(K::Delete), named(K::PageUp), named(K::PageDown), named(K::Delete, C)}},
        {"F keys",
         "\x1bOP\x1b[1;2Q\x1b[15~\x1b[17~\x1b[24~",
         {key(KeyCode::function(1)), key(KeyCode::function(2), S), key(KeyCode::function(5)), key(KeyCode::function(6)),
          key(KeyCode::function(12))}},
        {"BackTab", "\x1b[Z", {named(K::BackTab, S)}},
        {"modifyOtherKeys", "\x1b[27;5;99~", {ch('c', C)}},
        {"CSI u press, repeat, release",
         "\x1b[113u\x1b[113;1:2u\x1b[113;1:3u\x1b[99;5u",
         {ch('q'), key(KeyCode::character('q'), M::None, KeyKind::Repeat),
          key(KeyCode::character('q'), M::None, KeyKind::Release), ch('c', C)}},
        {"CSI u named", "\x1b[27u\x1b[13u", {named(K::Esc), named(K::Enter)}},
        {"focus", "\x1b[I\x1b[O", {FocusEvent{true}, FocusEvent{false}}},
    });
}

// The button code packs the event. Adding 32 marks motion: 32 is a left drag and 35 (32+3, no
// button) is a plain move. 64 to 67 are the four wheel directions. Bits 4, 8 and 16 are Shift, Alt
// and Ctrl, so 36 is a Shift drag and 24 is Alt|Ctrl. Reported cells are 1-based and decoded
// 0-based: 10;5 becomes column 9, row 4.
TEST(InputDecoder, MouseReports) {
    using MK = MouseKind;
    using MB = MouseButton;
    // In urxvt the code is offset by 32, so 32 is a left press and 35 is a release. In X10 every
    // byte is offset by 32: ' ' is button 0, '*' (42) is column 10, which becomes 9, and '%' (37)
    // is row 5, which becomes 4.
    run_cases({
        // SGR (1006): ESC [ < b ; x ; y M|m, 1-based cells.
        {"SGR left press and release",
         "\x1b[<0;10;5M\x1b[<0;10;5m",
         {mouse(MK::Down, MB::Left, 9, 4), mouse(MK::Up, MB::Left, 9, 4)}},
        {"SGR middle and right",
         "\x1b[<1;1;1M\x1b[<2;3;4M\x1b[<2;3;4m",
         {mouse(MK::Down, MB::Middle, 0, 0), mouse(MK::Down, MB::Right, 2, 3), mouse(MK::Up, MB::Right, 2, 3)}},
        {"SGR left drag", "\x1b[<32;11;5M", {mouse(MK::Drag, MB::Left, 10, 4)}},
        {"SGR motion without button", "\x1b[<35;80;24M", {mouse(MK::Moved, MB::Left, 79, 23)}},
        {"SGR wheel",
         "\x1b[<64;2;2M\x1b[<65;2;2M\x1b[<66;2;2M\x1b[<67;2;2M",
         {mouse(MK::ScrollUp, MB::Left, 1, 1), mouse(MK::ScrollDown, MB::Left, 1, 1),
          mouse(MK::ScrollLeft, MB::Left, 1, 1), mouse(MK::ScrollRight, MB::Left, 1, 1)}},
        {"SGR shift drag, ctrl+alt press",
         "\x1b[<36;5;6M\x1b[<24;5;6M",
         {mouse(MK::Drag, MB::Left, 4, 5, M::Shift), mouse(MK::Down, MB::Left, 4, 5, M::Alt | M::Ctrl)}},
        {"SGR beyond X10's 223 columns", "\x1b[<0;300;120M", {mouse(MK::Down, MB::Left, 299, 119)}},
        {"SGR column 0 stays 0", "\x1b[<0;0;0M", {mouse(MK::Down, MB::Left, 0, 0)}},
        {"SGR extra buttons dropped", "\x1b[<128;1;1Mq", {ch('q')}},
        // urxvt (1015): ESC [ b+32 ; x ; y M
        {"urxvt press, release, drag, motion",
         "\x1b[32;10;5M\x1b[35;10;5M\x1b[64;12;5M\x1b[67;1;2M",
         {mouse(MK::Down, MB::Left, 9, 4), mouse(MK::Up, MB::Left, 9, 4), mouse(MK::Drag, MB::Left, 11, 4),
          mouse(MK::Moved, MB::Left, 0, 1)}},
        {"urxvt wheel",
         "\x1b[96;3;3M\x1b[97;3;3M",
         {mouse(MK::ScrollUp, MB::Left, 2, 2), mouse(MK::ScrollDown, MB::Left, 2, 2)}},
        // X10: ESC [ M b x y, bytes offset by 32.
        {"X10 press, release, drag, motion",
         "\x1b[M *%\x1b[M#*%\x1b[M@+%\x1b[MC!!",
         {mouse(MK::Down, MB::Left, 9, 4), mouse(MK::Up, MB::Left, 9, 4), mouse(MK::Drag, MB::Left, 10, 4),
          mouse(MK::Moved, MB::Left, 0, 0)}},
        {"X10 wheel and right button",
         "\x1b[M`!!\x1b[Ma!!\x1b[M\"!!",
         {mouse(MK::ScrollUp, MB::Left, 0, 0), mouse(MK::ScrollDown, MB::Left, 0, 0),
          mouse(MK::Down, MB::Right, 0, 0)}},
    });
}

// Each bad sequence yields nothing, and the 'q' after it still decodes. A control byte inside a
// CSI abandons the CSI and is then decoded on its own as Ctrl-C.
TEST(InputDecoder, MalformedInputIsDropped) {
    run_cases({
        {"unknown CSI final", "\x1b[5zq", {ch('q')}},
        {"private CSI form", "\x1b[?1;2cq", {ch('q')}},
        {"SGR with two fields", "\x1b[<0;5Mq", {ch('q')}},
        {"control byte inside CSI", "\x1b[1\x03q", {ch('c', M::Ctrl), ch('q')}},
        {"stray continuation byte", "\x80q", {ch('q')}},
        {"truncated UTF-8 before ASCII", "\xe2\x82q", {ch('q')}},
        {"unknown SS3", "\x1bOzq", {ch('q')}},
    });
}

// pending() reports bytes held back for a possible sequence. It clears once the report completes.
TEST(InputDecoder, UnfinishedSequenceWaits) {
    InputDecoder d;
    d.feed("\x1b[<0;10");
    EXPECT_FALSE(d.next());
    EXPECT_TRUE(d.pending());
    d.feed(";5M");
    EXPECT_EQ(d.next(), Event(mouse(MouseKind::Down, MouseButton::Left, 9, 4)));
    EXPECT_FALSE(d.pending());

    // Nothing more came: the held-back ESC [ is Esc then "[".
    d.feed("\x1b[");
    // "ESC [" alone could still begin a sequence, so next() waits. Only flush() settles it as Esc
    // followed by '['.
    EXPECT_FALSE(d.next());
    d.flush();
    EXPECT_EQ(d.next(), Event(named(K::Esc)));
    EXPECT_EQ(d.next(), Event(ch('[')));
    EXPECT_FALSE(d.next());
}

// The 100 parameter digits go past whatever length the decoder accepts. Only the last event is
// checked; what the cut-off prefix turned into is left open.
TEST(InputDecoder, EndlessSequenceIsCutOff) {
    // A CSI that never ends does not hold the input forever.
    std::string bytes = "\x1b[";
    bytes += std::string(100, '1');
    bytes += "q";
    InputDecoder d;
    d.feed(bytes);
    std::vector<Event> got;
    while (auto e = d.next()) got.push_back(*e);
    // Guards the back() call below against an empty result.
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back(), Event(ch('q')));
}

}  // namespace
}  // namespace vexlor_tui
