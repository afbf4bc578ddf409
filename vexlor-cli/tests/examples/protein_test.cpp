// The protein scene: the built-in PDB text, reading it (ranges, residues,
// integer columns), the guides and their resampling, the parts of the
// cartoon, their names and frame, and the reveal.
#include "vexlor/protein.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vexlor::protein {
namespace {

using vexlor_core::P3;

// Reads the whole file in binary mode, so line ends stay as they are; a file that cannot be opened
// gives an empty string, which the size check below then rejects.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Compares each axis on its own and names the axis on failure.
void expect_near3(const P3& got, const P3& want, float tol) {
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], tol) << "axis " << i;
}

// PDB must match the data file under VEXLOR_SOURCE_DIR byte for byte, and the file has fixed-width
// lines.
TEST(ProteinText, IsTheDataFileByteForByte) {
    const char* root = std::getenv("VEXLOR_SOURCE_DIR");
    ASSERT_NE(root, nullptr) << "VEXLOR_SOURCE_DIR is not set";
    const std::string file = slurp(std::string(root) + "/vexlor-cli/data/ubiquitin-1ubq-backbone.pdb");
    ASSERT_EQ(file.size(), 25434u);
    EXPECT_TRUE(PDB == file) << "the built-in text differs from the data file";
    std::size_t lines = 0;
    // Each line is 80 columns plus '\n', 81 bytes; 314 lines × 81 = 25434, the file size checked
    // above.
    for (std::size_t at = 0; at < PDB.size(); at += 81, ++lines) ASSERT_EQ(PDB[at + 80], '\n') << "line " << lines;
    EXPECT_EQ(lines, 314u);
}

