#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "run_program.hpp"
#include "scratch_dir.hpp"

// Ctrl-C and kill sent to a running program: a record being written to a
// regular file is finished first, anything else ends at once.

namespace {

using namespace std::chrono_literals;

struct Program {
    std::string name;
    std::string path;
};

void PrintTo(const Program& program, std::ostream* os)
{
    *os << program.name;
}

std::string TestName(const ::testing::TestParamInfo<Program>& info)
{
    std::string name;
    for (const char c : info.param.name) {
        if (c != '-')
            name.push_back(c);
    }
    return name;
}

const Program kReadsift{"readsift", READSIFT_PATH};
const Program kPortable{"readsift-portable", READSIFT_PORTABLE_PATH};
const Program kMacos{"readsift-macos", READSIFT_MACOS_PATH};

// Keeps every record whose quality line is not empty.
std::vector<std::string> KeepAll(const std::string& in, const std::string& out)
{
    return {in, "0", "101", "0", "0", out};
}

// One record of about `bytes` bytes that KeepAll keeps: large enough that
// writing it takes many pages, each a moment where a signal can land.
std::string LargeRecord(std::size_t bytes)
{
    std::string sequence;
    sequence.reserve(bytes / 2);
    while (sequence.size() < bytes / 2)
        sequence += "ACGT";
    return "@large\n" + sequence + "\n+\n" + std::string(sequence.size(), 'I') + "\n";
}

const std::string kSmallRecord = "@small\nACGT\n+\nIIII\n";

off_t SizeOf(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_size : -1;
}

// Whether the program has ended; it is left to be waited for.
bool HasEnded(pid_t pid)
{
    siginfo_t info{};
    return ::waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// Polls `ready` while the program runs, for `limit` at most. Returns whether
// it held before the program ended.
bool AwaitWhileRunning(pid_t pid, const std::function<bool()>& ready, std::chrono::seconds limit = 30s)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (ready())
            return true;
        if (HasEnded(pid))
            return false;
    }
    return false;
}

// What the system shows of a running program in /proc/PID/`name`.
std::string ProcFile(pid_t pid, const std::string& name)
{
    return ReadFile("/proc/" + std::to_string(pid) + "/" + name);
}

// Where in the kernel the program sleeps, such as "wait_for_partner" in the
// open of a FIFO that has no other end yet.
std::string WaitChannel(pid_t pid)
{
    return ProcFile(pid, "wchan");
}

bool WaitsToReadAPipe(pid_t pid)
{
    return WaitChannel(pid).find("pipe_read") != std::string::npos;
}

bool WaitsToWriteAPipe(pid_t pid)
{
    return WaitChannel(pid).find("pipe_write") != std::string::npos;
}

bool WaitsToOpenAFifo(pid_t pid)
{
    return WaitChannel(pid) == "wait_for_partner";
}

bool IsTraced(pid_t pid)
{
    return ProcFile(pid, "status").find("TracerPid:\t0\n") == std::string::npos;
}

// Waits for the program to end; one that is still running after `limit` is
// killed, and the failure says so.
RunResult FinishWithin(const StartedProgram& started, std::chrono::seconds limit = 10s)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!HasEnded(started.pid)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ADD_FAILURE() << "the program went on after the signal";
            ::kill(started.pid, SIGKILL);
            break;
        }
        std::this_thread::sleep_for(1ms);
    }
    return FinishProgram(started);
}

// Sends `signalNumber` once `path` holds more than `before` bytes and fewer
// than `before` + `bytes`: the program is then in the middle of its write.
RunResult SignalDuringTheWrite(const StartedProgram& started, int signalNumber, const std::string& path,
                               off_t before, std::size_t bytes)
{
    const bool underWay = AwaitWhileRunning(started.pid, [&] {
        const off_t size = SizeOf(path);
        return size > before && size < before + static_cast<off_t>(bytes);
    });
    EXPECT_TRUE(underWay) << "the write was never seen under way";
    if (underWay)
        ::kill(started.pid, signalNumber);
    return FinishWithin(started);
}

class EndingSignal : public ::testing::TestWithParam<Program> {
protected:
    ScratchDir dir;
    std::string in = dir.Path("in.fq");
    std::string out = dir.Path("out.fq");

    // Starts the program on a FIFO as its input and returns once it waits for
    // its first line, past its start; `writer` is the FIFO's other end.
    StartedProgram StartWaitingForInput(int& writer)
    {
        EXPECT_EQ(::mkfifo(in.c_str(), 0600), 0);
        const StartedProgram started = StartProgram(GetParam().path, KeepAll(in, out));
        // Opens once the program has opened its end.
        writer = ::open(in.c_str(), O_WRONLY | O_CLOEXEC);
        EXPECT_GE(writer, 0);
        EXPECT_TRUE(AwaitWhileRunning(started.pid, [&] { return WaitsToReadAPipe(started.pid); }))
            << "the program never waited for its input";
        return started;
    }
};

