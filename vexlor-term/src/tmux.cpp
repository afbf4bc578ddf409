/*
 * Detects tmux from a non-empty TMUX variable and wraps an escape sequence in tmux's passthrough
 * string so tmux forwards it to the outer terminal. tmux_wrap wraps only when that check holds.
 */
#include "vexlor_term/tmux.hpp"

#include "env_detail.hpp"

namespace vexlor_term::tmux {

bool in_tmux() {
    const auto v = detail::env_var("TMUX");
    return v && !v->empty();
}

std::string tmux_wrap_with(std::string_view escape, bool wrap) {
    if (!wrap) return std::string(escape);
    std::string out;
    out.reserve(escape.size() + escape.size() / 8 + 16);
    out += "\x1bPtmux;";
    std::size_t from = 0;
    // Each ESC is copied and then doubled, so "\x1b[s" becomes "\x1bPtmux;\x1b\x1b[s\x1b\\".
    for (std::size_t esc = escape.find('\x1b'); esc != std::string_view::npos; esc = escape.find('\x1b', esc + 1)) {
        out.append(escape, from, esc + 1 - from);
        out += '\x1b';
        from = esc + 1;
    }
    out.append(escape, from);
    out += "\x1b\\";
    return out;
}

std::string tmux_wrap(std::string_view escape) { return tmux_wrap_with(escape, in_tmux()); }

}  // namespace vexlor_term::tmux
