/*
 * Checks readfilter::TakeBack, given an O_APPEND descriptor and the size of a partial record just
 * written through it. The partial record is expected gone while it still ends the file. When
 * another writer has appended after it, the file is expected to keep both.
 */
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "record_appender.hpp"
#include "scratch_dir.hpp"

namespace {

// A second, independent append descriptor plays the other writer; its ASSERTs return from this
// helper only, not from the test.
void Append(const std::string& path, const std::string& bytes)
{
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(::write(descriptor, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(descriptor);
}

struct TakeBackCase {
    const char* what;
    std::string theirs;  // appended by another writer after our partial record
    std::string left;
};

TEST(TakeBack, CutsOurPartialRecordOnlyWhileItEndsTheFile)
{
    const std::string earlier = "@r1\nACGT\n+\nIIII\n";
    const std::string partial = "@r2\nAC";
    const TakeBackCase cases[] = {
        {"ours end the file", "", earlier},
        {"another writer appended after ours", "@x\n", earlier + partial + "@x\n"},
    };
    for (const TakeBackCase& c : cases) {
        // A fresh directory per case, so each starts from earlier alone.
        ScratchDir dir;
        const std::string path = dir.Path("out.fq");
        WriteFile(path, earlier);
        const int ours = ::open(path.c_str(), O_WRONLY | O_APPEND);
        ASSERT_GE(ours, 0);
        ASSERT_EQ(::write(ours, partial.data(), partial.size()), static_cast<ssize_t>(partial.size()));
        if (!c.theirs.empty())
            Append(path, c.theirs);
        readfilter::TakeBack(ours, partial.size());
        ::close(ours);
        EXPECT_EQ(ReadFile(path), c.left) << c.what;
    }
}

}  // namespace
