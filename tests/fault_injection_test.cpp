#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "run_program.hpp"
#include "scratch_dir.hpp"

// Real faults injected into real runs: `strace -e inject=` makes the n-th
// call of one kind fail, `prlimit` takes away memory or file size.

namespace {

const std::string& Strace()
{
    static const std::string path = FindOnPath("strace");
    return path;
}

const std::string& Prlimit()
{
    static const std::string path = FindOnPath("prlimit");
    return path;
}

struct Command {
    std::string program;
    std::vector<std::string> arguments;
    std::string stdoutPath;  // "" captures standard output
};

// One injected failure: the `nth` call named in `call` (a comma-separated
// list of system calls that do the same, e.g. "write,writev") whose strace -y
// line contains `marker` fails with `error`.
struct Fault {
    std::string call;
    std::string marker;
    int nth;
    std::string error;  // errno name for strace, e.g. "EIO"
};

// A row of a fault table: the `nth` call named `call` on the file under test
// fails with `error`, whose text is that of `errorNumber`.
struct FaultCase {
    std::string call;
    int nth;
    std::string error;
    int errorNumber;
};

Fault On(const FaultCase& row, const std::string& marker)
{
    return {row.call, marker, row.nth, row.error};
}

std::string Describe(const FaultCase& row)
{
    return row.call + " " + std::to_string(row.nth) + " " + row.error;
}

// Either may do the job; the trace tells which one the program used.
const std::string kOpens = "open,openat";
const std::string kWrites = "write,writev";

// Faults on the input of a program that reads it in at least three reads.
std::vector<FaultCase> InputFaults()
{
    return {
        {kOpens, 1, "EACCES", EACCES},
        {"read", 1, "EIO", EIO},
        {"read", 2, "EIO", EIO},
        {"read", 3, "EISDIR", EISDIR},
    };
}

// Faults on an output written once, after all input was read; the close
// counts, as where a network file system reports a lost write.
std::vector<FaultCase> OutputFaults()
{
    return {
        {kWrites, 1, "ENOSPC", ENOSPC},
        {kWrites, 1, "EIO", EIO},
        {"close", 1, "EIO", EIO},
    };
}

// A strace -e trace= expression for the names in `calls`; as a pattern, since
// not every architecture has every name (aarch64 has no open).
std::string TraceExpression(std::string calls)
{
    std::replace(calls.begin(), calls.end(), ',', '|');
    return "trace=/^(" + calls + ")$";
}

std::vector<std::string> WithCommand(std::vector<std::string> options, const Command& command)
{
#ifdef UNDER_SANITIZERS
    // LeakSanitizer cannot stop the world under ptrace and would turn every
    // exit into its own failure.
    const char* asan = std::getenv("ASAN_OPTIONS");
    options.push_back("-E");
    options.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") + ":detect_leaks=0");
#endif
    options.push_back("--");
    options.push_back(command.program);
    options.insert(options.end(), command.arguments.begin(), command.arguments.end());
    return options;
}

std::string Message(const std::string& program, const std::string& path, const std::string& reason)
{
    return program + ": " + path + ": " + reason + "\n";
}

std::string Reason(int errorNumber)
{
    return std::strerror(errorNumber);
}

// A record that the arguments below keep: half A and T, quality 40.
std::string Record(int number, std::size_t length)
{
    char header[16];
    std::snprintf(header, sizeof header, "@r%05d\n", number);
    std::string sequence;
    while (sequence.size() < length)
        sequence += "ACGT";
    sequence.resize(length);
    return header + sequence + "\n+\n" + std::string(length, 'I') + "\n";
}

std::vector<std::string> Records(int count, std::size_t length)
{
    std::vector<std::string> records;
    for (int i = 0; i < count; ++i)
        records.push_back(Record(i, length));
    return records;
}

std::string Join(const std::vector<std::string>& records, std::size_t count)
{
    std::string bytes;
    for (std::size_t i = 0; i < count; ++i)
        bytes += records[i];
    return bytes;
}

std::string Join(const std::vector<std::string>& records)
{
    return Join(records, records.size());
}

// How many of `records`, from the first, make up `bytes` exactly; nullopt
// when `bytes` ends inside a record or holds anything else.
std::optional<std::size_t> WholeRecordsIn(const std::string& bytes, const std::vector<std::string>& records)
{
    std::size_t at = 0;
    for (std::size_t i = 0; i <= records.size(); ++i) {
        if (at == bytes.size())
            return i;
        if (i == records.size() || bytes.compare(at, records[i].size(), records[i]) != 0)
            return std::nullopt;
        at += records[i].size();
    }
    return std::nullopt;
}

class ScratchFixture : public ::testing::Test {
protected:
    ScratchDir dir;
    // Resolved, because strace -y prints the paths behind descriptors that way.
    std::filesystem::path root = std::filesystem::canonical(dir.root);

