#include "vexlor_protocol/deflate.hpp"

#include <fmt/format.h>
#include <isa-l/igzip_lib.h>
#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "vexlor_core/big_buffer.hpp"
#include "vexlor_core/fatal.hpp"
#include "vexlor_core/parallel.hpp"

namespace vexlor_protocol {

namespace {

// ---- RGBA in pieces ----

// Pixels converted to RGBA per piece handed to the compressor: 64 KiB of
// RGBA stays in cache while zlib or igzip reads it.
constexpr std::size_t PIECE_PIXELS = 16384;

// Same bytes as Framebuffer::rgba for `count` pixels from `start`: four
// pixels (twelve colour bytes, three words) at a time, their alpha bytes
// made from the four drawn flags in one word.
void to_rgba(const vexlor_core::Framebuffer& frame, std::size_t start, std::size_t count, std::uint8_t* o) {
    static_assert(sizeof(vexlor_core::Rgb) == 3);
    const auto* color = reinterpret_cast<const std::uint8_t*>(frame.color().data() + start);
    const std::uint8_t* drawn = frame.drawn().data() + start;
    std::size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 4 <= count; i += 4, color += 12, o += 16) {
            std::uint32_t w[3], d;
            std::memcpy(w, color, 12);
            std::memcpy(&d, drawn + i, 4);
            // Each flag byte to 0x00 or 0xFF: its top bit set when any bit
            // is (the sum of the low seven bits and 0x7F never carries
            // into the next byte).
            const std::uint32_t top = (((d & 0x7F7F7F7Fu) + 0x7F7F7F7Fu) | d) & 0x80808080u;
            const std::uint32_t alpha = (top >> 7) * 0xFFu;
            const std::uint32_t px[4] = {
                (w[0] & 0xFFFFFFu) | (alpha & 0xFFu) << 24,
                (w[0] >> 24 | (w[1] & 0xFFFFu) << 8) | (alpha >> 8 & 0xFFu) << 24,
                (w[1] >> 16 | (w[2] & 0xFFu) << 16) | (alpha >> 16 & 0xFFu) << 24,
                (w[2] >> 8) | (alpha >> 24) << 24,
            };
            std::memcpy(o, px, 16);
        }
    }
    for (; i < count; ++i, color += 3, o += 4) {
        o[0] = color[0];
        o[1] = color[1];
        o[2] = color[2];
        o[3] = drawn[i] ? 255 : 0;
    }
}

// ---- the reference: one zlib stream ----

// zlib counts in 32-bit unsigned ints; larger buffers go in pieces.
constexpr std::size_t ZLIB_STEP = std::size_t{1} << 30;

// A zlib result that is no success: out of memory where zlib says so, a
// broken invariant otherwise (a stream misused, or an output smaller than
// the bound).
[[noreturn]] void zlib_failed(int rc, const char* step) {
    if (rc == Z_MEM_ERROR) throw std::bad_alloc();
    vexlor_core::fatal(fmt::format("zlib {} failed with code {}", step, rc));
}

// zlib's level-1 state (about 270 KiB) is made once per thread and reset for
// every stream: allocating and clearing it afresh costs more than
// compressing a small frame. A reset state writes the same stream as a new one.
struct StreamState {
    z_stream zs{};
    bool ready = false;
    StreamState() = default;
    StreamState(const StreamState&) = delete;
    StreamState& operator=(const StreamState&) = delete;
    ~StreamState() {
        if (ready) deflateEnd(&zs);
    }
};

// The calling thread's zlib state, made ready (or reset) for a new level-1
// zlib stream.
z_stream& fresh_stream() {
    thread_local StreamState state;
    if (!state.ready) {
        state.zs = z_stream{};
        if (const int rc = deflateInit2(&state.zs, 1, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY); rc != Z_OK)
            zlib_failed(rc, "deflateInit2");
        state.ready = true;
    } else if (const int rc = deflateReset(&state.zs); rc != Z_OK) {
        zlib_failed(rc, "deflateReset");
    }
    // Nothing of the previous stream's buffers may leak into this one.
    state.zs.next_in = nullptr;
    state.zs.avail_in = 0;
    state.zs.next_out = nullptr;
    state.zs.avail_out = 0;
    return state.zs;
}

