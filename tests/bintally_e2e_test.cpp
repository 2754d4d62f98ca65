/*
 * Runs the bintally executable end to end on CSV tables and compares its exit status, standard
 * error and standard output with exact expected text. Report builds the expected output: one
 * "edge,total" line for each edge from 0 to 99, with totals from a map and 0 elsewhere. The
 * BintallyRun fixture writes each table to one path in its own ScratchDir and passes that path as
 * the first argument, before any extra ones. Tests may change that path before calling RunOn. The
 * cases cover row parsing, arguments, unreadable inputs, rejected rows and a full standard output.
 */
#include "run_program.hpp"
#include "scratch_dir.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// The report with every total 0 but those named.
std::string Report(const std::map<int, std::int64_t>& totals = {})
{
    std::string report;
    // Edges missing from the map print 0, so Report() with no argument is the all-zero report that
    // an empty table gives.
    for (int edge = 0; edge < 100; ++edge) {
        const auto found = totals.find(edge);
        report += std::to_string(edge) + "," + std::to_string(found == totals.end() ? 0 : found->second) + "\n";
    }
    return report;
}

class BintallyRun : public ::testing::Test {
protected:
    RunResult RunOn(const std::string& table, std::vector<std::string> moreArguments = {})
    {
        WriteFile(path, table);
        // The table path always goes first, so any extra arguments reach the program as arguments
        // after the first.
        moreArguments.insert(moreArguments.begin(), path);
        return RunProgram(BINTALLY_PATH, moreArguments);
    }

    ScratchDir scratch;
    // Members are initialised in declaration order, so scratch must stay declared above path,
    // which calls it.
    std::string path = scratch.Path("table.csv");
};

