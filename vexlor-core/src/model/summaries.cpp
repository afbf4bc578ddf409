/*
 * Keeps a series' overview and column summary behind one lazily allocated Parts object, so a
 * series that never asks for summaries holds only a null pointer. The non-const accessors allocate
 * Parts on first use, while the const ones hand back shared static empty objects, so reading never
 * allocates. Copies duplicate Parts deeply, moves hand over the pointer, and bytes() reports the
 * element storage of the summary arrays.
 */
#include <utility>

#include "model/column_summary.hpp"
#include "model/overview.hpp"
#include "vexlor_core/trace.hpp"

namespace vexlor_core {

struct SeriesSummaries::Parts {
    Overview overview;
    ColumnSummary columns;
};

SeriesSummaries::SeriesSummaries() noexcept = default;
SeriesSummaries::SeriesSummaries(const SeriesSummaries& other)
    : parts_(other.parts_ ? std::make_unique<Parts>(*other.parts_) : nullptr) {}
SeriesSummaries& SeriesSummaries::operator=(const SeriesSummaries& other) {
    if (this != &other) parts_ = other.parts_ ? std::make_unique<Parts>(*other.parts_) : nullptr;
    return *this;
}
SeriesSummaries::SeriesSummaries(SeriesSummaries&& other) noexcept = default;
SeriesSummaries& SeriesSummaries::operator=(SeriesSummaries&& other) noexcept = default;
SeriesSummaries::~SeriesSummaries() = default;

Overview& SeriesSummaries::overview() {
    // Any caller taking a mutable reference allocates Parts here, even one that only reads through
    // it.
    if (!parts_) parts_ = std::make_unique<Parts>();
    return parts_->overview;
}
// A series without summaries reads empty ones.
const Overview& SeriesSummaries::overview() const {
    static const Overview none;
    return parts_ ? parts_->overview : none;
}

ColumnSummary& SeriesSummaries::columns() {
    if (!parts_) parts_ = std::make_unique<Parts>();
    return parts_->columns;
}
const ColumnSummary& SeriesSummaries::columns() const {
    static const ColumnSummary none;
    return parts_ ? parts_->columns : none;
}

// Counts element storage only, not vector capacity or the objects themselves; each flag counts as
// one byte and each column level adds its size(). Gives 0 while no Parts exists.
std::size_t SeriesSummaries::bytes() const {
    if (!parts_) return 0;
    const Overview& o = parts_->overview;
    std::size_t n = o.lo.size() * sizeof(float) + o.hi.size() * sizeof(float) +
                    (o.lo_at.size() + o.hi_at.size()) * sizeof(std::uint16_t) + o.flags.size() +
                    o.rows.size() * sizeof(std::uint64_t);
    for (const auto& level : parts_->columns.levels) n += level.size();
    return n;
}

}  // namespace vexlor_core
