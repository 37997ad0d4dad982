// Many boxes at once: N virtual boxes (kxbox --baud 38400, each on its own
// pseudo-terminal), one image downloaded to all of them by N kxload processes
// side by side, against the same download to one box alone.  Each process
// serves one box; the device locks keep them apart and nothing else is
// shared, so N downloads should take about as long as one.  Goal for N = 4:
// at most 1.1 times the time of one.
//
// The two cases run in turn (one box, then N boxes, ...); the ratio is shown
// pair by pair and as the least, median and most of the pairs.
//
//   kxload_parallel_bench [N, default 4] [image size in bytes, default 16384] [runs, default 5]
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchStats.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kFlash2Start = 0x50000;  // of the virtual box's layout

struct Box {
    pid_t pid;
    std::string path;
};

void Silence(int fd) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, fd);
    close(null);
}

// Starts kxbox paced at 38400 baud and reads the terminal path it prints first.
Box StartBox() {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) std::exit(1);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        Silence(STDERR_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        execl(KXBOX_PATH, KXBOX_PATH, "--baud", "38400", "--empty", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeFds[1]);
    std::string path;
    char c;
    while (read(pipeFds[0], &c, 1) == 1 && c != '\n') path += c;
    close(pipeFds[0]);
    return {pid, path};
}

pid_t StartDownload(const std::string& file, const Box& box) {
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("KXLIB_COM1", box.path.c_str(), 1);
        Silence(STDOUT_FILENO);
        execl(KXLOAD_PATH, KXLOAD_PATH, "download", file.c_str(), "-d", "COM1", "--quiet",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// Seconds until all downloads to the first `count` boxes have ended; negative
// when one failed.
double TimeDownloads(const std::string& file, const std::vector<Box>& boxes, size_t count) {
    const Clock::time_point start = Clock::now();
    std::vector<pid_t> downloads;
    for (size_t i = 0; i < count; ++i) downloads.push_back(StartDownload(file, boxes[i]));
    bool ok = true;
    for (pid_t pid : downloads) {
        int status = 0;
        waitpid(pid, &status, 0);
        ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return ok ? seconds : -1;
}

std::string WriteImage(size_t size) {
    const std::string binary = "/tmp/kxload-bench-" + std::to_string(getpid()) + ".bin";
    const std::string hex = binary.substr(0, binary.size() - 4) + ".hex";
    std::ofstream out(binary, std::ios::binary);
    for (size_t i = 0; i < size; ++i) out.put(static_cast<char>(i * 13 + 5));
    out.close();
    const std::string command = "srec_cat '" + binary + "' -binary -offset " + std::to_string(kFlash2Start) +
                                " -o '" + hex + "' -intel -crlf";
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "srec_cat failed\n");
        std::exit(1);
    }
    std::remove(binary.c_str());
    return hex;
}

}  // namespace

int main(int argc, char** argv) {
    const size_t boxCount = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 4;
    const size_t size = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 16384;
    const int runs = static_cast<int>(bench::CountArgument(argc, argv, 3, bench::kDefaultRuns, 1000));
    const std::string file = WriteImage(size);
    std::vector<Box> boxes;
    for (size_t i = 0; i < boxCount; ++i) boxes.push_back(StartBox());

    const double wire = (size + 127) / 128 * (134.0 + 3.0) * 10 / 38400;
    std::printf("%zu bytes (%zu blocks) at 38400 baud; the wire alone needs %.2f s\n", size, (size + 127) / 128,
                wire);
    std::vector<double> ones, manys;
    for (int run = 0; run < runs; ++run) {
        const double one = TimeDownloads(file, boxes, 1);
        const double many = TimeDownloads(file, boxes, boxCount);
        if (one < 0 || many < 0) {
            std::fprintf(stderr, "a download failed\n");
            break;
        }
        ones.push_back(one);
        manys.push_back(many);
        std::printf("run %d: one box %.2f s, %zu boxes in parallel %.2f s, ratio %.3f\n", run + 1, one, boxCount,
                    many, many / one);
    }
    for (const Box& box : boxes) {
        kill(box.pid, SIGINT);
        waitpid(box.pid, nullptr, 0);
    }
    std::remove(file.c_str());
    if (ones.empty()) return 1;
    std::printf("one box: %s; %zu boxes: %s\n", bench::Describe(bench::SpreadOf(ones), "s", 2).c_str(), boxCount,
                bench::Describe(bench::SpreadOf(manys), "s", 2).c_str());
    std::printf("ratio %zu boxes / one box, pair by pair: %s (goal: at most 1.1)\n", boxCount,
                bench::Describe(bench::SpreadOf(bench::PairRatios(manys, ones)), "", 3).c_str());
    return 0;
}