// seq_at reads a signed 32-bit integer from the half-open byte range [start, end) of a line, with
// blanks allowed only around the number, and gives nothing for any other content or for a range
// that does not fit the line.
TEST(ProteinText, IntegerColumns) {
    struct Case {
        std::string name;
        std::string line;
        std::size_t start, end;
        std::optional<std::int32_t> want;
    };
    // "inner slice" reads bytes 4 to 7 of "ATOM  23 x", which is "  23". INT32_MIN and INT32_MAX
    // must be read exactly, and one past the largest gives nothing rather than wrapping. A range
    // that starts or ends inside the two bytes of "\xc3\xa9" gives nothing.
    const Case cases[] = {
        {"padded", "  23", 0, 4, 23},
        {"plus sign", "+5", 0, 2, 5},
        {"minus sign", "-7", 0, 2, -7},
        {"inner slice", "ATOM  23 x", 4, 8, 23},
        {"empty", "", 0, 0, std::nullopt},
        {"blank", "    ", 0, 4, std::nullopt},
        {"sign alone", "-", 0, 1, std::nullopt},
        {"trailing letter", "2x", 0, 2, std::nullopt},
        {"inner blank", " 4 2", 0, 4, std::nullopt},
        {"two signs", "+-5", 0, 3, std::nullopt},
        {"beyond the end", "12", 0, 3, std::nullopt},
        {"start after end", "12", 2, 1, std::nullopt},
        {"smallest i32", "-2147483648", 0, 11, INT32_MIN},
        {"largest i32", "2147483647", 0, 10, INT32_MAX},
        {"past i32", "2147483648", 0, 10, std::nullopt},
        {"cuts a multi-byte character",
         "\xc3\xa9"
         "12",
         1, 4, std::nullopt},
        {"ends inside a multi-byte character", "12\xc3\xa9", 0, 3, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(seq_at(c.line, c.start, c.end), c.want);
    }
}

TEST(ProteinText, RangesResiduesAndParts) {
    // ranges keeps the HELIX and SHEET records in the order they appear in the text: the two
    // helices first, then the five sheets, which are not sorted by residue.
    const std::vector<Range> ranges = parse::ranges(PDB);
    const std::vector<Range> want_ranges = {
        {23, 34, Fold::Helix}, {56, 59, Fold::Helix}, {10, 17, Fold::Sheet}, {1, 7, Fold::Sheet},
        {64, 72, Fold::Sheet}, {40, 45, Fold::Sheet}, {48, 50, Fold::Sheet},
    };
    EXPECT_EQ(ranges, want_ranges);

    // One Residue per residue number that has both a CA and an O atom.
    const std::vector<Residue> residues = parse::residues(PDB);
    ASSERT_EQ(residues.size(), 76u);
    // MET 1: CA and O as in the entry.
    expect_near3(residues[0].ca, {26.266f, 25.413f, 2.842f}, 1e-4f);
    expect_near3(residues[75].o, {38.933f, 40.525f, 35.687f}, 1e-4f);

    struct Part {
        std::int32_t first, last;  // residue numbers
        Fold fold;
        double delay_ms;
    };
    // Fourteen parts: the sheet and helix ranges, with loops filling every gap between them. Each
    // delay is the residue count times 9000/76 ≈ 118.421 ms, e.g. 7 residues give 828.947, so the
    // fourteen delays add up to 9000 ms.
    const Part parts[] = {
        {1, 7, Fold::Sheet, 828.947},    {8, 9, Fold::Loop, 236.842},     {10, 17, Fold::Sheet, 947.368},
        {18, 22, Fold::Loop, 592.105},   {23, 34, Fold::Helix, 1421.053}, {35, 39, Fold::Loop, 592.105},
        {40, 45, Fold::Sheet, 710.526},  {46, 47, Fold::Loop, 236.842},   {48, 50, Fold::Sheet, 355.263},
        {51, 55, Fold::Loop, 592.105},   {56, 59, Fold::Helix, 473.684},  {60, 63, Fold::Loop, 473.684},
        {64, 72, Fold::Sheet, 1065.789}, {73, 76, Fold::Loop, 473.684},
    };
    const std::vector<Element> elems = elements(residues);
    const std::vector<double> delays = reveal_delays(elems);
    ASSERT_EQ(elems.size(), std::size(parts));
    for (std::size_t i = 0; i < elems.size(); ++i) {
        SCOPED_TRACE("part " + std::to_string(i + 1));
        // Residue numbers run 1 to 76, so index = number - 1.
        EXPECT_EQ(elems[i], (Element{static_cast<std::size_t>(parts[i].first - 1),
                                     static_cast<std::size_t>(parts[i].last - 1), parts[i].fold}));
        // The expected delays are rounded to three decimals, hence the tolerance of 5e-4.
        EXPECT_NEAR(delays[i], parts[i].delay_ms, 5e-4);
    }
}

// Small texts for the reading rules: skipped lines, rows without CA or O,
// the first range wins, carriage returns.
TEST(ProteinText, ReadingRules) {
    // atom builds a fixed-column ATOM line: serial, atom name, residue number in bytes 22 to 25,
    // the x text as given in an 8-wide field, then y = 2.0 and z = 3.0.
    const auto atom = [](int serial, const char* name, int seq, const char* x) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "ATOM  %5d  %-3s ALA A%4d    %8s%8.3f%8.3f  1.00  0.00           C", serial,
                      name, seq, x, 2.0, 3.0);
        return std::string(buf);
    };
    struct Case {
        std::string name;
        std::string text;
        std::vector<std::pair<float, Fold>> want;  // CA x and fold per residue
    };
    // The helix covers residues 1 to 2 and the sheet 2 to 3; residue 2 lies in both and gets
    // Helix, because the helix comes first.
    const std::string helix = "HELIX    1  H1 ILE A    1  GLU A    2  1                                   2";
    const std::string sheet = "SHEET    1 BET 5 GLY A   2  VAL A   3  0";
    // Residues with no range are Loop. A line is dropped when a coordinate or the residue number
    // cannot be read, and a line too short to hold the fields adds nothing. A residue number of "
    // ?1" in bytes 22 to 25 is unreadable.
    const Case cases[] = {
        {"CA and O make a residue",
         atom(1, "N", 1, "0.500") + "\n" + atom(2, "CA", 1, "1.000") + "\n" + atom(3, "O", 1, "1.500") + "\n",
         {{1.0f, Fold::Loop}}},
        {"a residue without its O is left out",
         atom(1, "CA", 1, "1.000") + "\n" + atom(2, "CA", 2, "2.000") + "\n" + atom(3, "O", 2, "2.500") + "\n",
         {{2.0f, Fold::Loop}}},
        {"an unreadable coordinate skips the line",
         atom(1, "CA", 1, "1.000") + "\n" + atom(2, "O", 1, "x.5") + "\n",
         {}},
        {"an unreadable residue number skips the line",
         atom(1, "CA", 1, "1.000") + "\n" + atom(2, "O", 1, "1.500").replace(22, 4, "  ?1") + "\n",
         {}},
        {"a later atom of the same name overwrites",
         atom(1, "CA", 1, "1.000") + "\n" + atom(2, "O", 1, "1.500") + "\n" + atom(3, "CA", 1, "9.000") + "\n",
         {{9.0f, Fold::Loop}}},
        {"the first range holding a number wins, CRLF lines",
         helix + "\r\n" + sheet + "\r\n" + atom(1, "CA", 2, "1.000") + "\r\n" + atom(2, "O", 2, "1.5") + "\r\n" +
             atom(3, "CA", 3, "3.000") + "\r\n" + atom(4, "O", 3, "3.5") + "\r\n",
         {{1.0f, Fold::Helix}, {3.0f, Fold::Sheet}}},
        {"a short line counts for nothing", "ATOM      1  CA  ALA A   1      1.000", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Residue> got = parse::residues(c.text);
        ASSERT_EQ(got.size(), c.want.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].ca[0], c.want[i].first) << i;
            EXPECT_EQ(got[i].fold, c.want[i].second) << i;
        }
    }
}

