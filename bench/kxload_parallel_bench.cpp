// Many boxes at once: N virtual boxes (kxbox --baud 38400, each on its own
// pseudo-terminal), one image downloaded to all of them by N kxload processes
// side by side, against the same download to one box alone.  Each process
// serves one box; the device locks keep them apart and nothing else is
// shared, so N downloads should take about as long as one.  Goal for N = 4:
// at most 1.1 times the time of one.
//
// The two cases run in turn (one box, then N boxes, ...); the ratio is shown
// pair by pair and as the least, median and most of the pairs.
// Then one "kxload download --all" serves the N boxes on COM1..COMN and M
// boxes of the simulated USB driver together, against the slowest of them
// alone (each timed in the same run).  Goal for 4 + 4: at most 1.1 times.
//
//   kxload_parallel_bench [N, default 4] [image size in bytes, default 16384] [runs, default 5]
//                         [M, default 4]
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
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

pid_t StartKxload(const std::vector<std::string>& args, const std::vector<std::pair<std::string, std::string>>& env) {
    const pid_t pid = fork();
    if (pid == 0) {
        for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
        Silence(STDOUT_FILENO);
        std::vector<char*> argv{const_cast<char*>(KXLOAD_PATH)};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(KXLOAD_PATH, argv.data());
        _exit(127);
    }
    return pid;
}

bool Succeeded(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

pid_t StartDownload(const std::string& file, const Box& box) {
    return StartKxload({"download", file, "-d", "COM1", "--quiet"}, {{"KXLIB_COM1", box.path}});
}

// Seconds until all downloads to the first `count` boxes have ended; negative
// when one failed.
double TimeDownloads(const std::string& file, const std::vector<Box>& boxes, size_t count) {
    const Clock::time_point start = Clock::now();
    std::vector<pid_t> downloads;
    for (size_t i = 0; i < count; ++i) downloads.push_back(StartDownload(file, boxes[i]));
    bool ok = true;
    for (pid_t pid : downloads) ok = Succeeded(pid) && ok;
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

// The --all run: serial boxes on COM1..COM4 and simulated USB devices, one
// file per device in a directory the simulated driver watches.
struct AllBoxes {
    std::vector<std::pair<std::string, std::string>> env;
    std::vector<std::string> devices;  // as -d names each
};

AllBoxes SetUpAll(const std::vector<Box>& boxes, size_t usbCount, const std::string& usbDir) {
    AllBoxes all;
    all.env = {{"KXLIB_USB_DRIVER", "sim"}, {"KXSIM_USB_DIR", usbDir}};
    for (size_t port = 1; port <= 4; ++port) {
        const bool used = port <= boxes.size();
        all.env.emplace_back("KXLIB_COM" + std::to_string(port), used ? boxes[port - 1].path : "/nonexistent");
        if (used) all.devices.push_back("COM" + std::to_string(port));
    }
    for (size_t i = 0; i < usbCount; ++i) {
        char serial[32];
        std::snprintf(serial, sizeof serial, "6%05X%02X", static_cast<unsigned>(getpid()) & 0xFFFFF,
                      static_cast<unsigned>(i & 0xFF));
        std::ofstream(usbDir + "/box" + std::to_string(i)) << "serial=" << serial << "\n";
        all.devices.push_back(std::string("usb:") + serial);
    }
    return all;
}

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Each box alone, one after the other: the slowest one's seconds; negative
// when one failed.
double SlowestAlone(const std::string& file, const AllBoxes& all) {
    double slowest = 0;
    for (const std::string& device : all.devices) {
        const Clock::time_point start = Clock::now();
        if (!Succeeded(StartKxload({"download", file, "-d", device, "--quiet"}, all.env))) return -1;
        slowest = std::max(slowest, Seconds(start));
    }
    return slowest;
}

double AllAtOnce(const std::string& file, const AllBoxes& all) {
    const Clock::time_point start = Clock::now();
    if (!Succeeded(StartKxload({"download", file, "--all", "--quiet"}, all.env))) return -1;
    return Seconds(start);
}

void BenchAll(const std::string& file, const std::vector<Box>& boxes, size_t usbCount, int runs) {
    char pattern[] = "/tmp/kxload-bench-usb-XXXXXX";
    const std::string usbDir = mkdtemp(pattern);
    const AllBoxes all = SetUpAll(boxes, usbCount, usbDir);
    std::vector<double> ratios;
    for (int run = 0; run < runs; ++run) {
        const double slowest = SlowestAlone(file, all);
        const double together = AllAtOnce(file, all);
        if (slowest < 0 || together < 0) {
            std::fprintf(stderr, "a download failed\n");
            break;
        }
        ratios.push_back(together / slowest);
        std::printf("run %d: slowest box alone %.2f s, download --all to %zu boxes %.2f s, ratio %.3f\n", run + 1,
                    slowest, all.devices.size(), together, together / slowest);
    }
    std::filesystem::remove_all(usbDir);
    if (ratios.empty()) return;
    std::sort(ratios.begin(), ratios.end());
    std::printf("median ratio download --all (%zu serial + %zu USB) / slowest alone: %.3f (goal: at most 1.1)\n",
                std::min<size_t>(boxes.size(), 4), usbCount, ratios[ratios.size() / 2]);
}

}  // namespace

int main(int argc, char** argv) {
    const size_t boxCount = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 4;
    const size_t size = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 16384;
    const int runs = static_cast<int>(bench::CountArgument(argc, argv, 3, bench::kDefaultRuns, 1000));
    const size_t usbCount = argc > 4 ? std::strtoul(argv[4], nullptr, 10) : 4;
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
    BenchAll(file, {boxes.begin(), boxes.begin() + std::min<size_t>(boxCount, 4)}, usbCount, runs);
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
