/*
 * Turns raw terminal input bytes into key, mouse and focus events. InputDecoder::feed appends
 * bytes to a buffer, and next and flush read from the position pos_. Each step runs parse_one,
 * which sends ESC-led input to parse_escape and everything else to parse_utf8; each returns a
 * Parsed value. Incomplete leaves pos_ at the start of the partial sequence, so later bytes can
 * finish it. Finished events wait in ready_ and come out one per call to next; flush forces out
 * whatever is still buffered.
 */
#include "vexlor_tui/input.hpp"

#include <array>
#include <vector>

#include "vexlor_core/utf8.hpp"

namespace vexlor_tui {

namespace {

// What one attempt at the front of the input found.
struct Parsed {
    // Event means len bytes were consumed and produced an event, Skip means len bytes were
    // consumed with nothing to report, and Incomplete means nothing was consumed and more bytes
    // are needed.
    enum class Kind : std::uint8_t { Event, Skip, Incomplete };
    Kind kind = Kind::Incomplete;
    std::size_t len = 0;  // bytes consumed (Event, Skip)
    std::optional<Event> event;

    // Incomplete keeps len at 0, so a caller that advanced by len would still stay put.
    static Parsed incomplete() { return {}; }
    static Parsed skip(std::size_t n) { return {Kind::Skip, n, std::nullopt}; }
    static Parsed of(std::size_t n, Event e) { return {Kind::Event, n, std::move(e)}; }
};

constexpr char ESC = '\x1b';
// No terminal report is longer; a longer "sequence" is garbage.
constexpr std::size_t MAX_SEQUENCE = 64;

KeyEvent key(KeyCode code, KeyModifiers mods = KeyModifiers::None, KeyKind kind = KeyKind::Press) {
    return KeyEvent{code, mods, kind};
}

KeyCode named(KeyCode::Kind k) { return KeyCode::named(k); }

// xterm's modifier parameter: 1 + (1 shift, 2 alt, 4 ctrl, 8 meta/super ignored).
KeyModifiers modifiers_from_param(unsigned p) {
    // An omitted parameter parses as 0 and is treated like 1, meaning no modifiers. For example, p
    // = 6 gives bits 5, which is Shift | Ctrl; bit 8 never maps to anything.
    const unsigned bits = p > 0 ? p - 1 : 0;
    KeyModifiers m = KeyModifiers::None;
    if (bits & 1) m = m | KeyModifiers::Shift;
    if (bits & 2) m = m | KeyModifiers::Alt;
    if (bits & 4) m = m | KeyModifiers::Ctrl;
    return m;
}

// The key of a character typed alone (no escape in front).
KeyEvent key_of_char(char32_t c) {
    // Tab, Enter and Backspace bytes are caught here before the control-letter range below, so
    // 0x08, 0x09, 0x0A and 0x0D never come out as Ctrl+h, i, j or m.
    switch (c) {
        case '\r':
        case '\n':
            return key(named(KeyCode::Kind::Enter));
        case '\t':
            return key(named(KeyCode::Kind::Tab));
        case 0x7F:
        case 0x08:
            return key(named(KeyCode::Kind::Backspace));
        case 0x1B:
            return key(named(KeyCode::Kind::Esc));
        case 0x00:
            return key(KeyCode::character(' '), KeyModifiers::Ctrl);
        default:
            break;
    }
    // Control bytes map back to their letter. For example, 0x03 becomes 'a' + 2 = 'c' with Ctrl,
    // and 0x1C to 0x1F become Ctrl+'4' to '7'. Uppercase letters get Shift added.
    if (c >= 0x01 && c <= 0x1A) return key(KeyCode::character(U'a' + (c - 1)), KeyModifiers::Ctrl);
    if (c >= 0x1C && c <= 0x1F) return key(KeyCode::character(U'4' + (c - 0x1C)), KeyModifiers::Ctrl);
    if (c >= U'A' && c <= U'Z') return key(KeyCode::character(c), KeyModifiers::Shift);
    return key(KeyCode::character(c));
}

// The key a numbered code stands for in the CSI u and modifyOtherKeys forms.
KeyCode key_of_code(unsigned code) {
    // Any code not listed becomes the character with that scalar value.
    switch (code) {
        case 9:
            return named(KeyCode::Kind::Tab);
        case 13:
            return named(KeyCode::Kind::Enter);
        case 27:
            return named(KeyCode::Kind::Esc);
        case 127:
        case 8:
            return named(KeyCode::Kind::Backspace);
        default:
            return KeyCode::character(static_cast<char32_t>(code));
    }
}

// One UTF-8 character at the front; Skip for a malformed one.
Parsed parse_utf8(std::string_view s) {
    // The caller guarantees s is not empty. The lead byte fixes the length: a continuation byte or
    // a byte from 0xF8 up gives need 0, and the single byte is skipped.
    const auto lead = static_cast<unsigned char>(s[0]);
    const std::size_t need = lead < 0x80           ? 1
                             : (lead >> 5) == 0x6  ? 2
                             : (lead >> 4) == 0xE  ? 3
                             : (lead >> 3) == 0x1E ? 4
                                                   : 0;
    if (need == 0) return Parsed::skip(1);
    // This stops at the first byte that is not a continuation and skips only the bytes before it,
    // so that byte is parsed again. For example, "\xC3A" skips 1 byte and then yields 'A'.
    for (std::size_t i = 1; i < need; ++i) {
        if (i >= s.size()) return Parsed::incomplete();
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return Parsed::skip(i);
    }
    std::size_t pos = 0;
    const vexlor_core::Decoded d = vexlor_core::decode_next(s.substr(0, need), pos);
    // Whatever decode_next flags as malformed drops all need bytes at once.
    if (d.malformed) return Parsed::skip(need);
    return Parsed::of(need, key_of_char(d.scalar));
}

// The mouse event of an xterm button code `cb` (after removing the 32 offset
// of the X10 and urxvt forms) at 1-based (x, y). Release is the SGR final
// 'm'. None for buttons the viewer does not know (8 to 11).
std::optional<MouseEvent> mouse_of(unsigned cb, unsigned x, unsigned y, bool release) {
    MouseEvent e;
    // Converts the 1-based terminal position to 0-based; 0 stays 0 and large values clamp. For
    // example, x = 1 gives 0 and x = 70000 gives 65535.
    const auto cell = [](unsigned v) -> std::uint16_t {
        return v == 0 ? 0 : static_cast<std::uint16_t>(v > 65536 ? 65535 : v - 1);
    };
    e.column = cell(x);
    e.row = cell(y);
    if (cb & 4) e.modifiers = e.modifiers | KeyModifiers::Shift;
    if (cb & 8) e.modifiers = e.modifiers | KeyModifiers::Alt;
    if (cb & 16) e.modifiers = e.modifiers | KeyModifiers::Ctrl;
    // The low two bits pick Left, Middle or Right; 3 means no button.
    const unsigned base = cb & 3;
    constexpr std::array<MouseButton, 3> BUTTONS{MouseButton::Left, MouseButton::Middle, MouseButton::Right};
    // Bit 128 marks buttons 8 to 11, which are rejected before the wheel bit is looked at.
    if (cb & 128) return std::nullopt;
    if (cb & 64) {
        constexpr std::array<MouseKind, 4> WHEEL{MouseKind::ScrollUp, MouseKind::ScrollDown, MouseKind::ScrollLeft,
                                                 MouseKind::ScrollRight};
        if (release) return std::nullopt;  // SGR reports no wheel release; ignore one that does
        // For wheel codes, base 0 to 3 selects up, down, left or right.
        e.kind = WHEEL[base];
        return e;
    }
    if (release) {
        e.kind = MouseKind::Up;
        // A release that names no button (base 3) is reported as Left.
        e.button = base < 3 ? BUTTONS[base] : MouseButton::Left;
        return e;
    }
    // Bit 32 marks motion. Without a button (base 3) it is a plain move; otherwise it is a drag of
    // that button.
    if (cb & 32) {
        if (base == 3) {
            e.kind = MouseKind::Moved;
        } else {
            e.kind = MouseKind::Drag;
            e.button = BUTTONS[base];
        }
        return e;
    }
    if (base == 3) {
        // X10 and urxvt say "released" without saying which button.
        e.kind = MouseKind::Up;
        e.button = MouseButton::Left;
    } else {
        e.kind = MouseKind::Down;
        e.button = BUTTONS[base];
    }
    return e;
}

// Splits CSI parameters "a;b:c;d" into numbers; sub-parameters (after ':')
// go to `subs` for the parameter they follow. False on anything else.
bool split_params(std::string_view p, std::vector<unsigned>& params, std::vector<unsigned>& subs) {
    // params and subs always grow together, so subs[i] is the sub-parameter of params[i], and an
    // empty string yields one 0. For example, "1;5:3" gives params {1,5} and subs {0,3}.
    params.assign(1, 0);
    subs.assign(1, 0);
    bool in_sub = false;
    for (char ch : p) {
        if (ch >= '0' && ch <= '9') {
            unsigned& v = in_sub ? subs.back() : params.back();
            // The value is checked before it grows, which keeps each number below about a million
            // and far from unsigned overflow.
            if (v > 100000) return false;
            v = v * 10 + static_cast<unsigned>(ch - '0');
        } else if (ch == ';') {
            params.push_back(0);
            subs.push_back(0);
            in_sub = false;
        } else if (ch == ':') {
            if (in_sub) return false;  // only the first sub-parameter is used (event type, alternate key)
            in_sub = true;
        } else {
            return false;
        }
    }
    return true;
}

// A complete CSI sequence: `params` between "ESC [" and the final byte.
std::optional<Event> csi_event(std::string_view params, char final_byte) {
    // SGR mouse input must carry exactly three numbers: button, column and row.
    if (!params.empty() && params[0] == '<') {
        // SGR mouse: ESC [ < b ; x ; y (M | m)
        if (final_byte != 'M' && final_byte != 'm') return std::nullopt;
        std::vector<unsigned> p, subs;
        if (!split_params(params.substr(1), p, subs) || p.size() != 3) return std::nullopt;
        if (auto m = mouse_of(p[0], p[1], p[2], final_byte == 'm')) return *m;
        return std::nullopt;
    }
    // A leading '?', '>' or '=' lies outside '0'..';' and ends here; the ':' and ';' separators
    // lie inside that range.
    if (!params.empty() && (params[0] < '0' || params[0] > ';'))
        return std::nullopt;  // private forms we never asked for
    std::vector<unsigned> p, subs;
    if (!split_params(params, p, subs)) return std::nullopt;
    // The second parameter gives the modifiers and its sub-parameter gives the event kind. For
    // example, "1;5:3" with 'A' is Up, Ctrl, Release.
    const KeyModifiers mods = p.size() >= 2 ? modifiers_from_param(p[1]) : KeyModifiers::None;
    const auto kind_of = [](unsigned sub) {
        return sub == 2 ? KeyKind::Repeat : sub == 3 ? KeyKind::Release : KeyKind::Press;
    };
    const KeyKind kind = subs.size() >= 2 ? kind_of(subs[1]) : KeyKind::Press;
    switch (final_byte) {
        case 'A':
            return key(named(KeyCode::Kind::Up), mods, kind);
        case 'B':
            return key(named(KeyCode::Kind::Down), mods, kind);
        case 'C':
            return key(named(KeyCode::Kind::Right), mods, kind);
        case 'D':
            return key(named(KeyCode::Kind::Left), mods, kind);
        case 'H':
            return key(named(KeyCode::Kind::Home), mods, kind);
        case 'F':
            return key(named(KeyCode::Kind::End), mods, kind);
        case 'P':
            return key(KeyCode::function(1), mods, kind);
        case 'Q':
            return key(KeyCode::function(2), mods, kind);
        case 'R':
            return key(KeyCode::function(3), mods, kind);
        case 'S':
            return key(KeyCode::function(4), mods, kind);
        case 'Z':
            // Back-tab always carries Shift, on top of any modifiers reported.
            return key(named(KeyCode::Kind::BackTab), KeyModifiers::Shift | mods, kind);
        case 'I':
            // Focus reports only count with no parameters, so "1;5I" yields nothing.
            if (params.empty()) return FocusEvent{true};
            return std::nullopt;
        case 'O':
            if (params.empty()) return FocusEvent{false};
            return std::nullopt;
        case 'M': {
            // urxvt mouse: ESC [ b ; x ; y M, b with the X10 offset of 32
            if (p.size() != 3 || p[0] < 32) return std::nullopt;
            if (auto m = mouse_of(p[0] - 32, p[1], p[2], false)) return *m;
            return std::nullopt;
        }
        case 'u': {
            // CSI code[:alternates] ; modifiers[:event] u
            if (p[0] == 0) return std::nullopt;
            KeyCode code = key_of_code(p[0]);
            KeyModifiers m = mods;
            if (code.kind == KeyCode::Kind::Char && code.ch >= U'A' && code.ch <= U'Z') m = m | KeyModifiers::Shift;
            return key(code, m, kind);
        }
        case '~': {
            // This form never carries an event kind, so it is always a press. For example,
            // "27;5;97" with '~' gives 'a' with Ctrl.
            if (p[0] == 27 && p.size() == 3) {
                // xterm modifyOtherKeys: ESC [ 27 ; modifiers ; code ~
                if (p[2] == 0) return std::nullopt;
                return key(key_of_code(p[2]), modifiers_from_param(p[1]));
            }
            switch (p[0]) {
                case 1:
                case 7:
                    return key(named(KeyCode::Kind::Home), mods, kind);
                case 2:
                    return key(named(KeyCode::Kind::Insert), mods, kind);
                case 3:
                    return key(named(KeyCode::Kind::Delete), mods, kind);
                case 4:
                case 8:
                    return key(named(KeyCode::Kind::End), mods, kind);
                case 5:
                    return key(named(KeyCode::Kind::PageUp), mods, kind);
                case 6:
                    return key(named(KeyCode::Kind::PageDown), mods, kind);
                default:
                    break;
            }
            // F1-F5 are 11-15, F6-F10 17-21, F11-F12 23-24.
            constexpr std::array<std::pair<unsigned, std::uint8_t>, 12> FKEYS{{{11, 1},
                                                                               {12, 2},
                                                                               {13, 3},
                                                                               {14, 4},
                                                                               {15, 5},
                                                                               {17, 6},
                                                                               {18, 7},
                                                                               {19, 8},
                                                                               {20, 9},
                                                                               {21, 10},
                                                                               {23, 11},
                                                                               {24, 12}}};
            // A linear scan; numbers between the listed ones, such as 16 or 22, fall through to
            // nothing.
            for (const auto& [num, f] : FKEYS)
                if (p[0] == num) return key(KeyCode::function(f), mods, kind);
            return std::nullopt;
        }
        default:
            return std::nullopt;
    }
}

// The input at the front of `s`, which starts with ESC.
Parsed parse_escape(std::string_view s) {
    // Precondition: s[0] is ESC. A lone ESC waits, since it may begin a sequence.
    if (s.size() == 1) return Parsed::incomplete();
    const char second = s[1];
    if (second == '[') {
        if (s.size() == 2) return Parsed::incomplete();
        // The X10 form has six fixed raw bytes and no final byte, so it is handled before the
        // generic loop. That loop would otherwise take 'M' as the final byte with empty
        // parameters.
        if (s[2] == 'M') {
            // X10 mouse: ESC [ M b x y, each byte with an offset of 32
            if (s.size() < 6) return Parsed::incomplete();
            const auto b = static_cast<unsigned char>(s[3]);
            const auto x = static_cast<unsigned char>(s[4]);
            const auto y = static_cast<unsigned char>(s[5]);
            if (b < 32 || x < 32 || y < 32) return Parsed::skip(6);
            if (auto m = mouse_of(b - 32u, x - 32u, y - 32u, false)) return Parsed::of(6, *m);
            return Parsed::skip(6);
        }
        // Parameter and intermediate bytes, then a final byte in 0x40-0x7E.
        for (std::size_t i = 2; i < s.size(); ++i) {
            const auto ch = static_cast<unsigned char>(s[i]);
            if (ch >= 0x40 && ch <= 0x7E) {
                if (auto e = csi_event(s.substr(2, i - 2), static_cast<char>(ch))) return Parsed::of(i + 1, *e);
                return Parsed::skip(i + 1);
            }
            // Skipping only up to i leaves the offending byte, such as a fresh ESC, to start the
            // next parse.
            if (ch < 0x20 || ch > 0x3F || i >= MAX_SEQUENCE) return Parsed::skip(i);  // broken: drop what came
        }
        return Parsed::incomplete();
    }
    if (second == 'O') {
        if (s.size() == 2) return Parsed::incomplete();
        // SS3 keys carry no modifiers; an unknown third byte consumes all three bytes.
        switch (s[2]) {
            case 'A':
                return Parsed::of(3, key(named(KeyCode::Kind::Up)));
            case 'B':
                return Parsed::of(3, key(named(KeyCode::Kind::Down)));
            case 'C':
                return Parsed::of(3, key(named(KeyCode::Kind::Right)));
            case 'D':
                return Parsed::of(3, key(named(KeyCode::Kind::Left)));
            case 'H':
                return Parsed::of(3, key(named(KeyCode::Kind::Home)));
            case 'F':
                return Parsed::of(3, key(named(KeyCode::Kind::End)));
            case 'P':
                return Parsed::of(3, key(KeyCode::function(1)));
            case 'Q':
                return Parsed::of(3, key(KeyCode::function(2)));
            case 'R':
                return Parsed::of(3, key(KeyCode::function(3)));
            case 'S':
                return Parsed::of(3, key(KeyCode::function(4)));
            default:
                return Parsed::skip(3);
        }
    }
    // Only the first ESC is consumed, so the second one starts the next parse, which may be a
    // sequence of its own.
    if (second == ESC) return Parsed::of(1, key(named(KeyCode::Kind::Esc)));
    // ESC and a character: that key with Alt.
    Parsed inner = parse_utf8(s.substr(1));
    if (inner.kind == Parsed::Kind::Incomplete) return inner;
    if (inner.kind == Parsed::Kind::Skip) return Parsed::skip(1);
    // parse_utf8 builds its events only through key_of_char, so the variant holds a KeyEvent.
    auto k = std::get<KeyEvent>(*inner.event);
    k.modifiers = k.modifiers | KeyModifiers::Alt;
    return Parsed::of(1 + inner.len, k);
}

Parsed parse_one(std::string_view s) {
    // Callers only call this with pos_ < buf_.size(), so s is never empty.
    if (s[0] == ESC) return parse_escape(s);
    return parse_utf8(s);
}

}  // namespace

void InputDecoder::feed(std::string_view bytes) {
    // The buffer is reset only when everything has been consumed; otherwise a partial sequence at
    // pos_ is kept and the new bytes extend it.
    if (pos_ > 0 && pos_ == buf_.size()) {
        buf_.clear();
        pos_ = 0;
    }
    buf_.append(bytes);
}

std::optional<Event> InputDecoder::next() {
    // Parsing stops as soon as one event is queued, or at an Incomplete front. A lone trailing ESC
    // therefore stays buffered until more bytes arrive or flush runs.
    while (ready_.empty() && pos_ < buf_.size()) {
        const Parsed p = parse_one(std::string_view(buf_).substr(pos_));
        if (p.kind == Parsed::Kind::Incomplete) break;
        pos_ += p.len;
        if (p.event) ready_.push_back(*p.event);
    }
    // Consumed bytes are erased only once more than 4096 have piled up, which bounds growth
    // without copying on every call.
    if (pos_ > 4096) {
        buf_.erase(0, pos_);
        pos_ = 0;
    }
    if (ready_.empty()) return std::nullopt;
    Event e = ready_.front();
    ready_.pop_front();
    return e;
}

void InputDecoder::flush() {
    while (pos_ < buf_.size()) {
        const std::string_view rest = std::string_view(buf_).substr(pos_);
        const Parsed p = parse_one(rest);
        // Complete input is drained the same way as in next, but all of it, not just up to the
        // first event.
        if (p.kind != Parsed::Kind::Incomplete) {
            pos_ += p.len;
            if (p.event) ready_.push_back(*p.event);
            continue;
        }
        // Nothing more is coming: a lone ESC is the Esc key, the start of a
        // sequence that never ended is dropped a byte at a time.
        if (rest[0] == ESC) ready_.push_back(key(named(KeyCode::Kind::Esc)));
        pos_ += 1;
    }
    buf_.clear();
    pos_ = 0;
}

}  // namespace vexlor_tui
