#include "vexlor_core/ticks.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "vexlor_core/numeric.hpp"

namespace vexlor_core {

namespace {

// Calendar arithmetic on 64-bit years needs more than 64 bits of days once
// years pass about 2.5e16; the tick loops walk such years for absurd spans.
__extension__ typedef __int128 Wide;

constexpr std::int64_t SECONDS_PER_DAY = 86400;
constexpr int POW10_MIN = -323;  // smallest e whose 1e{e} is a non-zero double
constexpr int POW10_MAX = 308;   // largest e whose 1e{e} is finite

// The double nearest to 10^e (the value of the literal 1e{e}): 0 below the
// double range, +inf above it. std::pow is not exact for every e (10^23).
double pow10(std::int64_t e) {
    static const auto table = [] {
        std::array<double, POW10_MAX - POW10_MIN + 1> t{};
        for (int k = POW10_MIN; k <= POW10_MAX; ++k) {
            const std::string text = fmt::format("1e{}", k);
            std::from_chars(text.data(), text.data() + text.size(), t[static_cast<std::size_t>(k - POW10_MIN)]);
        }
        return t;
    }();
    if (e < POW10_MIN) return 0.0;
    if (e > POW10_MAX) return std::numeric_limits<double>::infinity();
    return table[static_cast<std::size_t>(e - POW10_MIN)];
}

// floor(log10 x) for x > 0 (inf gives POW10_MAX + 1, x <= 0 or NaN gives
// POW10_MIN - 1). An exact power of ten always gives its own exponent, even
// where log10 lands a hair below the integer.
int floor_log10(double x) {
    if (!(x > 0.0)) return POW10_MIN - 1;
    if (std::isinf(x)) return POW10_MAX + 1;
    int e = static_cast<int>(std::floor(std::log10(x)));
    if (e + 1 <= POW10_MAX && pow10(e + 1) <= x) ++e;
    return e;
}

// floor(v) as i64, saturating; NaN gives 0.
std::int64_t floor_i64(double v) { return round_i64(std::floor(v)); }

// Floored division and its non-negative remainder, for b > 0; never overflow.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if (a % b < 0) --q;
    return q;
}
std::int64_t floor_mod(std::int64_t a, std::int64_t b) {
    std::int64_t r = a % b;
    if (r < 0) r += b;
    return r;
}
Wide floor_div(Wide a, Wide b) {
    Wide q = a / b;
    if (a % b < 0) --q;
    return q;
}

// Days since 1970-01-01 of a proleptic Gregorian date (the days-from-civil
// rule, in 128 bits so that any 64-bit year and any month/day number fit).
Wide days_from_civil_wide(Wide year, Wide month, Wide day) {
    const Wide y = month <= 2 ? year - 1 : year;
    const Wide era = floor_div(y, Wide{400});
    const Wide yoe = y - era * 400;                     // [0, 399]
    const Wide mp = month > 2 ? month - 3 : month + 9;  // March = 0
    const Wide doy = (153 * mp + 2) / 5 + day - 1;
    const Wide doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Seconds since the epoch of midnight starting day 1 of (year, month).
double month_start_seconds(std::int64_t year, std::int64_t month) {
    return static_cast<double>(days_from_civil_wide(year, month, 1)) * static_cast<double>(SECONDS_PER_DAY);
}

struct DateTime {
    std::int64_t year;
    unsigned month;   // 1-12
    unsigned day;     // 1-31
    unsigned hour;    // 0-23
    unsigned minute;  // 0-59
    unsigned second;  // 0-59
    bool midnight() const { return hour == 0 && minute == 0 && second == 0; }
};

// Calendar date and time of day of whole seconds since the epoch
// (civil-from-days with floored division for negative times).
DateTime date_time_of(std::int64_t s) {
    const std::int64_t days = floor_div(s, SECONDS_PER_DAY);  // |days| < 1.1e14
    const std::int64_t tod = floor_mod(s, SECONDS_PER_DAY);
    const std::int64_t z = days + 719468;
    const std::int64_t era = floor_div(z, 146097);
    const std::int64_t doe = z - era * 146097;                                       // [0, 146096]
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;  // [0, 399]
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);                // [0, 365]
    const std::int64_t mp = (5 * doy + 2) / 153;                                     // [0, 11]
    DateTime dt{};
    dt.day = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
    dt.month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
    dt.year = yoe + era * 400 + (dt.month <= 2 ? 1 : 0);
    dt.hour = static_cast<unsigned>(tod / 3600);
    dt.minute = static_cast<unsigned>(tod / 60 % 60);
    dt.second = static_cast<unsigned>(tod % 60);
    return dt;
}

// Label pieces written digit by digit: these run for every tick of every
// frame, and {fmt}'s general path costs several times more.
void append_2(std::string& out, unsigned v) {
    out += static_cast<char>('0' + v / 10 % 10);
    out += static_cast<char>('0' + v % 10);
}
// " HH:MM", and ":SS" after it where the seconds are shown.
void append_clock(std::string& out, const DateTime& dt, bool seconds) {
    out += ' ';
    append_2(out, dt.hour);
    out += ':';
    append_2(out, dt.minute);
    if (!seconds) return;
    out += ':';
    append_2(out, dt.second);
}
// "{:04}" of a year: zero-padded to four characters, a minus sign counting as one.
void append_year(std::string& out, std::int64_t y) {
    if (y >= 0 && y <= 9999) {
        append_2(out, static_cast<unsigned>(y / 100));
        append_2(out, static_cast<unsigned>(y % 100));
    } else {
        fmt::format_to(std::back_inserter(out), "{:04}", y);
    }
}
// "MM-DD"
std::string month_day(const DateTime& dt) {
    std::string out;
    append_2(out, dt.month);
    out += '-';
    append_2(out, dt.day);
    return out;
}
// "YYYY-MM-DD"
std::string full_date(const DateTime& dt) {
    std::string out;
    append_year(out, dt.year);
    out += '-';
    append_2(out, dt.month);
    out += '-';
    append_2(out, dt.day);
    return out;
}

// Drops trailing zero digits and then a bare decimal point: "2.50" -> "2.5",
// "3.00" -> "3". Text without a point is left alone.
void strip_fraction(std::string& s) {
    if (s.find('.') == std::string::npos) return;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
}

// v (finite) with d decimals (0..12), rounded to nearest with ties to even
// on the exact binary value. std::to_chars is exact and several times faster
// than {fmt} here; the longest text (1.8e308 with 12 decimals) fits the buffer.
std::string fixed(double v, int d) {
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, d);
    return std::string(buf, res.ptr);
}