// One zlib stream at level 1 being written into a caller's buffer.
class Deflater {
public:
    explicit Deflater(std::span<std::uint8_t> out) : zs_(fresh_stream()), out_(out) {}
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // Compresses `data`; `last` ends the stream after it.
    void feed(std::span<const std::uint8_t> data, bool last) {
        if (data.empty() && !last) return;
        do {
            const std::size_t n = std::min(data.size(), ZLIB_STEP);
            const bool finish = last && n == data.size();
            zs_.next_in = const_cast<Bytef*>(data.data());  // deflate only reads its input
            zs_.avail_in = static_cast<uInt>(n);
            int rc;
            do {
                if (zs_.avail_out == 0) give_output();
                rc = deflate(&zs_, finish ? Z_FINISH : Z_NO_FLUSH);
            } while (rc == Z_OK && (finish || zs_.avail_in > 0));
            if (rc != (finish ? Z_STREAM_END : Z_OK)) zlib_failed(rc, "deflate");
            data = data.subspan(n);
        } while (!data.empty());
    }

    std::size_t written() const { return static_cast<std::size_t>(zs_.total_out); }

private:
    void give_output() {
        // The output holds zlib_bound bytes, which the stream never fills.
        if (given_ == out_.size()) vexlor_core::fatal("a zlib stream outgrew its bound");
        const std::size_t n = std::min(out_.size() - given_, ZLIB_STEP);
        zs_.next_out = out_.data() + given_;
        zs_.avail_out = static_cast<uInt>(n);
        given_ += n;
    }

    z_stream& zs_;
    std::span<std::uint8_t> out_;
    std::size_t given_ = 0;
};

std::size_t deflate_reference(const vexlor_core::Framebuffer& frame, std::span<std::uint8_t> out) {
    const std::size_t n = frame.color().size();
    const std::size_t piece = std::min(n, PIECE_PIXELS);
    const auto buf = std::make_unique_for_overwrite<std::uint8_t[]>(piece * 4);
    Deflater d(out);
    for (std::size_t start = 0; start < n; start += piece) {
        const std::size_t count = std::min(piece, n - start);
        to_rgba(frame, start, count, buf.get());
        d.feed({buf.get(), count * 4}, start + count == n);
    }
    return d.written();
}

// ---- the strips: igzip on the worker pool ----

// Each strip holds at least this much RGBA, and a frame has at most
// MAX_STRIPS of them. The layout depends on the frame size alone, so with
// one core or sixteen the strips, and the pixels they inflate to, are the
// same (igzip's bytes for a strip may still differ between runs).
constexpr std::size_t STRIP_MIN_BYTES = std::size_t{256} << 10;
constexpr std::size_t MAX_STRIPS = 32;
// Strip buffers a thread keeps for its next frame, in bytes: enough for
// every strip of a 5K frame. A bigger frame's buffers are given back once
// it is joined, so a long-lived host that once sent a huge frame does not
// hold its memory for good.
constexpr std::size_t KEEP_STRIP_BYTES = std::size_t{64} << 20;

// The strips are deflated by ISA-L's igzip at its level 1: on one thread it
// deflates a chart frame several times as fast as zlib's level 1 does, into
// about as many bytes (protocol/kitty/compress_base64/*: "sequential" is
// zlib, "parallel" under VEXLOR_THREADS=1 igzip on one thread). The state
// (hash tables and the level's buffer, about 600 KiB) is made once per
// thread and reset for every strip.
struct IgzipState {
    isal_zstream zs{};
    std::unique_ptr<std::uint8_t[]> level_buf = std::make_unique_for_overwrite<std::uint8_t[]>(ISAL_DEF_LVL1_DEFAULT);
};