    std::string Path(const std::string& name) const { return (root / name).string(); }

    // Runs `command` twice from the state that `prepare` sets up: traced, to
    // learn which call to fail and its position among the calls of its name,
    // and then with that call failing.
    RunResult RunWithFault(const Fault& fault, const Command& command, const std::function<void()>& prepare)
    {
        prepare();
        const std::string trace = Path("strace.log");
        const RunResult traced = RunProgram(
            Strace(), WithCommand({"-o", trace, "-y", "-e", TraceExpression(fault.call)}, command), command.stdoutPath);
        EXPECT_EQ(traced.status, 0) << "the run without a fault failed: " << traced.err;

        const std::string names = "," + fault.call + ",";
        std::map<std::string, int> positions;
        std::string failing;
        int seen = 0;
        std::istringstream lines(ReadFile(trace));
        std::filesystem::remove(trace);
        for (std::string line; failing.empty() && std::getline(lines, line);) {
            const std::string name = line.substr(0, line.find('('));
            if (names.find("," + name + ",") == std::string::npos)
                continue;
            ++positions[name];
            if (line.find(fault.marker) != std::string::npos && ++seen == fault.nth)
                failing = name;
        }
        if (failing.empty()) {
            ADD_FAILURE() << "the run made no call " << fault.nth << " of " << fault.call << " on "
                          << fault.marker;
            return {};
        }

        prepare();
        const std::string inject = "inject=" + failing + ":error=" + fault.error +
                                   ":when=" + std::to_string(positions[failing]);
        return RunProgram(Strace(),
                          WithCommand({"-o", "/dev/null", "-e", "trace=" + failing, "-e", inject}, command),
                          command.stdoutPath);
    }

    // Runs `command` with its files limited to `bytes` and SIGXFSZ at its
    // default action, which ends a program that does not set it aside itself.
    RunResult RunWithFileSizeLimit(std::size_t bytes, const Command& command)
    {
        std::vector<std::string> arguments = {"--fsize=" + std::to_string(bytes), "--", command.program};
        arguments.insert(arguments.end(), command.arguments.begin(), command.arguments.end());
        return RunProgram(Prlimit(), arguments, command.stdoutPath);
    }

    std::string in = Path("in.fq");
    std::string out = Path("out.fq");
};

class InjectedFault : public ScratchFixture {
protected:
    void SetUp() override
    {
        if (Strace().empty())
            GTEST_SKIP() << "strace is not installed: no faults can be injected";
    }
};

class LimitedResource : public ScratchFixture {
protected:
    void SetUp() override
    {
        if (Prlimit().empty())
            GTEST_SKIP() << "prlimit (util-linux) is not installed: no limits can be set";
    }
};

struct Build {
    std::string name;
    std::string path;
};

void PrintTo(const Build& build, std::ostream* os)
{
    *os << build.name;
}

const auto kAppendingBuilds = ::testing::Values(Build{"readsift", READSIFT_PATH},
                                                Build{"readsift-portable", READSIFT_PORTABLE_PATH});

std::string BuildName(const ::testing::TestParamInfo<Build>& info)
{
    return info.param.name == "readsift" ? "Readsift" : "Portable";
}

// ---- readsift and readsift-portable: records appended one at a time ----

class ReadsiftInjected : public InjectedFault, public ::testing::WithParamInterface<Build> {
protected:
    Command Filter() const { return {GetParam().path, {in, "0", "101", "0", "30", out}, ""}; }
};

TEST_P(ReadsiftInjected, InputFaultKeepsWhatWasAppendedAndNothingPartial)
{
    // About three reads' worth of input, so a read can fail in the middle.
    const std::vector<std::string> records = Records(400, 480);
    for (const FaultCase& c : InputFaults()) {
        SCOPED_TRACE(Describe(c));
        const RunResult result = RunWithFault(On(c, "<" + in + ">"), Filter(), [&] {
            WriteFile(in, Join(records));
            std::filesystem::remove(out);
        });
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, Message(GetParam().name, in, Reason(c.errorNumber)));
        EXPECT_EQ(result.out, "");
        const bool recordsBefore = c.call == "read" && c.nth > 1;
        if (!recordsBefore) {
            EXPECT_FALSE(FileExists(out)) << "an output file was created with no record kept";
            continue;
        }
        const std::optional<std::size_t> kept = WholeRecordsIn(ReadFile(out), records);
        ASSERT_TRUE(kept.has_value()) << "the output ends inside a record";
        EXPECT_GT(*kept, 0u) << "records appended before the fault were lost";
        EXPECT_LT(*kept, records.size()) << "records after the fault were written";
    }
}

