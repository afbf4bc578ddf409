// Frame deflation: the one zlib stream (RFC 1950, level 1) that carries a
// frame's RGBA pixels in every Kitty transmission.
//
// Two ways make it (Deflation). The reference deflates the whole frame as
// one stream with zlib. The strips cut a big frame into strips of whole rows,
// deflate each on its own with ISA-L's igzip at its level 1 on the worker
// pool, and join them under the frame's one zlib header and checksum: other
// bytes than the reference's, which inflate to the same RGBA.
//
// Compressing in memory into a buffer of zlib_bound bytes runs out of
// nothing but memory, which throws std::bad_alloc like any allocation
// failure. A compressor that reports any other failure is a broken invariant
// and goes to the fatal path (vexlor_core::fatal).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "vexlor_core/framebuffer.hpp"

namespace vexlor_protocol {

// How compress_frame_into deflates a frame.
enum class Deflation {
    // One zlib stream of the whole frame: compress_zlib(frame.rgba())'s
    // bytes, the reference the strips are checked against.
    Reference,
    // Frames of STRIPS_MIN_BYTES of RGBA or more in strips of whole rows, laid
    // out by the frame's size alone: on any number of cores the stream
    // inflates to the same pixels, though igzip's bytes may differ from one
    // run to the next. Smaller frames, and frames whose strips would not fit
    // the output, as Reference (the same bytes every time).
    Strips,
};

// The least RGBA (w x h x 4 bytes) that Deflation::Strips cuts into strips:
// below it, splitting costs more than it saves.
inline constexpr std::size_t STRIPS_MIN_BYTES = std::size_t{1} << 20;

// Upper bound of the zlib stream of `n` bytes.
std::size_t zlib_bound(std::size_t n);
// Writes one zlib stream (RFC 1950, level 1) of `data` into `out`, which
// holds at least zlib_bound(data.size()) bytes; returns the stream's length.
std::size_t compress_zlib_into(std::span<const std::uint8_t> data, std::span<std::uint8_t> out);
// The zlib stream of `data` as a new buffer.
std::vector<std::uint8_t> compress_zlib(std::span<const std::uint8_t> data);

// The zlib stream of frame.rgba() written into `out` (at least
// zlib_bound(width x height x 4) bytes), made as `how` says, without building
// the whole RGBA buffer: pixels are converted in cache-sized pieces. Returns
// the stream's length.
std::size_t compress_frame_into(const vexlor_core::Framebuffer& frame, std::span<std::uint8_t> out,
                                Deflation how = Deflation::Strips);

namespace detail {
// Bytes of strip buffers the calling thread keeps for its next frame:
// whatever its last frame needed, or none when that was above the limit.
std::size_t strip_bytes_kept();
}  // namespace detail

}  // namespace vexlor_protocol
