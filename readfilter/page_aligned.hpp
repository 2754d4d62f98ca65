#pragma once

#include <cstddef>
#include <new>
#include <string>
#include <vector>

namespace readfilter {

// The page size, as the alignment of a buffer that starts on a page boundary.
std::align_val_t PageAlignment();

// Buffers that read and write move bulk data through start on a page
// boundary: on some processors the kernel copies to an address 16 bytes past
// one at a fifth of its usual speed, and a large heap block starts just there.
template <typename T>
struct PageAligned {
    using value_type = T;

    PageAligned() = default;
    template <typename U>
    constexpr PageAligned(const PageAligned<U>&) noexcept
    {
    }

    T* allocate(std::size_t count)
    {
        return static_cast<T*>(::operator new(count * sizeof(T), PageAlignment()));
    }
    void deallocate(T* items, std::size_t) noexcept { ::operator delete(items, PageAlignment()); }

    friend bool operator==(const PageAligned&, const PageAligned&) = default;
};

using PageBytes = std::vector<char, PageAligned<char>>;
using PageString = std::basic_string<char, std::char_traits<char>, PageAligned<char>>;

}  // namespace readfilter
