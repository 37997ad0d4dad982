// Reading the file on a POSIX system: a directory and a FIFO.
#include <sys/stat.h>

#include <cerrno>

#include "tests/image/HexFixture.h"

namespace {

TEST_F(HexFileTest, DirectoryFailsAtTheReadWithItsCode) {
    std::string dir = WriteFile("x", "");
    dir.resize(dir.size() - 2);
    ReadPath(dir);
    EXPECT_EQ(observer.messages, (std::vector<std::string>{OpenError(2049, EISDIR), kInvalidPointer}));
    ExpectNotRead(result);
}

TEST_F(HexFileTest, FifoWithoutWriterDoesNotBlock) {
    std::string path = WriteFile("x", "") + "-fifo";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    ReadPath(path);  // reads as empty content
    EXPECT_EQ(result.hexReadError, 0u);
    EXPECT_EQ(result.imageMin, 0xFFFFFFFFu);
}

}  // namespace
