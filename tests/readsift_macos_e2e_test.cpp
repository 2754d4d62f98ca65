/*
 * Runs the built readsift-macos program as a child process on small FASTQ inputs in a per-test
 * scratch directory. Each test checks the program's exit status, its standard error and the bytes
 * of the output file. The ReadsiftMacos fixture owns the directory and the in.fq and out.fq paths,
 * and Filter passes the six positional arguments. Table-driven tests tag every expectation with
 * the row's label, so a failure names its case. A subclass reruns the program under a shell
 * address-space limit and is skipped under AddressSanitizer.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run_program.hpp"
#include "scratch_dir.hpp"

namespace {

// READSIFT_MACOS_PATH must be defined as a string when this test is compiled; every run executes
// the file at that path.
const std::string kProgram = READSIFT_MACOS_PATH;

// Under the thresholds of Filter(): share 50, length 8, mean 40.
const std::string kKept = "@kept\nACGTACGT\n+\nIIIIIIII\n";
// Same sequence as kKept, but '!' lies 40 below 'I', so the mean is 0, under the minimum of 30.
const std::string kLowQuality = "@lowq\nACGTACGT\n+\n!!!!!!!!\n";
// Contains no A or T, so the share is 0, below the window start of 20, while length and mean pass.
const std::string kLowShare = "@lows\nGGGGGGGG\n+\nIIIIIIII\n";

class ReadsiftMacos : public ::testing::Test {
protected:
    // Window 20 to 80, length at least 4, mean at least 30.
    RunResult Filter(const std::string& inputPath, const std::string& outputPath)
    {
        // The order is input, share minimum, share maximum, minimum length, minimum mean, output;
        // the bounds stay text and the program converts them.
        return RunProgram(kProgram, {inputPath, "20", "80", "4", "30", outputPath});
    }

    // Declared before input and output because members initialise in declaration order and both
    // paths call scratch.Path; moving it below them would use an unconstructed directory.
    ScratchDir scratch;
    const std::string input = scratch.Path("in.fq");
    const std::string output = scratch.Path("out.fq");
};

// One row: a label, the whole input file, and the exact bytes the output file must then hold.
struct FilterCase {
    const char* what;
    std::string input;
    std::string output;
};

TEST_F(ReadsiftMacos, KeepsPassingRecordsInOrder)
{
    const std::string crlf = "@crlf\r\nACGTACGT\r\n+\r\nIIIIIIII\r\n";
    // Built with explicit lengths so the zero bytes stay in the string; the header and marker
    // lines do not start with '@' or '+', and the output must reproduce them unchanged.
    const std::string oddBytes = std::string("\xFF\0h\n", 4) + "ACGTACGT\n" +
                                 std::string("\x80+\0\n", 4) + "IIIIIIII\n";
    // Appending "AC" pairs stops at the first even size not below 3 MiB + 7, which is 3145736
    // bytes with share 50; the quality line has the same length, so the whole record must pass.
    std::string longLine;
    while (longLine.size() < 3 * 1024 * 1024 + 7)
        longLine += "AC";
    const std::string longRecord = "@long\n" + longLine + "\n+\n" + std::string(longLine.size(), 'I') + "\n";
    // Lines are taken in groups of four: a trailing group of two or three lines is dropped, and a
    // missing final newline is added. In the empty-line row the second group is "", @kept,
    // ACGTACGT, +, so the sequence @kept has share 0 and is dropped, and the lone IIIIIIII after
    // it is dropped like any short tail.
    const std::vector<FilterCase> cases = {
        {"one passes, one fails", kKept + kLowQuality, kKept},
        {"drop flag renewed per record", kLowShare + kKept + kLowQuality + kKept, kKept + kKept},
        {"4n+2 lines", kKept + "@rest\nACGTACGT\n", kKept},
        {"4n+3 lines", kKept + "@rest\nACGTACGT\n+\n", kKept},
        {"empty input", "", ""},
        {"one line", "@only\n", ""},
        {"last line without newline", kKept + "@x\nACGTACGT\n+\nIIIIIIII", kKept + "@x\nACGTACGT\n+\nIIIIIIII\n"},
        {"CR LF kept", crlf, crlf},
        {"markers not examined", "x\nACGTACGT\n-\nIIIIIIII\n", "x\nACGTACGT\n-\nIIIIIIII\n"},
        {"zero and high bytes", oddBytes, oddBytes},
        {"quality shorter than sequence", "@s\nACGTACGT\n+\nII\n", "@s\nACGTACGT\n+\nII\n"},
        {"empty line shifts grouping", kKept + "\n" + kKept, kKept},
        {"record larger than a chunk", kKept + longRecord + kKept, kKept + longRecord + kKept},
    };
    // All rows reuse the same two paths, so each run must fully replace the previous output.
    for (const FilterCase& row : cases) {
        WriteFile(input, row.input);
        const RunResult result = Filter(input, output);
        EXPECT_EQ(result.status, 0) << row.what;
        EXPECT_EQ(result.err, "") << row.what;
        // EXPECT_TRUE reports only the label on failure, not both contents, which pass 3 MiB in
        // the long-record row.
        EXPECT_TRUE(ReadFile(output) == row.output) << row.what;
    }
}

// The stale 1000 bytes outnumber the result, so output opened without truncation would keep a
// tail; the second run would double the record if it appended.
TEST_F(ReadsiftMacos, TruncatesAndDoesNotAppend)
{
    WriteFile(input, kKept + kLowShare);
    WriteFile(output, std::string(1000, 'x'));
    ASSERT_EQ(Filter(input, output).status, 0);
    EXPECT_EQ(ReadFile(output), kKept);
    ASSERT_EQ(Filter(input, output).status, 0);
    EXPECT_EQ(ReadFile(output), kKept);
}

// kLowShare fails the window, so the output must still exist but be empty, with the old bytes
// gone.
TEST_F(ReadsiftMacos, NoPassingRecordLeavesEmptyFile)
{
    WriteFile(input, kLowShare);
    WriteFile(output, "old");
    ASSERT_EQ(Filter(input, output).status, 0);
    EXPECT_TRUE(FileExists(output));
    EXPECT_EQ(ReadFile(output), "");
}

// With one path as both input and output, the records must be fully read before truncation could
// lose them.
TEST_F(ReadsiftMacos, OutputMayBeTheInput)
{
    WriteFile(input, kLowQuality + kKept + kLowShare + kKept);
    ASSERT_EQ(Filter(input, input).status, 0);
    EXPECT_EQ(ReadFile(input), kKept + kKept);
}

struct ArgumentCase {
    std::vector<std::string> thresholds;  // arguments 2 to 5
    bool kept;
};

// kKept has share 50, length 8 and mean 40; each row moves one bound onto or
// past one of these, so the answer shows how the text was converted.
TEST_F(ReadsiftMacos, ConvertsThresholdsLikeAtof)
{
    // The minimum is inclusive and the maximum exclusive: 50 keeps share 50, while 5e1 as maximum
    // drops it. Leading white space is skipped, hexadecimal floats count (0x8.8p0 is 8.5, above
    // length 8), text after the number is ignored (4e1x is 40, 4,5e1 is 4), and text with no
    // number is 0. 1e999 overflows to infinity, which no mean reaches; NaN bounds drop nothing.
    const std::vector<ArgumentCase> cases = {
        {{"50", "80", "4", "30"}, true},
        {{"50.0000001", "80", "4", "30"}, false},
        {{"20", "5e1", "4", "30"}, false},
        {{"20", "5.1e1", "4", "30"}, true},
        {{"20", "80", " 8", "30"}, true},
        {{"20", "80", "\t\n8.5", "30"}, false},
        {{"20", "80", "0x8", "30"}, true},
        {{"20", "80", "0x8.8p0", "30"}, false},
        {{"20", "80", "8.5x", "30"}, false},
        {{"20", "80", "abc", "30"}, true},
        {{"20", "80", "", "30"}, true},
        {{"20", "80", "nan", "30"}, true},
        {{"20", "80", "-inf", "30"}, true},
        {{"20", "80", "infinity", "30"}, false},
        {{"20", "80", "4", "40"}, true},
        {{"20", "80", "4", "40.5"}, false},
        {{"20", "80", "4", "4e1x"}, true},
        {{"20", "80", "4", "4,5e1"}, true},
        {{"20", "80", "4", "1e999"}, false},
        {{"nan", "nan", "4", "30"}, true},
    };
    WriteFile(input, kKept);
    for (const ArgumentCase& row : cases) {
        std::vector<std::string> arguments = {input};
        arguments.insert(arguments.end(), row.thresholds.begin(), row.thresholds.end());
        arguments.push_back(output);
        const RunResult result = RunProgram(kProgram, arguments);
        // The length bound is bracketed so white space in it shows in the failure message.
        const std::string shown = row.thresholds[0] + " " + row.thresholds[1] + " [" +
                                  row.thresholds[2] + "] " + row.thresholds[3];
        EXPECT_EQ(result.status, 0) << shown;
        EXPECT_EQ(ReadFile(output), row.kept ? kKept : "") << shown;
    }
}

TEST_F(ReadsiftMacos, IgnoresArgumentsAfterTheSixth)
{
    WriteFile(input, kKept);
    const RunResult result = RunProgram(kProgram, {input, "20", "80", "4", "30", output, "extra", "0"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(ReadFile(output), kKept);
}

TEST_F(ReadsiftMacos, TooFewArgumentsShowUsage)
{
    WriteFile(input, kKept);
    std::vector<std::string> arguments;
    // Runs with one to five arguments, each short of the six required, and finally with none.
    for (const std::string& next : std::vector<std::string>{input, "20", "80", "4", "30"}) {
        arguments.push_back(next);
        const RunResult result = RunProgram(kProgram, arguments);
        EXPECT_EQ(result.status, 2) << arguments.size();
        EXPECT_EQ(result.err.rfind("usage: readsift-macos ", 0), 0u) << result.err;
        // The first newline must be the last byte, so the usage is a single line.
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
    }
    EXPECT_EQ(RunProgram(kProgram, {}).status, 2);
}

struct FailureCase {
    const char* what;
    std::string inputPath;
    std::string outputPath;
    std::string message;
};

TEST_F(ReadsiftMacos, ReportsFailuresAndKeepsOutput)
{
    WriteFile(input, kKept);
    const std::string missing = scratch.Path("missing.fq");
    const std::string inMissingDirectory = scratch.Path("no/such/dir/out.fq");
    const std::vector<FailureCase> cases = {
        {"missing input", missing, output, missing + ": No such file or directory"},
        {"control bytes in a missing input", scratch.Path("no\nsuch\x7f.fq"), output,
         scratch.Path("no\\x0asuch\\x7f.fq") + ": No such file or directory"},
        {"input is a directory", scratch.root.string(), output,
         scratch.root.string() + ": Is a directory"},
        {"output directory missing", input, inMissingDirectory,
         inMissingDirectory + ": No such file or directory"},
        {"output is a directory", input, scratch.root.string(),
         scratch.root.string() + ": Is a directory"},
        {"output device full", input, "/dev/full", "/dev/full: No space left on device"},
    };
    for (const FailureCase& row : cases) {
        // Rewritten before each row; a bad input must not truncate it, and the output rows write
        // to other paths.
        WriteFile(output, "earlier run\n");
        const RunResult result = Filter(row.inputPath, row.outputPath);
        EXPECT_EQ(result.status, 1) << row.what;
        EXPECT_EQ(result.err, "readsift-macos: " + row.message + "\n") << row.what;
        EXPECT_EQ(ReadFile(output), "earlier run\n") << row.what;
        EXPECT_EQ(ReadFile(input), kKept) << row.what;
    }
}

// Beyond keeping old output, a failed input must not create the output file at all.
TEST_F(ReadsiftMacos, FailedInputCreatesNoOutput)
{
    const RunResult result = Filter(scratch.Path("missing.fq"), output);
    EXPECT_EQ(result.status, 1);
    EXPECT_FALSE(FileExists(output));
}

#if defined(__SANITIZE_ADDRESS__)
// GCC marks AddressSanitizer builds with __SANITIZE_ADDRESS__; Clang reports it through
// __has_feature, tested in a nested #if so compilers without it never parse the call.
#define READSIFT_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define READSIFT_UNDER_ASAN 1
#endif
#endif

class ReadsiftMacosAddressSpace : public ReadsiftMacos {
protected:
    void SetUp() override
    {
#ifdef READSIFT_UNDER_ASAN
        GTEST_SKIP() << "AddressSanitizer needs more address space than the limit allows";
#endif
    }

    // Writes an input of about `mib` MiB whose records all pass.
    std::size_t WriteKeptInput(std::size_t mib)
    {
        // Each record is 2007 bytes with share 50, length 1000 and mean 40; records are added
        // until the total reaches mib MiB, and the exact size is returned.
        const std::string record = "@r\n" + std::string(500, 'A') + std::string(500, 'C') + "\n+\n" +
                                   std::string(1000, 'I') + "\n";
        std::string records;
        while (records.size() < mib * 1024 * 1024)
            records += record;
        WriteFile(input, records);
        return records.size();
    }

    // Keeps every record of the input under an address-space limit.
    RunResult KeepAllWithin(std::size_t limitKib)
    {
        // sh -c puts the program in $0 and the input, output and limit in $1 to $3; ulimit -v
        // counts KiB, and exec makes the limit bind the program itself. The bounds 0, 100.5, 0, 0
        // keep every record.
        return RunProgram("/bin/sh", {"-c", "ulimit -v \"$3\" && exec \"$0\" \"$1\" 0 100.5 0 0 \"$2\"", kProgram,
                                      input, output, std::to_string(limitKib)});
    }
};

TEST_F(ReadsiftMacosAddressSpace, KeptRecordsTakeLittleMoreAddressSpaceThanTheirSize)
{
    const std::size_t kept = WriteKeptInput(48);
    // The input's size in KiB plus 32 MiB, about 80 MiB for 48 MiB of records.
    const RunResult result = KeepAllWithin(kept / 1024 + 32 * 1024);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(ReadFile(output) == ReadFile(input)) << "the kept records differ from the input";
}

TEST_F(ReadsiftMacosAddressSpace, RunningOutLeavesTheOutputUnchanged)
{
    // 64 MiB is ample for the program and its libraries, and cannot hold the
    // 96 MiB of records.
    WriteKeptInput(96);
    WriteFile(output, "earlier run\n");
    // The failed allocation must be reported against the input path, with status 1 and the old
    // output kept.
    const RunResult result = KeepAllWithin(64 * 1024);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "readsift-macos: " + input + ": Cannot allocate memory\n");
    EXPECT_EQ(ReadFile(output), "earlier run\n");
}

}  // namespace
