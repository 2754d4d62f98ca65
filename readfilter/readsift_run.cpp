#include "readsift_run.hpp"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "ending_signals.hpp"
#include "entry.hpp"
#include "failure.hpp"
#include "line_reader.hpp"
#include "record_appender.hpp"
#include "whole_checks.hpp"

namespace readfilter {

namespace {

struct Settings {
    std::string inputPath;
    std::int32_t minAtPercent;
    std::int32_t maxAtPercent;
    std::int32_t minLength;
    std::int32_t minQuality;
    std::string outputPath;
};

// Appending to the file being read would feed the loop its own records
// without end. Only a regular file can be both; /dev/null may be.
bool IsTheInputFile(int input, const std::string& outputPath)
{
    struct stat in {};
    struct stat out {};
    return ::fstat(input, &in) == 0 && S_ISREG(in.st_mode) && ::stat(outputPath.c_str(), &out) == 0 &&
           in.st_dev == out.st_dev && in.st_ino == out.st_ino;
}

// Appends one kept record to the output, reporting a failure against it: the
// memory for the record's bytes is the write's too. A signal that would end
// the run while the record goes to a regular file waits until the record is
// out, or taken back, and the file closed; never for the report, as standard
// error may block. Returns whether the record went out.
bool KeepRecord(std::string_view program, const std::string& outputPath, const Entry& entry,
                PageString& recordBytes)
{
    int error = 0;
    try {
        FormatRecord(entry, recordBytes);
    } catch (const std::bad_alloc&) {
        error = ENOMEM;
    }
    if (error == 0)
        error = AppendRecord(outputPath, recordBytes);
    if (error != 0)
        ReportFailure(program, outputPath, error);
    return error == 0;
}

// Reads the input four lines at a time and appends each kept record at once.
int FilterRecords(std::string_view program, const Settings& settings, int input)
{
    LineReader reader{.readSome = ReadDescriptor, .source = &input};
    Entry entry;
    PageString recordBytes;  // reused, so a kept record costs no allocation
    std::string* const slots[] = {&entry.header, &entry.sequence, &entry.separator, &entry.quality};
    int position = 0;
    std::uint64_t sequenceLength = 0;
    bool drop = false;
    for (;;) {
        const ReadOutcome outcome = ReadLine(reader, *slots[position]);
        if (outcome == ReadOutcome::End)
            return 0;
        if (outcome == ReadOutcome::Failed) {
            ReportFailure(program, settings.inputPath, reader.error);
            return 1;
        }
        if (position == 1) {
            sequenceLength = entry.sequence.size();
            drop = whole::CheckReadParameters(entry.sequence, settings.minAtPercent,
                                              settings.maxAtPercent, settings.minLength,
                                              sequenceLength);
        } else if (position == 3 && !drop &&
                   !whole::CheckReadQuality(entry.quality, settings.minQuality, sequenceLength)) {
            if (!KeepRecord(program, settings.outputPath, entry, recordBytes))
                return 1;
        }
        position = (position + 1) % 4;
    }
}

}  // namespace

int RunReadsift(std::string_view program, Overflow overflow, int argc, char** argv)
{
    if (argc < 7) {
        ReportUsage(program);
        return 2;
    }
    try {
        const Settings settings{argv[1],
                                ConvertWholeNumber(argv[2], overflow),
                                ConvertWholeNumber(argv[3], overflow),
                                ConvertWholeNumber(argv[4], overflow),
                                ConvertWholeNumber(argv[5], overflow),
                                argv[6]};
        const int input = ::open(settings.inputPath.c_str(), O_RDONLY | O_CLOEXEC);
        if (input < 0) {
            ReportFailure(program, settings.inputPath, errno);
            return 1;
        }
        if (IsTheInputFile(input, settings.outputPath)) {
            ::close(input);
            ReportFailure(program, settings.outputPath, "is the input file");
            return 1;
        }
        CatchEndingSignals();
        const int status = FilterRecords(program, settings, input);
        ::close(input);
        return status;
    } catch (const std::bad_alloc&) {
        ReportFailure(program, argv[1], ENOMEM);
        return 1;
    }
}

}  // namespace readfilter
