#pragma once

#include <cstddef>
#include <new>
#include <unistd.h>

namespace binning {

// The table is read into a buffer that starts on a page boundary: on some
// processors the kernel copies to an address 16 bytes past one at a fifth of
// its usual speed, and a large heap block starts just there.
template <typename T>
struct PageAligned {
    using value_type = T;

    PageAligned() = default;
    template <typename U>
    constexpr PageAligned(const PageAligned<U>&) noexcept
    {
    }

    static std::align_val_t Alignment()
    {
        const long size = ::sysconf(_SC_PAGESIZE);
        return std::align_val_t{size > 0 ? static_cast<std::size_t>(size) : 4096};
    }

    T* allocate(std::size_t count) { return static_cast<T*>(::operator new(count * sizeof(T), Alignment())); }
    void deallocate(T* items, std::size_t) noexcept { ::operator delete(items, Alignment()); }

    friend bool operator==(const PageAligned&, const PageAligned&) = default;
};

}  // namespace binning
