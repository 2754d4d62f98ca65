#pragma once

#include <string>

namespace readfilter {

// One FASTQ record of readsift, its four lines as read (no newline).
struct Entry {
    std::string header;
    std::string sequence;
    std::string separator;
    std::string quality;
};

}  // namespace readfilter
