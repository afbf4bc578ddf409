// Where big buffers live, how their pages are backed, and how long lists
// grow: the one place that decides memory placement. Frames, table columns,
// the blocks of a table being read and compressed frames are written once
// from start to end, and faulting them in one 4 KiB page at a time costs
// more than filling them on some virtual machines. Buffers of
// BIG_BUFFER_BYTES or more are aligned to a huge page and marked for
// transparent huge pages, so they fault in a few 2 MiB pages instead;
// smaller ones come from malloc, with whatever whole huge pages lie inside
// them marked (none below 2 MiB), so no buffer takes more memory than it asks
// for short of the big ones' last page. The marking is only advice: where
// the kernel refuses it, the contents are the same and only the first touch
// (and the page-table walks of scattered writes) is slower.
//
// The first touch of a fresh page makes the kernel clear it; spread over
// every core (fault_in_on_pool, copy_on_pool) that costs a fraction of what
// it costs one thread. Blocks are cut into pieces that end on a multiple of
// their size (a whole huge page for backing pages, so that no two threads
// fault in one; an eighth of one for copies); a block shorter than two
// pieces, or a pool of one thread, is done on the caller in one go.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

namespace vexlor_core {

// Bytes in a page as the kernel faults them in (the smallest page).
inline constexpr std::size_t PAGE_BYTES = 4096;
// The size of a transparent huge page.
inline constexpr std::size_t HUGE_PAGE_BYTES = std::size_t{2} << 20;
// Buffers at least this big are placed on huge pages.
inline constexpr std::size_t BIG_BUFFER_BYTES = std::size_t{4} << 20;

// `bytes` of uninitialised memory, placed as above. Throws std::bad_alloc
// when the system has none to give.
void* allocate_big(std::size_t bytes);
// Returns memory from allocate_big (null does nothing).
void free_big(void* p) noexcept;
// Marks the whole huge pages inside [p, p + bytes) for transparent huge
// pages; for storage that another allocator placed (a std::vector that
// callers take over, a read block). Call before anything touches the pages.
void advise_huge_pages(void* p, std::size_t bytes);

// Backs the pages of [p, p + bytes) with memory for writing now, in pieces on
// the worker pool, so that a block the pool (or one thread) then writes never
// waits for the kernel to clear its pages one at a time; a block shorter
// than a huge page is left to its writer. For storage that is about to be
// overwritten: where the kernel can back pages without a write
// (MADV_POPULATE_WRITE) the contents are unchanged; elsewhere the first byte
// of the block and of every later page it reaches is set to 0.
void fault_in_on_pool(void* p, std::size_t bytes);
// Copies `bytes` from `from` to `to` (the two apart) in pieces on the pool.
void copy_on_pool(void* to, const void* from, std::size_t bytes);

// Reserves room for n elements in `v` (as v.reserve), with the whole huge
// pages of new storage marked before anything is written to them: the
// elements `v` holds are moved only once the new storage is marked (a
// vector grown this way, doubling, faults in a few huge pages per step
// instead of copying its old half into 4 KiB pages).
template <class T>
void reserve_big(std::vector<T>& v, std::size_t n) {
    if (v.capacity() >= n) return;
    std::vector<T> grown;
    grown.reserve(n);
    advise_huge_pages(grown.data(), grown.capacity() * sizeof(T));
    grown.insert(grown.end(), std::make_move_iterator(v.begin()), std::make_move_iterator(v.end()));
    v.swap(grown);
}

// Resizes `v` to n elements for the caller to overwrite, its storage at
// least doubled when it grows (many appends copy the list a few times, not
// once each), with the new elements' pages faulted in first on the worker
// pool (fault_in_on_pool): a long list that the pool then writes in pieces
// never waits for one thread to fault in its pages. The new elements are
// zero until written: std::vector value-initialises them (a std::vector<T>
// cannot be given a size without), the one pass over them here.
template <class T>
void resize_big(std::vector<T>& v, std::size_t n) {
    static_assert(std::is_trivially_copyable_v<T>);
    if (n > v.size()) {
        if (v.capacity() < n) reserve_big(v, std::max(n, 2 * v.size()));
        // The storage past the end is the vector's own (reserved above):
        // its bytes are written before any element lives there.
        fault_in_on_pool(reinterpret_cast<unsigned char*>(v.data()) + v.size() * sizeof(T), (n - v.size()) * sizeof(T));
    }
    v.resize(n);
}

// Room for n more elements after the last of `v`, for the caller to write
// in place (in pieces on the pool, say) before keep_written makes them
// elements: storage grown as resize_big grows it, its pages faulted in on
// the pool. Nothing in it is an element yet, and `v` must not change in
// between. A long list written this way is written once: resize_big's zero
// fill is the pass it saves.
template <class T>
std::span<T> spare_room(std::vector<T>& v, std::size_t n) {
    static_assert(std::is_trivially_copyable_v<T>);
    if (n == 0) return {};
    const std::size_t had = v.size();
    if (n > v.max_size() - had) throw std::bad_alloc();
    if (v.capacity() - had < n) reserve_big(v, std::max(had + n, 2 * had));
    // The storage past the end is the vector's own (reserved above).
    T* const room = v.data() + had;
    fault_in_on_pool(room, n * sizeof(T));
    return {room, n};
}

// Makes the first k elements of the spare room of `v` (as spare_room gave
// it, and as the caller wrote them) its last elements. They already lie
// where elements go: the insert copies the block onto itself, which memmove
// skips.
template <class T>
void keep_written(std::vector<T>& v, std::size_t k) {
    static_assert(std::is_trivially_copyable_v<T>);
    if (k == 0) return;
    T* const room = v.data() + v.size();
    v.insert(v.end(), room, room + k);
}

// Appends n elements to `v` that write(span) writes in place, every one of
// them (spare_room, then keep_written). Should `write` throw, `v` holds what
// it held.
template <class T, class Write>
void append_in_place(std::vector<T>& v, std::size_t n, const Write& write) {
    const std::span<T> room = spare_room(v, n);
    if (n == 0) return;
    write(room);
    keep_written(v, n);
}

// Appends `items` to `v`, growing its storage geometrically as resize_big
// does: a long series grown by big appends lands on huge pages, faulted in
// and copied in pieces on the worker pool. `items` must not lie in `v`.
template <class T>
void append_big(std::vector<T>& v, std::span<const T> items) {
    if constexpr (std::is_trivially_copyable_v<T>) {
        append_in_place(v, items.size(),
                        [&](std::span<T> room) { copy_on_pool(room.data(), items.data(), items.size() * sizeof(T)); });
    } else {
        if (v.capacity() - v.size() < items.size()) reserve_big(v, std::max(v.size() + items.size(), 2 * v.size()));
        v.insert(v.end(), items.begin(), items.end());
    }
}

// A fixed number of trivially copyable elements in memory from
// allocate_big, left uninitialised until written. Copies copy the elements.
// A default-constructed buffer is empty.
template <class T>
class BigBuffer {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    BigBuffer() = default;
    // n elements; throws std::bad_alloc when their byte count overflows or
    // the memory cannot be had.
    explicit BigBuffer(std::size_t n) : data_(allocate(n)), size_(n) {}
    BigBuffer(const BigBuffer& other) : data_(allocate(other.size_)), size_(other.size_) {
        if (size_ != 0) std::memcpy(data_, other.data_, size_ * sizeof(T));
    }
    BigBuffer(BigBuffer&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
    BigBuffer& operator=(BigBuffer other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        return *this;
    }
    ~BigBuffer() { free_big(data_); }

    T* data() { return data_; }
    const T* data() const { return data_; }
    std::size_t size() const { return size_; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }
    std::span<T> span() { return {data_, size_}; }
    std::span<const T> span() const { return {data_, size_}; }

private:
    static T* allocate(std::size_t n) {
        if (n == 0) return nullptr;
        if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
        return static_cast<T*>(allocate_big(n * sizeof(T)));
    }

    T* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace vexlor_core
