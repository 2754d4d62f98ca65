/*
 * Runs the two readsift builds as separate processes on scratch FASTQ files and checks the exit
 * status, both output streams and the output file. Record builds a four-line record. Under the
 * usual Phred+33 scoring, each 'I' quality byte is 40, each '?' is 30 and each '#' is 2.
 * ReadsiftTest gives each test a fresh ScratchDir with in.fq and out.fq paths, and Filter writes
 * the input and runs with an AT range of 0 to 101, minimum length 0 and minimum quality 30. The
 * parameterised tests run once per build, while the later tests check one build, the portable
 * build's ELF image, and how the builds differ on an oversized argument.
 */
#include <cstring>
#include <elf.h>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run_program.hpp"
#include "scratch_dir.hpp"

namespace {

struct Build {
    std::string name;
    std::string path;
};

void PrintTo(const Build& build, std::ostream* os)
{
    *os << build.name;
}

std::string Record(const std::string& name, const std::string& sequence, const std::string& quality)
{
    return "@" + name + "\n" + sequence + "\n+\n" + quality + "\n";
}

// Passes 0 101 0 30; dropped by the quality minimum.
const std::string kGood = Record("good", "ACGTACGTAT", "IIIIIIIIII");
// Ten '#' bytes give a mean of 2, below 30, while kGood's 'I' bytes give a mean of 40.
const std::string kPoor = Record("poor", "ACGTACGTAT", "##########");

class ReadsiftTest : public ::testing::TestWithParam<Build> {
protected:
    RunResult Run(const std::vector<std::string>& arguments) const
    {
        return RunProgram(GetParam().path, arguments);
    }

    // Filters `input` with thresholds that keep records of mean quality 30 or more.
    RunResult Filter(const std::string& input) const
    {
        // The input is rewritten on every call, so a test can call Filter repeatedly with
        // different inputs.
        WriteFile(in, input);
        return Run({in, "0", "101", "0", "30", out});
    }

    std::string Program() const { return GetParam().name; }