// guides gives one unit side direction per residue, worked out from the CA path and the CA-to-O
// direction.
TEST(ProteinCartoon, GuidesKeepOneSideAndFallBack) {
    // res puts the O at CA plus the given offset; the fold does not matter here.
    const auto res = [](P3 ca, P3 o_offset) {
        return Residue{ca, {ca[0] + o_offset[0], ca[1] + o_offset[1], ca[2] + o_offset[2]}, Fold::Loop};
    };
    struct Case {
        std::string name;
        std::vector<Residue> residues;
        P3 want;  // every guide, after smoothing
    };
    // When every CA-to-O points along the path tangent, no residue gives a side direction, and all
    // of them fall back to +z.
    const Case cases[] = {
        {"CA->O along the tangent everywhere: up",
         {res({0, 0, 0}, {1, 0, 0}), res({1, 0, 0}, {1, 0, 0}), res({2, 0, 0}, {-1, 0, 0})},
         {0, 0, 1}},
        // tangent x, CA->O +z gives -y; the middle residue copies it and the
        // last (CA->O -z, +y) is flipped to the same side.
        {"a degenerate residue takes its predecessor's guide, a flipped one turns back",
         {res({0, 0, 0}, {0, 0, 1}), res({1, 0, 0}, {1, 0, 0}), res({2, 0, 0}, {0, 0, -1})},
         {0, -1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<P3> g = guides(c.residues);
        ASSERT_EQ(g.size(), c.residues.size());
        // After smoothing every guide must equal the expected direction within 1e-6.
        for (const P3& d : g) expect_near3(d, c.want, 1e-6f);
    }
}

TEST(ProteinCartoon, ResampledDirections) {
    // An empty input gives an empty output, and a single direction comes back unchanged.
    const std::vector<P3> none = resample_dirs({});
    EXPECT_TRUE(none.empty());
    const std::vector<P3> one = resample_dirs({{0, 1, 0}});
    EXPECT_EQ(one, (std::vector<P3>{{0, 1, 0}}));

    // n directions give 12·(n − 1) + 1 samples: 13 for two and 49 for five. The ends are kept
    // exactly, sample 6 is the normalised halfway blend (√2/2 on x and y), and every sample has
    // unit length.
    const std::vector<P3> turn = resample_dirs({{1, 0, 0}, {0, 1, 0}});
    ASSERT_EQ(turn.size(), 13u);
    EXPECT_EQ(turn.front(), (P3{1, 0, 0}));
    EXPECT_EQ(turn.back(), (P3{0, 1, 0}));
    expect_near3(turn[6], {0.70710677f, 0.70710677f, 0.0f}, 1e-6f);
    for (const P3& d : turn) EXPECT_NEAR(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), 1.0f, 1e-6f);

    const std::vector<P3> opposite = resample_dirs({{1, 0, 0}, {-1, 0, 0}});
    ASSERT_EQ(opposite.size(), 13u);
    // At sample 6 the two opposite directions blend to zero length, so the first direction is
    // kept; from sample 7 on, the second one is used.
    EXPECT_EQ(opposite[6], (P3{1, 0, 0})) << "a zero blend keeps the first direction";
    EXPECT_EQ(opposite[7], (P3{-1, 0, 0}));

    EXPECT_EQ(resample_dirs(std::vector<P3>(5, P3{0, 0, 1})).size(), 49u);
}

// Scene::build turns the built-in text into one Mesh3d trace per part, with no colormap and with
// only part 1 visible. A name is set only on the first part of each fold: sheet at part 1, loop at
// part 2, helix at part 5.
TEST(ProteinCartoon, SceneAddsOneMeshPerPartNamedOncePerClass) {
    vexlor_core::Plot plot;
    const Scene scene = Scene::build(plot);
    ASSERT_EQ(scene.handles.size(), 14u);
    ASSERT_EQ(plot.traces.size(), 14u);
    float extent = 0.0f;
    for (std::size_t i = 0; i < 14; ++i) {
        SCOPED_TRACE("part " + std::to_string(i + 1));
        const auto* mesh = plot.traces.at(scene.handles[i]).as<vexlor_core::Mesh3d>();
        ASSERT_NE(mesh, nullptr);
        EXPECT_FALSE(mesh->triangles.empty());
        EXPECT_FALSE(mesh->colormap.has_value());
        const std::optional<std::string> want_name = i == 0   ? std::optional<std::string>("sheet")
                                                     : i == 1 ? std::optional<std::string>("loop")
                                                     : i == 4 ? std::optional<std::string>("helix")
                                                              : std::nullopt;
        EXPECT_EQ(mesh->name, want_name);
        EXPECT_EQ(plot.meta.at(scene.handles[i]).visible, i == 0);
        for (const P3& v : mesh->vertices)
            for (float c : v) extent = std::max(extent, std::fabs(c));
    }
    // Part 2 is the first loop.
    const auto* loop = plot.traces.at(scene.handles[1]).as<vexlor_core::Mesh3d>();
    // Residues 8-9 widened to 7-10: 4 path points, 37 spline points, a ring
    // of 8 per point and two cap centres.
    EXPECT_EQ(loop->vertices.size(), 37u * 8 + 2);
    EXPECT_EQ(loop->color, (vexlor_core::Rgb{124, 148, 178}));
    ASSERT_TRUE(plot.bounds.has_value());
    // The bounds form a cube whose half-side is the largest absolute vertex coordinate plus 0.8.
    const float half = extent + 0.8f;
    EXPECT_EQ(plot.bounds->first, (P3{-half, -half, -half}));
    EXPECT_EQ(plot.bounds->second, (P3{half, half, half}));
}

// Text with no ATOM lines gives no parts, so the extent stays 0 and the half-side is 0.8.
TEST(ProteinCartoon, EmptyTextGivesAnEmptyFrameOfDefaultSize) {
    vexlor_core::Plot plot;
    const Scene scene = Scene::build(plot, "HEADER nothing here\n");
    EXPECT_TRUE(scene.handles.empty());
    ASSERT_TRUE(plot.bounds.has_value());
    EXPECT_EQ(plot.bounds->second, (P3{0.8f, 0.8f, 0.8f}));
}

}  // namespace
}  // namespace vexlor::protein