isal_zstream& fresh_igzip_stream() {
    thread_local std::unique_ptr<IgzipState> state;
    if (!state) state = std::make_unique<IgzipState>();
    isal_zstream& zs = state->zs;
    isal_deflate_init(&zs);
    zs.level = 1;
    zs.level_buf = state->level_buf.get();
    zs.level_buf_size = ISAL_DEF_LVL1_DEFAULT;
    zs.gzip_flag = IGZIP_DEFLATE;  // raw deflate: the frame's one zlib header and checksum are written here
    return zs;
}

// Room for one strip's deflate data: igzip falls back to stored blocks on
// data that does not compress, a few bytes per 64 KiB, plus its block
// headers and the final flush.
std::size_t strip_bound(std::size_t raw) { return raw + raw / 64 + 4096; }

// One strip's raw deflate data: it ends on a byte boundary after a sync
// flush, or with the final block when it is the frame's last strip.
struct Strip {
    vexlor_core::BigBuffer<std::uint8_t> bytes;
    std::size_t size = 0;
    uLong adler = 1;
    bool complete = false;  // all of the strip's data fitted its buffer
};

// igzip's wide-vector code may return with the upper halves of the vector
// registers in use; the thread's later SSE code (the next frame's stroke)
// then pays for every instruction until they are cleared.
void clear_upper_vector_state() {
#if defined(__x86_64__)
    static const bool has_avx = __builtin_cpu_supports("avx");
    if (has_avx) __asm__ volatile("vzeroupper" ::: "memory");
#endif
}

// False when the strip did not fit its buffer (the caller then falls back
// to the reference stream). igzip works in the memory it is given and
// allocates nothing, so a failure it reports is a broken invariant.
bool deflate_strip(const vexlor_core::Framebuffer& frame, std::size_t start, std::size_t count, bool last, Strip& s) {
    isal_zstream& zs = fresh_igzip_stream();
    const std::size_t cap = strip_bound(count * 4);
    // The strip's buffer is kept for the next frame: fresh pages cost more
    // to fault in than deflating them.
    if (s.bytes.size() < cap) s.bytes = vexlor_core::BigBuffer<std::uint8_t>(cap);
    zs.next_out = s.bytes.data();
    zs.avail_out = static_cast<std::uint32_t>(std::min<std::size_t>(cap, UINT32_MAX));
    thread_local std::unique_ptr<std::uint8_t[]> buf;
    if (!buf) buf = std::make_unique_for_overwrite<std::uint8_t[]>(PIECE_PIXELS * 4);
    uLong adler = adler32(0, nullptr, 0);
    for (std::size_t at = start, end = start + count; at < end;) {
        const std::size_t n = std::min(PIECE_PIXELS, end - at);
        to_rgba(frame, at, n, buf.get());
        adler = isal_adler32(static_cast<std::uint32_t>(adler), buf.get(), n * 4);
        at += n;
        // igzip keeps what it has not yet encoded in its own history, so
        // the next piece may overwrite the buffer.
        zs.next_in = buf.get();
        zs.avail_in = static_cast<std::uint32_t>(n * 4);
        zs.end_of_stream = last && at == end ? 1 : 0;
        zs.flush = !last && at == end ? SYNC_FLUSH : NO_FLUSH;
        const int rc = isal_deflate(&zs);
        clear_upper_vector_state();
        if (rc != COMP_OK) vexlor_core::fatal(fmt::format("igzip failed to deflate a frame strip with code {}", rc));
        if (zs.avail_in != 0) return false;  // out of room
    }
    // A finished strip has written everything: the stream's end, or the
    // sync flush's empty stored block.
    if (zs.internal_state.state != (last ? ZSTATE_END : ZSTATE_NEW_HDR)) return false;
    s.size = static_cast<std::size_t>(zs.next_out - s.bytes.data());
    s.adler = adler;
    return true;
}