struct ReadsiftOutputCase {
    FaultCase fault;  // nth: the kept record whose call fails
    std::size_t fewestWhole;  // whole records that the output then holds
    std::size_t mostWhole;
};

TEST_P(ReadsiftInjected, OutputFaultStopsAfterTheLastWholeRecord)
{
    const std::vector<std::string> records = Records(5, 12);
    const std::string earlier = "from an earlier run\n";
    const std::vector<ReadsiftOutputCase> cases = {
        {{kOpens, 1, "EACCES", EACCES}, 0, 0},
        {{kOpens, 3, "EACCES", EACCES}, 2, 2},
        {{kWrites, 1, "ENOSPC", ENOSPC}, 0, 0},
        {{kWrites, 3, "ENOSPC", ENOSPC}, 2, 2},
        {{kWrites, 5, "EIO", EIO}, 4, 4},
        {{kWrites, 2, "EDQUOT", EDQUOT}, 1, 1},
        // The record went out before its close failed; either is whole.
        {{"close", 2, "EIO", EIO}, 1, 2},
    };
    for (const ReadsiftOutputCase& c : cases) {
        SCOPED_TRACE(Describe(c.fault));
        const RunResult result = RunWithFault(On(c.fault, "<" + out + ">"), Filter(), [&] {
            WriteFile(in, Join(records));
            WriteFile(out, earlier);
        });
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, Message(GetParam().name, out, Reason(c.fault.errorNumber)));
        const std::string output = ReadFile(out);
        ASSERT_EQ(output.substr(0, earlier.size()), earlier);
        const std::optional<std::size_t> kept = WholeRecordsIn(output.substr(earlier.size()), records);
        ASSERT_TRUE(kept.has_value()) << "the output ends inside a record";
        EXPECT_GE(*kept, c.fewestWhole);
        EXPECT_LE(*kept, c.mostWhole) << "records after the fault were written";
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, ReadsiftInjected, kAppendingBuilds, BuildName);

class ReadsiftLimited : public LimitedResource, public ::testing::WithParamInterface<Build> {};

TEST_P(ReadsiftLimited, ShortWriteIsTakenBackToTheLastWholeRecord)
{
    // The file may grow to the middle of the second record: that record's
    // write comes back short and the rest of it cannot be written.
    const std::vector<std::string> records = Records(5, 100);
    const std::string earlier = "from an earlier run\n";
    WriteFile(in, Join(records));
    WriteFile(out, earlier);
    const RunResult result = RunWithFileSizeLimit(earlier.size() + records[0].size() + records[1].size() / 2,
                                                  {GetParam().path, {in, "0", "101", "0", "30", out}, ""});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, Message(GetParam().name, out, Reason(EFBIG)));
    EXPECT_EQ(ReadFile(out), earlier + Join(records, 1));
}

INSTANTIATE_TEST_SUITE_P(Builds, ReadsiftLimited, kAppendingBuilds, BuildName);

// ---- readsift-macos: records collected, written after the input ended ----

class ReadsiftMacosInjected : public InjectedFault {
protected:
    const std::string program = "readsift-macos";
    // Many reads' worth of records.
    const std::vector<std::string> records = Records(1200, 480);
};