// Exponent form with `decimals` mantissa decimals and a bare exponent:
// 1.5e6, 2.0e-5, -3.0e7 with one decimal ("{:.1e}").
std::string exponent_label(double v, int decimals) {
    char buf[48];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, decimals);
    const std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
    const std::size_t e = text.find('e');
    std::string out(text.substr(0, e + 1));
    std::size_t i = e + 1;
    if (text[i] == '-') out += '-';
    if (text[i] == '-' || text[i] == '+') ++i;
    while (i + 1 < text.size() && text[i] == '0') ++i;
    out.append(text.substr(i));
    return out;
}

// A finite tick value shown in exponent form: non-zero and |v| >= 1e6 or < 1e-4.
bool takes_exponent(double v) {
    const double a = std::fabs(v);
    return v != 0.0 && (a >= 1e6 || a < 1e-4);
}

// Label of a linear tick at v; `decimals` comes from the axis step.
std::string numeric_label(double v, int decimals) {
    if (!std::isfinite(v)) return plain_number(v);
    if (takes_exponent(v)) return exponent_label(v, 1);
    return fixed(v, decimals);
}

// Mantissa decimals of the exponent form when one decimal makes two labels
// alike: up to 16 (17 significant digits tell any two doubles apart).
constexpr int MAX_MANTISSA_DECIMALS = 16;
// Fixed decimals likewise: the fixed form holds values from 1e-4 to 1e6, so
// 20 decimals carry 17 significant digits of the smallest of them.
constexpr int MAX_FIXED_DECIMALS = 20;

