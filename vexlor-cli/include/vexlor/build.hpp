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
// Where a chart of this kind counts the table's value columns from: a box's
// groups from one origin, the others (bar heights too) each from its own
// (so that build_plot stores them as they were read).
input::ValueOrigins value_origins_of(const ChartKind& kind);

// A new plot with one trace per series (line, scatter, step, bar, hist) or one
// box trace with a group per series (box), in colorway order. Line, scatter,
// step and bar carry the table's date epoch (horizontal bars on y, where
// their positions lie); hist and box do not (their x axis shows values or
// groups, not time). Every column keeps the origin the table chose for it:
// the x column one for every series of the table, each value column its
// own (bar heights too); a box trace's samples share one origin,
// chosen from all of them as one list (vexlor_core::bulk_of_lists) unless
// the table's columns already share one. A column that counts from another
// origin than its trace's is moved to it (as value_origins_of avoids). Line,
// scatter, step and bar need a table that kept its x column. Never fails;
// the table is only read.
vexlor_core::Plot build_plot(const ChartKind& kind, const input::Table& table);
// The same plot, moving the table's columns into the traces instead of
// copying them, so that a big table is never held twice.
vexlor_core::Plot build_plot(const ChartKind& kind, input::Table&& table);

}  // namespace vexlor::build
