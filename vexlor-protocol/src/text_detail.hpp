// Building a string of known length in place.
#pragma once

#include <cstddef>
#include <string>

namespace vexlor_protocol::detail {

// A string of exactly `len` bytes, all written by `write(char* buf)`.
// (The length handed to the resize callback may exceed the request, so only
// `len` is trusted.)
template <class Write>
std::string make_text(std::size_t len, Write&& write) {
    std::string s;
    s.resize_and_overwrite(len, [&](char* buf, std::size_t) {
        write(buf);
        return len;
    });
    return s;
}

}  // namespace vexlor_protocol::detail
