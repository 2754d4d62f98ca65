#include <csignal>

#include "readsift_run.hpp"

// READSIFT_PROGRAM and READSIFT_OVERFLOW are set per build target.
int main(int argc, char** argv)
{
    // Past a file-size limit a write then fails with EFBIG and is reported,
    // where the signal would end the program without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    return readfilter::RunReadsift(READSIFT_PROGRAM, readfilter::Overflow::READSIFT_OVERFLOW, argc, argv);
}
