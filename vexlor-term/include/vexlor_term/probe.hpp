// Asking the terminal itself what it is (XTVERSION), for the one case the
// environment cannot tell: kitty before 0.28 sets the same variables as
// later versions but draws no Unicode placeholders. Only the command-line
// program asks; detect_render_mode stays a pure function of the environment.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vexlor_term/detect.hpp"

namespace vexlor_term::probe {

// ESC "[>0q": asks for the terminal's name and version.
inline constexpr std::string_view XTVERSION_QUERY = "\x1b[>0q";
// How long the program waits for the answer.
inline constexpr std::chrono::milliseconds XTVERSION_TIMEOUT{100};
// The first kitty release that draws Unicode placeholders.
inline constexpr std::uint32_t KITTY_PLACEHOLDER_MAJOR = 0;
inline constexpr std::uint32_t KITTY_PLACEHOLDER_MINOR = 28;

// The text of the first complete XTVERSION answer in `bytes`, ESC "P>|"
// text ESC "\" (kitty 0.26.5 answers "kitty(0.26.5)"); bytes before it are
// skipped. None when no complete answer is there.
std::optional<std::string_view> xtversion_text(std::string_view bytes);

// The render path once the terminal answered `bytes`: Direct when the answer
// is kitty's with a version before 0.28, else `detected` unchanged (no
// answer, another program's, or a version that does not parse).
RenderMode mode_after_answer(RenderMode detected, std::string_view bytes);

// Writes XTVERSION_QUERY to the terminal `fd` with echo, line editing and
// signal keys off, waits (poll, no busy loop) until an answer is complete or
// `timeout` has passed, and puts the terminal's modes back. Returns every
// byte read meanwhile, so none of the answer reaches the screen or later
// readers; empty when the terminal stayed silent or `fd` is no terminal.
std::string ask_xtversion(int fd, std::chrono::milliseconds timeout);

// detect_render_mode, refined by the terminal's answer when kitty's own
// variables chose the placeholder path: asked only outside tmux (whose
// answer would be tmux's own), with standard output a terminal, and when
// the controlling terminal opens and has this process in its foreground.
// VEXLOR_RENDER always wins.
RenderMode detect_render_mode_asking_terminal();

}  // namespace vexlor_term::probe