TEST_F(BintallyRun, TheExampleTable)
{
    const RunResult run = RunOn("value,count\n2.5,3\n3,4\n0,2\n99,1\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // In these expectations a fractional value counts at the next edge up: 2.5 and 3 both land at
    // edge 3, giving 3 + 4 = 7. The header line adds nothing.
    EXPECT_EQ(run.out, Report({{0, 2}, {3, 7}, {99, 1}}));
}

TEST(Bintally, TheReadmeExampleTable)
{
    // EXAMPLES_DIR must expand to a string literal, because it is joined to "/table.csv" by
    // literal concatenation.
    const RunResult run = RunProgram(BINTALLY_PATH, {EXAMPLES_DIR "/table.csv"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, Report({{0, 4}, {1, 2}, {3, 7}, {13, 10}, {42, 1}, {99, 7}}));
}

struct TableCase {
    const char* name;
    std::string table;
    std::map<int, std::int64_t> totals;
};

TEST_F(BintallyRun, ReportsTheTotalsOfEachTable)
{
    // The first line is skipped as a header even when it reads like a row. Traced from the
    // expectations: -2 counts at edge 0; counts that are negative, start with a blank or are empty
    // add nothing; 1e-310 lands at edge 1 while 1e-400, which underflows to zero, lands at 0; two
    // counts of 2147483647 sum to 4294967294, past 32 bits.
    const TableCase cases[] = {
        {"empty file", "", {}},
        {"header only", "value,count\n", {}},
        {"header only, no newline", "value,count", {}},
        {"header like a row is skipped", "5,7\n6,1\n", {{6, 1}}},
        {"empty lines add nothing", "v,c\n\n\n7,1\n", {{7, 1}}},
        {"last line without newline", "v,c\n7,5\n8,1", {{7, 5}, {8, 1}}},
        {"carriage returns", "v,c\r\n7,5\r\n8,1\r\n", {{7, 5}, {8, 1}}},
        {"fields after the second", "v,c\n7,5,9\n5,,3\n", {{7, 5}}},
        {"signs and blanks read 0", "v,c\n-2,5\n7,-5\n7, 5\n", {{0, 5}}},
        {"hexadecimal after the leading 0", "v,c\nx1A,5\n0x1A,2\n", {{26, 5}, {0, 2}}},
        {"underflow", "v,c\n1e-310,4\n1e-400,5\n", {{1, 4}, {0, 5}}},
        {"no wrap at 32 bits", "v,c\n7,2147483647\n7,2147483647\n", {{7, 4294967294}}},
    };
    // Every case overwrites the same file, and each failure carries the case name so the cases can
    // be told apart.
    for (const TableCase& c : cases) {
        const RunResult run = RunOn(c.table);
        EXPECT_EQ(run.status, 0) << c.name;
        EXPECT_EQ(run.err, "") << c.name;
        EXPECT_EQ(run.out, Report(c.totals)) << c.name;
    }
}

TEST_F(BintallyRun, LinesLongerThanTheReadBufferAndManyRows)
{
    // The 200000-byte header and the 200000-byte third field make very long lines, yet the row
    // between them must still count 5 at edge 7.
    std::string table = std::string(200000, 'h') + "\n7,5," + std::string(200000, 'z') + "\n";
    std::map<int, std::int64_t> totals = {{7, 5}};
    for (int row = 0; row < 30000; ++row) {
        const int whole = row % 99;
        table += std::to_string(whole) + ".5," + std::to_string(row % 7) + "\n";
        // Example: row 100 writes "1.5,2", which adds 2 at edge 2. Here whole runs from 0 to 98,
        // so every edge stays between 1 and 99.
        totals[whole + 1] += row % 7;
    }
    const RunResult run = RunOn(table);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, Report(totals));
}

TEST_F(BintallyRun, IgnoresArgumentsAfterTheFirst)
{
    // Extra arguments change nothing, even when they look like options.
    const RunResult run = RunOn("v,c\n3,4\n", {"--help", "other.csv"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, Report({{3, 4}}));
}

TEST_F(BintallyRun, TakesAPathThatLooksLikeAnOption)
{
    // Reassigned before RunOn because RunOn both writes and passes path.
    path = scratch.Path("-t.csv");
    const RunResult run = RunOn("v,c\n3,4\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, Report({{3, 4}}));
}

TEST(Bintally, WithoutAnArgumentShowsUsage)
{
    const RunResult run = RunProgram(BINTALLY_PATH, {});
    // Across these tests, status 2 means a usage error, 1 means a failed read, a rejected row or a
    // failed write, and 0 means success.
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "usage: bintally TABLE\n");
    EXPECT_EQ(run.out, "");
}

TEST(Bintally, AnInputThatCannotBeReadGivesNoReport)
{
    ScratchDir scratch;
    const struct {
        std::string path;
        std::string shown;  // as the message names it
        int errorNumber;
    } cases[] = {
        {scratch.Path("missing.csv"), scratch.Path("missing.csv"), ENOENT},
        {scratch.Path("no\nsuch\x7f.csv"), scratch.Path("no\\x0asuch\\x7f.csv"), ENOENT},
        {"", "", ENOENT},
        {scratch.root.string(), scratch.root.string(), EISDIR},
    };
    for (const auto& c : cases) {
        const RunResult run = RunProgram(BINTALLY_PATH, {c.path});
        EXPECT_EQ(run.status, 1) << c.path;
        EXPECT_EQ(run.err, "bintally: " + c.shown + ": " + std::strerror(c.errorNumber) + "\n");
        EXPECT_EQ(run.out, "") << c.path;
    }
}

struct RejectedCase {
    std::string table;
    std::string message;
};

TEST_F(BintallyRun, ARejectedRowGivesNoReport)
{
    const RejectedCase cases[] = {
        {"v,c\n7,1\n99.5,1\n8,1\n", "line 3: value 99.5 is above 99, the last bin edge"},
        {"v,c\n1e309,1\n", "line 2: value 1e309 is above 99, the last bin edge"},
        {"v,c\n100\r\n", "line 2: value 100\\x0d is above 99, the last bin edge"},
        {"v,c\n7,1\n7,1\n7,2147483648\n", "line 4: count 2147483648 is above 2147483647"},
        {"v,c\n" + std::string(200, '9') + ",1\n",
         "line 2: value " + std::string(64, '9') + "... is above 99, the last bin edge"},
    };
    for (const RejectedCase& c : cases) {
        const RunResult run = RunOn(c.table);
        EXPECT_EQ(run.status, 1) << c.message;
        EXPECT_EQ(run.err, "bintally: " + path + ": " + c.message + "\n");
        EXPECT_EQ(run.out, "") << c.message;
    }
}

TEST_F(BintallyRun, AFullStandardOutputIsAFailure)
{
    WriteFile(path, "v,c\n3,4\n");
    // Standard output goes to /dev/full, where every write fails with ENOSPC. The run must notice
    // this and end with status 1.
    const RunResult run = RunProgram(BINTALLY_PATH, {path}, "/dev/full");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, std::string("bintally: standard output: ") + std::strerror(ENOSPC) + "\n");
}

}  // namespace
