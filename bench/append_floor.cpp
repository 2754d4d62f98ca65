// The least one appended record can cost: COUNT times open in append mode,
// one write of RECORD_BYTES bytes, close. Prints the elapsed wall seconds.
//
//   append_floor OUTPUT COUNT RECORD_BYTES
//
// OUTPUT is appended to, as by the read filter; remove it first for a fresh
// file.
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

bool ParseCount(std::string_view text, std::uint64_t& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// Returns 0, or the errno of the first failure.
int AppendOnce(const char* path, const std::string& record)
{
    const int descriptor = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (descriptor < 0)
        return errno;
    const ssize_t wrote = ::write(descriptor, record.data(), record.size());
    int error = 0;
    if (wrote < 0)
        error = errno;
    else if (static_cast<std::size_t>(wrote) != record.size())
        error = EIO;
    if (::close(descriptor) != 0 && error == 0)
        error = errno;
    return error;
}

}  // namespace

int main(int argc, char** argv)
{
    std::uint64_t count = 0;
    std::uint64_t recordBytes = 0;
    if (argc != 4 || !ParseCount(argv[2], count) || !ParseCount(argv[3], recordBytes) ||
        recordBytes == 0) {
        std::fputs("usage: append_floor OUTPUT COUNT RECORD_BYTES\n", stderr);
        return 2;
    }
    std::string record(recordBytes - 1, 'A');
    record += '\n';

    const auto start = std::chrono::steady_clock::now();
    for (std::uint64_t i = 0; i < count; ++i) {
        if (const int error = AppendOnce(argv[1], record); error != 0) {
            std::fprintf(stderr, "append_floor: %s: %s\n", argv[1], std::strerror(error));
            return 1;
        }
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::printf("%.6f\n", elapsed.count());
    return 0;
}
