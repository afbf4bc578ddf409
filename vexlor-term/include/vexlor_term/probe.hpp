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
// ESC "[c": asks for the primary device attributes, which every terminal
// answers (ESC "[?" ... "c"), asked right after XTVERSION_QUERY. Terminals
// answer in order, so once this answer is in, the version answer is in too
// if the terminal gives one: however slow the terminal or the line, no
// answer arrives after the program stopped listening (to be echoed onto the
// command line) and no slow answer is taken for none.
inline constexpr std::string_view DA1_QUERY = "\x1b[c";
// How long the program waits for the answers at most: only a terminal that
// answers neither question waits this long.
inline constexpr std::chrono::milliseconds XTVERSION_TIMEOUT{2000};
// The first kitty release that draws Unicode placeholders.
inline constexpr std::uint32_t KITTY_PLACEHOLDER_MAJOR = 0;
inline constexpr std::uint32_t KITTY_PLACEHOLDER_MINOR = 28;

// How long tmux may take to name its client's terminal; tmux answers in a
// few milliseconds.
inline constexpr std::chrono::milliseconds TMUX_ANSWER_TIMEOUT{500};
// The format that tmux fills with its client's terminal, from the
// terminal's own version answer ("kitty(0.26.5)").
inline constexpr std::string_view TMUX_CLIENT_TERMTYPE = "#{client_termtype}";

// A terminal's name and version as it answers XTVERSION: true when it is
// kitty ("kitty(" version ")") from 0.28 on, false when it is an older
// kitty; none when it is another terminal or the version does not parse.
std::optional<bool> kitty_draws_placeholders(std::string_view name_and_version);

// The text of the first complete XTVERSION answer in `bytes`, ESC "P>|"
// text ESC "\" (kitty 0.26.5 answers "kitty(0.26.5)"); bytes before it are
// skipped. None when no complete answer is there.
std::optional<std::string_view> xtversion_text(std::string_view bytes);

// The render path once kitty's own variables chose `detected` and the
// terminal answered `bytes`: Direct when the answer is kitty's with a version
// before 0.28, and Direct when no version answer came at all (an answer that
// cannot reach the program, as under `script` with its input elsewhere, or a
// kitty too old to answer): every kitty places images directly, only 0.28
// and later draw placeholder cells. Else `detected` unchanged (another
// program's answer, or a kitty version that does not parse). Unsupported
// stays Unsupported.
RenderMode mode_after_answer(RenderMode detected, std::string_view bytes);

// Writes XTVERSION_QUERY and DA1_QUERY to the terminal `fd` with echo, line
// editing and signal keys off, waits (poll, no busy loop) until the answer
// to DA1_QUERY is complete or `timeout` has passed, and puts the terminal's
// modes back. Returns every byte read meanwhile, so none of the answers
// reaches the screen or later readers; empty when the terminal stayed
// silent or `fd` is no terminal.
std::string ask_xtversion(int fd, std::chrono::milliseconds timeout);

// The render path inside tmux once kitty's own variables chose `detected`
// and tmux named its client's terminal `termtype` (its first line, white
// space around it ignored): Direct when that is a kitty before 0.28; else
// `detected` (a kitty that draws placeholders, another terminal, or no
// answer).
RenderMode mode_in_tmux(RenderMode detected, std::string_view termtype);

// What tmux says its client's terminal is: runs `tmux display-message -p
// '#{client_termtype}'`, found on the PATH, with that fixed argument list
// (no shell), input and errors on /dev/null, and reads its output for at
// most `timeout` (then it is killed). Empty when tmux is missing, fails,
// says nothing or takes too long; at most 256 bytes.
std::string ask_tmux_client_termtype(std::chrono::milliseconds timeout);

// detect_render_mode, refined when kitty's own variables chose the
// placeholder path: inside tmux by what tmux says its client's terminal is
// (the terminal's own answer would be tmux's); outside it by the terminal's
// answer, asked with standard output a terminal and when the controlling
// terminal opens and has this process in its foreground. VEXLOR_RENDER
// always wins.
RenderMode detect_render_mode_asking_terminal();

}  // namespace vexlor_term::probe
