// Proof sheet of the engine's text faces: every glyph at text scales 1 to 4,
// upright and rotated, plus sample labels and blended outline text, written
// as a PNG for a person to look at.
//
// Usage: proof_sheet OUT.png [ZOOM]   (ZOOM: whole-pixel magnification, 1-8)
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "vexlor_core/font.hpp"
#include "vexlor_core/framebuffer.hpp"

namespace {

using vexlor_core::Framebuffer;
using vexlor_core::Rgb;

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

void put_chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
    put_u32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
    put_u32(out, static_cast<std::uint32_t>(crc));
}

// A minimal RGB PNG: one IDAT, filter 0 on every row.
bool write_png(const std::string& path, const std::vector<Rgb>& px, std::size_t w, std::size_t h) {
    std::vector<std::uint8_t> raw;
    raw.reserve(h * (w * 3 + 1));
    for (std::size_t y = 0; y < h; ++y) {
        raw.push_back(0);
        for (std::size_t x = 0; x < w; ++x) {
            const Rgb c = px[y * w + x];
            raw.push_back(c.r), raw.push_back(c.g), raw.push_back(c.b);
        }
    }
    uLongf zlen = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> z(zlen);
    if (compress2(z.data(), &zlen, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK) return false;
    z.resize(zlen);

    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> ihdr;
    put_u32(ihdr, static_cast<std::uint32_t>(w));
    put_u32(ihdr, static_cast<std::uint32_t>(h));
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8-bit RGB
    put_chunk(png, "IHDR", ihdr);
    put_chunk(png, "IDAT", z);
    put_chunk(png, "IEND", {});
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    return std::fclose(f) == 0 && ok;
}

constexpr std::string_view LINE_1 = " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNO";
constexpr std::string_view LINE_2 = "PQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~";
constexpr std::string_view LINE_3 = "\u2013 \u00b7 \u00d7 \u2212  -12.5e6 0.05 2024-03-01 12:30:45 x\u00d7y gjpqy Q_|";

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: proof_sheet OUT.png [ZOOM]\n");
        return 2;
    }
    const std::string out = argv[1];
    const int zoom = argc > 2 ? std::atoi(argv[2]) : 1;
    if (zoom < 1 || zoom > 8) {
        std::fprintf(stderr, "proof_sheet: zoom must be 1 to 8, got %s\n", argv[2]);
        return 2;
    }

    const Rgb bg{18, 20, 26};
    const Rgb ink{230, 232, 238};
    const Rgb accent{240, 161, 60};
    const std::size_t W = 1240, H = 1900;
    Framebuffer fb(W, H);
    fb.rect_fill(0, 0, static_cast<std::int32_t>(W) - 1, static_cast<std::int32_t>(H) - 1, bg, 1.0f);

    // Upright: three lines per scale; the first cell of each line is marked so
    // the 6 x scale grid is visible.
    std::int32_t y = 8;
    for (std::int32_t s = 1; s <= 4; ++s) {
        for (std::string_view line : {LINE_1, LINE_2, LINE_3}) {
            fb.rect_fill(4, y, 5, y + 7 * s - 1, accent, 0.5f);
            vexlor_core::font::draw_text(fb, 10, y, line, s, 0.0f, ink);
            y += 7 * s + 4 * s + 2;
        }
        y += 6;
    }
    // Outline text with blending at a few free sizes.
    for (float size : {9.0f, 12.0f, 18.0f, 26.0f}) {
        vexlor_core::font::draw(fb, 10, y, LINE_2, size, 0.0f, ink, bg, false);
        y += static_cast<std::int32_t>(size * 1.4f) + 4;
    }
    y += 10;

    // Rotated: each line as a column reading bottom to top.
    std::int32_t x = 10;
    const std::int32_t bottom = static_cast<std::int32_t>(H) - 10;
    for (std::int32_t s = 1; s <= 4; ++s) {
        for (std::string_view line : {LINE_1, LINE_2, LINE_3}) {
            fb.rect_fill(x, bottom + 2, x + 7 * s - 1, bottom + 3, accent, 0.5f);
            vexlor_core::font::draw_text_rot90(fb, x, bottom, line, s, 0.0f, ink);
            x += 7 * s + 4 * s + 2;
        }
        x += 6;
    }
    (void)y;

    std::vector<Rgb> px(W * zoom * H * zoom);
    for (std::size_t py = 0; py < H * zoom; ++py) {
        for (std::size_t pxx = 0; pxx < W * zoom; ++pxx) px[py * W * zoom + pxx] = fb.pixel(pxx / zoom, py / zoom);
    }
    if (!write_png(out, px, W * zoom, H * zoom)) {
        std::fprintf(stderr, "proof_sheet: cannot write %s\n", out.c_str());
        return 1;
    }
    std::fprintf(stderr, "wrote %s\n", out.c_str());
    return 0;
}