// Each calling thread keeps its strips' buffers from frame to frame (the
// pool's threads reach them through the caller's list, not their own).
std::vector<Strip>& kept_strips() {
    thread_local std::vector<Strip> kept;
    return kept;
}

std::size_t bytes_held(const std::vector<Strip>& strips) {
    std::size_t held = 0;
    for (const Strip& s : strips) held += s.bytes.size();
    return held;
}

// The frame as one zlib stream made of independently deflated strips of
// whole rows; returns 0 when the result would not fit `out`.
std::size_t deflate_strips(const vexlor_core::Framebuffer& frame, std::span<std::uint8_t> out, std::size_t strips) {
    const std::size_t w = frame.width(), h = frame.height();
    std::vector<Strip>& parts = kept_strips();
    if (parts.size() < strips) parts.resize(strips);
    // Given back above the limit, however this call ends.
    const struct Trim {
        std::vector<Strip>& kept;
        ~Trim() {
            if (bytes_held(kept) > KEEP_STRIP_BYTES) kept = {};
        }
    } trim{parts};
    const auto rows_before = [&](std::size_t k) { return h * k / strips; };
    vexlor_core::parallel_for(strips, [&](std::size_t k) {
        const std::size_t r0 = rows_before(k), r1 = rows_before(k + 1);
        parts[k].complete = deflate_strip(frame, r0 * w, (r1 - r0) * w, k + 1 == strips, parts[k]);
    });
    std::size_t total = 2 + 4;
    for (std::size_t k = 0; k < strips; ++k) {
        if (!parts[k].complete) return 0;
        total += parts[k].size;
    }
    if (total > out.size()) return 0;
    // CMF 0x78 (deflate, 32K window), FLG 0x01 (fastest level), as deflateInit at level 1 writes them.
    std::uint8_t* o = out.data();
    *o++ = 0x78;
    *o++ = 0x01;
    uLong adler = parts[0].adler;
    for (std::size_t k = 0; k < strips; ++k) {
        o = std::copy_n(parts[k].bytes.data(), parts[k].size, o);
        if (k > 0) {
            const std::size_t len = (rows_before(k + 1) - rows_before(k)) * w * 4;
            adler = adler32_combine(adler, parts[k].adler, static_cast<z_off_t>(len));
        }
    }
    for (int shift = 24; shift >= 0; shift -= 8) *o++ = static_cast<std::uint8_t>(adler >> shift);
    return total;
}

// How many strips a frame is deflated in, from its size alone; 1 keeps the
// reference stream.
std::size_t strip_count(const vexlor_core::Framebuffer& frame) {
    const std::size_t raw = frame.width() * frame.height() * 4;
    if (raw < STRIPS_MIN_BYTES || frame.height() < 2) return 1;
    return std::min({raw / STRIP_MIN_BYTES, MAX_STRIPS, frame.height()});
}

}  // namespace

namespace detail {
std::size_t strip_bytes_kept() { return bytes_held(kept_strips()); }
}  // namespace detail

std::size_t zlib_bound(std::size_t n) { return compressBound(static_cast<uLong>(n)); }

std::size_t compress_zlib_into(std::span<const std::uint8_t> data, std::span<std::uint8_t> out) {
    Deflater d(out);
    d.feed(data, true);
    return d.written();
}

std::vector<std::uint8_t> compress_zlib(std::span<const std::uint8_t> data) {
    std::vector<std::uint8_t> out(zlib_bound(data.size()));
    out.resize(compress_zlib_into(data, out));
    return out;
}

std::size_t compress_frame_into(const vexlor_core::Framebuffer& frame, std::span<std::uint8_t> out, Deflation how) {
    if (how == Deflation::Strips) {
        // The strips run on the pool, which with one thread is the caller in order.
        const std::size_t strips = strip_count(frame);
        if (strips > 1)
            if (const std::size_t n = deflate_strips(frame, out, strips)) return n;
    }
    return deflate_reference(frame, out);
}

}  // namespace vexlor_protocol