// Rewrites the labels of the ticks `in_form` picks with the fewest extra
// digits that make them all differ: `write(v, d)` for d = first .. last.
// Called only when two of them read alike; rounding keeps the order of the
// values, so equal labels always sit next to each other. Positions that are
// equal doubles (no digit count helps) end the search at `last`.
template <class InForm, class Write>
void widen_until_distinct(const std::vector<double>& positions, std::vector<std::string>& labels, InForm in_form,
                          int first, int last, Write write) {
    if (first > last) return;
    std::vector<std::size_t> which;
    for (std::size_t i = 0; i < positions.size(); ++i)
        if (in_form(positions[i])) which.push_back(i);
    std::vector<std::string> texts(which.size());
    const auto distinct = [&] {
        for (std::size_t k = 1; k < texts.size(); ++k)
            if (texts[k - 1] == texts[k]) return false;
        return true;
    };
    for (int d = first; d <= last; ++d) {
        for (std::size_t k = 0; k < which.size(); ++k) texts[k] = write(positions[which[k]], d);
        if (distinct()) break;
    }
    for (std::size_t k = 0; k < which.size(); ++k) labels[which[k]] = std::move(texts[k]);
}

LabelledTicks label_numeric(NiceTicks nt) {
    // Fixed decimals: none for steps of 1 and more, else enough to show the step.
    const int decimals = nt.step >= 1.0 ? 0 : std::clamp(-floor_log10(nt.step), 0, 6);
    LabelledTicks out;
    out.labels.reserve(nt.positions.size());
    // Per form: how many labels, the last one, and whether two in a row read alike.
    struct Form {
        std::size_t count = 0, last = 0;
        bool alike = false;
    } exponent, plain;
    std::optional<std::size_t> zero;
    for (std::size_t i = 0; i < nt.positions.size(); ++i) {
        const double p = nt.positions[i];
        out.labels.push_back(numeric_label(p, decimals));
        if (!std::isfinite(p)) continue;
        Form& f = takes_exponent(p) ? exponent : plain;
        if (f.count > 0 && out.labels[f.last] == out.labels[i]) f.alike = true;
        f.last = i;
        ++f.count;
        if (p == 0.0) zero = i;
    }
    // A narrow range far from zero can round neighbouring ticks to one text
    // (9.9e6 9.9e6 1.0e7); each form then gets just enough digits to tell its
    // labels apart. The forms never collide with each other: only one has an
    // exponent.
    const auto is_exponent = [](double v) { return std::isfinite(v) && takes_exponent(v); };
    const auto is_plain = [](double v) { return std::isfinite(v) && !takes_exponent(v); };
    if (exponent.alike)
        widen_until_distinct(nt.positions, out.labels, is_exponent, 2, MAX_MANTISSA_DECIMALS, exponent_label);
    if (plain.alike) widen_until_distinct(nt.positions, out.labels, is_plain, decimals + 1, MAX_FIXED_DECIMALS, fixed);
    // Among exponent labels a zero written with the step's decimals
    // ("0.000000") reads as one more tiny number; it is plain 0.
    if (zero && plain.count == 1 && exponent.count > 0) out.labels[*zero] = "0";
    out.positions = std::move(nt.positions);
    return out;
}

// The k range of multiples k x step inside [low, high] (with a 1e-9 step
// tolerance), saturated to i64.
std::pair<std::int64_t, std::int64_t> multiple_range(double low, double high, double step) {
    return {round_i64(std::ceil(low / step - 1e-9)), floor_i64(high / step + 1e-9)};
}

