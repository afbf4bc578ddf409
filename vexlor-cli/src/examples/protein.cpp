// The protein scene: the built-in PDB text read into residues, the cartoon
// meshes built before the first frame, and a tick that only flips
// visibility.
#include "vexlor/protein.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "vexlor_core/fatal.hpp"
#include "vexlor_core/ribbon.hpp"

namespace vexlor::protein {

namespace {

using vexlor_core::P3;

// Also the number of points resample_dirs produces per interval between neighbouring guide
// directions.
constexpr std::size_t SAMPLES = 12;   // spline samples per residue interval
constexpr double REVEAL_MS = 9000.0;  // the whole reveal
constexpr float FRAME_MARGIN = 0.8f;  // around the cartoon's extent
constexpr float LOOP_RADIUS = 0.32f;
constexpr std::size_t LOOP_SIDES = 8;
constexpr float HELIX_WIDTH = 2.1f;
constexpr float SHEET_WIDTH = 2.4f;
// Wider than SHEET_WIDTH, so a strand steps out at the arrowhead's base and then narrows to
// ARROW_END at its tip.
constexpr float ARROW_START = 4.2f;
constexpr float ARROW_END = 0.1f;
constexpr std::size_t ARROW_POINTS = 18;
constexpr float THICKNESS = 0.45f;

P3 add(const P3& a, const P3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
P3 sub(const P3& a, const P3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
P3 scale(const P3& a, float s) { return {a[0] * s, a[1] * s, a[2] * s}; }
float dot(const P3& a, const P3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
float length(const P3& a) { return std::sqrt(dot(a, a)); }
P3 cross(const P3& a, const P3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// A UTF-8 continuation byte has the bit pattern 10xxxxxx.
bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Byte columns [start, end) of `line`; none beyond its end, reversed, or
// cutting a multi-byte character.
std::optional<std::string_view> columns(std::string_view line, std::size_t start, std::size_t end) {
    if (end > line.size() || start > end) return std::nullopt;
    if (start < line.size() && is_continuation(static_cast<unsigned char>(line[start]))) return std::nullopt;
    if (end < line.size() && is_continuation(static_cast<unsigned char>(line[end]))) return std::nullopt;
    return line.substr(start, end - start);
}

std::string_view trim(std::string_view s) {
    constexpr std::string_view ws = " \t\n\v\f\r";
    const std::size_t first = s.find_first_not_of(ws);
    if (first == std::string_view::npos) return {};
    // A string made only of whitespace was already turned into an empty view above, so first is a
    // valid index here.
    return s.substr(first, s.find_last_not_of(ws) - first + 1);
}

std::optional<float> float_at(std::string_view line, std::size_t start, std::size_t end) {
    const std::optional<std::string_view> slice = columns(line, start, end);
    if (!slice) return std::nullopt;
    std::string_view s = trim(*slice);
    // A single leading '+' is removed before std::from_chars, which rejects a plus sign. "+-" is
    // refused so the minus can't slip through after the plus.
    if (!s.empty() && s[0] == '+') {
        s.remove_prefix(1);
        if (!s.empty() && s[0] == '-') return std::nullopt;
    }
    if (s.empty()) return std::nullopt;
    float value = 0.0f;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // Trailing characters such as "1.5x" make ptr stop short of the end, so the whole field is
    // rejected rather than read in part.
    if (ec != std::errc{} || ptr != s.data() + s.size()) return std::nullopt;
    return value;
}

// Calls `each` with every line of `text`, without its line feed and a
// carriage return right before it.
template <class F>
void for_each_line(std::string_view text, F&& each) {
    // Text ending in a line feed produces no extra empty line. "a\n\nb" calls each with "a", "",
    // "b".
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        each(line);
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
}

void set_visible_or_die(vexlor_core::Plot& plot, std::size_t handle, bool visible) {
    if (!plot.set_visible(handle, visible)) vexlor_core::fatal("mesh handle");
}

}  // namespace

// Fold::Loop breaks out to the shared return, so any value not handled in the switch is also named
// "loop". fold_color below works the same way.
std::string_view fold_name(Fold fold) {
    switch (fold) {
        case Fold::Helix:
            return "helix";
        case Fold::Sheet:
            return "sheet";
        case Fold::Loop:
            break;
    }
    return "loop";
}

vexlor_core::Rgb fold_color(Fold fold) {
    switch (fold) {
        case Fold::Helix:
            return {230, 106, 92};
        case Fold::Sheet:
            return {240, 190, 90};
        case Fold::Loop:
            break;
    }
    return {124, 148, 178};
}

// Parses an optional sign and ASCII digits by hand. The limit of 2^31 lets "-2147483648" through
// the loop, and the range check after it rejects "2147483648". Stopping as soon as the value
// passes the limit keeps long digit strings from overflowing the 64-bit accumulator. "+12" gives
// 12, while "-" and "1a" give none.
std::optional<std::int32_t> seq_at(std::string_view line, std::size_t start, std::size_t end) {
    const std::optional<std::string_view> slice = columns(line, start, end);
    if (!slice) return std::nullopt;
    std::string_view s = trim(*slice);
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    std::int64_t value = 0;
    for (const char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > std::int64_t{1} << 31) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > INT32_MAX || value < INT32_MIN) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

namespace parse {

// Reads HELIX and SHEET records into inclusive residue ranges, swapping the ends when they are
// given in reverse order. A record with an unreadable start or end is skipped.
std::vector<Range> ranges(std::string_view text) {
    std::vector<Range> out;
    for_each_line(text, [&](std::string_view line) {
        std::optional<std::int32_t> first, last;
        Fold fold;
        if (line.starts_with("HELIX")) {
            first = seq_at(line, 21, 25);
            last = seq_at(line, 33, 37);
            fold = Fold::Helix;
        } else if (line.starts_with("SHEET")) {
            first = seq_at(line, 22, 26);
            last = seq_at(line, 33, 37);
            fold = Fold::Sheet;
        } else {
            return;
        }
        if (first && last) out.push_back({std::min(*first, *last), std::max(*first, *last), fold});
    });
    return out;
}

// Groups consecutive ATOM lines into one Row per residue number and keeps its CA and O
// coordinates. A new Row starts each time the number differs from the previous ATOM line. A number
// that returns later, after other residues, therefore becomes a separate Row. A later CA or O in
// the same Row overwrites the earlier one.
std::vector<Row> rows(std::string_view text) {
    std::vector<Row> out;
    for_each_line(text, [&](std::string_view line) {
        if (!line.starts_with("ATOM")) return;
        const std::optional<std::int32_t> seq = seq_at(line, 22, 26);
        const std::optional<std::string_view> name = columns(line, 12, 16);
        const std::optional<float> x = float_at(line, 30, 38);
        const std::optional<float> y = float_at(line, 38, 46);
        const std::optional<float> z = float_at(line, 46, 54);
        // A line missing any field is dropped whole, before it can open a new Row.
        if (!seq || !name || !x || !y || !z) return;
        if (out.empty() || out.back().seq != *seq) out.push_back(Row{std::nullopt, std::nullopt, *seq});
        const std::string_view atom = trim(*name);
        if (atom == "CA")
            out.back().ca = P3{*x, *y, *z};
        else if (atom == "O")
            out.back().o = P3{*x, *y, *z};
    });
    return out;
}

// Rows lacking a CA or an O are dropped. Each kept row takes its fold from the first range
// containing its residue number, so overlapping ranges are settled by file order.
std::vector<Residue> residues(std::string_view text) {
    const std::vector<Range> folds = ranges(text);
    std::vector<Residue> out;
    for (const Row& row : rows(text)) {
        if (!row.ca || !row.o) continue;
        Fold fold = Fold::Loop;
        for (const Range& r : folds) {
            if (r.first <= row.seq && row.seq <= r.last) {
                fold = r.fold;
                break;
            }
        }
        out.push_back({*row.ca, *row.o, fold});
    }
    return out;
}

}  // namespace parse

// Moves the centroid of the CA positions to the origin, shifting each O by the same amount so
// CA-to-O vectors keep their direction. An empty list is left as it is.
void centre(std::vector<Residue>& residues) {
    if (residues.empty()) return;
    P3 sum{0.0f, 0.0f, 0.0f};
    for (const Residue& r : residues) sum = add(sum, r.ca);
    const float n = static_cast<float>(residues.size());
    const P3 mean{sum[0] / n, sum[1] / n, sum[2] / n};
    for (Residue& r : residues) {
        r.ca = sub(r.ca, mean);
        r.o = sub(r.o, mean);
    }
}

// For each residue, the guide is the unit normal of the plane spanned by the chain direction and
// the CA-to-O vector. The last residue uses the backward chain direction. A degenerate normal
// reuses the previous guide, or +z for the first.
std::vector<P3> guides(const std::vector<Residue>& residues) {
    const std::size_t n = residues.size();
    std::vector<P3> g(n);
    for (std::size_t i = 0; i < n; ++i) {
        P3 t{0.0f, 0.0f, 0.0f};
        if (i + 1 < n)
            t = sub(residues[i + 1].ca, residues[i].ca);
        else if (i > 0)
            t = sub(residues[i].ca, residues[i - 1].ca);
        const P3 c = cross(t, sub(residues[i].o, residues[i].ca));
        const float len = length(c);
        if (len > 1e-6f)
            g[i] = scale(c, 1.0f / len);
        else
            g[i] = i == 0 ? P3{0.0f, 0.0f, 1.0f} : g[i - 1];
        // Keep neighbouring guides on one side so the ribbon does not flip.
        if (i >= 1 && dot(g[i], g[i - 1]) < 0.0f) g[i] = scale(g[i], -1.0f);
    }
    // Two passes of 1-2-1 smoothing with clamped ends. Each pass reads from the copy old, so
    // values updated earlier in a pass don't feed into later ones.
    for (int pass = 0; pass < 2; ++pass) {
        const std::vector<P3> old = g;
        for (std::size_t i = 0; i < n; ++i) {
            const P3 s = add(add(old[i == 0 ? 0 : i - 1], scale(old[i], 2.0f)), old[std::min(i + 1, n - 1)]);
            const float len = length(s);
            g[i] = len > 1e-6f ? scale(s, 1.0f / len) : old[i];
        }
    }
    return g;
}

// Blends each neighbouring pair of directions at SAMPLES even steps and normalises the result,
// then appends the last direction. Three directions give 2 * SAMPLES + 1 outputs. A blend that
// cancels to zero, such as two opposite directions at t = 0.5, falls back to a. Inputs with fewer
// than two entries are returned unchanged.
std::vector<P3> resample_dirs(const std::vector<P3>& dirs) {
    if (dirs.size() < 2) return dirs;
    std::vector<P3> out;
    out.reserve((dirs.size() - 1) * SAMPLES + 1);
    for (std::size_t i = 0; i + 1 < dirs.size(); ++i) {
        const P3& a = dirs[i];
        const P3& b = dirs[i + 1];
        for (std::size_t k = 0; k < SAMPLES; ++k) {
            const float t = static_cast<float>(k) / static_cast<float>(SAMPLES);
            const P3 blend = add(scale(a, 1.0f - t), scale(b, t));
            const float len = length(blend);
            out.push_back(len > 1e-6f ? scale(blend, 1.0f / len) : a);
        }
    }
    out.push_back(dirs.back());
    return out;
}

// Splits residues into runs of equal fold, with start and end both inclusive. Folds Loop, Loop,
// Helix give two elements, {0, 1} and {2, 2}.
std::vector<Element> elements(const std::vector<Residue>& residues) {
    std::vector<Element> out;
    for (std::size_t i = 0; i < residues.size(); ++i) {
        if (!out.empty() && out.back().fold == residues[i].fold)
            out.back().end = i;
        else
            out.push_back({i, i, residues[i].fold});
    }
    return out;
}

vexlor_core::Mesh element_mesh(const std::vector<Residue>& residues, const std::vector<P3>& guides,
                               const Element& element) {
    const std::size_t n = residues.size();
    if (n == 0) return {};
    // Widened by one residue on each side so neighbouring parts join.
    const std::size_t a = element.start == 0 ? 0 : element.start - 1;
    const std::size_t b = std::min(element.end + 1, n - 1);
    // With the widening this holds only when a single residue exists, since a = b = 0 leaves no
    // path to draw.
    if (b <= a) return {};
    std::vector<P3> path;
    std::vector<P3> dirs;
    for (std::size_t i = a; i <= b; ++i) {
        path.push_back(residues[i].ca);
        dirs.push_back(guides[i]);
    }
    const std::vector<P3> smooth = vexlor_core::ribbon::catmull_rom(path, SAMPLES);
    switch (element.fold) {
        case Fold::Loop: {
            const float radius[] = {LOOP_RADIUS};
            return vexlor_core::ribbon::tube(smooth, radius, LOOP_SIDES);
        }
        case Fold::Helix: {
            const float width[] = {HELIX_WIDTH};
            return vexlor_core::ribbon::ribbon(smooth, resample_dirs(dirs), width, THICKNESS);
        }
        case Fold::Sheet:
            break;
    }
    // A strand: full width, then an arrowhead over its last points.
    const std::size_t m = smooth.size();
    // The arrowhead covers the last k of the m smoothed points, capped at half of them. With m =
    // 40 and k = 18, points 22 to 39 narrow linearly from ARROW_START to ARROW_END.
    const std::size_t k = std::min(ARROW_POINTS, m / 2);
    std::vector<float> widths(m, SHEET_WIDTH);
    for (std::size_t j = m - k; j < m; ++j) {
        // The max keeps the divisor at least 1 when k is 1. With k = 0 the loop never runs.
        const float u = static_cast<float>(j - (m - k)) / static_cast<float>(std::max<std::size_t>(k - 1, 1));
        widths[j] = ARROW_END * u + ARROW_START * (1.0f - u);
    }
    return vexlor_core::ribbon::ribbon(smooth, resample_dirs(dirs), widths, THICKNESS);
}

// Splits REVEAL_MS among elements in proportion to their residue counts. Elements of 3 and 9
// residues get 2250 and 6750 ms. The max with 1 avoids dividing by zero when the counts sum to
// zero.
std::vector<double> reveal_delays(const std::vector<Element>& elements) {
    std::size_t total = 0;
    for (const Element& e : elements) total += e.end - e.start + 1;
    total = std::max<std::size_t>(total, 1);
    std::vector<double> delays;
    for (const Element& e : elements)
        delays.push_back(static_cast<double>(e.end - e.start + 1) * REVEAL_MS / static_cast<double>(total));
    return delays;
}

// Parses the text, centres the residues, and builds one mesh per element in chain order. While
// building, it tracks the largest absolute vertex coordinate so the cube of bounds covers the
// whole cartoon.
Scene Scene::build(vexlor_core::Plot& plot, std::string_view text) {
    std::vector<Residue> res = parse::residues(text);
    centre(res);
    const std::vector<P3> dirs = guides(res);
    const std::vector<Element> parts = elements(res);
    Scene scene;
    float extent = 0.0f;
    bool named[3] = {false, false, false};
    for (const Element& e : parts) {
        vexlor_core::Mesh mesh = element_mesh(res, dirs, e);
        for (const P3& v : mesh.vertices)
            for (const float c : v)
                if (std::fabs(c) > extent) extent = std::fabs(c);  // a NaN never wins
        // Each class is named once, so the legend shows it once.
        std::optional<std::string> name;
        // named is indexed by the fold's underlying value, so the three flags assume fold values
        // 0, 1 and 2.
        bool& seen = named[static_cast<std::size_t>(e.fold)];
        if (!seen) name = std::string(fold_name(e.fold));
        seen = true;
        scene.handles.push_back(plot.add_mesh3d(std::move(mesh.vertices), std::move(mesh.triangles), fold_color(e.fold),
                                                std::nullopt, std::move(name)));
    }
    // Pinned so the projection holds still while parts appear.
    const float half = extent + FRAME_MARGIN;
    plot.bounds = vexlor_core::Bounds3d{{-half, -half, -half}, {half, half, half}};
    // Only the first element is visible at the start; advance reveals the rest in chain order.
    for (std::size_t i = 1; i < scene.handles.size(); ++i) set_visible_or_die(plot, scene.handles[i], false);
    scene.delays = reveal_delays(parts);
    return scene;
}

std::size_t Scene::advance(vexlor_core::Plot& plot, double dt) {
    elapsed += dt;
    std::size_t shown = 0;
    // next is checked before delays is indexed. Each reveal uses up that element's delay from
    // elapsed, and the remainder carries over to the next element.
    while (next < handles.size() && elapsed >= delays[next]) {
        elapsed -= delays[next];
        set_visible_or_die(plot, handles[next], true);
        ++next;
        ++shown;
    }
    return shown;
}

void Scene::tick(vexlor_tui::state::PlotState& state, double dt) {
    if (next >= handles.size()) return;
    // The lambda returns true only when at least one element became visible on this call.
    state.edit_plot([&](vexlor_core::Plot& plot) { return advance(plot, dt) > 0; });
}

std::expected<void, IoError> run(const ExampleArgs& args, examples::Output output, const examples::Drivers& drivers) {
    vexlor_core::Plot plot;
    Scene scene = Scene::build(plot);
    return examples::route_growing(
        std::move(plot), std::move(scene), args, std::move(output),
        [](Scene& s, vexlor_core::Plot& p) {
            // The still path shows every element at once instead of waiting for the timed reveal.
            for (std::size_t i = 1; i < s.handles.size(); ++i) set_visible_or_die(p, s.handles[i], true);
        },
        drivers);
}

}  // namespace vexlor::protein
