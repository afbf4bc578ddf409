#include "vexlor_core/force.hpp"

#include <algorithm>
#include <cmath>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "force_detail.hpp"

namespace vexlor_core::layout {

namespace {

constexpr std::uint32_t MULBERRY_INCREMENT = 0x6D2B79F5u;
constexpr float K_SCALE = 0.9f;
constexpr float START_TEMPERATURE = 0.15f;
constexpr float MIN_DISTANCE = 1e-4f;
constexpr float GRAVITY = -0.03f;
constexpr float COOLING = 0.985f;
constexpr float TEMPERATURE_FLOOR = 2e-4f;
constexpr float REHEAT_TEMPERATURE = 0.0525f;
constexpr std::size_t BLOCK = 64;  // nodes per repulsion block

// Distance used in a force: never below MIN_DISTANCE, and a NaN distance
// counts as MIN_DISTANCE too (the comparison is false for NaN).
float force_distance(float dx, float dy, float dz) {
    const float dist = std::sqrt((dx * dx + dy * dy) + dz * dz);
    return dist >= MIN_DISTANCE ? dist : MIN_DISTANCE;
}

// Pair terms of one node (xi, yi, zi) with the BLOCK nodes at p*: writes the
// push on the node into f* and subtracts it from the others' q*. With SSE the
// terms are computed four at a time; sqrtps and divps round exactly as their
// scalar forms, so the results are the same bits either way.
void repel_block(float xi, float yi, float zi, float kk, const float* px, const float* py, const float* pz, float* qx,
                 float* qy, float* qz, float* fx, float* fy, float* fz) {
#if defined(__SSE2__)
    const __m128 vx = _mm_set1_ps(xi), vy = _mm_set1_ps(yi), vz = _mm_set1_ps(zi);
    const __m128 vkk = _mm_set1_ps(kk), vmin = _mm_set1_ps(MIN_DISTANCE);
    for (std::size_t t = 0; t < BLOCK; t += 4) {
        const __m128 dx = _mm_sub_ps(vx, _mm_loadu_ps(px + t));
        const __m128 dy = _mm_sub_ps(vy, _mm_loadu_ps(py + t));
        const __m128 dz = _mm_sub_ps(vz, _mm_loadu_ps(pz + t));
        __m128 dist = _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz)));
        const __m128 keep = _mm_cmpge_ps(dist, vmin);  // false for NaN, like force_distance
        dist = _mm_or_ps(_mm_and_ps(keep, dist), _mm_andnot_ps(keep, vmin));
        const __m128 f = _mm_div_ps(_mm_div_ps(vkk, dist), dist);
        const __m128 tx = _mm_mul_ps(f, dx), ty = _mm_mul_ps(f, dy), tz = _mm_mul_ps(f, dz);
        _mm_storeu_ps(fx + t, tx);
        _mm_storeu_ps(fy + t, ty);
        _mm_storeu_ps(fz + t, tz);
        _mm_storeu_ps(qx + t, _mm_sub_ps(_mm_loadu_ps(qx + t), tx));
        _mm_storeu_ps(qy + t, _mm_sub_ps(_mm_loadu_ps(qy + t), ty));
        _mm_storeu_ps(qz + t, _mm_sub_ps(_mm_loadu_ps(qz + t), tz));
    }
#else
    for (std::size_t t = 0; t < BLOCK; ++t) {
        const float dx = xi - px[t];
        const float dy = yi - py[t];
        const float dz = zi - pz[t];
        const float dist = force_distance(dx, dy, dz);
        const float f = kk / dist / dist;
        fx[t] = f * dx;
        fy[t] = f * dy;
        fz[t] = f * dz;
        qx[t] -= fx[t];
        qy[t] -= fy[t];
        qz[t] -= fz[t];
    }
#endif
}

}  // namespace

float Rng::next_f32() {
    state += MULBERRY_INCREMENT;
    std::uint32_t t = state;
    t = (t ^ (t >> 15)) * (t | 1u);
    t ^= t + (t ^ (t >> 7)) * (t | 61u);
    t ^= t >> 14;
    // The conversion rounds to nearest, so t near 2^32 gives exactly 1.0.
    return static_cast<float>(t) * 0x1p-32f;
}

