// Reading a HEX file into an image, at three sizes (64 KiB, 768 KiB: the
// largest image the box takes, and 4 MiB, which reaches into the firmware
// area and is refused after the whole file was read):
//
//   whole processes   kxload check beside GNU objcopy and srec_cat on the same
//                     file: CPU time (user + system) and peak resident memory;
//                     every tool's output checked against the image
//   in process        the loader's reader beside the floor of merely reading
//                     the file in the same pieces
//
// Every case runs in interleaved rounds (A B C A B C ...), so that a busy
// machine slows them alike; minimum, median and maximum of the rounds are
// printed, and the ratio of two cases round by round.
//
//   hex_read_bench [rounds]      (at least 5; 15 by default)
//
// Goals: kxload check takes at most 0.7 times objcopy's CPU time (ratio of
// the medians) at every size, and its peak resident memory above a bare
// kxload --version is at most the file's size plus twice the image's size
// plus 2 MiB.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchStats.h"
#include "image/HexImage.h"
#include "kxlib/platform/KxInputFile.h"

extern char** environ;

namespace {

constexpr int kDefaultRounds = 15;
constexpr int kLeastRounds = 5;
constexpr double kCpuGoal = 0.7;

// ---- The files

void AppendRecord(std::string& out, uint8_t type, uint16_t offset, const uint8_t* data, uint8_t count) {
    static const char digits[] = "0123456789ABCDEF";
    uint8_t sum = static_cast<uint8_t>(count + (offset >> 8) + (offset & 0xFF) + type);
    auto put = [&](uint8_t b) {
        out += digits[b >> 4];
        out += digits[b & 15];
    };
    out += ':';
    put(count);
    put(static_cast<uint8_t>(offset >> 8));
    put(static_cast<uint8_t>(offset));
    put(type);
    for (int i = 0; i < count; ++i) {
        put(data[i]);
        sum = static_cast<uint8_t>(sum + data[i]);
    }
    put(static_cast<uint8_t>(-sum));
    out += "\r\n";
}

// An image of random bytes from address 0, 16 bytes a record, with the
// linear base records it needs; the image it must give.
std::string MakeHexFile(uint32_t size, std::vector<uint8_t>& image) {
    std::mt19937 random(size);
    image.resize(size);
    for (auto& b : image) b = static_cast<uint8_t>(random());
    std::string text;
    text.reserve(size / 16 * 44 + 1024);
    for (uint32_t address = 0; address < size; address += 16) {
        if ((address & 0xFFFF) == 0) {
            uint8_t base[2] = {static_cast<uint8_t>(address >> 24), static_cast<uint8_t>(address >> 16)};
            AppendRecord(text, 0x04, 0, base, 2);
        }
        AppendRecord(text, 0x00, static_cast<uint16_t>(address), &image[address], 16);
    }
    AppendRecord(text, 0x01, 0, nullptr, 0);
    return text;
}

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// ---- Processes

struct ProcessRun {
    int status = -1;   // exit status; -1 when it did not exit
    double cpuMs = 0;  // user + system
};

// Runs argv with standard output into outPath and standard error nowhere.
ProcessRun Run(const std::vector<std::string>& argv, const std::string& outPath = "/dev/null") {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    ProcessRun run;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return run;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    return run;
}

// The peak resident memory of argv in KiB, measured by the small launcher
// (this process is too large to start it directly: see peak_memory.c).
double PeakKiB(const std::vector<std::string>& argv, const std::string& figurePath) {
    std::vector<std::string> launched = {PEAK_MEMORY_PATH, figurePath};
    launched.insert(launched.end(), argv.begin(), argv.end());
    Run(launched);
    return std::atof(FileText(figurePath).c_str());
}

struct Tool {
    const char* name;
    std::vector<std::string> argv;
    std::vector<double> cpuMs, peakKiB;
};

// What kxload check --json must print for the image: the image's figures,
// or above the firmware area the refusal that names it.
std::string ExpectedCheck(const std::string& path, uint32_t size) {
    char json[512];
    if (size <= kFirmwareAreaStart) {
        std::snprintf(json, sizeof json,
                      "{\"command\": \"check\", \"exitStatus\": 0, \"file\": \"%s\", \"image\": {\"min\": 0, "
                      "\"max\": %u, \"size\": %u, \"byteCount\": %u}}\n",
                      path.c_str(), size - 1, size, size);
    } else {
        std::snprintf(json, sizeof json,
                      "{\"command\": \"check\", \"exitStatus\": 2, \"file\": \"%s\", \"error\": {\"message\": "
                      "\"Warnung: die MAX-Adresse liegt im Firmwarebereich",
                      path.c_str());
    }
    return json;
}

// ---- In process

class QuietObserver : public HexReadObserver {
public:
    void HexMessage(const std::string& text) override { messages.push_back(text); }
    void HexProgress(uint32_t, uint32_t, uint32_t) override {}
    std::vector<std::string> messages;
};

double Millis(const std::function<void()>& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The floor: the file read in the reader's pieces, nothing decoded.
void ReadPiecesOnly(const std::string& path) {
    static uint8_t piece[64 * 1024];
    KxInputFile file;
    if (file.Open(path) != 0 || file.Stat() != 0) std::abort();
    if (KxReadPieces(file, file.Size(), piece, sizeof piece, [](const uint8_t*, size_t) { return true; }) != 0)
        std::abort();
}

// ---- Report

bool gAllCorrect = true;

void Check(bool ok, const char* what) {
    if (ok) return;
    std::printf("  WRONG: %s\n", what);
    gAllCorrect = false;
}

void PrintSpread(const char* name, bench::Spread s, const char* unit) {
    std::printf("  %-34s %9.2f %9.2f %9.2f  %s\n", name, s.min, s.median, s.max, unit);
}

const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(kLeastRounds, std::atoi(argv[1])) : kDefaultRounds;
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kx-hexbench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string hexPath = (dir / "image.hex").string(), binPath = (dir / "image.bin").string(),
                      outPath = (dir / "out.txt").string(), figurePath = (dir / "peak.txt").string();

    // The bare program, for the memory it needs before it reads anything.
    std::vector<std::string> bare = {KXLOAD_PATH, "--version"};
    if (Run(bare).status != 0) bare = {KXLOAD_PATH, "--help"};
    std::printf("HEX file to image, %d interleaved rounds; memory above `kxload %s`\n\n", rounds, bare[1].c_str());

    std::unique_ptr<uint8_t[]> buffer(new uint8_t[kImageBufferSize]);  // the dialog's buffer, kept between reads
    for (const uint32_t size : {64u * 1024, kFirmwareAreaStart, 4u * 1024 * 1024}) {
        std::vector<uint8_t> image;
        const std::string text = MakeHexFile(size, image);
        std::ofstream(hexPath, std::ios::binary) << text;
        std::printf("image %u KiB, file %.2f MB\n", size / 1024, text.size() / 1e6);

        std::vector<Tool> tools = {
            {"kxload check (process)", {KXLOAD_PATH, "check", hexPath, "--json"}, {}, {}},
            {"objcopy -I ihex -O binary (process)", {"objcopy", "-I", "ihex", "-O", "binary", hexPath, binPath}, {}, {}},
            {"srec_cat -Intel -o -Binary (process)", {"srec_cat", hexPath, "-Intel", "-o", binPath, "-Binary"}, {}, {}},
        };
        // Each tool's output once, before it is timed.
        const ProcessRun checked = Run(tools[0].argv, outPath);
        Check(FileText(outPath).rfind(ExpectedCheck(hexPath, size), 0) == 0 && checked.status == (size <= kFirmwareAreaStart ? 0 : 2),
              "kxload check's output");
        for (size_t t = 1; t < tools.size(); ++t) {
            std::filesystem::remove(binPath);
            Check(Run(tools[t].argv).status == 0 && FileText(binPath) == std::string(image.begin(), image.end()),
                  tools[t].name);
        }

        std::vector<double> bareKiB;
        for (int round = 0; round < rounds; ++round) {
            for (Tool& tool : tools) tool.cpuMs.push_back(Run(tool.argv).cpuMs);
            for (Tool& tool : tools) tool.peakKiB.push_back(PeakKiB(tool.argv, figurePath));
            bareKiB.push_back(PeakKiB(bare, figurePath));
        }
        std::printf("  %-34s %9s %9s %9s\n", "", "min", "median", "max");
        for (const Tool& tool : tools) PrintSpread(tool.name, bench::SpreadOf(tool.cpuMs), "ms CPU");
        for (size_t t = 1; t < tools.size(); ++t) {
            const std::string name = std::string("kxload / ") + (t == 1 ? "objcopy" : "srec_cat") + ", by round";
            PrintSpread(name.c_str(), bench::SpreadOf(bench::PairRatios(tools[0].cpuMs, tools[t].cpuMs)), "");
        }
        const double ratio = bench::SpreadOf(tools[0].cpuMs).median / bench::SpreadOf(tools[1].cpuMs).median;
        std::printf("  kxload / objcopy, ratio of medians %.2f (goal at most %.2f: %s)\n", ratio, kCpuGoal,
                    Verdict(ratio <= kCpuGoal));
        const double aboveMiB = (bench::SpreadOf(tools[0].peakKiB).median - bench::SpreadOf(bareKiB).median) / 1024;
        const double allowedMiB = (text.size() + 2.0 * size) / (1024 * 1024) + 2;
        for (const Tool& tool : tools) PrintSpread(tool.name, bench::SpreadOf(tool.peakKiB), "KiB peak");
        PrintSpread(("kxload " + bare[1]).c_str(), bench::SpreadOf(bareKiB), "KiB peak");
        std::printf("  kxload check above the bare program %.2f MiB (goal at most %.2f MiB: %s)\n", aboveMiB,
                    allowedMiB, Verdict(aboveMiB <= allowedMiB));

        // In process: the reader against the floor, in turn.
        HexReadResult result;
        QuietObserver observer;
        ReadHexImage(hexPath, buffer.get(), kImageBufferSize, result, observer);
        Check(result.imageMin == 0 && result.imageMax == size - 1 && result.imageByteCount == size &&
                  std::equal(image.begin(), image.end(), buffer.get()),
              "the reader's image");
        std::vector<double> readerMs, floorMs;
        for (int round = 0; round < rounds; ++round) {
            readerMs.push_back(Millis([&] { ReadHexImage(hexPath, buffer.get(), kImageBufferSize, result, observer); }));
            floorMs.push_back(Millis([&] { ReadPiecesOnly(hexPath); }));
        }
        PrintSpread("reader (in process)", bench::SpreadOf(readerMs), "ms");
        PrintSpread("floor: the file read in pieces", bench::SpreadOf(floorMs), "ms");
        PrintSpread("reader / floor, by round", bench::SpreadOf(bench::PairRatios(readerMs, floorMs)), "");
        std::printf("\n");
    }
    std::filesystem::remove_all(dir);
    std::printf("%s\n", gAllCorrect ? "every output checked and correct" : "SOME OUTPUT WAS WRONG");
    return gAllCorrect ? 0 : 1;
}
