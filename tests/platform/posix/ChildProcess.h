// A second process for the tests: started with this process's environment
// (so it sees the same emulated devices), its standard input and output
// connected to the test.
#pragma once

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& command) {
        int in[2];
        int out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<char*> argv;
        for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        input_ = in[1];
        output_ = out[0];
    }
    ~ChildProcess() {
        CloseInput();
        Wait();
        if (output_ >= 0) close(output_);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // One line of the child's output without its end; empty when none came
    // within the time.
    std::string ReadLine(int timeoutMs = 30000) {
        std::string line;
        char c = 0;
        pollfd ready{output_, POLLIN, 0};
        while (poll(&ready, 1, timeoutMs) > 0 && read(output_, &c, 1) == 1 && c != '\n') line += c;
        return line;
    }

    // Everything the child writes until it ends.
    std::string ReadAll() {
        std::string text;
        char buffer[256];
        ssize_t got = 0;
        while ((got = read(output_, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(got));
        return text;
    }

    void Signal(int signal) {
        if (pid_ > 0) kill(pid_, signal);
    }

    void CloseInput() {
        if (input_ >= 0) close(input_);
        input_ = -1;
    }

    // The exit status, 128 + the signal that ended the child (as the shell
    // tells it), or -1.
    int Wait() {
        if (pid_ > 0) {
            int status = 0;
            if (waitpid(pid_, &status, 0) == pid_) {
                exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
            }
            pid_ = -1;
        }
        return exitStatus_;
    }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    int exitStatus_ = -1;
};
