#include "readsift_macos_run.hpp"

int main(int argc, char** argv)
{
    return readfilter::RunReadsiftMacos("readsift-macos", argc, argv);
}