std::array<float, 3> Rng::in_ball() {
    for (;;) {
        const float a = next_f32();
        const float b = next_f32();
        const float c = next_f32();
        const float x = 2.0f * a - 1.0f;
        const float y = 2.0f * b - 1.0f;
        const float z = 2.0f * c - 1.0f;
        if ((x * x + y * y) + z * z <= 1.0f) return {x, y, z};
    }
}

ForceLayout::ForceLayout(std::size_t n, std::vector<Edge> edges, std::uint32_t seed)
    : edges_(std::move(edges)), rng_{seed} {
    if (n > MAX_FORCE_NODES) throw std::bad_alloc();
    positions_.reserve(n);
    for (std::size_t i = 0; i < n; ++i) positions_.push_back(rng_.in_ball());
    // The f32 cube root rounded correctly (through double), so that k, and
    // with it every position, does not depend on the C library's cbrtf.
    const float inv_n = 1.0f / static_cast<float>(std::max<std::size_t>(n, 1));
    k_ = K_SCALE * static_cast<float>(std::cbrt(static_cast<double>(inv_n)));
    temperature_ = START_TEMPERATURE;
}

float ForceLayout::step() { return detail::force_step(positions_, edges_, k_, temperature_); }

float detail::force_step(std::vector<std::array<float, 3>>& positions, std::span<const ForceLayout::Edge> edges,
                         float k, float& temperature) {
    const std::size_t n = positions.size();
    if (n == 0) return 0.0f;

    // All forces come from the positions at the start of the step. Each
    // node's displacement gathers its terms in a fixed order (pairs by
    // ascending i then j, then edges in list order, then gravity), which is
    // what makes runs bit-identical.
    //
    // Positions and displacements by coordinate, padded by one block so the
    // repulsion loop below always runs whole blocks.
    std::vector<float> px(n + BLOCK, 0.0f), py(n + BLOCK, 0.0f), pz(n + BLOCK, 0.0f);
    std::vector<float> qx(n + BLOCK, 0.0f), qy(n + BLOCK, 0.0f), qz(n + BLOCK, 0.0f);
    for (std::size_t i = 0; i < n; ++i) px[i] = positions[i][0], py[i] = positions[i][1], pz[i] = positions[i][2];
    const float kk = k * k;

    // Repulsion. Row i adds its pair terms to node i in ascending j and
    // subtracts each from node j; node j thus sees rows in ascending i. The
    // terms of one block are computed side by side (the divisions and square
    // roots run in SIMD lanes, rounding exactly as one at a time), and then
    // summed into node i one by one, so the sums keep their order.
    std::array<float, BLOCK> fx, fy, fz;
    for (std::size_t i = 0; i < n; ++i) {
        const float xi = px[i], yi = py[i], zi = pz[i];
        float ax = qx[i], ay = qy[i], az = qz[i];
        for (std::size_t j0 = i + 1; j0 < n; j0 += BLOCK) {
            repel_block(xi, yi, zi, kk, px.data() + j0, py.data() + j0, pz.data() + j0, qx.data() + j0, qy.data() + j0,
                        qz.data() + j0, fx.data(), fy.data(), fz.data());
            const std::size_t m = std::min(BLOCK, n - j0);  // the rest of the block is padding
            for (std::size_t t = 0; t < m; ++t) {
                ax += fx[t];
                ay += fy[t];
                az += fz[t];
            }
        }
        qx[i] = ax, qy[i] = ay, qz[i] = az;
    }
    std::vector<std::array<float, 3>> disp(n);
    for (std::size_t i = 0; i < n; ++i) disp[i] = {qx[i], qy[i], qz[i]};

    for (const auto& [a, b] : edges) {
        if (a == b || a >= n || b >= n) continue;
        const float dx = positions[a][0] - positions[b][0];
        const float dy = positions[a][1] - positions[b][1];
        const float dz = positions[a][2] - positions[b][2];
        const float f = force_distance(dx, dy, dz) / k;
        const float ex = f * dx, ey = f * dy, ez = f * dz;
        disp[a][0] -= ex;
        disp[a][1] -= ey;
        disp[a][2] -= ez;
        disp[b][0] += ex;
        disp[b][1] += ey;
        disp[b][2] += ez;
    }

    float total = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
        auto& p = positions[i];
        auto& d = disp[i];
        for (std::size_t c = 0; c < 3; ++c) d[c] += GRAVITY * p[c];
        const float len = std::sqrt((d[0] * d[0] + d[1] * d[1]) + d[2] * d[2]);
        if (!(len > 0.0f)) continue;  // no push (or a NaN one): the node stays
        const float s = std::min(len, temperature);
        for (std::size_t c = 0; c < 3; ++c) p[c] += (d[c] / len) * s;
        total += s;
    }

    temperature = std::max(temperature * COOLING, TEMPERATURE_FLOOR);
    return total / static_cast<float>(n);
}