// ---- readsift and readsift-portable: the record being appended ----

class AppendingSignal : public EndingSignal {};

TEST_P(AppendingSignal, ARecordBeingAppendedIsFinishedAndTheRunEndsByTheSignal)
{
    const std::string earlier = kSmallRecord;
    const std::string record = LargeRecord(32u * 1024 * 1024);
    WriteFile(in, record);
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signalNumber));
        WriteFile(out, earlier);
        const StartedProgram started = StartProgram(GetParam().path, KeepAll(in, out));
        const RunResult result =
            SignalDuringTheWrite(started, signalNumber, out, static_cast<off_t>(earlier.size()), record.size());
        EXPECT_EQ(result.status, 128 + signalNumber);
        EXPECT_EQ(result.err, "");
        EXPECT_TRUE(ReadFile(out) == earlier + record) << "the output holds " << SizeOf(out) << " bytes, not "
                                                       << earlier.size() + record.size();
    }
}

TEST_P(AppendingSignal, AnIgnoredSignalStaysIgnored)
{
    // As under nohup: the hangup does not end the run.
    const std::string record = LargeRecord(32u * 1024 * 1024);
    WriteFile(in, record);
    std::vector<std::string> arguments = {"-c", "trap '' HUP; exec \"$@\"", "sh", GetParam().path};
    for (const std::string& argument : KeepAll(in, out))
        arguments.push_back(argument);
    const StartedProgram started = StartProgram("/bin/sh", arguments);
    const RunResult result = SignalDuringTheWrite(started, SIGHUP, out, 0, record.size());
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(ReadFile(out) == record);
}

INSTANTIATE_TEST_SUITE_P(Builds, AppendingSignal, ::testing::Values(kReadsift, kPortable), TestName);

// ---- readsift and readsift-portable: two signals at once ----

class SecondSignal : public EndingSignal {};

TEST_P(SecondSignal, ASignalThatComesWhileTheFirstIsActedOnChangesNothing)
{
    // strace sends SIGINT while the SIGTERM handler ends the run, as a
    // second Ctrl-C or kill could; SIGINT, of the lower number, would
    // otherwise be delivered before the SIGTERM that the handler raises.
    const std::string strace = FindOnPath("strace");
    if (strace.empty())
        GTEST_SKIP() << "strace is not installed: no second signal can be timed";
    int writer = -1;
    const StartedProgram started = StartWaitingForInput(writer);
    const StartedProgram tracer =
        StartProgram(strace, {"-qq", "-o", "/dev/null", "-e", "trace=tgkill", "-e", "inject=tgkill:signal=SIGINT:when=1",
                              "-p", std::to_string(started.pid)});
    const bool traced = AwaitWhileRunning(started.pid, [&] { return IsTraced(started.pid); });
    EXPECT_TRUE(traced) << "strace never attached";
    ::kill(started.pid, SIGTERM);
    const RunResult result = FinishWithin(started);
    FinishProgram(tracer);
    ::close(writer);
    EXPECT_EQ(result.status, 128 + SIGTERM);
}

INSTANTIATE_TEST_SUITE_P(Builds, SecondSignal, ::testing::Values(kReadsift, kPortable), TestName);

// ---- readsift-macos: the collected records written after the input ----

TEST(CollectingSignal, TheTruncatedOutputIsWrittenWholeAndTheRunEndsByTheSignal)
{
    // In place, a cut-short output is a lost input.
    ScratchDir dir;
    const std::string in = dir.Path("in.fq");
    const std::string records = LargeRecord(16u * 1024 * 1024) + kSmallRecord + LargeRecord(16u * 1024 * 1024);
    for (const std::string& out : {dir.Path("out.fq"), in}) {
        SCOPED_TRACE(out);
        WriteFile(in, records);
        WriteFile(out, records);
        const StartedProgram started = StartProgram(kMacos.path, KeepAll(in, out));
        const RunResult result = SignalDuringTheWrite(started, SIGTERM, out, 0, records.size());
        EXPECT_EQ(result.status, 128 + SIGTERM);
        EXPECT_EQ(result.err, "");
        EXPECT_TRUE(ReadFile(out) == records) << "the output holds " << SizeOf(out) << " bytes, not "
                                              << records.size();
    }
}

// ---- every program: no wait on a slow input or a stalled reader ----

class AnyProgramSignal : public EndingSignal {};