TEST_F(ReadsiftMacosInjected, InputFaultLeavesTheOutputByteForByte)
{
    const std::string previous = "@previous\nACGT\n+\nIIII\n";
    for (const FaultCase& c : InputFaults()) {
        SCOPED_TRACE(Describe(c));
        const RunResult result = RunWithFault(
            On(c, "<" + in + ">"),
            {READSIFT_MACOS_PATH, {in, "0", "101", "0", "30", out}, ""}, [&] {
                WriteFile(in, Join(records));
                WriteFile(out, previous);
            });
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, Message(program, in, Reason(c.errorNumber)));
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(ReadFile(out), previous);
    }
}

TEST_F(ReadsiftMacosInjected, InputFaultLeavesAnInputThatIsAlsoTheOutputWhole)
{
    const RunResult result = RunWithFault({"read", "<" + in + ">", 2, "EIO"},
                                          {READSIFT_MACOS_PATH, {in, "0", "101", "0", "30", in}, ""},
                                          [&] { WriteFile(in, Join(records)); });
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, Message(program, in, Reason(EIO)));
    EXPECT_EQ(ReadFile(in), Join(records));
}

TEST_F(ReadsiftMacosInjected, OutputFaultIsReported)
{
    std::vector<FaultCase> cases = OutputFaults();
    cases.push_back({kOpens, 1, "EACCES", EACCES});
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(Describe(c));
        const RunResult result =
            RunWithFault(On(c, "<" + out + ">"),
                         {READSIFT_MACOS_PATH, {in, "0", "101", "0", "30", out}, ""}, [&] {
                             WriteFile(in, Join(records));
                             std::filesystem::remove(out);
                         });
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, Message(program, out, Reason(c.errorNumber)));
        EXPECT_EQ(result.out, "");
    }
}

class ReadsiftMacosLimited : public LimitedResource {};

TEST_F(ReadsiftMacosLimited, ShortWriteIsReported)
{
    // Also in place, where the input is then cut short: the message says so.
    const std::vector<std::string> records = Records(50, 100);
    for (const std::string& output : {out, in}) {
        SCOPED_TRACE(output);
        WriteFile(in, Join(records));
        const RunResult result =
            RunWithFileSizeLimit(1000, {READSIFT_MACOS_PATH, {in, "0", "101", "0", "30", output}, ""});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, Message("readsift-macos", output, Reason(EFBIG)));
    }
}

// ---- bintally: a report only after the whole table was read ----

class BintallyInjected : public InjectedFault {
protected:
    void SetUp() override
    {
        InjectedFault::SetUp();
        // Several reads' worth of rows.
        std::string rows = "value,count\n";
        for (int i = 0; i < 20000; ++i)
            rows += std::to_string(i % 99) + ".5,3\n";
        WriteFile(table, rows);
    }

    std::string table = Path("table.csv");
};

TEST_F(BintallyInjected, InputFaultPrintsNoReport)
{
    for (const FaultCase& c : InputFaults()) {
        SCOPED_TRACE(Describe(c));
        const RunResult result =
            RunWithFault(On(c, "<" + table + ">"), {BINTALLY_PATH, {table}, ""}, [] {});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, Message("bintally", table, Reason(c.errorNumber)));
        EXPECT_EQ(result.out, "") << "a partial report was printed";
    }
}

// One line naming the program and the system's reason.
void ExpectOneLineReport(const std::string& err, int errorNumber)
{
    const std::string reason = Reason(errorNumber) + "\n";
    EXPECT_EQ(err.rfind("bintally: ", 0), 0u) << err;
    EXPECT_TRUE(err.size() >= reason.size() && err.compare(err.size() - reason.size(), reason.size(), reason) == 0)
        << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
}

TEST_F(BintallyInjected, StandardOutputFaultIsReported)
{
    // Standard output is a pipe, descriptor 1.
    for (const FaultCase& c : OutputFaults()) {
        SCOPED_TRACE(Describe(c));
        const RunResult result =
            RunWithFault(On(c, "(1<"), {BINTALLY_PATH, {table}, ""}, [] {});
        EXPECT_EQ(result.status, 1);
        ExpectOneLineReport(result.err, c.errorNumber);
    }
}

