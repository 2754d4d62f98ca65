#include "write_all.hpp"

#include <cerrno>
#include <unistd.h>

namespace readfilter {

int WriteAll(int descriptor, iovec* parts, int count, std::size_t& written)
{
    while (count > 0) {
        const ssize_t wrote = ::writev(descriptor, parts, count);
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (wrote == 0)
            return EIO;
        written += static_cast<std::size_t>(wrote);
        auto left = static_cast<std::size_t>(wrote);
        while (count > 0 && left >= parts->iov_len) {
            left -= parts->iov_len;
            ++parts;
            --count;
        }
        if (count > 0) {
            parts->iov_base = static_cast<char*>(parts->iov_base) + left;
            parts->iov_len -= left;
        }
    }
    return 0;
}

}  // namespace readfilter
