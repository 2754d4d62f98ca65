#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace fuzzing {

// The input's first byte separates the fields, so every other byte value, the
// newline included, can stand inside a field; absent fields are empty.
inline std::vector<std::string> SplitFields(const std::uint8_t* data, std::size_t size,
                                            std::size_t count)
{
    std::vector<std::string> fields(count);
    if (size == 0)
        return fields;
    const char separator = static_cast<char>(data[0]);
    std::size_t field = 0;
    for (std::size_t i = 1; i < size && field < count; ++i) {
        if (static_cast<char>(data[i]) == separator)
            ++field;
        else
            fields[field].push_back(static_cast<char>(data[i]));
    }
    return fields;
}

// A wrong answer is a crash to libFuzzer, which then keeps the input.
inline void Require(bool holds, const char* what)
{
    if (holds)
        return;
    std::fprintf(stderr, "mismatch: %s\n", what);
    std::abort();
}

}  // namespace fuzzing
