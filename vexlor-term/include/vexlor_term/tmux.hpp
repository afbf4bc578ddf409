// tmux passthrough: inside tmux a graphics escape only reaches the outer
// terminal when wrapped as ESC "Ptmux;" <escape with every ESC doubled> ESC "\".
#pragma once

#include <string>
#include <string_view>

namespace vexlor_term::tmux {

// True when the process runs inside tmux: TMUX is set, valid UTF-8 and not empty.
bool in_tmux();

// The escape wrapped for tmux passthrough when `wrap`, else an unchanged copy.
std::string tmux_wrap_with(std::string_view escape, bool wrap);
// tmux_wrap_with(escape, in_tmux()).
std::string tmux_wrap(std::string_view escape);

}  // namespace vexlor_term::tmux
