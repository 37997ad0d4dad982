// A box on another machine's serial port, reached over TCP with socat: here
// the virtual box's terminal is served on 127.0.0.1 by one socat, and a
// second socat makes a local pseudo-terminal of the connection, which COM1
// names.  A download with --verify goes through both.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/kxload/KxloadRun.h"

namespace {

using kxloadtest::KxloadTest;
using kxloadtest::Outcome;
using kxloadtest::Pattern;

constexpr uint32_t kFlash2 = 0x50000;

// A TCP port on 127.0.0.1 that was free a moment ago.
int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

pid_t StartSocat(const std::vector<std::string>& args) {
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv{const_cast<char*>("/usr/bin/socat")};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

class KxloadRemoteSerial : public KxloadTest {
protected:
    ~KxloadRemoteSerial() override {
        for (pid_t pid : socats_) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }

    // The box's terminal served on 127.0.0.1, and the local end of it at `link`.
    void ServeOverTcp(const std::string& boxTerminal, const std::string& link) {
        const std::string port = std::to_string(FreePort());
        socats_.push_back(StartSocat({"TCP-LISTEN:" + port + ",bind=127.0.0.1,reuseaddr",
                                      "FILE:" + boxTerminal + ",raw,echo=0"}));
        // The listener may take a moment; the connecting side retries.
        socats_.push_back(StartSocat({"PTY,link=" + link + ",raw,echo=0,ignoreeof",
                                      "TCP:127.0.0.1:" + port + ",retry=50,interval=0.1"}));
        for (int i = 0; i < 3000 && !std::filesystem::exists(link); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(std::filesystem::exists(link)) << "socat made no terminal";
    }

    std::vector<pid_t> socats_;
};

TEST_F(KxloadRemoteSerial, DownloadWithVerifyThroughSocat) {
    kxsim::VirtualBoxPty& box = StartBox(38400);
    const std::string link = dir.Path("remote-com1");
    ServeOverTcp(box.SlavePath(), link);
    env["KXLIB_COM1"] = link;

    const std::vector<uint8_t> image = Pattern(2000);
    Outcome run = Run({"download", HexFile("remote.hex", kFlash2, image), "-d", "COM1", "--verify", "--quiet"});
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<uint8_t> padded = image;
    padded.resize((image.size() + 127) / 128 * 128, 0x00);
    EXPECT_TRUE(Box().PeekRange(kFlash2, padded.size()) == padded);

    Outcome info = Run({"info", "-d", "COM1"});
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("12AB34CD"), std::string::npos) << info.out;
}

}  // namespace
