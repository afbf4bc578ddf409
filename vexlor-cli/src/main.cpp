#include <sys/mman.h>

#include <cstdlib>
#include <new>

#include "vexlor/app.hpp"

// Large buffers (frames, columns, the text of a big table) are written once
// from start to end, and faulting them in one 4 KiB page at a time costs more
// than drawing them on some virtual machines. The program's allocations of
// several MiB are aligned to a huge page and marked for transparent huge
// pages; everything else is plain malloc. Sanitizer builds keep their own
// allocator, which checks that new and delete match.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
namespace {
constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;
constexpr std::size_t LARGE = std::size_t{4} << 20;

void* allocate(std::size_t n) {
    if (n >= LARGE) {
        const std::size_t rounded = (n + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
        if (void* p = std::aligned_alloc(HUGE_PAGE, rounded)) {
            madvise(p, rounded, MADV_HUGEPAGE);  // advice only: a refusal changes nothing
            return p;
        }
    }
    return std::malloc(n == 0 ? 1 : n);
}
}  // namespace

void* operator new(std::size_t n) {
    for (;;) {
        if (void* p = allocate(n)) return p;
        const std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#endif

int main(int argc, char** argv) { return vexlor::main(argc, argv); }