std::size_t ForceLayout::add_node(std::span<const std::uint32_t> neighbours) {
    const std::size_t index = positions_.size();
    if (index >= MAX_FORCE_NODES) throw std::bad_alloc();
    std::array<float, 3> p;
    if (!neighbours.empty() && neighbours[0] < index) {
        // Beside the anchor: each offset is (k/2) * (mean of four draws * 2 - 1),
        // so within k/2 along every axis and concentrated near the anchor.
        const std::array<float, 3> anchor = positions_[neighbours[0]];
        for (std::size_t c = 0; c < 3; ++c) {
            float sum = rng_.next_f32();
            sum += rng_.next_f32();
            sum += rng_.next_f32();
            sum += rng_.next_f32();
            p[c] = anchor[c] + (k_ * 0.5f) * (sum * 0.5f - 1.0f);
        }
    } else {
        const std::array<float, 3> b = rng_.in_ball();
        const float len = std::max(std::sqrt((b[0] * b[0] + b[1] * b[1]) + b[2] * b[2]), MIN_DISTANCE);
        p = {b[0] / len, b[1] / len, b[2] / len};
    }
    positions_.push_back(p);
    const auto new_index = static_cast<std::uint32_t>(index);
    for (const std::uint32_t u : neighbours) edges_.emplace_back(u, new_index);
    temperature_ = std::max(temperature_, REHEAT_TEMPERATURE);
    return index;
}

std::vector<bool> reachable(std::size_t n, std::span<const std::pair<std::uint32_t, std::uint32_t>> edges,
                            std::size_t start, bool forward) {
    // Checked first: std::vector<bool> rounds its size up to whole words, so
    // a count near 2^64 would wrap to an empty allocation.
    if (n > MAX_REACHABLE_NODES) throw std::bad_alloc();
    std::vector<bool> flags(n, false);
    if (start >= n) return flags;

    // Adjacency in compressed rows (node -> the nodes one edge away in the
    // chosen direction), so the walk costs nodes + edges rather than a scan
    // of every edge per reached node. Edges with an end >= n never enter.
    std::vector<std::size_t> row_start(n + 1, 0);
    auto ends = [forward](const std::pair<std::uint32_t, std::uint32_t>& e) {
        return forward ? e : std::pair{e.second, e.first};
    };
    for (const auto& e : edges) {
        const auto [from, to] = ends(e);
        if (from < n && to < n) ++row_start[from + 1];
    }
    for (std::size_t i = 0; i < n; ++i) row_start[i + 1] += row_start[i];
    std::vector<std::uint32_t> next(row_start[n]);
    std::vector<std::size_t> fill(row_start.begin(), row_start.end() - 1);
    for (const auto& e : edges) {
        const auto [from, to] = ends(e);
        if (from < n && to < n) next[fill[from]++] = to;
    }

    std::vector<std::size_t> stack{start};
    flags[start] = true;
    while (!stack.empty()) {
        const std::size_t b = stack.back();
        stack.pop_back();
        for (std::size_t e = row_start[b]; e < row_start[b + 1]; ++e) {
            const std::uint32_t t = next[e];
            if (!flags[t]) {
                flags[t] = true;
                stack.push_back(t);
            }
        }
    }
    return flags;
}

}  // namespace vexlor_core::layout
