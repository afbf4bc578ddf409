// Names made readable and shortened apart, for the legend and the readout.
#include "vexlor_core/text_fit.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "vexlor_core/glyphs.hpp"
#include "vexlor_core/utf8.hpp"

namespace vexlor_core {

namespace {

constexpr std::string_view DOTS = "...";
constexpr std::size_t DOTS_CHARS = 3;
// One character and the dots: the shortest cut that still reads as a name.
constexpr std::size_t MIN_CUT = DOTS_CHARS + 1;

// A name split into characters: character k spans the bytes
// [k ? ends[k - 1] : 0, ends[k]).
struct Split {
    std::string_view text;
    std::vector<std::size_t> ends;

    explicit Split(std::string_view t) : text(t) {
        for (std::size_t pos = 0; pos < t.size();) {
            decode_next(t, pos);
            ends.push_back(pos);
        }
    }
    std::size_t size() const { return ends.size(); }
    std::string_view first(std::size_t k) const { return text.substr(0, k == 0 ? 0 : ends[k - 1]); }
    std::string_view last(std::size_t k) const {
        const std::size_t from = k >= size() ? 0 : ends[size() - k - 1];
        return text.substr(from);
    }
    // The character at k, for word tests (malformed: INVALID_SCALAR).
    char32_t at(std::size_t k) const {
        std::size_t pos = k == 0 ? 0 : ends[k - 1];
        return next_scalar(text, pos);
    }
};

// What a text reads as: characters without ink are gaps, and gaps at either
// end do not show.
std::u32string reading(std::string_view text) {
    std::u32string out;
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t c = next_scalar(text, pos);
        out.push_back(draws_ink(c) ? c : U' ');
    }
    const std::size_t b = out.find_first_not_of(U' ');
    if (b == std::u32string::npos) return {};
    return out.substr(b, out.find_last_not_of(U' ') - b + 1);
}

// Letters and digits (any character outside ASCII counts as a letter): a
// kept end reaches back over them to the start of its word.
bool in_word(char32_t c) {
    if (c >= 0x80) return c != INVALID_SCALAR;
    return (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}

// How a name is shown, and whether what it keeps of the name (the dots
// aside) shows ink.
struct Form {
    std::string text;
    bool ink = false;
};

// What is wrong with a form: nothing, it keeps no ink of its name, or it
// reads like the form of a name with a different text.
enum class Failure : std::uint8_t { None, NoInk, Alike };

std::vector<Failure> failures(std::span<const std::string> names, std::span<const Form> forms) {
    const std::size_t n = forms.size();
    std::vector<Failure> bad(n, Failure::None);
    std::vector<std::pair<std::u32string, std::size_t>> keyed;
    keyed.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        keyed.emplace_back(reading(forms[i].text), i);
        if (!forms[i].ink) bad[i] = Failure::NoInk;
    }
    std::sort(keyed.begin(), keyed.end());
    for (std::size_t a = 0; a < n;) {
        std::size_t b = a + 1;
        while (b < n && keyed[b].first == keyed[a].first) ++b;
        // A run of equal readings fails unless every name in it is the same text.
        for (std::size_t k = a + 1; k < b; ++k) {
            if (names[keyed[k].second] != names[keyed[a].second]) {
                for (std::size_t j = a; j < b; ++j) bad[keyed[j].second] = Failure::Alike;
                break;
            }
        }
        a = b;
    }
    return bad;
}

std::size_t count_failed(const std::vector<Failure>& v) {
    return static_cast<std::size_t>(v.size() - static_cast<std::size_t>(std::count(v.begin(), v.end(), Failure::None)));
}

}  // namespace

bool draws_ink(char32_t c) {
    // Glyph 0 is the space, the one glyph without contours.
    return glyphs::glyph_number(c) > 0;
}

bool has_ink(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();)
        if (draws_ink(next_scalar(text, pos))) return true;
    return false;
}

std::vector<std::string> readable_names(std::span<const std::string_view> names, std::span<const std::size_t> numbers) {
    std::vector<std::string> out;
    out.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        out.push_back(has_ink(names[i]) ? std::string(names[i]) : fmt::format("series {}", numbers[i]));
    // Different names the font draws alike: each takes its number.
    std::vector<Form> forms;
    forms.reserve(out.size());
    for (const std::string& name : out) forms.push_back({name, true});
    const std::vector<Failure> bad = failures(out, forms);
    for (std::size_t i = 0; i < out.size(); ++i)
        if (bad[i] == Failure::Alike) out[i] += fmt::format(" #{}", numbers[i]);
    return out;
}

