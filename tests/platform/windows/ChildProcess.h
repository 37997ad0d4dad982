// A second Windows process for the tests: started with pipes on its standard
// input and output, read line by line, ended by closing its input or killed.
#pragma once

#include <windows.h>

#include <string>

#include "kxlib/platform/windows/KxWideText.h"

namespace testsys {

// The folder of this test program, with a trailing backslash: its helpers
// and DLLs lie beside it.
inline std::string OwnFolder() {
    wchar_t path[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameW(nullptr, path, sizeof path / sizeof path[0]);
    std::wstring own(path, length);
    return KxUtf8FromWide(own.substr(0, own.find_last_of(L"\\/") + 1));
}

class ChildProcess {
public:
    // Starts `commandLine` (the program's path first, quoted where needed).
    explicit ChildProcess(const std::string& commandLine) {
        SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE childInput = nullptr, childOutput = nullptr;
        if (!CreatePipe(&childInput, &input_, &inherit, 0) || !CreatePipe(&output_, &childOutput, &inherit, 0)) return;
        SetHandleInformation(input_, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(output_, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = childInput;
        startup.hStdOutput = childOutput;
        startup.hStdError = childOutput;
        std::wstring command = KxWideFromUtf8(commandLine);
        PROCESS_INFORMATION info{};
        if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info)) {
            process_ = info.hProcess;
            CloseHandle(info.hThread);
        }
        CloseHandle(childInput);
        CloseHandle(childOutput);
    }
    ~ChildProcess() {
        CloseInput();
        if (process_ != nullptr) {
            if (WaitForSingleObject(process_, 10000) != WAIT_OBJECT_0) TerminateProcess(process_, 1);
            CloseHandle(process_);
        }
        if (output_ != nullptr) CloseHandle(output_);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return process_ != nullptr; }

    // The next line of its output, without the line end; "" at its end.
    std::string ReadLine() {
        std::string line;
        char c = 0;
        DWORD got = 0;
        while (ReadFile(output_, &c, 1, &got, nullptr) && got == 1 && c != '\n') {
            if (c != '\r') line += c;
        }
        return line;
    }

    // Ends its standard input (a helper that holds something lets go then).
    void CloseInput() {
        if (input_ != nullptr) CloseHandle(input_);
        input_ = nullptr;
    }

    // Kills it, as a crash would end it, and waits until it is gone.
    void Kill() {
        if (process_ == nullptr) return;
        TerminateProcess(process_, 9);
        WaitForSingleObject(process_, INFINITE);
    }

    // Its exit code once it ended within the wait; -1 otherwise.
    int Wait(DWORD milliseconds = 30000) {
        CloseInput();
        DWORD code = 0;
        if (process_ == nullptr || WaitForSingleObject(process_, milliseconds) != WAIT_OBJECT_0 ||
            !GetExitCodeProcess(process_, &code)) {
            return -1;
        }
        return static_cast<int>(code);
    }

private:
    HANDLE process_ = nullptr;
    HANDLE input_ = nullptr;
    HANDLE output_ = nullptr;
};

}  // namespace testsys
