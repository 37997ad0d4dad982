// Runs a shell command and collects what it prints on standard output.
#pragma once

#include <cstdio>
#include <string>

struct ShellOutcome {
    std::string output;
    int status = -1;  // as from waitpid; -1 when the shell could not start
    bool Succeeded() const { return status == 0; }
};

inline ShellOutcome RunShell(const std::string& command) {
    ShellOutcome outcome;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return outcome;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) outcome.output.append(buffer, n);
    outcome.status = ::pclose(pipe);
    return outcome;
}
