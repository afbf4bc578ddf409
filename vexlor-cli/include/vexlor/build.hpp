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
// Whether a chart of this kind reads its value columns as offsets from a
// shared origin: all but bars, whose heights are drawn from zero.
input::ValueOrigin value_origin_of(const ChartKind& kind);

// A new plot with one trace per series (line, scatter, step, bar, hist) or one
// box trace with a group per series (box), in colorway order. Line, scatter,
// step and bar carry the table's date epoch; hist and box do not (their x axis
// shows values or groups, not time). The table's origins go to the axes its
// columns lie on: x and values to x and y, a horizontal bar's positions (and
// date epoch) to y, histogram values to x, box samples to y. Line, scatter,
// step and bar need a table that kept its x column. Never fails; the table
// is only read.
vexlor_core::Plot build_plot(const ChartKind& kind, const input::Table& table);
// The same plot, taking the table's columns into the traces instead of
// copying them.
vexlor_core::Plot build_plot(const ChartKind& kind, input::Table&& table);

}  // namespace vexlor::build
