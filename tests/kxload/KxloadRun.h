// kxload run as the program it is, against the virtual box on a
// pseudo-terminal (COM1) and the simulated USB driver: each run gets its own
// environment and its own home (for the ports file).  The driver's default
// devices have the same serial numbers in every run and, like real boxes, one
// owner on the machine, so the kxload tests take turns (tests/CMakeLists.txt).
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "sim/DemoBox.h"
#include "sim/platform/posix/VirtualBoxPty.h"
#include "tests/TempDir.h"

extern char** environ;

namespace kxloadtest {

struct Outcome {
    int status = -1;  // exit status; -1 when killed by a signal
    std::string out, err;
};

inline std::string Slurp(const std::string& path) {
    std::ostringstream text;
    text << std::ifstream(path, std::ios::binary).rdbuf();
    return text.str();
}

inline int ExitStatus(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1; }

// A started kxload; its standard output and error go to files.
struct Started {
    pid_t pid = -1;
    std::string outPath, errPath;

    Outcome Wait() const {
        int raw = 0;
        waitpid(pid, &raw, 0);
        return {ExitStatus(raw), Slurp(outPath), Slurp(errPath)};
    }
};

class KxloadTest : public ::testing::Test {
protected:
    KxloadTest() {
        std::filesystem::create_directories(dir.Path("home"));
        std::filesystem::create_directories(dir.Path("run"));
        ::chmod(dir.Path("run").c_str(), 0700);
        env["KXLIB_USB_DRIVER"] = "sim";
        env["XDG_RUNTIME_DIR"] = dir.Path("run");
        env["HOME"] = dir.Path("home");
        for (const char* port : {"KXLIB_COM1", "KXLIB_COM2", "KXLIB_COM3", "KXLIB_COM4"}) {
            env[port] = dir.Path(std::string("no-") + port);  // no real port is ever probed
        }
    }

    // A virtual Tavo Interface with the demo program, on COM1.
    kxsim::VirtualBoxPty& StartBox(unsigned baud = 0) {
        box_ = std::make_unique<kxsim::VirtualBoxPty>(kxsim::MakeDemoBox(), baud);
        env["KXLIB_COM1"] = box_->SlavePath();
        return *box_;
    }
    kxsim::VirtualBox& Box() { return box_->Box(); }

    Started Start(const std::vector<std::string>& args, int stderrFd = -1) {
        Started started{-1, dir.Path("out" + std::to_string(runs_)), dir.Path("err" + std::to_string(runs_))};
        ++runs_;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, started.outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (stderrFd >= 0) posix_spawn_file_actions_adddup2(&actions, stderrFd, 2);
        else posix_spawn_file_actions_addopen(&actions, 2, started.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

        std::vector<std::string> argStrings = wrapper;
        argStrings.push_back(KXLOAD_PATH);
        argStrings.insert(argStrings.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& arg : argStrings) argv.push_back(arg.data());
        argv.push_back(nullptr);
        std::vector<std::string> envStrings = Environment();
        std::vector<char*> envp;
        for (std::string& entry : envStrings) envp.push_back(entry.data());
        envp.push_back(nullptr);

        EXPECT_EQ(posix_spawn(&started.pid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        return started;
    }

    Outcome Run(const std::vector<std::string>& args) { return Start(args).Wait(); }

    // Runs with standard error on a pseudo-terminal in raw mode; `err` holds
    // every byte written there.
    Outcome RunOnTerminal(const std::vector<std::string>& args) {
        int master = -1, slave = -1;
        EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        termios raw{};
        tcgetattr(slave, &raw);
        cfmakeraw(&raw);
        tcsetattr(slave, TCSANOW, &raw);
        Started started = Start(args, slave);
        close(slave);
        std::string terminal;
        for (;;) {  // read until the child is gone and the terminal drained
            pollfd pfd{master, POLLIN, 0};
            if (poll(&pfd, 1, 100) > 0) {
                char buffer[4096];
                const ssize_t n = read(master, buffer, sizeof buffer);
                if (n <= 0) break;  // EIO: every slave descriptor is closed
                terminal.append(buffer, static_cast<size_t>(n));
            }
        }
        close(master);
        Outcome outcome = started.Wait();
        outcome.err = terminal;
        return outcome;
    }

    // Writes an Intel HEX file of `bytes` at `address` with srec_cat.
    std::string HexFile(const std::string& name, uint32_t address, const std::vector<uint8_t>& bytes) {
        const std::string binary = dir.Write(name + ".bin", std::string(bytes.begin(), bytes.end()));
        const std::string hex = dir.Path(name);
        const std::string command = "srec_cat '" + binary + "' -binary -offset " + std::to_string(address) +
                                    " -o '" + hex + "' -intel -crlf";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return hex;
    }

    TempDir dir;
    std::map<std::string, std::string> env;  // set for kxload on top of the test's own
    std::vector<std::string> wrapper;        // a program that runs kxload (its full path first)

private:
    std::vector<std::string> Environment() const {
        std::vector<std::string> entries;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text = *entry;
            if (!env.contains(text.substr(0, text.find('=')))) entries.push_back(text);
        }
        for (const auto& [name, value] : env) entries.push_back(name + "=" + value);
        return entries;
    }

    std::unique_ptr<kxsim::VirtualBoxPty> box_;
    int runs_ = 0;
};

// A program image whose bytes all differ from their neighbours.
inline std::vector<uint8_t> Pattern(size_t size, uint8_t seed = 3) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + seed);
    return bytes;
}

}  // namespace kxloadtest
