#include "record_appender.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "write_all.hpp"

namespace readfilter {

namespace {

// Cuts the written part of a failed record off the end of the file again, so
// no partial record follows the whole ones. Only the failure path pays for it.
void TakeBack(int descriptor, std::size_t written)
{
    struct stat now {};
    if (written > 0 && ::fstat(descriptor, &now) == 0 &&
        now.st_size >= static_cast<off_t>(written))
        static_cast<void>(::ftruncate(descriptor, now.st_size - static_cast<off_t>(written)));
}

}  // namespace

int AppendRecord(const std::string& path, const Entry& entry)
{
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (descriptor < 0)
        return errno;

    char newline = '\n';
    const std::string* lines[] = {&entry.header, &entry.sequence, &entry.separator, &entry.quality};
    iovec parts[8];
    for (int i = 0; i < 4; ++i) {
        parts[2 * i] = {const_cast<char*>(lines[i]->data()), lines[i]->size()};
        parts[2 * i + 1] = {&newline, 1};
    }

    std::size_t written = 0;
    int error = WriteAll(descriptor, parts, 8, written);
    if (error != 0)
        TakeBack(descriptor, written);
    if (::close(descriptor) != 0 && error == 0)
        error = errno;
    return error;
}

}  // namespace readfilter
