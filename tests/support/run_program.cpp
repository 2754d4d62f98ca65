/*
 * Launches a program with fork and execve. Standard input comes from /dev/null, standard error
 * goes to a pipe, and standard output goes to a pipe or a named file. The parent then reads both
 * pipes until they close and reaps the child. StartProgram returns the child and the parent's read
 * ends, and FinishProgram must be called once on that result, since it closes those ends and
 * waits. RunProgram is the two calls in sequence.
 */
#include "run_program.hpp"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <fcntl.h>
#include <csignal>
#include <poll.h>
#include <sys/resource.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Polls both pipes together so a child blocked on one full pipe cannot stall reading of the other.
// poll ignores a slot with a negative descriptor, which is how a file-bound stdout and closed
// pipes drop out; a read of 0 or an error closes that pipe.
void Drain(int outFd, std::string& out, int errFd, std::string& err)
{
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::string* sinks[2] = {&out, &err};
    int open = (outFd >= 0) + (errFd >= 0);
    char buffer[65536];
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            throw std::runtime_error("poll failed");
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(got));
            } else {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
}

}  // namespace

StartedProgram StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                            const std::string& stdoutPath)
{
    int outPipe[2] = {-1, -1};
    int errPipe[2];
    // O_CLOEXEC keeps the pipe ends out of the executed program; the dup2 copies onto 0 to 2 lack
    // the flag and survive. With a stdout path, outPipe stays -1, -1.
    if ((stdoutPath.empty() && ::pipe2(outPipe, O_CLOEXEC) != 0) || ::pipe2(errPipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");

    // Built before fork, so the child never needs to allocate.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    const pid_t child = ::fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        // Only async-signal-safe calls from here to the exec.
        const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        const int out = stdoutPath.empty() ? outPipe[1] : ::open(stdoutPath.c_str(), O_WRONLY | O_CLOEXEC);
        // 127 on any setup failure, the same status as a failed execve.
        if (in < 0 || out < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(errPipe[1], 2) < 0)
            ::_exit(127);
        // The dispositions and mask a shell gives a foreground program,
        // whatever this test process inherited: a file-size limit, a closed
        // pipe, Ctrl-C and the like act by default.
        struct sigaction byDefault {};
        byDefault.sa_handler = SIG_DFL;
        sigemptyset(&byDefault.sa_mask);
        for (const int signalNumber : {SIGXFSZ, SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT})
            ::sigaction(signalNumber, &byDefault, nullptr);
        sigset_t noneBlocked;
        sigemptyset(&noneBlocked);
        ::sigprocmask(SIG_SETMASK, &noneBlocked, nullptr);
        rlimit fileSize {};
        // Only ever lowers the soft limit; a smaller inherited limit is kept.
        if (::getrlimit(RLIMIT_FSIZE, &fileSize) == 0 &&
            fileSize.rlim_cur > static_cast<rlim_t>(kProgramFileSizeLimit)) {
            fileSize.rlim_cur = static_cast<rlim_t>(kProgramFileSizeLimit);
            ::setrlimit(RLIMIT_FSIZE, &fileSize);
        }
        ::execve(program.c_str(), argv.data(), environ);
        ::_exit(127);
    }
    // The parent must close its write ends, or the pipes would never report end of file.
    if (outPipe[1] >= 0)
        ::close(outPipe[1]);
    ::close(errPipe[1]);
    return {child, outPipe[0], errPipe[0]};
}

RunResult FinishProgram(const StartedProgram& started)
{
    RunResult result;
    Drain(started.outFd, result.out, started.errFd, result.err);
    int wstatus = 0;
    while (::waitpid(started.pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    // A killed child reports 128 plus the signal, as a shell does: SIGKILL, 9, gives 137.
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    return result;
}

RunResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& stdoutPath)
{
    return FinishProgram(StartProgram(program, arguments, stdoutPath));
}

std::string FindOnPath(const std::string& tool)
{
    const char* path = std::getenv("PATH");
    std::stringstream directories(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string directory; std::getline(directories, directory, ':');) {
        const std::filesystem::path candidate = std::filesystem::path(directory) / tool;
        // Empty entries are skipped, so the current directory is never searched.
        if (!directory.empty() && ::access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
    }
    return "";
}
