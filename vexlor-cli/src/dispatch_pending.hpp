// Output paths whose modules are not part of the program yet. Each call
// prints one line "vexlor: {feature} is not available yet" and returns the
// usage status 2, so that such a path never passes for a success. The module
// that implements a path replaces its call in app.cpp.
#pragma once

#include <string_view>

namespace vexlor {

int pending_feature(std::string_view feature);

}  // namespace vexlor
