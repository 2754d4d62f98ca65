/*
 * Reads the value,count table named by the first argument, skips its header line and adds each
 * data line's count to one of the bins from MakeBins, then writes the edge,total report to
 * standard output. ForEachLine streams the lines into a callback that stops reading at the first
 * faulty row, which is reported with its line number. Every failure goes to standard error through
 * an ErrorLine as "bintally: where: reason". The exit status is 2 for a missing argument, 1 for
 * any failure and 0 otherwise.
 */
#include "bin_rows.hpp"
#include "error_line.hpp"
#include "table_lines.hpp"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

constexpr std::string_view kProgram = "bintally";

// Starts "bintally: where: ", `where` shown escaped.
void StartLine(binning::ErrorLine& line, std::string_view where)
{
    binning::Append(line, kProgram);
    binning::Append(line, ": ");
    binning::AppendShown(line, where);
    binning::Append(line, ": ");
}

void ReportFailure(std::string_view where, std::string_view reason)
{
    binning::ErrorLine line;
    StartLine(line, where);
    binning::Append(line, reason);
    binning::Finish(line);
}

void ReportRowFault(std::string_view tablePath, binning::RowFault fault, std::string_view row,
                    std::int64_t lineNumber)
{
    binning::ErrorLine line;
    StartLine(line, tablePath);
    binning::AppendRowFault(line, fault, row, lineNumber);
    binning::Finish(line);
}

bool WriteAll(int descriptor, const std::string& bytes)
{
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t wrote = ::write(descriptor, bytes.data() + written, bytes.size() - written);
        // A write cut short by a signal is retried rather than counted as a failure.
        if (wrote < 0 && errno == EINTR)
            continue;
        // A write of zero bytes leaves errno unset, so EIO is put there to give the caller's
        // strerror a reason.
        if (wrote == 0)
            errno = EIO;
        if (wrote <= 0)
            return false;
        written += static_cast<std::size_t>(wrote);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    // Past a file-size limit a write then fails with EFBIG and is reported,
    // where the signal would end the program without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    if (argc < 2) {
        binning::ErrorLine line;
        binning::Append(line, "usage: bintally TABLE");
        binning::Finish(line);
        return 2;
    }
    const std::string_view tablePath = argv[1];
    const int table = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    if (table < 0) {
        ReportFailure(tablePath, std::strerror(errno));
        return 1;
    }

    binning::Bins bins = binning::MakeBins();
    std::int64_t lineNumber = 0;
    bool rowFault = false;
    const int readError = binning::ForEachLine(table, binning::kTableBuffer, [&](std::string_view line) {
        // The first line is the header and is never split.
        if (lineNumber++ == 0)
            return true;
        const binning::RowFault fault = binning::TallyRow(line, bins);
        if (fault == binning::RowFault::None)
            return true;
        ReportRowFault(tablePath, fault, line, lineNumber);
        rowFault = true;
        return false;
    });
    ::close(table);
    if (readError != 0) {
        ReportFailure(tablePath, std::strerror(readError));
        return 1;
    }
    // A faulty row has already been reported, and no partial report is written.
    if (rowFault)
        return 1;

    // Closing standard output catches a write failure that only shows at close, so that it too
    // gives exit status 1.
    if (!WriteAll(STDOUT_FILENO, binning::FormatReport(bins)) || ::close(STDOUT_FILENO) != 0) {
        ReportFailure("standard output", std::strerror(errno));
        return 1;
    }
    return 0;
}