// Nice multiplier 1, 2, 5 or 10 for a ratio r in [1, 10).
double nice_multiplier(double r) {
    if (r <= 1.5) return 1.0;
    if (r <= 3.0) return 2.0;
    if (r <= 7.0) return 5.0;
    return 10.0;
}

// The nice step `coarser` rungs above mag x m (mag = 10^e, m = 1, 2, 5 or
// 10) on the ladder 1, 2, 5, 10, 20, 50, ...: 1 rung above 2e3 is 5e3, 2
// rungs above it 1e4. Past the largest power of ten: +inf.
double coarser_nice_step(int e, double m, std::size_t coarser) {
    static constexpr double RUNG[] = {1.0, 2.0, 5.0};
    const std::int64_t rung = m == 1.0 ? 0 : m == 2.0 ? 1 : m == 5.0 ? 2 : 3;
    const std::int64_t up = static_cast<std::int64_t>(std::min<std::size_t>(coarser, 3 * 1000));
    const std::int64_t r = std::int64_t{e} * 3 + rung + up;
    const std::int64_t de = floor_div(r, 3);
    return RUNG[floor_mod(r, 3)] * pow10(de);
}

// ---- date regimes ----

// Steps of the sub-month regime, seconds: 1 s up to 1 week, then 2 weeks
// for every span per tick up to 26 days.
constexpr double SECOND_STEPS[] = {1,    2,    5,    10,    15,    30,    60,    120,    300,    600,    900,
                                   1800, 3600, 7200, 10800, 21600, 43200, 86400, 172800, 604800, 1209600};
constexpr std::size_t SECOND_STEP_COUNT = std::size(SECOND_STEPS);
constexpr double MAX_SECOND_STEP_SPAN = 2246400;  // 26 days per tick
constexpr double MAX_MONTH_STEP_SPAN = 25920000;  // 300 days per tick
constexpr double GREGORIAN_YEAR = 31556952;       // average year, seconds
constexpr std::int64_t MONTH_STEPS[] = {1, 3, 6};

// One rung of the date rule's ladder: a step in seconds (index into
// SECOND_STEPS), in months (1, 3 or 6) or in whole years (1, 2, 5, 10, ...).
struct DateStep {
    enum class Kind { Seconds, Months, Years } kind = Kind::Seconds;
    std::size_t second_index = 0;
    std::int64_t count = 1;  // months or years
};

// The rung the rule chooses for `per_tick` seconds per wanted tick.
DateStep date_step_for(double per_tick) {
    if (per_tick <= MAX_SECOND_STEP_SPAN) {
        std::size_t i = 0;
        while (i + 1 < SECOND_STEP_COUNT && SECOND_STEPS[i] < per_tick) ++i;
        return {DateStep::Kind::Seconds, i, 1};
    }
    if (per_tick <= MAX_MONTH_STEP_SPAN)
        return {DateStep::Kind::Months, 0, per_tick <= 3888000 ? 1 : (per_tick <= 11664000 ? 3 : 6)};
    const double years = per_tick / GREGORIAN_YEAR;
    const int e = std::min(floor_log10(years), POW10_MAX);
    const double mag = pow10(e);
    const double step = std::max(mag * nice_multiplier(years / mag), 1.0);
    return {DateStep::Kind::Years, 0, round_i64(step)};  // saturates for spans beyond 64-bit years
}

