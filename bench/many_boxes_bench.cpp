// Many boxes from one program: 8 boxes (4 virtual boxes on pseudo-terminals
// paced at 38400 baud, 4 on the simulated USB driver), one download each,
// driven by 8 threads of this process through the C API.  Each box is first
// timed alone; then all 8 downloads start at once.  A box's download holds
// only that box, so the 8 together should take about as long as the slowest
// alone.  Goal: at most 1.10 times.  Every download is read back from its box
// and compared.
//
//   many_boxes_bench [image size in bytes, default 16384] [runs, default 5]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchStats.h"
#include "kxlib/KxLib.h"
#include "sim/DemoBox.h"
#include "sim/SimUsbDriver.h"
#include "sim/platform/posix/VirtualBoxPty.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned kPacedBaud = 38400;
constexpr uint32_t kSerialBoxes = 4;
constexpr uint32_t kUsbBoxes = 4;
constexpr uint32_t kFlash2Start = 0x50000;  // of the demo layout

struct Box {
    std::shared_ptr<kxsim::VirtualBox> box;
    KxDeviceHandle handle = nullptr;
    std::string name;
};

std::shared_ptr<kxsim::VirtualBox> MakeBox(uint32_t serial) {
    kxsim::BoxIdentity identity = kxsim::DemoIdentity();
    identity.serialNumbers[0] = serial;
    return kxsim::MakeDemoBox(identity);
}

std::string Hex8(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%8.8X", value);
    return text;
}

// Seconds for one download, or a negative value when it failed or the box
// holds something else afterwards.
double TimeDownload(const Box& box, const std::vector<uint8_t>& image) {
    const Clock::time_point start = Clock::now();
    const uint32_t result = DownloadKxProgram(box.handle, KX_MEM_FLASH2, image.data(),
                                              static_cast<uint32_t>(image.size()), KX_DOWNLOAD_STORE, "bench", 5);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (result != 0 || box.box->PeekRange(kFlash2Start, image.size()) != image) {
        std::fprintf(stderr, "%s: download failed (%s)\n", box.name.c_str(), GetKxErrorString(result, 0));
        return -1;
    }
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    const size_t size = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 16384;
    const int runs = static_cast<int>(bench::CountArgument(argc, argv, 2, bench::kDefaultRuns, 1000));
    std::vector<uint8_t> image(size);
    for (size_t i = 0; i < size; ++i) image[i] = static_cast<uint8_t>(i * 13 + 5);

    std::vector<Box> boxes;
    std::vector<std::unique_ptr<kxsim::VirtualBoxPty>> ptys;
    for (uint32_t i = 0; i < kSerialBoxes; ++i) {
        boxes.push_back({MakeBox(0x5E000000u + i), nullptr, "COM" + std::to_string(i + 1)});
        ptys.push_back(std::make_unique<kxsim::VirtualBoxPty>(boxes.back().box, kPacedBaud));
        setenv(("KXLIB_COM" + std::to_string(i + 1)).c_str(), ptys.back()->SlavePath().c_str(), 1);
    }
    kxsim::SimUsbDriver driver;
    driver.SetRecording(false);
    for (uint32_t i = 0; i < kUsbBoxes; ++i) {
        const uint32_t serial = 0x5F000000u + static_cast<uint32_t>(getpid() & 0xFFFF) * 16 + i;
        boxes.push_back({MakeBox(serial), nullptr, "usb:" + Hex8(serial)});
        driver.AddDevice(kxsim::MakeSimUsbDevice(boxes.back().box->Identity(), boxes.back().box));
    }
    KxSetUsbDriver(driver.Ops());
    if (InitKxLib() != 0 || InitKxUsbDeviceList() != 0) {
        std::fprintf(stderr, "the library did not start\n");
        return 1;
    }
    for (uint32_t i = 0; i < kSerialBoxes; ++i) {
        uint32_t error = 0;
        boxes[i].handle = OpenKxCommDevice(i + 1, KX_TAVO_IF_COM, 5, &error);
        if (error != 0) {
            std::fprintf(stderr, "COM%u: %s\n", i + 1, GetKxErrorString(error, 0));
            return 1;
        }
    }
    for (uint32_t i = 0; i < kUsbBoxes; ++i) {
        boxes[kSerialBoxes + i].handle = GetKxUsbDeviceHandle(i);
        if (const uint32_t error = OpenKxUsbDevice(boxes[kSerialBoxes + i].handle); error != 0) {
            std::fprintf(stderr, "usb:%u: %s\n", i, GetKxErrorString(error, 0));
            return 1;
        }
    }

    std::printf("%zu bytes to %u boxes (%u serial at %u baud, %u simulated USB), 8 threads of one process\n", size,
                kSerialBoxes + kUsbBoxes, kSerialBoxes, kPacedBaud, kUsbBoxes);
    std::vector<double> slowests, alls;
    for (int run = 0; run < runs; ++run) {
        double slowest = 0;
        for (const Box& box : boxes) slowest = std::max(slowest, TimeDownload(box, image));
        const Clock::time_point start = Clock::now();
        std::vector<std::future<double>> downloads;
        for (const Box& box : boxes) {
            downloads.push_back(std::async(std::launch::async, [&box, &image] { return TimeDownload(box, image); }));
        }
        bool ok = slowest > 0;
        for (auto& download : downloads) ok = download.get() > 0 && ok;
        const double all = std::chrono::duration<double>(Clock::now() - start).count();
        if (!ok) break;
        slowests.push_back(slowest);
        alls.push_back(all);
        std::printf("run %d: slowest box alone %.2f s, all %u at once %.2f s, ratio %.3f\n", run + 1, slowest,
                    kSerialBoxes + kUsbBoxes, all, all / slowest);
    }
    CloseKxLib();
    KxSetUsbDriver(nullptr);
    if (alls.empty()) return 1;
    std::printf("slowest box alone: %s; all at once: %s\n", bench::Describe(bench::SpreadOf(slowests), "s", 2).c_str(),
                bench::Describe(bench::SpreadOf(alls), "s", 2).c_str());
    std::printf("ratio all boxes / slowest box alone, pair by pair: %s (goal: at most 1.10)\n",
                bench::Describe(bench::SpreadOf(bench::PairRatios(alls, slowests)), "", 3).c_str());
    return 0;
}
