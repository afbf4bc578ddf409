/*
 * Tests the keyword tables of the enums: every accepted word, aliases included, parses to its
 * value; unknown, wrong-case and misspelled words parse to nothing; keyword_of returns the first
 * word listed for a value; and a camera control binding accepts one optional leading minus that
 * marks it inverted. The static asserts pin each enum's size to one byte and fix the positions of
 * some late entries.
 */
#include "vexlor_core/enums.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <type_traits>

namespace vexlor_core {
namespace {

// One byte each; the value is the position in the list.
static_assert(sizeof(YAxis) == 1 && sizeof(Shape) == 1 && sizeof(CameraControl) == 1 && sizeof(Colormap) == 1);
// Star is the eighth shape and Off the sixth control in the keyword tables below, so an entry
// inserted or moved ahead of them fails here at compile time.
static_assert(static_cast<int>(Shape::Star) == 7 && static_cast<int>(CameraControl::Off) == 5);
// Diamond is the fourth node shape and Track the fourth slider part.
static_assert(static_cast<int>(NodeShape::Diamond) == 3 && static_cast<int>(SliderPart::Track) == 3);

// A failing ASSERT returns from this helper only: the rest of that one table is skipped, while the
// remaining tables in the test still run.
template <class E>
void expect_keywords(std::initializer_list<std::pair<std::string_view, E>> table) {
    for (const auto& [word, value] : table) {
        SCOPED_TRACE(word);
        auto parsed = parse_keyword<E>(word);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(*parsed, value);
    }
}

// Several words may name one value (rect, rectangle and square all give Box), and one word may
// mean different values in different enums, because each enum has its own table.
TEST(Keywords, EveryWordParses) {
    expect_keywords<YAxis>({{"y", YAxis::Y}, {"y2", YAxis::Y2}, {"y3", YAxis::Y3}});
    expect_keywords<NodeShape>({{"rounded", NodeShape::Rounded},
                                {"box", NodeShape::Box},
                                {"rect", NodeShape::Box},
                                {"rectangle", NodeShape::Box},
                                {"square", NodeShape::Box},
                                {"ellipse", NodeShape::Ellipse},
                                {"oval", NodeShape::Ellipse},
                                {"circle", NodeShape::Ellipse},
                                {"diamond", NodeShape::Diamond}});
    // "square" and "diamond" are also node-shape or swatch words; here they must give Shape
    // values, so lookup depends on the enum named in the template argument.
    expect_keywords<Shape>({{"disc", Shape::Disc},
                            {"ring", Shape::Ring},
                            {"square", Shape::Square},
                            {"triangle", Shape::Triangle},
                            {"diamond", Shape::Diamond},
                            {"diamond-open", Shape::DiamondOpen},
                            {"dot", Shape::Dot},
                            {"star", Shape::Star}});
    // "chip" and "circle" are aliases of Square and Disc; keyword_of must still return "disc" for
    // Disc.
    expect_keywords<Swatch>({{"square", Swatch::Square},
                             {"chip", Swatch::Square},
                             {"line", Swatch::Line},
                             {"disc", Swatch::Disc},
                             {"circle", Swatch::Disc},
                             {"ring", Swatch::Ring},
                             {"star", Swatch::Star}});
    expect_keywords<Colormap>({{"viridis", Colormap::Viridis}, {"plasma", Colormap::Plasma}});
    expect_keywords<StepMode>(
        {{"linear", StepMode::Linear}, {"pre", StepMode::Pre}, {"post", StepMode::Post}, {"mid", StepMode::Mid}});
    expect_keywords<Orientation>({{"vertical", Orientation::Vertical},
                                  {"v", Orientation::Vertical},
                                  {"horizontal", Orientation::Horizontal},
                                  {"h", Orientation::Horizontal}});
    expect_keywords<BarMode>({{"overlay", BarMode::Overlay}, {"group", BarMode::Group}, {"stack", BarMode::Stack}});
    expect_keywords<ReadoutOrder>({{"traces", ReadoutOrder::Traces},
                                   {"descending", ReadoutOrder::Descending},
                                   {"ascending", ReadoutOrder::Ascending}});
    expect_keywords<LegendCorner>({{"top-right", LegendCorner::TopRight}, {"top-left", LegendCorner::TopLeft}});
    expect_keywords<SliderPart>({{"left", SliderPart::Left},
                                 {"right", SliderPart::Right},
                                 {"window", SliderPart::Window},
                                 {"track", SliderPart::Track}});
    expect_keywords<CameraControl>({{"yaw", CameraControl::Yaw},
                                    {"pitch", CameraControl::Pitch},
                                    {"pan_x", CameraControl::PanX},
                                    {"pan_y", CameraControl::PanY},
                                    {"zoom", CameraControl::Zoom},
                                    {"off", CameraControl::Off}});
}

// Each word is rejected by all four parsers, so matching is exact: no case folding, no trimming of
// spaces and no swapping of dash and underscore.
TEST(Keywords, UnknownOrWrongCaseIsNone) {
    struct Case {
        std::string_view word;
    };
    // "diamond_open" and "pan-x" are real words with their separator swapped; "y4" lies just past
    // the last axis.
    const Case cases[] = {{""}, {"Y"}, {"Viridis"}, {"y4"}, {" y"}, {"diamond_open"}, {"pan-x"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_FALSE(parse_keyword<YAxis>(c.word));
        EXPECT_FALSE(parse_keyword<Colormap>(c.word));
        EXPECT_FALSE(parse_keyword<Shape>(c.word));
        EXPECT_FALSE(parse_keyword<CameraControl>(c.word));
    }
}

// The expected words are the first of each alias list in EveryWordParses, e.g. "box" rather than
// "rect" or "square".
TEST(Keywords, CanonicalWordIsTheFirst) {
    EXPECT_EQ(keyword_of(NodeShape::Box), "box");
    EXPECT_EQ(keyword_of(NodeShape::Ellipse), "ellipse");
    EXPECT_EQ(keyword_of(Swatch::Disc), "disc");
    EXPECT_EQ(keyword_of(Orientation::Horizontal), "horizontal");
    EXPECT_EQ(keyword_of(Shape::DiamondOpen), "diamond-open");
    EXPECT_EQ(keyword_of(CameraControl::PanY), "pan_y");
}

// A single leading minus sets inverted and is stripped before the word is parsed; "-off" shows
// that even Off may be inverted, while a doubled minus, a bare minus or a plus sign is refused.
TEST(Keywords, ControlBindingInversion) {
    struct Case {
        std::string_view word;
        bool ok;
        CameraControl control;
        bool inverted;
    };
    const Case cases[] = {
        {"yaw", true, CameraControl::Yaw, false},
        {"-pitch", true, CameraControl::Pitch, true},
        {"-off", true, CameraControl::Off, true},
        {"--yaw", false, {}, false},
        {"-", false, {}, false},
        {"+yaw", false, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        auto b = parse_control_binding(c.word);
        ASSERT_EQ(b.has_value(), c.ok);
        // For refused words the control and inverted fields of the case are placeholders and are
        // never compared.
        if (!b) continue;
        EXPECT_EQ(b->control, c.control);
        EXPECT_EQ(b->inverted, c.inverted);
    }
}

}  // namespace
}  // namespace vexlor_core
