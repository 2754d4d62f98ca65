/*
 * Loops write until every byte is out, retrying interrupts and adding each partial write to the
 * caller's count.
 */
#include "write_all.hpp"

#include <cerrno>
#include <unistd.h>

namespace readfilter {

int WriteAll(int descriptor, const char* bytes, std::size_t size, std::size_t& written)
{
    while (size > 0) {
        const ssize_t wrote = ::write(descriptor, bytes, size);
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // A write of zero bytes would loop forever, so it ends as EIO.
        if (wrote == 0)
            return EIO;
        written += static_cast<std::size_t>(wrote);
        bytes += wrote;
        size -= static_cast<std::size_t>(wrote);
    }
    return 0;
}

}  // namespace readfilter
