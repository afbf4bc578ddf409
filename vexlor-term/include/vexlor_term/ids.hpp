// The process-wide Kitty image-id counter: the one mutable global that the
// system's parts share. The other state outside any owner is private to one
// module:
// - per thread, made on first use and freed when the thread ends: the
//   protocol encoder's zlib stream (about 270 KiB), its igzip stream and
//   level buffer (about 600 KiB), the strip buffers of its big frames (up to
//   64 MiB; none after a frame that needed more), its payload buffer (the
//   largest frame's zlib bound, up to 64 MiB), and the rasteriser's disc
//   masks;
// - the worker pool of vexlor_core (parallel.hpp);
// - the terminal layer's record of how to give the terminal back, which its
//   signal handlers read.
// Frames and their pixel storage always belong to a caller.
#pragma once

#include <atomic>
#include <cstdint>

namespace vexlor_term::ids {

// A random id other than 0, drawn afresh on every call (from the system's
// entropy source, mixed with the process id and the clock). The counter
// starts here, so every vexlor process in a terminal names its images
// differently: a still chart printed by one command is never deleted or
// redrawn by the next, and the odds that two processes meet are about one
// in 2^32 per pair of ids.
std::uint32_t random_first_id();

// The next image id to hand out: starts at random_first_id() when the
// process starts and counts up by 1, wrapping at 2^32. Take ids with
// take_image_id(), which never hands out 0.
inline std::atomic<std::uint32_t> NEXT_IMAGE_ID{random_first_id()};

// The next id of NEXT_IMAGE_ID (one atomic fetch-and-add of 1 that returns
// the value before it), stepping over 0, which the protocol reads as "no
// id". Ids taken one after the other are consecutive apart from that step.
std::uint32_t take_image_id();

}  // namespace vexlor_term::ids
