// Whether a thread of this process sleeps in the kernel: from its scheduler
// state in /proc.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

namespace testsys {

using ThreadToken = pid_t;

inline ThreadToken CurrentThreadToken() { return gettid(); }

// Looks at one thread, again and again.
class ThreadSleepWatch {
public:
    explicit ThreadSleepWatch(ThreadToken thread) : thread_(thread) {}

    // True when the thread is asleep ('S') or in an uninterruptible wait ('D').
    bool Asleep() const {
        std::ifstream stat("/proc/self/task/" + std::to_string(thread_) + "/stat");
        const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const size_t nameEnd = text.rfind(')');  // the name may hold blanks and parentheses
        if (nameEnd == std::string::npos || nameEnd + 2 >= text.size()) return false;
        const char state = text[nameEnd + 2];
        return state == 'S' || state == 'D';
    }

private:
    ThreadToken thread_;
};

}  // namespace testsys