TEST_P(AnyProgramSignal, ASignalWhileTheInputIsAwaitedEndsTheRunAtOnce)
{
    const std::string earlier = "from an earlier run\n";
    WriteFile(out, earlier);
    int writer = -1;
    const StartedProgram started = StartWaitingForInput(writer);
    ASSERT_EQ(::write(writer, kSmallRecord.data(), kSmallRecord.size()), static_cast<ssize_t>(kSmallRecord.size()));
    // readsift appends the record at once; then it is surely past its start.
    const bool appends = GetParam().name != kMacos.name;
    const std::string expected = appends ? earlier + kSmallRecord : earlier;
    if (appends) {
        EXPECT_TRUE(AwaitWhileRunning(started.pid, [&] { return SizeOf(out) == static_cast<off_t>(expected.size()); }));
    }
    ::kill(started.pid, SIGTERM);
    const RunResult result = FinishWithin(started);
    ::close(writer);
    EXPECT_EQ(result.status, 128 + SIGTERM);
    EXPECT_EQ(ReadFile(out), expected);
}

TEST_P(AnyProgramSignal, ASignalWhileAReaderStallsEndsTheRunAtOnce)
{
    ASSERT_EQ(::mkfifo(out.c_str(), 0600), 0);
    const int reader = ::open(out.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    WriteFile(in, LargeRecord(4u * 1024 * 1024));
    const StartedProgram started = StartProgram(GetParam().path, KeepAll(in, out));
    // The reader reads nothing: once the pipe is full the write waits.
    const int pipeRoom = ::fcntl(reader, F_GETPIPE_SZ);
    const bool full = AwaitWhileRunning(started.pid, [&] {
        int queued = 0;
        return ::ioctl(reader, FIONREAD, &queued) == 0 && queued >= pipeRoom;
    });
    EXPECT_TRUE(full) << "the program never filled the pipe";
    ::kill(started.pid, SIGTERM);
    const RunResult result = FinishWithin(started);
    ::close(reader);
    EXPECT_EQ(result.status, 128 + SIGTERM);
}

TEST_P(AnyProgramSignal, ASignalWhileAnOutputThatBecameAFifoIsOpenedEndsTheRunAtOnce)
{
    // A consumer that makes its FIFO after starting the producer: the output
    // is nothing at the start and a FIFO without a reader at the open.
    int writer = -1;
    const StartedProgram started = StartWaitingForInput(writer);
    ASSERT_EQ(::mkfifo(out.c_str(), 0600), 0);
    ASSERT_EQ(::write(writer, kSmallRecord.data(), kSmallRecord.size()), static_cast<ssize_t>(kSmallRecord.size()));
    // readsift-macos opens its output once the input has ended.
    ::close(writer);
    const bool opening = AwaitWhileRunning(started.pid, [&] { return WaitsToOpenAFifo(started.pid); });
    EXPECT_TRUE(opening) << "the program never waited to open its output";
    ::kill(started.pid, SIGTERM);
    const RunResult result = FinishWithin(started, 1s);
    EXPECT_EQ(result.status, 128 + SIGTERM);
}

TEST_P(AnyProgramSignal, ASignalWhileAFailureIsReportedToAStalledStandardErrorEndsTheRunAtOnce)
{
    // Standard error is a pipe that nobody reads and that is full, so the
    // report of a failed write waits on it.
    const std::string errors = dir.Path("errors");
    ASSERT_EQ(::mkfifo(errors.c_str(), 0600), 0);
    const int reader = ::open(errors.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const int filler = ::open(errors.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(filler, 0);
    // Writes up to PIPE_BUF go in whole or not at all: single bytes fill the rest.
    const std::string page(4096, 'x');
    while (::write(filler, page.data(), page.size()) > 0) {
    }
    while (::write(filler, "x", 1) > 0) {
    }
    ::close(filler);
    // The record is larger than the file-size limit lets the output grow.
    WriteFile(in, LargeRecord(64u * 1024));
    std::vector<std::string> arguments = {"-c", "ulimit -f 1 && exec \"$@\" 2>\"$0\"", errors, GetParam().path};
    for (const std::string& argument : KeepAll(in, out))
        arguments.push_back(argument);
    const StartedProgram started = StartProgram("/bin/sh", arguments);
    const bool reporting = AwaitWhileRunning(started.pid, [&] { return WaitsToWriteAPipe(started.pid); });
    EXPECT_TRUE(reporting) << "the program never waited to report its failure";
    ::kill(started.pid, SIGINT);
    const RunResult result = FinishWithin(started, 1s);
    ::close(reader);
    EXPECT_EQ(result.status, 128 + SIGINT);
}

INSTANTIATE_TEST_SUITE_P(Programs, AnyProgramSignal, ::testing::Values(kReadsift, kPortable, kMacos), TestName);

}  // namespace
