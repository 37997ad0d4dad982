// Reading the file on a POSIX system: a directory, a FIFO and a device.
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

// A FIFO (without a writer: the open must not wait for one) and a device
// read as empty: files without data, like an empty one.
TEST_F(HexFileTest, FilesWithoutDataAreNotRead) {
    std::string fifo = WriteFile("x", "") + "-fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ExpectNoDataIn({fifo, "/dev/zero", WriteFile("empty.hex", "")});
}

}  // namespace
