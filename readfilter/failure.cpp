#include "failure.hpp"

#include <cstring>
#include <string>
#include <unistd.h>

namespace readfilter {

namespace {

// One write, so the line cannot interleave with another process's output.
void WriteLine(std::string text)
{
    text.push_back('\n');
    const char* next = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t wrote = ::write(STDERR_FILENO, next, left);
        if (wrote <= 0)
            return;
        next += wrote;
        left -= static_cast<std::size_t>(wrote);
    }
}

}  // namespace

void ReportFailure(std::string_view program, std::string_view path, int errorNumber)
{
    std::string text(program);
    text.append(": ").append(path).append(": ").append(std::strerror(errorNumber));
    WriteLine(std::move(text));
}

void ReportMessage(std::string_view program, std::string_view message)
{
    std::string text(program);
    text.append(": ").append(message);
    WriteLine(std::move(text));
}

void ReportUsage(std::string_view program)
{
    ReportMessage("usage", std::string(program) +
                               " INPUT MIN_AT_PERCENT MAX_AT_PERCENT MIN_LENGTH MIN_QUALITY OUTPUT");
}

}  // namespace readfilter
