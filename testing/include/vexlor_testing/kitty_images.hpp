// What kitty keeps of the images a program sends, as far as it decides
// whether a chart is on screen: graphics commands (tmux passthrough
// unwrapped) applied in order, the way kitty applies them.
//
// - A transmission (the chunk with a=T, then chunks up to m=0) under an id
//   that exists drops that image and its placements at its first chunk:
//   kitty loads it afresh. The image and its placement exist again only
//   once the last chunk is in; the placement is virtual (for placeholder
//   cells) with U=1, else a direct placement at the cursor.
// - A deletion (a=d, d=i) removes the placements of image i.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "vexlor_testing/kitty_reader.hpp"

namespace kitty_reader {

class KittyImages {
public:
    // Applies the graphics commands in `escape` (one command, a direct
    // escape with its cursor save and restore, or a tmux passthrough of
    // either), calling `after_each` after every command.
    void apply(std::string_view escape, const std::function<void()>& after_each = {}) {
        std::string unwrapped;
        if (escape.starts_with("\x1bPtmux;")) {
            // The passthrough doubles every ESC of what it carries.
            const std::string_view inner = escape.substr(7, escape.size() - 9);
            for (std::size_t i = 0; i < inner.size(); ++i) {
                unwrapped += inner[i];
                if (inner[i] == '\x1b') ++i;
            }
            escape = unwrapped;
        }
        for (const Command& c : commands(escape)) {
            apply_command(c.control);
            if (after_each) after_each();
        }
    }

    // Some image is complete and placed directly (at the cursor).
    bool direct_shown() const {
        for (const auto& [id, image] : images_)
            if (image.complete && image.direct) return true;
        return false;
    }
    // Image `id` is complete and has a virtual placement, so placeholder
    // cells naming it show its pieces.
    bool virtual_shown(std::uint32_t id) const {
        const auto it = images_.find(id);
        return it != images_.end() && it->second.complete && it->second.virtual_placement;
    }
    // How many images exist, complete or loading.
    std::size_t image_count() const { return images_.size(); }

private:
    struct Image {
        bool complete = false;
        bool direct = false;
        bool virtual_placement = false;
    };
    std::map<std::uint32_t, Image> images_;
    std::optional<std::uint32_t> loading_;  // the transmission waiting for its next chunk
    bool loading_virtual_ = false;

    static std::optional<std::string> key(std::string_view control, std::string_view k) {
        std::size_t pos = 0;
        while (pos <= control.size()) {
            const std::size_t end = std::min(control.find(',', pos), control.size());
            const std::string_view pair = control.substr(pos, end - pos);
            if (pair.size() > k.size() && pair.starts_with(k) && pair[k.size()] == '=')
                return std::string(pair.substr(k.size() + 1));
            pos = end + 1;
        }
        return std::nullopt;
    }

    void apply_command(std::string_view control) {
        const std::optional<std::string> action = key(control, "a");
        const auto id_of = [&]() -> std::uint32_t {
            const auto i = key(control, "i");
            return i ? static_cast<std::uint32_t>(std::stoul(*i)) : 0;
        };
        if (action == "d") {
            if (key(control, "d").value_or("a") == "i") {
                auto it = images_.find(id_of());
                if (it != images_.end()) it->second.direct = it->second.virtual_placement = false;
            }
            return;
        }
        if (action == "T") {
            const std::uint32_t id = id_of();
            images_[id] = Image{};  // an image of this id is dropped, placements and all
            loading_ = id;
            loading_virtual_ = key(control, "U") == "1";
        }
        if (!loading_) return;  // a stray chunk
        if (key(control, "m").value_or("0") == "0") {
            Image& image = images_[*loading_];
            image.complete = true;
            (loading_virtual_ ? image.virtual_placement : image.direct) = true;
            loading_.reset();
        }
    }
};

}  // namespace kitty_reader