std::vector<std::string> shorten_apart(std::span<const std::string> names, std::span<const std::size_t> numbers,
                                       std::size_t chars) {
    const std::size_t n = names.size();
    std::vector<Split> split;
    split.reserve(n);
    bool all_fit = true;
    for (const std::string& name : names) {
        split.emplace_back(name);
        all_fit = all_fit && split.back().size() <= chars;
    }
    if (all_fit) return std::vector<std::string>(names.begin(), names.end());

    const std::size_t m = std::max(chars, MIN_CUT);
    const std::size_t keep = m - DOTS_CHARS;  // start and end characters of a cut name
    // The form of name i keeping `tail` end characters (at most keep).
    const auto form = [&](std::size_t i, std::size_t tail) {
        const Split& s = split[i];
        if (s.size() <= m) return Form{names[i], true};
        const std::string_view head = s.first(keep - tail), end = s.last(tail);
        return Form{std::string(head) + std::string(DOTS) + std::string(end), has_ink(head) || has_ink(end)};
    };
    const auto forms_with = [&](const std::vector<std::size_t>& tails) {
        std::vector<Form> forms;
        forms.reserve(n);
        for (std::size_t i = 0; i < n; ++i) forms.push_back(form(i, tails[i]));
        return forms;
    };
    const auto texts_of = [](std::vector<Form>&& forms) {
        std::vector<std::string> out;
        out.reserve(forms.size());
        for (Form& f : forms) out.push_back(std::move(f.text));
        return out;
    };

    // The fewest end characters, the same for every cut name, that keep the
    // names apart; failing that, the count that leaves the fewest failures.
    std::size_t best_tail = 0, best_bad = std::numeric_limits<std::size_t>::max();
    std::vector<Form> forms;
    std::vector<Failure> bad;
    for (std::size_t tail = 0; tail <= keep && best_bad > 0; ++tail) {
        std::vector<Form> f = forms_with(std::vector<std::size_t>(n, tail));
        std::vector<Failure> b = failures(names, f);
        const std::size_t count = count_failed(b);
        if (count < best_bad) {
            best_bad = count;
            best_tail = tail;
            forms = std::move(f);
            bad = std::move(b);
        }
    }

    if (best_bad == 0) {
        if (best_tail == 0) return texts_of(std::move(forms));
        // Where the kept end starts inside a word whose start is within
        // reach (the start keeps a character), it takes the whole word:
        // "re...eu_west" rather than "req...u_west". An end that is a number
        // also takes the word before it while the start keeps half the room:
        // "request_l...gateway_0" rather than "request_latency_milli...0".
        std::vector<std::size_t> tails(n, best_tail);
        for (std::size_t i = 0; i < n; ++i) {
            const Split& s = split[i];
            if (s.size() <= m) continue;
            const auto word_start = [&](std::size_t t) {
                while (t < s.size() && in_word(s.at(s.size() - t)) && in_word(s.at(s.size() - t - 1))) ++t;
                return t;
            };
            const std::size_t t = word_start(best_tail);
            if (t >= keep) continue;
            tails[i] = t;
            bool number = true;
            for (std::size_t k = s.size() - t; k < s.size() && number; ++k) number = s.at(k) >= U'0' && s.at(k) <= U'9';
            if (!number || t + 1 >= s.size() || in_word(s.at(s.size() - t - 1))) continue;
            const std::size_t with_word = word_start(t + 2);
            if (with_word <= keep / 2 && in_word(s.at(s.size() - t - 2))) tails[i] = with_word;
        }
        std::vector<Form> wide = forms_with(tails);
        if (count_failed(failures(names, wide)) == 0) return texts_of(std::move(wide));
        return texts_of(std::move(forms));
    }

    // A name whose cut keeps no ink tries an end of its own; names that
    // still read alike (they differ only far from both ends) end in their
    // number instead, after as much of their start as the room leaves.
    for (std::size_t i = 0; i < n; ++i) {
        if (bad[i] != Failure::NoInk) continue;
        for (std::size_t tail = 0; tail <= keep; ++tail) {
            forms[i] = form(i, tail);
            if (failures(names, forms)[i] == Failure::None) break;
        }
    }
    bad = failures(names, forms);
    for (std::size_t i = 0; i < n; ++i) {
        if (bad[i] == Failure::None) continue;
        const std::string tag = fmt::format("#{}", numbers[i]);
        if (keep <= tag.size()) {
            forms[i].text = tag;
            continue;
        }
        forms[i].text =
            std::string(split[i].first(std::min(keep - tag.size(), split[i].size()))) + std::string(DOTS) + tag;
    }
    return texts_of(std::move(forms));
}

std::int32_t smallest_name_scale(std::int32_t s) { return s <= 1 ? s : std::max(s - 2, 1); }

}  // namespace vexlor_core
