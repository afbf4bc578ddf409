// Chart building: a parsed table becomes a new chart model for one chart
// subcommand. The chart's look (widths, mark sizes, colours, step mode,
// default names) is fixed here; axis options are applied by the caller.
#pragma once

#include "vexlor/chart_kind.hpp"
#include "vexlor/input.hpp"
#include "vexlor_core/plot.hpp"

namespace vexlor::build {

// Whether a chart of this kind reads the table's x column: hist and box read
// the values alone and drop it; the others keep it.
input::XColumn x_column_of(const ChartKind& kind);

// A new plot with one trace per series (line, scatter, step, bar, hist) or one
// box trace with a group per series (box), in colorway order. Line, scatter,
// step and bar carry the table's date epoch (horizontal bars on y, where
// their positions lie); hist and box do not (their x axis shows values or
// groups, not time). Every column keeps its own origin, chosen from all of
// its values (vexlor_core::choose_origin): the x column one for every series
// of the table, each value column its own; bar heights count from zero; a
// box trace's samples share one origin chosen from all of them. Line,
// scatter, step and bar need a table that kept its x column. Never fails;
// the table is only read.
vexlor_core::Plot build_plot(const ChartKind& kind, const input::Table& table);
// The same plot, letting each of the table's columns go once it is
// converted, so that a big table is never held twice.
vexlor_core::Plot build_plot(const ChartKind& kind, input::Table&& table);

}  // namespace vexlor::build
