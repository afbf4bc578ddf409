#include <cstdlib>
#include <string>

#include "env_detail.hpp"
#include "vexlor_core/utf8.hpp"

namespace vexlor_term::detail {

namespace {

// Unicode White_Space.
bool is_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

bool valid_utf8(std::string_view s) {
    std::size_t pos = 0;
    while (pos < s.size()) {
        const std::size_t start = pos;
        // The decoder reports a bad sequence as U+FFFD; a real U+FFFD is EF BF BD.
        if (vexlor_core::next_scalar(s, pos) == vexlor_core::INVALID_SCALAR &&
            s.substr(start, pos - start) != "\xEF\xBF\xBD") {
            return false;
        }
    }
    return true;
}

std::optional<std::string> env_var(std::string_view name) {
    const char* v = std::getenv(std::string(name).c_str());
    if (v == nullptr || !valid_utf8(v)) return std::nullopt;
    return std::string(v);
}

std::string_view trim_unicode(std::string_view s) {
    std::size_t begin = s.size(), end = 0, pos = 0;
    while (pos < s.size()) {
        const std::size_t start = pos;
        if (!is_space(vexlor_core::next_scalar(s, pos))) {
            if (begin == s.size()) begin = start;
            end = pos;
        }
    }
    return begin < end ? s.substr(begin, end - begin) : std::string_view();
}

}  // namespace vexlor_term::detail
