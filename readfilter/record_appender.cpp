/*
 * Turns a kept record into bytes and appends them to the output file: FormatRecord fills a reused
 * buffer, AppendRecord opens, writes and closes the file for each record with ending signals held,
 * and TakeBack undoes a partial write.
 */
#include "record_appender.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ending_signals.hpp"
#include "line_reader.hpp"
#include "write_all.hpp"

namespace readfilter {

void FormatRecord(const Entry& entry, PageString& bytes)
{
    // As with line strings, one huge record does not pin its memory.
    if (bytes.capacity() > 4 * kRetainedLineRoom)
        PageString().swap(bytes);
    bytes.clear();
    for (const std::string* line : {&entry.header, &entry.sequence, &entry.separator, &entry.quality})
        bytes.append(*line).push_back('\n');
}

int AppendRecord(const std::string& path, std::string_view bytes)
{
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (descriptor < 0)
        return errno;
    HoldEndingSignals(descriptor);
    std::size_t written = 0;
    int error = WriteAll(descriptor, bytes.data(), bytes.size(), written);
    // Only when some bytes went out is there a partial record to cut; nothing written means
    // nothing to take back.
    if (error != 0 && written > 0)
        TakeBack(descriptor, written);
    // A close failure is returned only when the write succeeded, so the first error wins.
    if (::close(descriptor) != 0 && error == 0)
        error = errno;
    ReleaseEndingSignals();
    return error;
}

void TakeBack(int descriptor, std::size_t written)
{
    // After an append the position is where the bytes just written end.
    const off_t end = ::lseek(descriptor, 0, SEEK_CUR);
    struct stat now {};
    if (end < 0 || ::fstat(descriptor, &now) != 0 || now.st_size != end ||
        end < static_cast<off_t>(written))
        return;
    static_cast<void>(::ftruncate(descriptor, end - static_cast<off_t>(written)));
}

}  // namespace readfilter