// The next rung up: the next step in seconds, after two weeks one month,
// then 3 and 6 months, one year, and whole years on the 1, 2, 5 ladder.
DateStep coarser_date_step(DateStep d) {
    switch (d.kind) {
        case DateStep::Kind::Seconds:
            if (d.second_index + 1 < SECOND_STEP_COUNT) return {DateStep::Kind::Seconds, d.second_index + 1, 1};
            return {DateStep::Kind::Months, 0, 1};
        case DateStep::Kind::Months:
            if (d.count < 3) return {DateStep::Kind::Months, 0, 3};
            if (d.count < 6) return {DateStep::Kind::Months, 0, 6};
            return {DateStep::Kind::Years, 0, 1};
        case DateStep::Kind::Years: {
            std::int64_t p = 1;
            while (p <= d.count / 10) p *= 10;
            const std::int64_t lead = d.count / p;
            std::int64_t next = 0;
            if (__builtin_mul_overflow(lead < 2 ? 2 : lead < 5 ? 5 : 10, p, &next))
                next = std::numeric_limits<std::int64_t>::max();
            return {DateStep::Kind::Years, 0, next};
        }
    }
    return d;
}

LabelledTicks date_ticks_seconds(double low, double high, double t) {
    LabelledTicks out;
    const auto [k0, k1] = multiple_range(low, high, t);
    std::optional<std::int64_t> prev_year;
    for (std::int64_t k = k0; k <= k1 && out.positions.size() < MAX_TICKS; ++k) {
        const double p = static_cast<double>(k) * t;
        const DateTime dt = date_time_of(floor_i64(p));
        std::string label;
        if (t >= 86400) {
            label = prev_year == dt.year ? month_day(dt) : full_date(dt);
        } else if (dt.midnight()) {
            label = month_day(dt);
        } else {
            append_2(label, dt.hour);
            label += ':';
            append_2(label, dt.minute);
            if (t < 60) {
                label += ':';
                append_2(label, dt.second);
            }
        }
        prev_year = dt.year;
        out.positions.push_back(p == 0.0 ? 0.0 : p);
        out.labels.push_back(std::move(label));
        if (k == std::numeric_limits<std::int64_t>::max()) break;
    }
    return out;
}

LabelledTicks date_ticks_months(double low, double high, std::int64_t b) {
    const DateTime start = date_time_of(floor_i64(low));
    // Years of a 64-bit second count stay below 3e11, so the month counter fits.
    std::int64_t c = start.year * 12 + (start.month - 1);
    c = floor_div(c, b) * b;
    LabelledTicks out;
    // Iterations, not just ticks, are capped: a start clamped to the 64-bit
    // range could otherwise walk months for ever toward a far-away low bound.
    for (std::size_t iter = 0; iter < MAX_TICKS && out.positions.size() < MAX_TICKS; ++iter) {
        const std::int64_t year = floor_div(c, 12);
        const std::int64_t month = floor_mod(c, 12) + 1;
        const double t = month_start_seconds(year, month);
        if (t > high + 1e-9) break;
        if (t >= low - 1e-9) {
            out.positions.push_back(t == 0.0 ? 0.0 : t);
            std::string label;
            append_year(label, year);
            label += '-';
            append_2(label, static_cast<unsigned>(month));
            out.labels.push_back(std::move(label));
        }
        if (__builtin_add_overflow(c, b, &c)) break;
    }
    return out;
}

LabelledTicks date_ticks_years(double low, double high, std::int64_t d) {
    const std::int64_t y0 = date_time_of(floor_i64(low)).year;
    std::int64_t year = 0;
    if (__builtin_mul_overflow(floor_div(y0, d), d, &year)) return {};
    LabelledTicks out;
    for (std::size_t iter = 0; iter < MAX_TICKS && out.positions.size() < MAX_TICKS; ++iter) {
        const double t = month_start_seconds(year, 1);
        if (t > high + 1e-9) break;
        if (t >= low - 1e-9) {
            out.positions.push_back(t == 0.0 ? 0.0 : t);
            std::string label;
            append_year(label, year);
            out.labels.push_back(std::move(label));
        }
        if (__builtin_add_overflow(year, d, &year)) break;
    }
    return out;
}

}  // namespace

// ---- vexlor_core ----

LabelledTicks numeric_ticks(double lo, double hi, std::size_t n, std::size_t coarser) {
    return label_numeric(ticks::nice_ticks(lo, hi, n, coarser));
}

