#include "readsift_macos_run.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "decimal_checks.hpp"
#include "ending_signals.hpp"
#include "failure.hpp"
#include "line_reader.hpp"
#include "write_all.hpp"

namespace readfilter {

namespace {

struct Settings {
    std::string inputPath;
    double minAtPercent;
    double maxAtPercent;
    double minLength;
    double minQuality;
    std::string outputPath;
};

// The kept records as one byte stream, newlines included, cut into chunks of
// fixed size. A string per line would cost more in overhead than short FASTQ
// lines hold; fixed chunks waste at most the tail of the last one.
inline constexpr std::size_t kKeptChunk = 2 * 1024 * 1024;

struct UnmapChunk {
    void operator()(char* chunk) const { ::munmap(chunk, kKeptChunk); }
};
using Chunk = std::unique_ptr<char[], UnmapChunk>;

// A chunk on a boundary of its own size takes large pages where the system
// offers them: one fault instead of hundreds. The mapping asks for twice the
// room and gives the slack on either side back, so the address space stays
// that of the chunks themselves, as limits on virtual memory count it.
Chunk NewChunk()
{
    const std::size_t room = 2 * kKeptChunk;
    void* mapped = ::mmap(nullptr, room, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANON, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + kKeptChunk - 1) & ~std::uintptr_t{kKeptChunk - 1};
    const std::size_t before = aligned - start;
    if (before > 0)
        ::munmap(mapped, before);
    if (const std::size_t after = room - before - kKeptChunk; after > 0)
        ::munmap(reinterpret_cast<char*>(aligned + kKeptChunk), after);
    auto* chunk = reinterpret_cast<char*>(aligned);
#ifdef MADV_HUGEPAGE
    static_cast<void>(::madvise(chunk, kKeptChunk, MADV_HUGEPAGE));
#endif
    return Chunk(chunk);
}

struct KeptRecords {
    std::vector<Chunk> chunks;
    std::size_t lastUsed = kKeptChunk;
};

void AppendKept(KeptRecords& kept, const char* bytes, std::size_t size)
{
    while (size > 0) {
        if (kept.lastUsed == kKeptChunk) {
            kept.chunks.push_back(NewChunk());
            kept.lastUsed = 0;
        }
        const std::size_t part = std::min(size, kKeptChunk - kept.lastUsed);
        std::memcpy(kept.chunks.back().get() + kept.lastUsed, bytes, part);
        kept.lastUsed += part;
        bytes += part;
        size -= part;
    }
}

void KeepRecord(KeptRecords& kept, const std::string (&slots)[4])
{
    for (const std::string& line : slots) {
        AppendKept(kept, line.data(), line.size());
        AppendKept(kept, "\n", 1);
    }
}

// Reads the whole input four lines at a time. Returns 0, or the errno of the
// failed read.
int CollectRecords(const Settings& settings, int input, KeptRecords& kept)
{
    LineReader reader{.readSome = ReadDescriptor, .source = &input};
    std::string slots[4];
    int position = 0;
    bool drop = false;
    for (;;) {
        const ReadOutcome outcome = ReadLine(reader, slots[position]);
        if (outcome == ReadOutcome::End)
            return 0;
        if (outcome == ReadOutcome::Failed)
            return reader.error;
        if (position == 1) {
            drop = decimal::CheckReadParameters(slots[1], settings.minAtPercent,
                                                settings.maxAtPercent, settings.minLength);
        } else if (position == 3 && !drop &&
                   !decimal::CheckReadQuality(slots[3], settings.minQuality)) {
            KeepRecord(kept, slots);
        }
        position = (position + 1) % 4;
    }
}

// Empties a regular file, as O_TRUNC would; anything else is left as it is.
int Truncate(int output)
{
    struct stat status {};
    if (::fstat(output, &status) != 0)
        return errno;
    if (S_ISREG(status.st_mode) && ::ftruncate(output, 0) != 0)
        return errno;
    return 0;
}

// Creates or truncates the output and writes the kept records one chunk per
// write. Returns 0, or the errno of the first failure, the close included.
// Ending signals are held from the open to the close, so a regular file is
// truncated only once they wait, and one that came meanwhile ends the program
// before the caller can report a failure.
int WriteKept(const std::string& path, const KeptRecords& kept)
{
    const int output = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (output < 0)
        return errno;
    HoldEndingSignals(output);
    int error = Truncate(output);
    for (std::size_t i = 0; i < kept.chunks.size() && error == 0; ++i) {
        const bool last = i + 1 == kept.chunks.size();
        std::size_t written = 0;
        error = WriteAll(output, kept.chunks[i].get(), last ? kept.lastUsed : kKeptChunk, written);
    }
    if (::close(output) != 0 && error == 0)
        error = errno;
    ReleaseEndingSignals();
    return error;
}

int FilterFile(std::string_view program, const Settings& settings)
{
    const int input = ::open(settings.inputPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (input < 0) {
        ReportFailure(program, settings.inputPath, errno);
        return 1;
    }
    KeptRecords kept;
    int error = 0;
    try {
        error = CollectRecords(settings, input, kept);
    } catch (const std::bad_alloc&) {
        error = ENOMEM;
    }
    // The input is closed before the output is opened, so both may name one file.
    ::close(input);
    if (error != 0) {
        ReportFailure(program, settings.inputPath, error);
        return 1;
    }
    // From the truncation on, the output holds less than it should until the
    // close: in place, that is the input itself.
    CatchEndingSignals();
    const int writeError = WriteKept(settings.outputPath, kept);
    if (writeError != 0)
        ReportFailure(program, settings.outputPath, writeError);
    return writeError == 0 ? 0 : 1;
}

// strtod in the "C" locale, which this program never leaves, follows atof's
// rules and has defined behaviour for out-of-range text.
double ConvertDecimal(const char* text)
{
    return std::strtod(text, nullptr);
}

}  // namespace

int RunReadsiftMacos(std::string_view program, int argc, char** argv)
{
    if (argc < 7) {
        ReportUsage(program);
        return 2;
    }
    try {
        const Settings settings{argv[1],
                                ConvertDecimal(argv[2]),
                                ConvertDecimal(argv[3]),
                                ConvertDecimal(argv[4]),
                                ConvertDecimal(argv[5]),
                                argv[6]};
        return FilterFile(program, settings);
    } catch (const std::bad_alloc&) {
        ReportFailure(program, argv[1], ENOMEM);
        return 1;
    }
}

}  // namespace readfilter
