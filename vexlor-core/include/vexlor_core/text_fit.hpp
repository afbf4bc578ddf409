// Names that fit the room a panel has: the legend's rows and the crosshair
// readout's labels go through the same two steps, so a series reads the
// same in both. First every name is made readable (a name the font draws
// nothing of stands in as "series N"), then names too long for the room
// are shortened with "..." so that two different names never read alike:
// where their starts are the same, the part that differs is kept
// ("cluster_ch...requests_00" against "cluster_ch...requests_01").
//
// Lengths are counted in characters (Unicode scalar values; a malformed
// sequence counts as one and is kept or cut whole), the unit every panel
// measures its text in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vexlor_core {

// True when the font draws ink for `c`: a printable ASCII character other
// than the space, or one of the outline font's other glyphs (en dash,
// middle dot, multiplication and minus signs). Every other character
// leaves an empty advance.
bool draws_ink(char32_t c);
// True when some character of `text` draws ink.
bool has_ink(std::string_view text);

// The names as a panel shows them whole: a name without ink is "series N"
// (N = numbers[i], the series' number counted from 1); a name that reads
// like another different one (they differ only in characters the font does
// not draw, "θ_a" and "λ_a") gets " #N" appended. Names that are the same
// text stay alike, as given. `numbers` is as long as `names`.
std::vector<std::string> readable_names(std::span<const std::string_view> names, std::span<const std::size_t> numbers);

// Readable names (readable_names) shortened to at most `chars` characters
// each. A name that fits stays whole; a longer one keeps its start and, where
// that is needed to tell it from another name, its end, joined by "...":
// the same number of end characters for every shortened name, the fewest
// that keep every two different names apart and show ink in each, reaching
// back to the start of the word they fall in where that keeps them apart.
// Names that no such cut tells apart end in their number ("req...#3"). At
// least 4 characters are kept whatever `chars` says (one character and the
// dots). `numbers` as for readable_names.
std::vector<std::string> shorten_apart(std::span<const std::string> names, std::span<const std::size_t> numbers,
                                       std::size_t chars);

// The most characters, up to `most`, whose width (`width(n)` pixels for n
// characters, growing with n) stays within `room` pixels.
template <class Width>
std::size_t chars_within(std::int64_t room, std::size_t most, Width&& width) {
    std::size_t lo = 0, hi = most;
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo + 1) / 2;
        if (width(mid) <= room)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

// The smallest text scale a panel of names drops to, in a frame of text
// scale s, before it shortens them: two steps below s, and never below 1
// (s itself when s is 1 or less).
std::int32_t smallest_name_scale(std::int32_t s);

}  // namespace vexlor_core