    // Members are initialised in declaration order, so dir exists before in and out ask it for
    // paths.
    ScratchDir dir;
    std::string in = dir.Path("in.fq");
    std::string out = dir.Path("out.fq");
};

TEST_P(ReadsiftTest, WritesKeptRecordsInInputOrderAndNothingElse)
{
    const std::string other = Record("other", "TTTTGGGGCC", "IIIIIIIIII");
    const RunResult result = Filter(kGood + kPoor + other);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(ReadFile(out), kGood + other);
}

TEST_P(ReadsiftTest, AppendsToWhatTheOutputHeldAndRunningTwiceDoubles)
{
    WriteFile(out, "existing\n");
    ASSERT_EQ(Filter(kGood).status, 0);
    ASSERT_EQ(Filter(kGood).status, 0);
    // Both runs append rather than truncate, so the earlier content and both copies of the record
    // remain.
    EXPECT_EQ(ReadFile(out), "existing\n" + kGood + kGood);
}

TEST_P(ReadsiftTest, KeepingNothingCreatesNoFileAndLeavesOneUntouched)
{
    // Both an empty input and one whose only record is dropped must leave no output file behind.
    for (const std::string& input : {std::string(), kPoor}) {
        EXPECT_EQ(Filter(input).status, 0);
        EXPECT_FALSE(FileExists(out));
    }
    WriteFile(out, "existing");
    EXPECT_EQ(Filter(kPoor).status, 0);
    EXPECT_EQ(ReadFile(out), "existing");
}

TEST_P(ReadsiftTest, IncompleteLastRecordIsNeverWritten)
{
    // Each tail stops before a quality line, including the last one, whose separator has no
    // newline, so none of them forms a full record.
    const std::vector<std::string> tails = {"@x\n", "@x\nACGT\n", "@x\nACGT\n+\n", "@x\nACGT\n+"};
    for (const std::string& tail : tails) {
        // The output is appended to, so it is removed before each case to compare only this run.
        std::filesystem::remove(out);
        EXPECT_EQ(Filter(kGood + tail).status, 0);
        EXPECT_EQ(ReadFile(out), kGood) << tail;
    }
}

TEST_P(ReadsiftTest, LastLineWithoutNewlineIsWrittenWithOne)
{
    std::string input = kGood;
    // Dropping the final newline leaves the quality line unterminated. The record must still be
    // kept, and written with the newline restored.
    input.pop_back();
    EXPECT_EQ(Filter(input).status, 0);
    EXPECT_EQ(ReadFile(out), kGood);
}

TEST_P(ReadsiftTest, CarriageReturnsStayAndCountInTheLength)
{
    const std::string crlf = "@r\r\nACGTACGTAT\r\n+\r\nIIIIIIIIII\r\n";
    // The carriage return makes the sequence 11 long and adds -20 to the quality.
    WriteFile(in, crlf);
    // The sequence is 11 bytes, and the quality total is 10 × 40 − 20 = 380, a mean of about 34.5.
    // So minimum quality 34 keeps the record, while minimum length 12 or minimum quality 35 drops
    // it.
    EXPECT_EQ(Run({in, "0", "101", "11", "34", out}).status, 0);
    EXPECT_EQ(ReadFile(out), crlf);
    std::filesystem::remove(out);
    EXPECT_EQ(Run({in, "0", "101", "12", "0", out}).status, 0);
    EXPECT_FALSE(FileExists(out));
    EXPECT_EQ(Run({in, "0", "101", "0", "35", out}).status, 0);
    EXPECT_FALSE(FileExists(out));
}

TEST_P(ReadsiftTest, LinesAreGroupedByPositionOnly)
{
    // No @ or +, an empty header, and zero and high bytes all pass through.
    const std::string odd = std::string("\nAT\0G\n\x80\xff\n", 9) + "IIII\n";
    const RunResult result = Filter(odd + "header\nACGT\nsep\nIIII\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(ReadFile(out), odd + "header\nACGT\nsep\nIIII\n");
}

TEST_P(ReadsiftTest, EachRecordIsJudgedOnItsOwnSequence)
{
    const std::string atRich = Record("at", "AAAATTTT", "IIIIIIII");
    const std::string gcRich = Record("gc", "GGGGCCCC", "IIIIIIII");
    WriteFile(in, atRich + gcRich + atRich);
    // The AT-rich record is 100% A or T, above the maximum of 50. The GC-rich record is 0%, which
    // still meets the minimum of 0.
    EXPECT_EQ(Run({in, "0", "50", "0", "0", out}).status, 0);
    EXPECT_EQ(ReadFile(out), gcRich);
}

TEST_P(ReadsiftTest, EmptySequencePassesWithMinimumLengthZero)
{
    const std::string empty = Record("empty", "", "");
    WriteFile(in, empty);
    // The empty record passes an AT range of 40 to 60 and a quality minimum of 93, so the test
    // requires an empty sequence not to be judged by AT share or mean quality.
    EXPECT_EQ(Run({in, "40", "60", "0", "93", out}).status, 0);
    EXPECT_EQ(ReadFile(out), empty);
}

TEST_P(ReadsiftTest, NegativeMinimumLengthDropsNothing)
{
    WriteFile(in, kGood);
    EXPECT_EQ(Run({in, "0", "101", "-1", "0", out}).status, 0);
    EXPECT_EQ(ReadFile(out), kGood);
}

TEST_P(ReadsiftTest, QualityBytesBelowZeroDropTheRecord)
{
    // A total below zero stays negative, so a minimum of 1 drops it.
    const std::string spaces = Record("spaces", "ACGT", "    ");
    // The test expects the high bytes to drop the record, just as the spaces do, each of which
    // scores −1.
    const std::string high = Record("high", "ACGT", "\x80\x90\xa0\xff");
    const std::string shortQuality = Record("short", "ACGTACGT", "I");
    WriteFile(in, spaces + high + shortQuality + kGood);
    EXPECT_EQ(Run({in, "0", "101", "0", "1", out}).status, 0);
    EXPECT_EQ(ReadFile(out), kGood);
}

TEST_P(ReadsiftTest, LongLinesAreWrittenBackWhole)
{
    for (const std::size_t length : {60000u, 200000u}) {
        std::filesystem::remove(out);
        const std::string record =
            Record("long", std::string(length, 'A'), std::string(length, 'I'));
        WriteFile(in, record);
        // The 'I' quality has a mean of exactly 40, so this also shows that a mean equal to the
        // minimum is kept.
        EXPECT_EQ(Run({in, "0", "101", "0", "40", out}).status, 0);
        EXPECT_EQ(ReadFile(out), record);
    }
}

TEST_P(ReadsiftTest, ArgumentsConvertLikeAtoiAndExtrasAreIgnored)
{
    WriteFile(in, kGood);
    // Under atoi, " +0x" gives 0, "101abc" gives 101, "10.9" gives 10 and "\t40" gives 40. kGood
    // has length 10 and mean 40, so it meets each bound exactly.
    EXPECT_EQ(Run({in, " +0x", "101abc", "10.9", "\t40", out, "extra"}).status, 0);
    EXPECT_EQ(ReadFile(out), kGood);
}

TEST_P(ReadsiftTest, TooFewArgumentsPrintUsageBeforeOpeningAnything)
{
    WriteFile(in, kGood);
    // Five arguments are one short of the six the usage line names.
    const RunResult result = Run({in, "0", "101", "0", "30"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "usage: " + Program() +
                              " INPUT MIN_AT_PERCENT MAX_AT_PERCENT MIN_LENGTH MIN_QUALITY OUTPUT\n");
    EXPECT_EQ(Run({}).status, 2);
}

struct FailureCase {
    std::string name;
    // An empty input is not passed as the empty string; the loop below substitutes only for an
    // empty output.
    std::string input;   // "" for the scratch input holding kGood
    std::string output;  // "" for the scratch output
    std::string named;   // the path the message names
    std::string reason;
};

TEST_P(ReadsiftTest, FailuresExitWithOneLineNamingPathAndReason)
{
    WriteFile(in, kGood);
    // Appending to the input would read back every record it writes.
    const std::string link = dir.Path("link.fq");
    const std::string hardLink = dir.Path("hard.fq");
    std::filesystem::create_symlink(in, link);
    std::filesystem::create_hard_link(in, hardLink);
    // The expected message shows the newline and the 0x7f byte as \x escapes with two hex digits.
    const std::string missingWithControlBytes = dir.Path("no\nsuch\x7f.fq");
    const std::vector<FailureCase> cases = {
        {"MissingInput", dir.Path("missing.fq"), "", dir.Path("missing.fq"), "No such file or directory"},
        {"ControlBytesInMissingInput", missingWithControlBytes, "", dir.Path("no\\x0asuch\\x7f.fq"),
         "No such file or directory"},
        {"DirectoryAsInput", dir.Path(""), "", dir.Path(""), "Is a directory"},
        {"MissingOutputDirectory", in, dir.Path("no/out.fq"), dir.Path("no/out.fq"), "No such file or directory"},
        {"FullDevice", in, "/dev/full", "/dev/full", "No space left on device"},
        {"OutputIsTheInput", in, in, in, "is the input file"},
        {"OutputIsTheInputSpelledOtherwise", in, dir.Path("./in.fq"), dir.Path("./in.fq"), "is the input file"},
        {"OutputIsASymlinkToTheInput", in, link, link, "is the input file"},
        {"OutputIsAHardLinkToTheInput", in, hardLink, hardLink, "is the input file"},
    };
    // For every case, the scratch output must not appear and the input must keep its bytes, so no
    // failure writes anywhere.
    for (const FailureCase& c : cases) {
        const RunResult result = Run({c.input, "0", "101", "0", "30", c.output.empty() ? out : c.output});
        EXPECT_EQ(result.status, 1) << c.name;
        EXPECT_EQ(result.err, Program() + ": " + c.named + ": " + c.reason + "\n") << c.name;
        EXPECT_EQ(result.out, "") << c.name;
        EXPECT_FALSE(FileExists(out)) << c.name;
        EXPECT_EQ(ReadFile(in), kGood) << c.name;
    }
}

TEST_P(ReadsiftTest, DevNullMayBeBothInputAndOutput)
{
    // Both names refer to the same file here, yet the run must succeed, so /dev/null is not
    // treated as the input file.
    const RunResult result = Run({"/dev/null", "0", "101", "0", "30", "/dev/null"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
}

TEST_P(ReadsiftTest, StopsAtTheFirstOutputFailure)
{
    // Records after the failure are not tried: one message, not one per record.
    WriteFile(in, kGood + kGood + kGood);
    const RunResult result = Run({in, "0", "101", "0", "30", "/dev/full"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, Program() + ": /dev/full: No space left on device\n");
}

INSTANTIATE_TEST_SUITE_P(Builds, ReadsiftTest,
                         ::testing::Values(Build{"readsift", READSIFT_PATH},
                                           Build{"readsift-portable", READSIFT_PORTABLE_PATH}),
                         [](const auto& info) {
                             // Test parameter names may hold only letters, digits and underscores,
                             // so the hyphenated build name cannot be used as it stands.
                             return info.param.name == "readsift" ? std::string("Readsift")
                                                                  : std::string("Portable");
                         });

TEST(ReadsiftExample, KeepsRead1AndRead6WithTheReadmeThresholds)
{
    ScratchDir dir;
    const std::string kept = dir.Path("kept.fq");
    const RunResult result = RunProgram(READSIFT_PATH, {EXAMPLES_DIR "/reads.fq", "30", "70", "10", "30", kept});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(ReadFile(kept),
              "@read1 balanced, high quality\n"
              "ACGTACGTTAGCATCGATCGGATCCATGCA\n"
              "+\n"
              "IIIIIIIIIIIIIIIIIIIIIIIIIIIIII\n"
              "@read6 RNA bases count with A and T\n"
              "ACGUACGUUAGCAUCGAUCGGAUCCAUGCA\n"
              "+\n"
              "??????????????????????????????\n");
}

// Whether the ELF image names a program interpreter, the dynamic
// loader that a program linked against shared libraries needs.
template <typename Header, typename ProgramHeader>
bool HasInterpreter(const std::string& image)
{
    Header header;
    // Copying into a local header avoids reading a misaligned struct in place. The caller has
    // already checked that the image is at least as long as a 64-bit header, which covers the
    // 32-bit one too.
    std::memcpy(&header, image.data(), sizeof header);
    for (std::size_t i = 0; i < header.e_phnum; ++i) {
        ProgramHeader entry;
        // Entries sit e_phentsize bytes apart from e_phoff. Each entry is bounds-checked before
        // copying, so a truncated image throws instead of reading past the string.
        const std::size_t at = header.e_phoff + i * header.e_phentsize;
        if (at + sizeof entry > image.size())
            throw std::runtime_error("program header past the end of the file");
        std::memcpy(&entry, image.data() + at, sizeof entry);
        if (entry.p_type == PT_INTERP)
            return true;
    }
    return false;
}

TEST(ReadsiftBuilds, PortableNeedsNoProgramInterpreter)
{
#ifndef READSIFT_PORTABLE_STATIC
    GTEST_SKIP() << "readsift-portable is linked dynamically where sanitizer runtimes are linked in";
#endif
    const std::string image = ReadFile(READSIFT_PORTABLE_PATH);
    ASSERT_GE(image.size(), sizeof(Elf64_Ehdr));
    ASSERT_EQ(image.compare(0, SELFMAG, ELFMAG), 0) << "not an ELF file";
    // EI_CLASS selects between the 64-bit and 32-bit header layouts.
    const bool interpreted = image[EI_CLASS] == ELFCLASS64 ? HasInterpreter<Elf64_Ehdr, Elf64_Phdr>(image)
                                                           : HasInterpreter<Elf32_Ehdr, Elf32_Phdr>(image);
    EXPECT_FALSE(interpreted) << "readsift-portable is not fully static";
}

TEST(ReadsiftBuilds, DifferOnlyBeyondTwoToThe63)
{
    // The digits of 2^63 + 40: readsift clamps to 2^63 - 1 (-1 in 32 bits),
    // readsift-portable keeps the exact value's low bits (40).
    ScratchDir dir;
    const std::string in = dir.Path("in.fq");
    const std::string middling = Record("mid", "ACGT", "????");  // mean 30
    WriteFile(in, middling);
    const std::string minQuality = "9223372036854775848";
    EXPECT_EQ(RunProgram(READSIFT_PATH, {in, "0", "101", "0", minQuality, dir.Path("a")}).status, 0);
    EXPECT_EQ(RunProgram(READSIFT_PORTABLE_PATH, {in, "0", "101", "0", minQuality, dir.Path("b")}).status, 0);
    // The '?' bytes give a mean of 30. Against a minimum of −1 the readsift build keeps the
    // record, while against 40 the portable build drops it and so creates no file.
    EXPECT_EQ(ReadFile(dir.Path("a")), middling);
    EXPECT_FALSE(FileExists(dir.Path("b")));
}

}  // namespace
