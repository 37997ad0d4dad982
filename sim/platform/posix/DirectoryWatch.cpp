// A directory watched through inotify; an eventfd ends the watching thread.
#include "sim/platform/DirectoryWatch.h"

#include <dirent.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

namespace kxsim {

namespace {

// The thread owns the inotify descriptor and closes it on exit. The destructor signals stop_,
// joins the thread, and only then closes stop_, which the thread polls until it ends.
class InotifyWatch : public DirectoryWatch {
public:
    InotifyWatch(int inotify, int stop, std::function<void()> onChange)
        : stop_(stop), thread_([this, inotify, onChange = std::move(onChange)] { Watch(inotify, onChange); }) {}
    ~InotifyWatch() override {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(stop_, &one, sizeof one);
        thread_.join();
        close(stop_);
    }

private:
    void Watch(int inotify, const std::function<void()>& onChange) {
        pollfd ready[2] = {{inotify, POLLIN, 0}, {stop_, POLLIN, 0}};
        char events[4096];
        while (poll(ready, 2, -1) >= 0 && (ready[1].revents & POLLIN) == 0) {
            if ((ready[0].revents & POLLIN) == 0) continue;
            // The descriptor is non-blocking, so this drains every queued event until read fails.
            // A burst of events gives one onChange call, and their contents are not looked at.
            while (read(inotify, events, sizeof events) > 0) {
            }
            onChange();
        }
        close(inotify);
    }

    const int stop_;
    std::thread thread_;
};

}  // namespace

FileStamp StampOfFile(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return {};
    // Inode plus modification time in nanoseconds: 5 s and 7 ns give 5000000007; a file that
    // cannot be stat'ed gives all zero.
    return {static_cast<uint64_t>(info.st_ino), static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

std::set<std::string> FileNamesIn(const std::string& directory) {
    std::set<std::string> names;
    DIR* dir = opendir(directory.c_str());
    if (dir == nullptr) return names;
    // This also skips "." and "..".
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] != '.') names.insert(entry->d_name);
    }
    closedir(dir);
    return names;
}

std::unique_ptr<DirectoryWatch> DirectoryWatch::Start(const std::string& directory, std::function<void()> onChange) {
    const int inotify = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    const int stop = eventfd(0, EFD_CLOEXEC);
    if (inotify < 0 || stop < 0 ||
        inotify_add_watch(inotify, directory.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE) < 0) {
        std::perror("kxsimusb: watching the device directory");
        // On failure, whichever descriptors did open are closed.
        if (inotify >= 0) close(inotify);
        if (stop >= 0) close(stop);
        return nullptr;
    }
    return std::make_unique<InotifyWatch>(inotify, stop, std::move(onChange));
}

}  // namespace kxsim
