// Writes a deterministic synthetic FASTQ file for the read filter benchmarks.
//
//   make_fastq RECORDS LENGTH OUTPUT
//
// Every record has a sequence and a quality line of LENGTH bytes. Each record
// draws its own A/T probability (uniform over 0..1) and its own quality level
// L (uniform over 0..39); its quality characters are L or L + 1 (Phred+33), so
// its mean lies in [L, L + 1]. The same arguments always give the same bytes.
//
// Thresholds (INPUT MIN_AT MAX_AT MIN_LENGTH MIN_QUALITY OUTPUT):
//   about 50% kept, by quality:  readsift in.fq 0 101 0 20 out.fq
//                                (readsift-macos: the same numbers)
//   about 50% kept, by A/T:      readsift in.fq 50 101 0 0 out.fq
//   about 0% kept, every sequence still counted:
//                                readsift in.fq 101 102 0 0 out.fq
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

// splitmix64: tiny, fixed-seed, and the same on every platform.
std::uint64_t NextRandom(std::uint64_t& state)
{
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// Uniform in [0, 1) from the top 53 bits.
double NextUnit(std::uint64_t& state)
{
    return static_cast<double>(NextRandom(state) >> 11) * 0x1.0p-53;
}

bool ParseCount(std::string_view text, std::uint64_t& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

void AppendRecord(std::string& out, std::uint64_t index, std::uint64_t length,
                  std::uint64_t& state)
{
    static constexpr char kAt[] = {'A', 'T'};
    static constexpr char kGc[] = {'G', 'C'};
    const double atProbability = NextUnit(state);
    const auto level = static_cast<char>('!' + NextRandom(state) % 40);

    // Headers shaped like an instrument's, so the record size is realistic.
    out += "@SYN:1:FC0001:1:";
    out += std::to_string(1101 + index % 16);
    out += ':';
    out += std::to_string(index);
    out += ':';
    out += std::to_string(NextRandom(state) % 30000);
    out += " 1:N:0:1\n";

    for (std::uint64_t i = 0; i < length; ++i) {
        const std::uint64_t bits = NextRandom(state);
        const bool at = static_cast<double>(bits >> 11) * 0x1.0p-53 < atProbability;
        out += at ? kAt[bits & 1] : kGc[bits & 1];
    }
    out += "\n+\n";

    std::uint64_t bits = 0;
    for (std::uint64_t i = 0; i < length; ++i) {
        if (i % 64 == 0)
            bits = NextRandom(state);
        out += static_cast<char>(level + static_cast<char>((bits >> (i % 64)) & 1));
    }
    out += '\n';
}

}  // namespace

int main(int argc, char** argv)
{
    std::uint64_t records = 0;
    std::uint64_t length = 0;
    if (argc != 4 || !ParseCount(argv[1], records) || !ParseCount(argv[2], length)) {
        std::fputs("usage: make_fastq RECORDS LENGTH OUTPUT\n", stderr);
        return 2;
    }
    std::FILE* file = std::fopen(argv[3], "wb");
    if (file == nullptr) {
        std::perror(argv[3]);
        return 1;
    }

    std::uint64_t state = 0x5EEDF00DULL;
    std::string chunk;
    bool written = true;
    for (std::uint64_t index = 0; written && index < records; ++index) {
        AppendRecord(chunk, index, length, state);
        if (chunk.size() >= (1U << 20) || index + 1 == records) {
            written = std::fwrite(chunk.data(), 1, chunk.size(), file) == chunk.size();
            chunk.clear();
        }
    }
    if (std::fclose(file) != 0 || !written) {
        std::perror(argv[3]);
        return 1;
    }
    return 0;
}
