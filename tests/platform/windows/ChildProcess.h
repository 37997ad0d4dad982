// A second process for the tests: started with this process's environment,
// its standard input and output connected to the test.  A program named
// without a folder is the one beside the test program (its helpers lie
// there).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "kxlib/platform/windows/KxWideText.h"

// The folder of this test program, with a trailing backslash.
inline std::string TestProgramFolder() {
    wchar_t path[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameW(nullptr, path, sizeof path / sizeof path[0]);
    std::wstring own(path, length);
    return KxUtf8FromWide(own.substr(0, own.find_last_of(L"\\/") + 1));
}

class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& command) {
        SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE childInput = nullptr, childOutput = nullptr;
        if (command.empty() || !CreatePipe(&childInput, &input_, &inherit, 0) ||
            !CreatePipe(&output_, &childOutput, &inherit, 0)) {
            return;
        }
        SetHandleInformation(input_, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(output_, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = childInput;
        startup.hStdOutput = childOutput;
        startup.hStdError = childOutput;
        std::wstring line = KxWideFromUtf8(CommandLine(command));
        PROCESS_INFORMATION info{};
        if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info)) {
            process_ = info.hProcess;
            CloseHandle(info.hThread);
        }
        CloseHandle(childInput);
        CloseHandle(childOutput);
    }
    ~ChildProcess() {
        CloseInput();
        if (process_ != nullptr && WaitForSingleObject(process_, 30000) != WAIT_OBJECT_0) Kill();
        Wait();
        if (output_ != nullptr) CloseHandle(output_);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // One line of the child's output without its end; empty when none came
    // within the time.
    std::string ReadLine(int timeoutMs = 30000) {
        std::string line;
        const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs);
        for (char c = 0; c != '\n';) {
            DWORD waiting = 0;
            if (!PeekNamedPipe(output_, nullptr, 0, nullptr, &waiting, nullptr)) break;  // the child ended
            if (waiting == 0) {
                if (GetTickCount64() >= deadline) break;
                Sleep(5);
                continue;
            }
            DWORD got = 0;
            if (!ReadFile(output_, &c, 1, &got, nullptr) || got != 1) break;
            if (c != '\n' && c != '\r') line += c;
        }
        return line;
    }

    // Everything the child writes until it ends.
    std::string ReadAll() {
        std::string text;
        char buffer[256];
        DWORD got = 0;
        while (ReadFile(output_, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
        return text;
    }

    void CloseInput() {
        if (input_ != nullptr) CloseHandle(input_);
        input_ = nullptr;
    }

    // Ends it at once, as a crash would, and waits until it is gone.
    void Kill() {
        if (process_ == nullptr) return;
        TerminateProcess(process_, 9);
        WaitForSingleObject(process_, INFINITE);
    }

    // The exit status, or -1.
    int Wait() {
        if (process_ != nullptr) {
            DWORD code = 0;
            if (WaitForSingleObject(process_, INFINITE) == WAIT_OBJECT_0 && GetExitCodeProcess(process_, &code)) {
                exitStatus_ = static_cast<int>(code);
            }
            CloseHandle(process_);
            process_ = nullptr;
        }
        return exitStatus_;
    }

private:
    // The words quoted for CommandLineToArgvW; the program found as above.
    static std::string CommandLine(const std::vector<std::string>& command) {
        std::string line;
        for (size_t i = 0; i < command.size(); ++i) {
            std::string word = command[i];
            if (i == 0 && word.find_first_of("\\/:") == std::string::npos) word = TestProgramFolder() + word;
            line += (i == 0 ? "\"" : " \"") + word + "\"";
        }
        return line;
    }

    HANDLE process_ = nullptr;
    HANDLE input_ = nullptr;
    HANDLE output_ = nullptr;
    int exitStatus_ = -1;
};
