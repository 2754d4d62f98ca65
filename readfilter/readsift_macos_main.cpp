#include <csignal>

#include "readsift_macos_run.hpp"

int main(int argc, char** argv)
{
    // Past a file-size limit a write then fails with EFBIG and is reported,
    // where the signal would end the program without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    return readfilter::RunReadsiftMacos("readsift-macos", argc, argv);
}
