// The payload pipeline shared by every Kitty transmission: RGBA bytes ->
// one zlib stream at compression level 1 -> base64 (standard alphabet, "="
// padding) -> escapes of at most 4096 base64 characters each.
//
// Compressing in memory cannot fail short of running out of memory, which
// throws std::bad_alloc like any allocation failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vexlor_core/framebuffer.hpp"

namespace vexlor_protocol {

// Base64 characters per chunk escape, and the payload bytes they carry.
inline constexpr std::size_t CHUNK_CHARS = 4096;
inline constexpr std::size_t CHUNK_BYTES = CHUNK_CHARS / 4 * 3;

// Upper bound of the zlib stream of `n` bytes.
std::size_t zlib_bound(std::size_t n);
// Writes one zlib stream (RFC 1950, level 1) of `data` into `out`, which
// holds at least zlib_bound(data.size()) bytes; returns the stream's length.
std::size_t compress_zlib_into(std::span<const std::uint8_t> data, std::span<std::uint8_t> out);
// The zlib stream of `data` as a new buffer.
std::vector<std::uint8_t> compress_zlib(std::span<const std::uint8_t> data);
// The zlib stream of frame.rgba() written into `out` (at least
// zlib_bound(width x height x 4) bytes) without building the whole RGBA
// buffer: pixels are converted in cache-sized strips. Returns the length.
// Frames of 1 MiB of RGBA or more are deflated in strips of whole rows by
// ISA-L's igzip (level 1, several times as fast as zlib's on chart frames),
// laid out by the frame's size alone, on the shared pool of threads (on the
// caller in order when it has one thread), and joined into the one stream:
// the same bytes on any number of cores. They differ from compress_zlib's
// bytes but inflate to the same RGBA; smaller frames give compress_zlib's
// bytes.
std::size_t compress_frame_into(const vexlor_core::Framebuffer& frame, std::span<std::uint8_t> out);
// With `threads` 1 always the single stream (compress_zlib's bytes: the
// reference the strips are checked against); otherwise the same as above.
std::size_t compress_frame_into(const vexlor_core::Framebuffer& frame, std::span<std::uint8_t> out, unsigned threads);

// Length of the padded base64 text of `n` bytes.
constexpr std::size_t base64_len(std::size_t n) { return (n + 2) / 3 * 4; }
// Writes the base64 text of `data` at `out` (room for base64_len bytes) and
// returns the position after it.
char* write_base64(std::span<const std::uint8_t> data, char* out);
// The base64 text of `data`.
std::string base64_encode(std::span<const std::uint8_t> data);

// Exact length of the chunk escapes that write_chunks produces for `n`
// payload bytes with control keys of the given lengths.
std::size_t chunks_len(std::size_t n, std::size_t first_keys_len, std::size_t later_keys_len);
// Writes `payload` as base64 in chunk escapes of CHUNK_CHARS characters (the
// last holds the remainder): ESC "_G", the keys, "m=1;" or "m=0;" (0 on the
// last chunk), the chunk's text, ESC "\". The first chunk takes `first_keys`,
// every later one `later_keys`; each keys text ends in "," or is empty. An
// empty payload still gives one chunk, with no text. Returns the end position.
// Payloads of PARALLEL_CHUNKS_MIN_BYTES or more are written in runs of whole
// chunks on the shared pool of threads; the text is the same either way.
char* write_chunks(char* out, std::span<const std::uint8_t> payload, std::string_view first_keys,
                   std::string_view later_keys);
// The same with the runs allowed on the pool only when `threads` is above 1;
// with 1 every chunk is written on the caller.
char* write_chunks(char* out, std::span<const std::uint8_t> payload, std::string_view first_keys,
                   std::string_view later_keys, unsigned threads);
// The smallest payload write_chunks splits over threads.
inline constexpr std::size_t PARALLEL_CHUNKS_MIN_BYTES = std::size_t{256} * CHUNK_BYTES;

namespace detail {
// Bytes of strip buffers the calling thread keeps for its next frame:
// whatever its last frame needed, or none when that was above the limit.
std::size_t strip_bytes_kept();
}  // namespace detail

}  // namespace vexlor_protocol
