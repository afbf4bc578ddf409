// The protein scene: a reduced PDB file of ubiquitin carried in the program,
// its backbone read into residues with their secondary structure, turned into
// a cartoon (a round tube for loops, a flat ribbon for helices, a flat arrow
// for sheet strands), one mesh per run of residues of one class, and revealed
// part by part over nine seconds while the camera spins.
//
// Points are f32 triples in angstrom as in the PDB file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "vexlor/cli.hpp"
#include "vexlor/examples.hpp"
#include "vexlor/io_error.hpp"
#include "vexlor_core/color.hpp"
#include "vexlor_core/mesh.hpp"
#include "vexlor_core/plot.hpp"
#include "vexlor_core/trace.hpp"
#include "vexlor_tui/state.hpp"

namespace vexlor::protein {

// The built-in text: an excerpt of PDB entry 1UBQ (chain A), 314 lines of 80
// columns each ended by a line feed.
extern const std::string_view PDB;

// The secondary-structure class of a residue.
enum class Fold : std::uint8_t { Loop = 0, Helix = 1, Sheet = 2 };

// Trace name ("loop", "helix", "sheet") and colour of a class.
std::string_view fold_name(Fold fold);
vexlor_core::Rgb fold_color(Fold fold);

// Residues `first` to `last` (inclusive, first <= last) are of class `fold`.
struct Range {
    std::int32_t first;
    std::int32_t last;
    Fold fold;
    bool operator==(const Range&) const = default;
};

// A residue of the cartoon: its CA and O atoms and its class.
struct Residue {
    vexlor_core::P3 ca;
    vexlor_core::P3 o;
    Fold fold;
};

// A maximal run of consecutive residues of one class: residue indices
// `start` to `end` (inclusive). Each becomes one mesh trace, a part.
struct Element {
    std::size_t start;
    std::size_t end;
    Fold fold;
    bool operator==(const Element&) const = default;
};

// The integer in byte columns [start, end) of `line`, surrounding
// whitespace removed, with an optional leading + or -. None when the columns
// lie beyond the line, start exceeds end, either cuts a multi-byte
// character, or the slice is empty, not a decimal number or outside i32.
std::optional<std::int32_t> seq_at(std::string_view line, std::size_t start, std::size_t end);

namespace parse {

// One residue while the ATOM records are read.
struct Row {
    std::optional<vexlor_core::P3> ca;
    std::optional<vexlor_core::P3> o;
    std::int32_t seq = 0;
};

// The HELIX and SHEET ranges of `text`, in record order; a record whose
// residue numbers do not read counts for nothing.
std::vector<Range> ranges(std::string_view text);

// The ATOM records of `text` grouped by consecutive equal residue numbers;
// records whose residue number, atom name or coordinates do not read are
// skipped.
std::vector<Row> rows(std::string_view text);

// The residues of `text`: each row with both CA and O, classed by the first
// range that holds its number (a loop when none does).
std::vector<Residue> residues(std::string_view text);

}  // namespace parse

// Moves every residue's CA and O so that the mean CA lies at the origin.
void centre(std::vector<Residue>& residues);

// One unit guide direction per residue (the plane of the backbone's CA->O
// vectors, kept from flipping and smoothed twice).
std::vector<vexlor_core::P3> guides(const std::vector<Residue>& residues);

// The directions blended at 12 samples per consecutive pair and normalised
// (a blend of length <= 1e-6 keeps the pair's first), then the last once:
// (n - 1) * 12 + 1 entries for n >= 2, a copy for fewer.
std::vector<vexlor_core::P3> resample_dirs(const std::vector<vexlor_core::P3>& dirs);

// The maximal runs of equal class, in order.
std::vector<Element> elements(const std::vector<Residue>& residues);

// The cartoon mesh of one element: the element widened by one residue on
// each side, smoothed, and swept as its class's tube, ribbon or arrow.
vexlor_core::Mesh element_mesh(const std::vector<Residue>& residues, const std::vector<vexlor_core::P3>& guides,
                               const Element& element);

// The milliseconds between the reveal of the previous part and of each part:
// its share of nine seconds by residue count.
std::vector<double> reveal_delays(const std::vector<Element>& elements);

// The reveal state, owned by the tick hook.
struct Scene {
    std::vector<std::size_t> handles;  // one mesh trace per element, in order
    std::vector<double> delays;        // milliseconds, one per element
    std::size_t next = 1;              // the next part to reveal
    double elapsed = 0.0;              // milliseconds towards the next reveal

    // Reads the built-in text and adds one mesh per element to `plot`, with
    // the frame pinned to a cube around the cartoon; only the first part
    // shows.
    static Scene build(vexlor_core::Plot& plot, std::string_view text = PDB);
    // Shows the parts whose delays `dt` milliseconds pay for; how many.
    std::size_t advance(vexlor_core::Plot& plot, double dt);
    // The tick hook's body: nothing once every part shows, else advance,
    // counted as one change of the plot when a part was revealed.
    void tick(vexlor_tui::state::PlotState& state, double dt);
};

// The scene: every part at once for a still output, else the parts folding
// in one after another in the viewer or the recording (auto-spin on).
std::expected<void, IoError> run(const ExampleArgs& args, examples::Output output,
                                 const examples::Drivers& drivers = examples::Drivers::system());

}  // namespace vexlor::protein
