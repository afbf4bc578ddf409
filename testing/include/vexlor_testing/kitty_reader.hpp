// Test-side reader of Kitty graphics escapes, independent of the encoders:
// splits a text into graphics commands, decodes base64 strictly and inflates
// zlib streams with zlib itself.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kitty_reader {

// One ESC "_G" ... ESC "\" command: its control data and, after the first
// ";", its payload (has_payload false for commands without ";").
struct Command {
    std::size_t begin = 0;  // byte offset of the ESC that opens it
    std::string control;
    std::string payload;
    bool has_payload = false;
};

inline std::vector<Command> commands(std::string_view s) {
    std::vector<Command> out;
    std::size_t pos = 0;
    while ((pos = s.find("\x1b_G", pos)) != std::string_view::npos) {
        const std::size_t end = s.find("\x1b\\", pos);
        if (end == std::string_view::npos) break;
        const std::string_view body = s.substr(pos + 3, end - pos - 3);
        Command c;
        c.begin = pos;
        const std::size_t semi = body.find(';');
        c.control = std::string(body.substr(0, semi));
        if (semi != std::string_view::npos) {
            c.has_payload = true;
            c.payload = std::string(body.substr(semi + 1));
        }
        out.push_back(std::move(c));
        pos = end + 2;
    }
    return out;
}

// Strict padded base64 (standard alphabet); nothing on any malformed input.
inline std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view s) {
    if (s.size() % 4 != 0) return std::nullopt;
    auto val = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < s.size(); i += 4) {
        const bool last = i + 4 == s.size();
        const int pad = last ? (s[i + 3] == '=') + (s[i + 2] == '=') : 0;
        if (pad == 1 && s[i + 2] == '=') return std::nullopt;
        std::uint32_t v = 0;
        for (int k = 0; k < 4; ++k) {
            const int d = k >= 4 - pad ? 0 : val(s[i + static_cast<std::size_t>(k)]);
            if (d < 0) return std::nullopt;
            v = (v << 6) | static_cast<std::uint32_t>(d);
        }
        out.push_back(static_cast<std::uint8_t>(v >> 16));
        if (pad < 2) out.push_back(static_cast<std::uint8_t>(v >> 8));
        if (pad < 1) out.push_back(static_cast<std::uint8_t>(v));
    }
    return out;
}

// Inflates one complete zlib stream; nothing when the stream is broken,
// truncated or followed by extra bytes.
inline std::optional<std::vector<std::uint8_t>> inflate_zlib(const std::vector<std::uint8_t>& in) {
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return std::nullopt;
    std::vector<std::uint8_t> out;
    std::uint8_t buf[1 << 15];
    zs.next_in = const_cast<Bytef*>(in.data());
    zs.avail_in = static_cast<uInt>(in.size());
    int rc = Z_OK;
    while (rc == Z_OK) {
        zs.next_out = buf;
        zs.avail_out = sizeof buf;
        rc = inflate(&zs, Z_NO_FLUSH);
        out.insert(out.end(), buf, buf + (sizeof buf - zs.avail_out));
    }
    const bool ok = rc == Z_STREAM_END && zs.avail_in == 0;
    inflateEnd(&zs);
    if (!ok) return std::nullopt;
    return out;
}

// The pixels carried by the data chunks of a transmission: every chunk's
// base64 decoded on its own, concatenated, inflated.
inline std::optional<std::vector<std::uint8_t>> pixels(const std::vector<Command>& chunks) {
    std::vector<std::uint8_t> z;
    for (const Command& c : chunks) {
        const auto part = base64_decode(c.payload);
        if (!part) return std::nullopt;
        z.insert(z.end(), part->begin(), part->end());
    }
    return inflate_zlib(z);
}

}  // namespace kitty_reader
