// Terminal input: the events the viewer reacts to (keys, mouse, resize,
// focus) and the decoder that turns the bytes a terminal sends into them.
// Mouse reports are understood in the SGR (1006), urxvt (1015) and X10
// encodings; keys as plain bytes, CSI and SS3 sequences, xterm's
// modifyOtherKeys form and the CSI u form. Cells are 0-based.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace vexlor_tui {

// Modifier keys held with a key or mouse event, as a set of bits.
enum class KeyModifiers : std::uint8_t { None = 0, Shift = 1 << 0, Alt = 1 << 1, Ctrl = 1 << 2 };
constexpr KeyModifiers operator|(KeyModifiers a, KeyModifiers b) {
    return static_cast<KeyModifiers>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
constexpr bool has_modifier(KeyModifiers set, KeyModifiers m) {
    return (static_cast<std::uint8_t>(set) & static_cast<std::uint8_t>(m)) != 0;
}

// A key: a character or a named key.
struct KeyCode {
    enum class Kind : std::uint8_t {
        Char,
        Enter,
        Esc,
        Backspace,
        Tab,
        BackTab,
        Left,
        Right,
        Up,
        Down,
        Home,
        End,
        PageUp,
        PageDown,
        Insert,
        Delete,
        F,
    };
    Kind kind = Kind::Char;
    char32_t ch = 0;     // the character, for Char
    std::uint8_t f = 0;  // the function key number, for F

    static constexpr KeyCode character(char32_t c) { return {Kind::Char, c, 0}; }
    static constexpr KeyCode named(Kind k) { return {k, 0, 0}; }
    static constexpr KeyCode function(std::uint8_t n) { return {Kind::F, 0, n}; }
    constexpr bool is_char(char32_t c) const { return kind == Kind::Char && ch == c; }
    friend constexpr bool operator==(const KeyCode&, const KeyCode&) = default;
};

enum class KeyKind : std::uint8_t { Press, Repeat, Release };

struct KeyEvent {
    KeyCode code;
    KeyModifiers modifiers = KeyModifiers::None;
    KeyKind kind = KeyKind::Press;
    friend constexpr bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

enum class MouseButton : std::uint8_t { Left, Right, Middle };

enum class MouseKind : std::uint8_t { Down, Up, Drag, Moved, ScrollDown, ScrollUp, ScrollLeft, ScrollRight };

// A mouse report; `button` means something for Down, Up and Drag only.
struct MouseEvent {
    MouseKind kind = MouseKind::Moved;
    MouseButton button = MouseButton::Left;
    std::uint16_t column = 0;
    std::uint16_t row = 0;
    KeyModifiers modifiers = KeyModifiers::None;
    friend constexpr bool operator==(const MouseEvent&, const MouseEvent&) = default;
};

// The terminal's new size in cells.
struct ResizeEvent {
    std::uint16_t cols = 0;
    std::uint16_t rows = 0;
    friend constexpr bool operator==(const ResizeEvent&, const ResizeEvent&) = default;
};

// The terminal window gained or lost focus.
struct FocusEvent {
    bool gained = true;
    friend constexpr bool operator==(const FocusEvent&, const FocusEvent&) = default;
};

using Event = std::variant<KeyEvent, MouseEvent, ResizeEvent, FocusEvent>;

// Turns terminal input bytes into events. Bytes may arrive split anywhere;
// an unfinished sequence waits for the rest. Unknown or malformed sequences
// are dropped whole; a stray byte that starts nothing is dropped alone.
class InputDecoder {
public:
    // Appends bytes read from the terminal.
    void feed(std::string_view bytes);
    // The next complete event, or none when the bytes left are unfinished
    // (or there are none).
    std::optional<Event> next();
    // True when bytes of an unfinished sequence are held back.
    bool pending() const { return pos_ < buf_.size(); }
    // The held-back bytes were all there is (no more came within the escape
    // timeout): a lone ESC becomes the Esc key and the rest is decoded as
    // typed; the events become available through next().
    void flush();

private:
    std::string buf_;
    std::size_t pos_ = 0;
    std::deque<Event> ready_;
};

}  // namespace vexlor_tui