class BintallyLimited : public LimitedResource {};

TEST_F(BintallyLimited, ShortWriteOfTheReportIsReported)
{
    const std::string table = Path("table.csv");
    const std::string report = Path("report.txt");
    WriteFile(table, "value,count\n2.5,3\n");
    WriteFile(report, "");
    const RunResult result = RunWithFileSizeLimit(100, {BINTALLY_PATH, {table}, report});
    EXPECT_EQ(result.status, 1);
    ExpectOneLineReport(result.err, EFBIG);
}

// ---- every program: memory running out while a long line is read ----

enum class Output { Appended, Collected, Report };

struct Program {
    std::string name;
    std::string path;
    Output output;
};

void PrintTo(const Program& program, std::ostream* os)
{
    *os << program.name;
}

class AddressSpaceLimited : public LimitedResource {
protected:
    void SetUp() override
    {
        LimitedResource::SetUp();
#ifdef UNDER_SANITIZERS
        GTEST_SKIP() << "AddressSanitizer reserves far more address space than any limit set here";
#endif
    }
};

class MemoryExhausted : public AddressSpaceLimited, public ::testing::WithParamInterface<Program> {};

TEST_P(MemoryExhausted, OverLongLineEndsTheRunWithOneLine)
{
    // 200 MB of one line under 100 MB of address space.
    const std::string longLine(200u * 1000 * 1000, 'A');
    const std::string limit = "--as=" + std::to_string(100u * 1024 * 1024);
    const Program& program = GetParam();
    const std::string previous = "@previous\nACGT\n+\nIIII\n";
    const std::string first = Record(0, 10);
    std::vector<std::string> arguments = {limit, "--", program.path, in};
    if (program.output == Output::Report) {
        WriteFile(in, "value,count\n1," + longLine + "\n2,1\n");
    } else {
        WriteFile(in, first + "@" + longLine + "\nACGT\n+\nIIII\n");
        WriteFile(out, previous);
        arguments.insert(arguments.end(), {"0", "101", "0", "30", out});
    }

    const RunResult result = RunProgram(Prlimit(), arguments);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, Message(program.name, in, Reason(ENOMEM)));
    EXPECT_EQ(result.out, "");
    if (program.output == Output::Appended) {
        EXPECT_EQ(ReadFile(out), previous + first);
    } else if (program.output == Output::Collected) {
        EXPECT_EQ(ReadFile(out), previous);
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, MemoryExhausted,
                         ::testing::Values(Program{"readsift", READSIFT_PATH, Output::Appended},
                                           Program{"readsift-portable", READSIFT_PORTABLE_PATH, Output::Appended},
                                           Program{"readsift-macos", READSIFT_MACOS_PATH, Output::Collected},
                                           Program{"bintally", BINTALLY_PATH, Output::Report}),
                         [](const auto& info) {
                             std::string name;
                             for (const char c : info.param.name) {
                                 if (c != '-')
                                     name.push_back(c);
                             }
                             return name;
                         });

// ---- readsift: memory running out while a kept record is assembled ----

class RecordMemoryExhausted : public AddressSpaceLimited, public ::testing::WithParamInterface<Build> {};

TEST_P(RecordMemoryExhausted, IsReportedAgainstTheOutput)
{
    // Two lines of 50 MB each are read within 250 MB of address space, but
    // the record's bytes, a copy of both, do not fit beside them.
    const std::string first = Record(0, 10);
    const std::string huge = "@huge\n" + std::string(50u * 1000 * 1000, 'A') + "\n+\n" +
                             std::string(50u * 1000 * 1000, 'I') + "\n";
    WriteFile(in, first + huge);
    const RunResult result = RunProgram(Prlimit(), {"--as=" + std::to_string(250u * 1024 * 1024), "--",
                                                    GetParam().path, in, "0", "101", "0", "30", out});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, Message(GetParam().name, out, Reason(ENOMEM)));
    EXPECT_EQ(ReadFile(out), first);
}

INSTANTIATE_TEST_SUITE_P(Builds, RecordMemoryExhausted, kAppendingBuilds, BuildName);

}  // namespace
