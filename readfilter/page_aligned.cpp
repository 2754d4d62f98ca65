#include "page_aligned.hpp"

#include <unistd.h>

namespace readfilter {

std::align_val_t PageAlignment()
{
    // sysconf cannot fail for the page size; 4096 covers the impossible.
    const long size = ::sysconf(_SC_PAGESIZE);
    return std::align_val_t{size > 0 ? static_cast<std::size_t>(size) : 4096};
}

}  // namespace readfilter