LabelledTicks category_ticks(std::span<const std::string> names, double lo, double hi, std::size_t n,
                             std::size_t coarser) {
    if (!std::isfinite(lo) || !std::isfinite(hi) || names.empty()) return {};
    n = std::max<std::size_t>(n, 1);
    const double low = std::min(lo, hi), high = std::max(lo, hi);
    const double first_f = std::max(std::ceil(low), 0.0);
    const double last_f = std::min(std::floor(high), static_cast<double>(names.size() - 1));
    if (first_f > last_f) return {};
    const auto first = static_cast<std::size_t>(first_f);
    const auto last = static_cast<std::size_t>(last_f);
    const std::size_t count = last - first + 1;
    const auto stride_for = [count](std::size_t m) { return count / m + (count % m != 0 ? 1 : 0); };
    std::size_t stride = stride_for(n);
    // Each coarser rung is the stride of the next smaller wanted count that
    // gives a larger one: the largest m with m x stride < count.
    for (std::size_t k = 0; k < coarser; ++k) {
        const std::size_t m = (count - 1) / stride;
        if (m == 0) break;  // one tick already
        stride = stride_for(m);
    }
    LabelledTicks out;
    for (std::size_t i = first; i <= last && out.positions.size() < MAX_TICKS; i += stride) {
        out.positions.push_back(static_cast<double>(i));
        out.labels.push_back(names[i]);
    }
    return out;
}

std::vector<std::string> with_unit(std::vector<std::string> labels, std::string_view unit) {
    for (auto& label : labels) label.append(unit);
    return labels;
}

namespace {

// The decimals of format_value's short form.
int short_decimals(double v) {
    const double a = std::fabs(v);
    if (a >= 100.0) return 0;
    if (a >= 10.0) return 1;
    if (a == 0.0 || a >= 1.0) return 2;
    return std::min(2 - floor_log10(a), 12);
}

}  // namespace

int format_value_decimals(double v) { return short_decimals(v); }

std::string format_value(double v) {
    if (!std::isfinite(v)) return plain_number(v);
    std::string s = fixed(v, short_decimals(v));
    strip_fraction(s);
    return s;
}

std::string format_decimals(double v, int decimals) {
    if (!std::isfinite(v)) return plain_number(v);
    decimals = std::clamp(decimals, -POW10_MAX, 12);
    if (decimals >= 0) {
        std::string s = fixed(v, decimals);
        strip_fraction(s);
        return s;
    }
    // To a multiple of 10^m: the leading digits down to that place, rounded
    // on the exact value (scientific form with that many digits), then
    // zeros. A value below half of 10^m rounds to zero, keeping its sign as
    // fixed decimals do; exactly half goes to the even 0.
    const int m = -decimals;
    const int digits = floor_log10(std::fabs(v)) + 1 - m;  // digits kept
    if (digits <= 0) {
        const double unit = pow10(m);
        if (digits == 0 && std::fabs(v) > unit / 2.0) return v < 0.0 ? "-" + fixed(unit, 0) : fixed(unit, 0);
        return std::signbit(v) ? "-0" : "0";
    }
    // The shortest text that reads back as v where it has no more digits
    // than are kept (zeros follow it), else v rounded to the digits kept:
    // never more than 17 digits, whatever the place.
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
    std::size_t e = text.find('e');
    const auto shortest_digits = static_cast<int>(e - (v < 0.0 ? 1 : 0) - (e > 2 ? 1 : 0));
    if (digits < shortest_digits) {
        res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, digits - 1);
        text = std::string_view(buf, static_cast<std::size_t>(res.ptr - buf));
        e = text.find('e');
    }
    std::string out;
    for (const char c : text.substr(0, e))
        if (c != '.') out += c;
    int exponent = 0;
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(), exponent);
    // d.ddd x 10^exponent with `digits` digits: zeros up to the units.
    const int sign = out[0] == '-' ? 1 : 0;
    const int zeros = exponent + 1 - (static_cast<int>(out.size()) - sign);
    out.append(static_cast<std::size_t>(std::max(zeros, 0)), '0');
    return out;
}

