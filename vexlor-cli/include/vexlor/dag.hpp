// The `dag` subcommand: a DOT document read from a file or standard input,
// laid out in layers and shown as a 2D directed graph, exported to a file,
// as one still frame or in the viewer. In the viewer, hovering a node keeps
// it and everything it waits on (its upstream nodes) in colour, dims the
// rest and names the node in an overlay line.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vexlor/cli.hpp"
#include "vexlor/interactive.hpp"
#include "vexlor/output.hpp"
#include "vexlor_bind/dot.hpp"
#include "vexlor_core/plot.hpp"

namespace vexlor::dag {

// Most bytes of DOT text that `dag` reads: far above any graph that can be
// laid out and looked at, yet an endless or huge input is refused after this
// much instead of filling memory.
inline constexpr std::size_t MAX_DOT_BYTES = std::size_t{16} << 20;

// Runs the subcommand and returns the exit status: 2 for an export --size
// too large or an unknown --rankdir (both checked before anything is read),
// an unreadable or non-UTF-8 input, one larger than MAX_DOT_BYTES ("{input}:
// larger than 16 MiB, the most this command reads"), a DOT error, or a still
// frame too large for -w/-h; 1 when the export, the still frame or the
// viewer fails; 3 on a terminal without Kitty graphics (not checked for
// --out). The graph goes out through `drivers` (output::route).
int run(const DagArgs& args, const output::Drivers& drivers = output::Drivers::system());

// Colours the graph trace `graph` for a hovered node: with no focus the base
// node colours and the base edge colours (none: each edge blends its ends);
// with a focus, the focus and its upstream nodes keep their base colour, the
// others are dimmed, edges between two of them are lit, every other edge
// dark. A handle that is not a graph of this many nodes and edges is a fatal
// internal error.
void highlight(vexlor_core::Plot& plot, std::size_t graph, std::span<const vexlor_core::Rgb> base_colors,
               const std::optional<std::vector<vexlor_core::Rgb>>& base_edge_colors,
               std::span<const vexlor_core::EdgeIdx> edges, std::optional<std::size_t> focus);

// A colour pushed towards the dark background: each channel c * 0.32 (in
// f32) plus a blue-grey floor of 12, 14 and 20, clamped and truncated. The
// pipeline scene dims its waiting-on highlight the same way.
vexlor_core::Rgb dim(vexlor_core::Rgb c);

// The flags of the nodes that reach `start` along the edges (start included);
// all false when start is not below n. Edge ends not below n are skipped.
std::vector<bool> upstream_of(std::size_t n, std::span<const vexlor_core::EdgeIdx> edges, std::size_t start);

// The viewer hooks of `dag` for a chart built by plot_from_dot: element
// picking on, no spin, and an event hook that highlights the hovered node
// and sets the overlay " {label} · waits on {n} " (cleared when the pointer
// leaves the node); the label's invisible format characters and line
// separators (vexlor_core::is_hidden_format) show as U+FFFD there.
interactive::Hooks viewer_hooks(const vexlor_bind::dot::DotPlot& built);

}  // namespace vexlor::dag
