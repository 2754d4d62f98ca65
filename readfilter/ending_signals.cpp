#include "ending_signals.hpp"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <sys/stat.h>

namespace readfilter {

namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// A signal handler can reach nothing else: this is the program's only state
// outside main. Two flags cost nothing per record, where blocking and
// unblocking the signals would cost two system calls.
volatile std::sig_atomic_t holding = 0;
volatile std::sig_atomic_t heldSignal = 0;

void EndBy(int signalNumber)
{
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    ::sigaction(signalNumber, &byDefault, nullptr);
    // Inside the handler the signal stays blocked until it returns, and is
    // then acted on by default.
    ::raise(signalNumber);
}

extern "C" void OnEndingSignal(int signalNumber)
{
    if (holding == 0) {
        EndBy(signalNumber);
        return;
    }
    if (heldSignal == 0)
        heldSignal = signalNumber;
}

}  // namespace

bool IsRegularFileOrAbsent(const std::string& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return errno == ENOENT;
    return S_ISREG(status.st_mode);
}

void CatchEndingSignals()
{
    struct sigaction caught {};
    caught.sa_handler = OnEndingSignal;
    caught.sa_flags = SA_RESTART;
    sigemptyset(&caught.sa_mask);
    for (const int signalNumber : kEndingSignals)
        sigaddset(&caught.sa_mask, signalNumber);
    for (const int signalNumber : kEndingSignals) {
        struct sigaction before {};
        if (::sigaction(signalNumber, nullptr, &before) == 0 && before.sa_handler != SIG_IGN)
            ::sigaction(signalNumber, &caught, nullptr);
    }
}

void HoldEndingSignals()
{
    holding = 1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

void ReleaseEndingSignals()
{
    std::atomic_signal_fence(std::memory_order_seq_cst);
    holding = 0;
    // One that arrives from here on ends the program in the handler.
    if (const int signalNumber = heldSignal; signalNumber != 0)
        EndBy(signalNumber);
}

}  // namespace readfilter