// ---- vexlor_core::ticks ----

namespace ticks {

NiceTicks nice_ticks(double lo, double hi, std::size_t n, std::size_t coarser) {
    if (!std::isfinite(lo) || !std::isfinite(hi)) return {{}, 1.0};
    n = std::max<std::size_t>(n, 1);
    const double low = std::min(lo, hi), high = std::max(lo, hi);
    if (!(high - low > 0.0)) return {{low == 0.0 ? 0.0 : low}, 1.0};
    // The span overflows to inf only beyond the largest double; the exponent
    // is capped so the magnitude (and the step after the fallback) stays finite.
    const double raw = (high - low) / static_cast<double>(n);
    const int e = std::clamp(floor_log10(raw), POW10_MIN, POW10_MAX);
    const double mag = pow10(e);
    const double m = nice_multiplier(raw / mag);
    double step = mag * m;
    if (coarser > 0) step = coarser_nice_step(e, m, coarser);
    // Past the largest double the step stays at the largest power of ten.
    if (!std::isfinite(step)) step = coarser > 0 ? pow10(POW10_MAX) : mag;
    NiceTicks out;
    out.step = step;
    const auto [k0, k1] = multiple_range(low, high, step);
    for (std::int64_t k = k0; k <= k1 && out.positions.size() < MAX_TICKS; ++k) {
        const double p = static_cast<double>(k) * step;
        out.positions.push_back(p == 0.0 ? 0.0 : p);
        if (k == std::numeric_limits<std::int64_t>::max()) break;
    }
    return out;
}

LabelledTicks log_ticks(double lo, double hi, std::size_t n, std::size_t coarser) {
    if (!std::isfinite(lo) || !std::isfinite(hi)) return {};
    n = std::max<std::size_t>(n, 1);
    double low = std::min(lo, hi);
    const double high = std::max(lo, hi);
    if (!(high > 0.0)) return {};
    if (low <= 0.0) low = high / 10.0;
    if (!(low > 0.0)) low = std::numeric_limits<double>::denorm_min();  // high / 10 underflowed
    const double a = std::log10(low), b = std::log10(high);
    if (b - a < 1.0) return label_numeric(nice_ticks(low, high, n, coarser));

    // b - a is at most about 632, so the stride and exponents fit easily.
    auto stride = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil((b - a) / static_cast<double>(n))));
    static constexpr double ALL[] = {1.0, 2.0, 5.0};
    bool with_2_5 = n >= 4 && b - a <= 2.0 && stride < 2;
    // Coarser rungs: first only the decades, then every second, third, ... decade.
    if (coarser > 0 && with_2_5) {
        with_2_5 = false;
        --coarser;
    }
    stride += static_cast<std::int64_t>(std::min<std::size_t>(coarser, 1000));
    const std::span<const double> multipliers(ALL, with_2_5 ? 3 : 1);
    const double accept_lo = low * 0.999999999, accept_hi = high * 1.000000001;
    LabelledTicks out;
    const auto e_last = static_cast<std::int64_t>(std::ceil(b));
    for (auto e = static_cast<std::int64_t>(std::floor(a)); e <= e_last; ++e) {
        if (floor_mod(e, stride) != 0) continue;
        for (double m : multipliers) {
            const double v = m * pow10(e);
            if (std::isfinite(v) && v >= accept_lo && v <= accept_hi) {
                out.positions.push_back(v);
                out.labels.push_back(format_log_tick(v));
            }
        }
    }
    return out;
}

