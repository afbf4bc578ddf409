// Drawing the legend laid out by legend_box.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "vexlor_core/draw2d.hpp"
#include "vexlor_core/font.hpp"
#include "vexlor_core/frame_geometry.hpp"
#include "vexlor_core/layout2d.hpp"
#include "vexlor_core/legend.hpp"
#include "vexlor_core/numeric.hpp"
#include "vexlor_core/panel.hpp"
#include "vexlor_core/plot.hpp"

namespace vexlor_core {

namespace {

std::int32_t sat(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// a + (b - a) t per channel, rounded half away from zero and clamped.
Rgb toward(Rgb a, Rgb b, float t) {
    const auto ch = [t](std::uint8_t x, std::uint8_t y) {
        return round_channel(static_cast<float>(x) + (static_cast<float>(y) - static_cast<float>(x)) * t);
    };
    return Rgb{ch(a.r, b.r), ch(a.g, b.g), ch(a.b, b.b)};
}

// An inactive row's swatch colour: its luminance as a grey, moved 62 %
// towards the background.
Rgb faded(Rgb k, Rgb bg) {
    const std::uint8_t l = round_channel(0.2126f * static_cast<float>(k.r) + 0.7152f * static_cast<float>(k.g) +
                                         0.0722f * static_cast<float>(k.b));
    return toward(Rgb{l, l, l}, bg, 0.62f);
}

}  // namespace

void draw_legend(const Plot& plot, Framebuffer& fb, const std::optional<LegendBox>& box, float depth) {
    if (!box) return;
    const Rgb bg = plot.bg, ink = plot.ink, ink_bright = plot.ink_bright;
    const LegendBox& b = *box;
    const std::int32_t s = b.scale;
    const std::int32_t h = 7 * s;

    rounded_panel(fb, b.x0, b.y0, b.x1, b.y1, bg, b.radius, static_cast<float>(s), depth, plot.frame);

    const Rgb lit = toward(bg, ink_bright, 0.18f);
    const Rgb faded_text = toward(ink, bg, 0.62f);
    const std::int32_t sw = b.swatch;
    const float fsw = static_cast<float>(sw);
    const float big_r = fsw / 2.0f;
    const float small_r = big_r - std::max(0.1f * fsw, 1.0f);
    // The text of a cell starts 2 swatches right of its content's left edge.
    const auto text_left = [&](std::size_t i) { return sat(b.cell_left(i) + b.pad_x + 2 * std::int64_t{sw}); };

    for (std::size_t i = 0; i < b.rows.size(); ++i) {
        const LegendRow& row = b.rows[i];
        const std::int32_t cx = sat(b.cell_left(i) + b.pad_x);
        // The row's text top; the band it lies in is centred on it.
        const std::int32_t ry = sat(b.cell_top(i) + b.text_dy);
        if (plot.legend_hover && *plot.legend_hover == i) {
            // The lit band spans the row's column inside the border.
            const std::int32_t half = (b.pitch - h) / 2;
            const std::int32_t lx0 = sat(b.cell_left(i) + s + 1);
            const std::int32_t lx1 = sat(std::min(b.cell_left(i) + b.column_pitch, std::int64_t{b.x1}) - s - 1);
            rounded_panel(fb, lx0, ry - half, lx1, ry + half + h - 1, lit, 0.21f * static_cast<float>(h), 0.0f, depth,
                          lit);
        }
        const Rgb swatch_c = row.active ? row.color : faded(row.color, bg);
        const std::optional<Rgb> border_c =
            row.border ? std::optional<Rgb>(row.active ? *row.border : faded(*row.border, bg)) : std::nullopt;
        const Rgb text_c = row.active ? ink_bright : faded_text;

        const std::int32_t sy = ry + (8 * s - sw) / 2;
        const float mx = static_cast<float>(cx) + fsw / 2.0f - 0.5f;
        const float my = static_cast<float>(sy) + fsw / 2.0f - 0.5f;
        // The outer shape of a ring or bordered marker goes down first at the
        // legend's own depth; the inner shape then covers its middle. (A
        // depth behind the panel would lose the depth test against it.)
        switch (row.swatch) {
            case Swatch::Square:
                rounded_panel(fb, cx, sy, cx + sw - 1, sy + sw - 1, swatch_c, std::max(0.22f * fsw, 1.0f), 0.0f, depth,
                              swatch_c);
                break;
            case Swatch::Line: {
                const std::int32_t t = round_i32(std::max(1.5 * s, 1.0));
                const std::int32_t yc = round_i32(my);
                fb.rect_fill(cx, yc - t / 2, cx + sw - 1, yc - t / 2 + t - 1, swatch_c, depth);
                break;
            }
            case Swatch::Disc:
            case Swatch::Star: {
                const Shape shape = row.swatch == Swatch::Disc ? Shape::Disc : Shape::Star;
                if (border_c) {
                    fb.mark(mx, my, depth, big_r, shape, *border_c);
                    fb.mark(mx, my, depth, small_r, shape, swatch_c);
                } else {
                    fb.mark(mx, my, depth, big_r, shape, swatch_c);
                }
                break;
            }
            case Swatch::Ring:
                fb.disc(mx, my, depth, big_r, swatch_c);
                fb.disc(mx, my, depth, small_r, bg);
                break;
        }
        font::draw(fb, text_left(i), ry, row.label, std::max(b.font_size, 1.0f), depth, text_c, bg, false);
    }
    // The rows that did not fit, counted in the next cell, without a swatch.
    if (b.more > 0) {
        const std::size_t i = b.rows.size();
        font::draw(fb, text_left(i), sat(b.cell_top(i) + b.text_dy), b.more_label, std::max(b.font_size, 1.0f), depth,
                   ink, bg, false);
    }
}

}  // namespace vexlor_core
