#include "bin_rows.hpp"
#include "table_lines.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

constexpr const char* kProgram = "bintally";

// One line on standard error: "bintally: where: reason".
void ReportFailure(std::string_view where, std::string_view reason)
{
    std::string text(kProgram);
    text.append(": ").append(where).append(": ").append(reason).push_back('\n');
    std::fwrite(text.data(), 1, text.size(), stderr);
}

// A field may hold any byte but the newline; control bytes are shown escaped
// so that the message stays one readable line.
std::string ShowField(std::string_view field)
{
    std::string shown;
    for (const char byte : field) {
        const auto code = static_cast<unsigned char>(byte);
        if (code < 0x20 || code == 0x7f) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", code);
            shown.append(escaped);
        } else {
            shown.push_back(byte);
        }
    }
    return shown;
}

std::string DescribeFault(binning::RowFault fault, std::string_view line, std::int64_t lineNumber)
{
    const binning::RowTexts texts = binning::SplitRow(line);
    std::string text = "line " + std::to_string(lineNumber) + ": ";
    if (fault == binning::RowFault::ValueAboveLastEdge)
        return text + "value " + ShowField(texts.valueText) + " is above 99, the last bin edge";
    return text + "count " + ShowField(texts.countText) + " is above 2147483647";
}

bool WriteAll(int descriptor, const std::string& bytes)
{
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t wrote = ::write(descriptor, bytes.data() + written, bytes.size() - written);
        if (wrote < 0 && errno == EINTR)
            continue;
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
    if (argc < 2) {
        std::fputs("usage: bintally TABLE\n", stderr);
        return 2;
    }
    const std::string tablePath = argv[1];
    const int table = ::open(tablePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (table < 0) {
        ReportFailure(tablePath, std::strerror(errno));
        return 1;
    }

    binning::Bins bins = binning::MakeBins();
    std::int64_t lineNumber = 0;
    binning::RowFault fault = binning::RowFault::None;
    std::string faultText;
    const int readError = binning::ForEachLine(table, binning::kTableBuffer, [&](std::string_view line) {
        // The first line is the header and is never split.
        if (lineNumber++ == 0)
            return true;
        fault = binning::TallyRow(line, bins);
        if (fault == binning::RowFault::None)
            return true;
        faultText = DescribeFault(fault, line, lineNumber);
        return false;
    });
    ::close(table);
    if (readError != 0) {
        ReportFailure(tablePath, std::strerror(readError));
        return 1;
    }
    if (fault != binning::RowFault::None) {
        ReportFailure(tablePath, faultText);
        return 1;
    }

    if (!WriteAll(STDOUT_FILENO, binning::FormatReport(bins)) || ::close(STDOUT_FILENO) != 0) {
        ReportFailure("standard output", std::strerror(errno));
        return 1;
    }
    return 0;
}
