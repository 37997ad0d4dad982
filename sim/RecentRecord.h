// What a virtual box or the simulated driver received, for tests to inspect:
// only the most recent entries are kept, so a box that runs all day holds a
// bounded amount of memory.  Not thread-safe: the owner's lock guards it.
#pragma once

#include <cstddef>
#include <deque>
#include <utility>
#include <vector>

namespace kxsim {

// Enough for the frames of any one exchange a test looks at: a download
// start and about 480 blocks on the serial line, or thousands of requests.
inline constexpr size_t kRecentSerialBytes = 64 * 1024;
inline constexpr size_t kRecentEntries = 4096;

template <class T>
class RecentRecord {
public:
    explicit RecentRecord(size_t limit) : limit_(limit) {}

    void Add(T entry) {
        if (entries_.size() == limit_) entries_.pop_front();
        entries_.push_back(std::move(entry));
        ++total_;
    }
    void Add(const T* first, size_t count) {
        for (size_t i = 0; i < count; ++i) Add(first[i]);
    }
    void Clear() {
        entries_.clear();
        total_ = 0;
    }

    // The kept entries, oldest first.
    std::vector<T> Entries() const { return {entries_.begin(), entries_.end()}; }
    // Entries added since the last Clear, the dropped ones included.
    size_t Total() const { return total_; }

private:
    std::deque<T> entries_;
    size_t limit_;
    size_t total_ = 0;
};

}  // namespace kxsim
