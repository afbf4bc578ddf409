#include "vexlor_term/ids.hpp"

#include <unistd.h>

#include <chrono>
#include <exception>
#include <random>

namespace vexlor_term::ids {

namespace {

// splitmix64's finaliser: spreads every input bit over the whole result.
std::uint64_t mix(std::uint64_t x) {
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

}  // namespace

std::uint32_t random_first_id() {
    std::uint64_t seed = 0;
    try {
        std::random_device device;
        seed = (std::uint64_t{device()} << 32) ^ device();
    } catch (const std::exception&) {
        // No entropy source: the process id and the clock below still tell
        // one process from the next.
    }
    const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    std::uint64_t state = seed ^ mix(now) ^ mix(static_cast<std::uint64_t>(::getpid()));
    for (;;) {  // splitmix64 steps until the top half is not 0
        state = mix(state + 0x9E3779B97F4A7C15ULL);
        if (const auto id = static_cast<std::uint32_t>(state >> 32); id != 0) return id;
    }
}

std::uint32_t take_image_id() {
    for (;;) {
        const std::uint32_t id = NEXT_IMAGE_ID.fetch_add(1);
        if (id != 0) return id;
    }
}

}  // namespace vexlor_term::ids
