// Reading the largest image the box takes (0xC0000 bytes, 16 data bytes a
// record) from a HEX file: the loader's reader beside objcopy and srec_cat on
// the same file, and beside the floor of merely filling the 16 MiB image and
// reading the file into memory.  Prints median and best wall times.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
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
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "image/HexImage.h"

extern char** environ;

namespace {

constexpr uint32_t kImageBytes = kFirmwareAreaStart;  // 0x000000 .. 0xBFFFF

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

// The file, and the image it must give.
std::string MakeHexFile(std::vector<uint8_t>& image) {
    std::mt19937 random(7);
    image.resize(kImageBytes);
    for (auto& b : image) b = static_cast<uint8_t>(random());
    std::string text;
    text.reserve(kImageBytes / 16 * 44 + 1024);
    for (uint32_t address = 0; address < kImageBytes; address += 16) {
        if ((address & 0xFFFF) == 0) {
            uint8_t base[2] = {static_cast<uint8_t>(address >> 24), static_cast<uint8_t>(address >> 16)};
            AppendRecord(text, 0x04, 0, base, 2);
        }
        AppendRecord(text, 0x00, static_cast<uint16_t>(address), &image[address], 16);
    }
    AppendRecord(text, 0x01, 0, nullptr, 0);
    return text;
}

class QuietObserver : public HexReadObserver {
public:
    void HexMessage(const std::string& text) override { std::fprintf(stderr, "reader: %s\n", text.c_str()); }
    void HexProgress(uint32_t, uint32_t imageMax, uint32_t) override { lastMax = imageMax; }
    uint32_t lastMax = 0;
};

double Millis(const std::function<void()>& run) {
    auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

struct Figures {
    double median, best;
};

// Runs every contestant once per round, in turn, so that a busy machine
// slows them alike; the first round warms caches and is not counted.
std::vector<Figures> MeasureInTurn(int rounds, const std::vector<std::function<void()>>& contestants) {
    std::vector<std::vector<double>> times(contestants.size());
    for (int round = 0; round <= rounds; ++round)
        for (size_t i = 0; i < contestants.size(); ++i) {
            double ms = Millis(contestants[i]);
            if (round > 0) times[i].push_back(ms);
        }
    std::vector<Figures> figures;
    for (auto& t : times) {
        std::sort(t.begin(), t.end());
        figures.push_back({t[t.size() / 2], t.front()});
    }
    return figures;
}

bool Spawn(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool SameAsImage(const std::string& binPath, const std::vector<uint8_t>& image) {
    std::ifstream in(binPath, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes == image;
}

void Row(const char* name, Figures f, double floor, const char* note = "") {
    std::printf("%-40s %9.2f ms %9.2f ms %7.2fx  %s\n", name, f.median, f.best, f.median / floor, note);
}

}  // namespace

int main() {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("kx-hexbench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::string hexPath = (dir / "image.hex").string(), binPath = (dir / "image.bin").string();
    std::vector<uint8_t> expected;
    std::string text = MakeHexFile(expected);
    std::ofstream(hexPath, std::ios::binary) << text;
    std::printf("file: %zu bytes, %u data bytes in %u records of 16\n\n", text.size(), kImageBytes, kImageBytes / 16);

    std::unique_ptr<uint8_t[]> image(new uint8_t[kImageBufferSize]);
    std::memset(image.get(), 0, kImageBufferSize);  // the dialog's buffer is touched once at start-up

    struct Contestant {
        std::string name;
        std::function<void()> run;
        std::string note;
    };
    std::vector<Contestant> contestants;
    contestants.push_back({"fill 16 MiB + read file (floor)", [&] {
                               std::memset(image.get(), 0xFF, kImageBufferSize);
                               int fd = open(hexPath.c_str(), O_RDONLY | O_CLOEXEC);
                               struct stat info {};
                               fstat(fd, &info);
                               std::unique_ptr<uint8_t[]> content(new uint8_t[info.st_size]);
                               if (read(fd, content.get(), info.st_size) != info.st_size) std::abort();
                               close(fd);
                           }, ""});

    HexReadResult result;
    QuietObserver observer;
    auto readOnce = [&] { ReadHexImage(hexPath, image.get(), kImageBufferSize, result, observer); };
    readOnce();
    bool readerOk = result.hexReadError == 0 && result.imageMin == 0 && result.imageMax == kImageBytes - 1 &&
                    std::equal(expected.begin(), expected.end(), image.get());
    contestants.push_back({"KxLoader reader (in process)", readOnce, readerOk ? "image correct" : "IMAGE WRONG"});

    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::filesystem::path kxload = std::filesystem::path(self).parent_path().parent_path() / "tools/kxload/kxload";
    if (std::filesystem::exists(kxload)) {
        std::vector<std::string> argv = {kxload.string(), "check", hexPath};
        contestants.push_back({"kxload check (process)", [argv] { Spawn(argv); }, ""});
    }
    const std::pair<const char*, std::vector<std::string>> tools[] = {
        {"objcopy -I ihex -O binary (process)", {"objcopy", "-I", "ihex", "-O", "binary", hexPath, binPath}},
        {"srec_cat -Intel -o -Binary (process)", {"srec_cat", hexPath, "-Intel", "-o", binPath, "-Binary"}},
    };
    for (const auto& [name, argv] : tools) {
        std::filesystem::remove(binPath);
        if (!Spawn(argv)) {
            std::printf("%-40s not available\n", name);
            continue;
        }
        contestants.push_back(
            {name, [argv] { Spawn(argv); }, SameAsImage(binPath, expected) ? "output matches" : "OUTPUT DIFFERS"});
    }

    // The two in-process contestants in turn with each other (warm caches),
    // then the programs in turn with each other.
    std::vector<Figures> figures = MeasureInTurn(60, {contestants[0].run, contestants[1].run});
    std::vector<std::function<void()>> programs;
    for (size_t i = 2; i < contestants.size(); ++i) programs.push_back(contestants[i].run);
    for (const Figures& f : MeasureInTurn(15, programs)) figures.push_back(f);

    std::printf("%-40s %12s %12s %8s\n", "", "median", "best", "/floor");
    for (size_t i = 0; i < contestants.size(); ++i)
        Row(contestants[i].name.c_str(), figures[i], figures[0].median, contestants[i].note.c_str());
    std::filesystem::remove_all(dir);
    return readerOk ? 0 : 1;
}
