// Test-side reader of Kitty graphics escapes, independent of the encoders:
// splits a text into graphics commands, decodes base64 strictly and inflates
// zlib streams with zlib itself.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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

// `s` (a still frame, or what a viewer wrote) with its image ids numbered
// 1, 2, ... in the order its graphics commands first name them: the keys i
// and p of every command, the 24-bit foreground colour "38;2;r;g;b" that
// names an id in placeholder cells, and the third combining mark after a
// placeholder character (the id's top byte, which small ids do not have).
// Two outputs that differ only in the ids their processes drew compare
// equal after it.
inline std::string renumber_image_ids(std::string_view s) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ids;  // (drawn, new)
    const auto number = [&](std::uint32_t id) {
        for (const auto& [drawn, n] : ids)
            if (drawn == id) return n;
        ids.emplace_back(id, static_cast<std::uint32_t>(ids.size() + 1));
        return ids.back().second;
    };
    const auto digits_at = [&](std::size_t pos) {
        std::size_t end = pos;
        while (end < s.size() && s[end] >= '0' && s[end] <= '9') ++end;
        return end;
    };
    constexpr std::string_view PLACEHOLDER = "\xF4\x8E\xBB\xAE";  // U+10EEEE
    std::string out;
    std::size_t i = 0;
    while (i < s.size()) {
        if (s.substr(i).starts_with("\x1b_G")) {
            // Control data up to the payload or the end of the command.
            const std::size_t stop = std::min(s.find(';', i), s.find("\x1b\\", i + 1));
            out += "\x1b_G";
            std::size_t k = i + 3;
            while (k < stop) {
                const bool id_key = (s[k] == 'i' || s[k] == 'p') && k + 1 < stop && s[k + 1] == '=' &&
                                    (s[k - 1] == 'G' || s[k - 1] == ',');
                if (id_key) {
                    const std::size_t end = digits_at(k + 2);
                    out += s.substr(k, 2);
                    out += std::to_string(
                        number(static_cast<std::uint32_t>(std::stoul(std::string(s.substr(k + 2, end - k - 2))))));
                    k = end;
                } else {
                    out += s[k++];
                }
            }
            i = stop;
            continue;
        }
        if (s.substr(i).starts_with("\x1b[38;2;")) {
            std::size_t k = i + 7;
            std::uint32_t rgb = 0;
            bool ok = true;
            for (int part = 0; part < 3 && ok; ++part) {
                const std::size_t end = digits_at(k);
                ok = end > k && end < s.size() && s[end] == (part < 2 ? ';' : 'm');
                if (ok) rgb = rgb << 8 | static_cast<std::uint32_t>(std::stoul(std::string(s.substr(k, end - k))));
                k = end + 1;
            }
            std::optional<std::uint32_t> renamed;
            for (const auto& [drawn, n] : ids)
                if (ok && (drawn & 0xFFFFFF) == rgb) renamed = n;
            if (renamed) {
                out += "\x1b[38;2;" + std::to_string(*renamed >> 16 & 255) + ";" + std::to_string(*renamed >> 8 & 255) +
                       ";" + std::to_string(*renamed & 255) + "m";
                i = k;
                continue;
            }
        }
        if (s.substr(i).starts_with(PLACEHOLDER)) {
            out += PLACEHOLDER;
            i += PLACEHOLDER.size();
            // Its combining marks: row, column, then (dropped) the top byte.
            for (int mark = 0;
                 i < s.size() && static_cast<unsigned char>(s[i]) >= 0x80 && !s.substr(i).starts_with(PLACEHOLDER);
                 ++mark) {
                std::size_t len = 1;
                while (i + len < s.size() && (static_cast<unsigned char>(s[i + len]) & 0xC0) == 0x80) ++len;
                if (mark < 2) out += s.substr(i, len);
                i += len;
            }
            continue;
        }
        out += s[i++];
    }
    return out;
}

}  // namespace kitty_reader
