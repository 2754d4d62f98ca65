// Writes a value,count table for the bin counter's benchmark: a header line and
// ROWS rows whose values are spread over 0 to 99, whole numbers and decimals
// mixed. The same arguments always give the same bytes.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// xorshift64*: fixed and portable, unlike the standard distributions.
std::uint64_t NextRandom(std::uint64_t& state)
{
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 0x2545F4914F6CDD1DULL;
}

void AppendRow(std::string& out, std::uint64_t random)
{
    const unsigned whole = static_cast<unsigned>(random % 100);
    const unsigned fraction = static_cast<unsigned>((random >> 16) % 100);
    const unsigned count = 1 + static_cast<unsigned>((random >> 32) % 1000);
    char row[32];
    // Every other row below 99 gets two decimals; 99 stays whole, the last edge.
    const bool decimal = whole < 99 && ((random >> 8) & 1) != 0;
    const int length = decimal ? std::snprintf(row, sizeof row, "%u.%02u,%u\n", whole, fraction, count)
                               : std::snprintf(row, sizeof row, "%u,%u\n", whole, count);
    out.append(row, static_cast<std::size_t>(length));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: make_table ROWS OUTPUT\n", stderr);
        return 2;
    }
    const long long rows = std::atoll(argv[1]);
    std::FILE* output = std::fopen(argv[2], "wb");
    if (output == nullptr) {
        std::fprintf(stderr, "make_table: %s: %s\n", argv[2], std::strerror(errno));
        return 1;
    }
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    std::string chunk = "value,count\n";
    bool written = true;
    for (long long row = 0; row < rows && written; ++row) {
        AppendRow(chunk, NextRandom(state));
        if (chunk.size() >= (1u << 20)) {
            written = std::fwrite(chunk.data(), 1, chunk.size(), output) == chunk.size();
            chunk.clear();
        }
    }
    written = written && std::fwrite(chunk.data(), 1, chunk.size(), output) == chunk.size();
    if (std::fclose(output) != 0 || !written) {
        std::fprintf(stderr, "make_table: %s: %s\n", argv[2], std::strerror(errno));
        return 1;
    }
    return 0;
}