LabelledTicks date_ticks(double lo, double hi, std::size_t n, std::size_t coarser) {
    if (!std::isfinite(lo) || !std::isfinite(hi)) return {};
    n = std::max<std::size_t>(n, 1);
    const double low = std::min(lo, hi), high = std::max(lo, hi);
    if (!(high - low > 0.0)) {
        LabelledTicks one;
        one.positions.push_back(low == 0.0 ? 0.0 : low);
        one.labels.push_back(full_date(date_time_of(floor_i64(low))));
        return one;
    }
    DateStep step = date_step_for((high - low) / static_cast<double>(n));
    // The ladder reaches the largest 64-bit year step within a hundred rungs.
    for (std::size_t k = 0; k < std::min<std::size_t>(coarser, 128); ++k) step = coarser_date_step(step);
    switch (step.kind) {
        case DateStep::Kind::Seconds:
            return date_ticks_seconds(low, high, SECOND_STEPS[step.second_index]);
        case DateStep::Kind::Months:
            return date_ticks_months(low, high, step.count);
        case DateStep::Kind::Years:
            break;
    }
    return date_ticks_years(low, high, step.count);
}

std::string format_log_tick(double v) {
    if (!std::isfinite(v)) return plain_number(v);
    if (v == 0.0) return "0";
    const double a = std::fabs(v);
    const int e = floor_log10(a);
    if (a >= 1e-4 && a < 1e6) {
        std::string s = fixed(v, std::clamp(-e, 0, 6));
        strip_fraction(s);
        return s;
    }
    // Below about 1e-300 10^e is subnormal or zero: scale first to keep the
    // mantissa exact enough.
    const double mantissa = e < -300 ? (v * 1e20) / pow10(e + 20) : v / pow10(e);
    if (std::fabs(mantissa - 1.0) < 1e-9) return "1e" + std::to_string(e);
    return fixed(mantissa, 0) + "e" + std::to_string(e);
}

std::string format_datetime(double t) {
    if (!std::isfinite(t)) return plain_number(t);
    const DateTime dt = date_time_of(floor_i64(t));
    std::string out = full_date(dt);
    if (dt.midnight()) return out;
    append_clock(out, dt, true);
    return out;
}

std::string format_datetime_to(double t, double unit) {
    if (!std::isfinite(t)) return plain_number(t);
    if (unit == 60.0 || unit == 3600.0 || unit == static_cast<double>(SECONDS_PER_DAY)) {
        const double rounded = std::round(t / unit) * unit;
        const DateTime dt = date_time_of(floor_i64(rounded));
        std::string out = full_date(dt);
        if (dt.midnight() || unit == static_cast<double>(SECONDS_PER_DAY)) return out;
        append_clock(out, dt, false);
        return out;
    }
    const int d = unit > 0.0 && unit < 1.0 ? std::clamp(-floor_log10(unit), 1, 9) : 0;
    if (d == 0) return format_datetime(t);
    // Whole seconds and the fraction rounded to d decimals (which may carry
    // into the next second).
    double whole = std::floor(t);
    std::string fraction = fixed(t - whole, d);  // "0.fff" or "1.000"
    if (fraction[0] == '1') {
        whole += 1.0;
        fraction = fixed(0.0, d);
    }
    const DateTime dt = date_time_of(floor_i64(whole));
    std::string out = full_date(dt);
    if (dt.midnight() && fraction.find_first_not_of("0.") == std::string::npos) return out;
    // Trailing zeros go as format_value drops them.
    append_clock(out, dt, true);
    strip_fraction(fraction);  // "0.25", or "0" for a whole second
    if (fraction.size() > 1) out.append(fraction, 1, std::string::npos);
    return out;
}

std::int64_t days_from_civil(std::int32_t year, std::uint32_t month, std::uint32_t day) {
    // With a 32-bit year and 32-bit month and day numbers the result fits in 64 bits.
    return static_cast<std::int64_t>(days_from_civil_wide(year, month, day));
}

}  // namespace ticks

}  // namespace vexlor_core
