/*
 * Prints that a feature is unavailable and returns the usage status.
 */
#include "dispatch_pending.hpp"

#include <fmt/format.h>

#include "vexlor/app.hpp"

namespace vexlor {

int pending_feature(std::string_view feature) {
    print_error(fmt::format("{} is not available yet", feature));
    return EXIT_USAGE;
}

}  // namespace vexlor
