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
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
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
    int status = -1;  // as a shell reports it: the exit status, or 128 + the signal that ended it
    bool bySignal = false;
    std::string out, err;
};

inline std::string Slurp(const std::string& path) {
    std::ostringstream text;
    text << std::ifstream(path, std::ios::binary).rdbuf();
    return text.str();
}

inline int ExitStatus(int raw) {
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : -1;
}

// A started kxload; its standard output and error go to files.
struct Started {
    pid_t pid = -1;
    std::string outPath, errPath;

    Outcome Wait() const {
        int raw = 0;
        waitpid(pid, &raw, 0);
        return {ExitStatus(raw), WIFSIGNALED(raw), Slurp(outPath), Slurp(errPath)};
    }
};

// Checks files of kxload --json output with tests/kxload/check_json.py: one
// line of valid UTF-8, strict JSON, and the documented schema.  Returns ""
// when all pass, else what the checker says.
// With `log`, each file is a --log file: every line a whole log line.
inline std::string JsonFaults(const std::vector<std::string>& paths, bool log = false) {
    std::string command = std::string("/usr/bin/python3 '") + KXLOAD_JSON_CHECK + "' '" + KXLOAD_SCHEMA + "'";
    if (log) command += " --log";
    for (const std::string& path : paths) command += " '" + path + "'";
    command += " 2>&1";
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return "cannot start the checker";
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    const int status = pclose(pipe);
    if (status != 0 && output.empty()) output = "the checker failed without a word";
    return status == 0 ? "" : output;
}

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
        env["COLUMNS"] = "";  // the terminal's own width counts, not the shell's
    }

    // A virtual Tavo Interface with the demo program, on COM1.
    kxsim::VirtualBoxPty& StartBox(unsigned baud = 0) {
        box_ = std::make_unique<kxsim::VirtualBoxPty>(kxsim::MakeDemoBox(), baud);
        env["KXLIB_COM1"] = box_->SlavePath();
        return *box_;
    }
    kxsim::VirtualBox& Box() { return box_->Box(); }

    // Every --json output of the test must follow the schema.
    void TearDown() override {
        if (!jsonOutputs_.empty()) {
            EXPECT_EQ(JsonFaults(jsonOutputs_), "");
        }
    }

    Started Start(const std::vector<std::string>& args, int stderrFd = -1) {
        Started started{-1, dir.Path("out" + std::to_string(runs_)), dir.Path("err" + std::to_string(runs_))};
        ++runs_;
        if (std::find(args.begin(), args.end(), "--json") != args.end()) jsonOutputs_.push_back(started.outPath);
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

    // Runs with standard error on a pseudo-terminal in raw mode, `columns`
    // wide (0: a terminal that does not tell its size); `err` holds every byte
    // written there.  `onOutput` is called once, with the terminal's master
    // side, when the first bytes came (to resize it, say).
    Outcome RunOnTerminal(const std::vector<std::string>& args, unsigned short columns = 80,
                          const std::function<void(int master)>& onOutput = {}) {
        int master = -1, slave = -1;
        winsize size{};
        size.ws_row = 24;
        size.ws_col = columns;
        EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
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
                if (terminal.empty() && onOutput) onOutput(master);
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
    std::vector<std::string> jsonOutputs_;
};

// A program image whose bytes all differ from their neighbours.
inline std::vector<uint8_t> Pattern(size_t size, uint8_t seed = 3) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + seed);
    return bytes;
}

}  // namespace kxloadtest
