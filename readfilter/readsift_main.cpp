#include "readsift_run.hpp"

// READSIFT_PROGRAM and READSIFT_OVERFLOW are set per build target.
int main(int argc, char** argv)
{
    return readfilter::RunReadsift(READSIFT_PROGRAM, readfilter::Overflow::READSIFT_OVERFLOW, argc, argv);
}
