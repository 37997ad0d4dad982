// How quickly "kxload station" serves a box that is plugged in: kxload runs
// with the simulated driver watching a directory, a device file is dropped
// there (the simulated plug), and the time until the station tells that the
// box was found, and until its download ended, is measured.  The download of
// a small image over the simulated USB takes a few milliseconds, so the time
// to its end bounds the time to its first block.  Goal: at most 1 s.
//
//   station_plug_bench [plugs, default 10]
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::string Slurp(const std::string& path) {
    std::ostringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

void WriteImage(const std::string& directory) {
    std::ofstream binary(directory + "/image.bin", std::ios::binary);
    for (int i = 0; i < 512; ++i) binary.put(static_cast<char>(i * 7));
    binary.close();
    const std::string command = "srec_cat '" + directory + "/image.bin' -binary -offset 0x50000 -o '" + directory +
                                "/image.hex' -intel";
    if (std::system(command.c_str()) != 0) std::exit(1);
}

pid_t StartStation(const std::string& directory) {
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("KXLIB_USB_DRIVER", "sim", 1);
        setenv("KXSIM_USB_DIR", (directory + "/usb").c_str(), 1);
        for (const char* port : {"KXLIB_COM1", "KXLIB_COM2", "KXLIB_COM3", "KXLIB_COM4"}) setenv(port, "/nonexistent", 1);
        freopen((directory + "/out").c_str(), "w", stdout);
        freopen("/dev/null", "w", stderr);
        execl(KXLOAD_PATH, KXLOAD_PATH, "station", (directory + "/image.hex").c_str(), "--only", "usb",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// Seconds until the station's output holds `what`; negative after 30 s.
double SecondsUntil(const std::string& out, const std::string& what, Clock::time_point since) {
    while (Clock::now() - since < std::chrono::seconds(30)) {
        if (Slurp(out).find(what) != std::string::npos) {
            return std::chrono::duration<double>(Clock::now() - since).count();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    const int plugs = argc > 1 ? std::atoi(argv[1]) : 10;
    char pattern[] = "/tmp/kxstation-bench-XXXXXX";
    const std::string directory = mkdtemp(pattern);
    std::filesystem::create_directories(directory + "/usb");
    WriteImage(directory);
    const pid_t station = StartStation(directory);
    if (SecondsUntil(directory + "/out", "waiting for boxes", Clock::now()) < 0) return 1;

    std::vector<double> found, done;
    for (int plug = 0; plug < plugs; ++plug) {
        char serial[16];
        std::snprintf(serial, sizeof serial, "5%04X%03X", static_cast<unsigned>(getpid()) & 0xFFFF, plug);
        const std::string hidden = directory + "/usb/.box", shown = directory + "/usb/box" + std::to_string(plug);
        std::ofstream(hidden) << "serial=" << serial << "\n";
        const Clock::time_point plugged = Clock::now();
        std::filesystem::rename(hidden, shown);
        found.push_back(SecondsUntil(directory + "/out", std::string("usb:") + serial + "  ", plugged));
        done.push_back(SecondsUntil(directory + "/out", std::string(serial) + "  ok", plugged));
        std::filesystem::remove(shown);
        std::printf("plug %d: found after %.3f s, downloaded after %.3f s\n", plug + 1, found.back(), done.back());
    }
    kill(station, SIGINT);
    waitpid(station, nullptr, 0);
    std::filesystem::remove_all(directory);
    std::sort(found.begin(), found.end());
    std::sort(done.begin(), done.end());
    std::printf("plug to download done: median %.3f s, worst %.3f s (goal: at most 1 s to the first block)\n",
                done[done.size() / 2], done.back());
    return 0;
}
