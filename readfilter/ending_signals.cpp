#include "ending_signals.hpp"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <sys/stat.h>

namespace readfilter {

namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// A signal handler can reach nothing else: this is the program's only state
// outside main. Setting a descriptor costs nothing per record, where blocking
// and unblocking the signals would cost two system calls; the handler asks
// what the descriptor is only when a signal comes.
volatile std::sig_atomic_t heldDescriptor = -1;
volatile std::sig_atomic_t firstSignal = 0;

void EndBy(int signalNumber)
{
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    // Another of the four, pending or still to come, would otherwise be
    // delivered first when it has the lower number.
    action.sa_handler = SIG_IGN;
    for (const int other : kEndingSignals) {
        if (other != signalNumber)
            ::sigaction(other, &action, nullptr);
    }
    action.sa_handler = SIG_DFL;
    ::sigaction(signalNumber, &action, nullptr);
    // Inside the handler the signal stays blocked until it returns, and is
    // then acted on by default.
    ::raise(signalNumber);
}

// A descriptor that cannot be asked about is the held one just closed: the
// release follows at once.
bool WritingToRegularFile()
{
    const int descriptor = heldDescriptor;
    struct stat status {};
    return descriptor >= 0 && (::fstat(descriptor, &status) != 0 || S_ISREG(status.st_mode));
}

extern "C" void OnEndingSignal(int signalNumber)
{
    // The fstat fails on a just-closed descriptor, and the code interrupted
    // may be about to read errno from a failed close.
    const int interruptedErrno = errno;
    if (firstSignal == 0)
        firstSignal = signalNumber;
    if (!WritingToRegularFile())
        EndBy(firstSignal);
    errno = interruptedErrno;
}

}  // namespace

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

void HoldEndingSignals(int descriptor)
{
    heldDescriptor = descriptor;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

void ReleaseEndingSignals()
{
    std::atomic_signal_fence(std::memory_order_seq_cst);
    heldDescriptor = -1;
    // One that arrives from here on ends the program in the handler, by the
    // first signal all the same.
    if (const int signalNumber = firstSignal; signalNumber != 0)
        EndBy(signalNumber);
}

}  // namespace readfilter
