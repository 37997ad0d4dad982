// How long one OpenKxCommDevice takes against a virtual box that answers at
// once: the port opened and set up, the box identified, its device
// information read, and the port closed again.  Each run is shown next to
// the bytes that crossed the line and the time those bytes need on a real
// wire, so any waiting beyond the exchange itself stands out.
//
//   serial_open_bench [opens per case, default 200]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/BenchStats.h"
#include "kxlib/KxLib.h"
#include "sim/VirtualBox.h"
#include "sim/platform/posix/VirtualBoxPty.h"

namespace {

struct Case {
    const char* what;
    kxsim::BoxKind kind;
    uint32_t deviceType;
    unsigned baud;          // line rate the library sets for this type
    size_t replyBytes;      // bytes the box sends back in one open
    bool paced;             // the virtual line as slow as a real one
};

double Percentile90(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() * 9 / 10];
}

bool RunCase(const Case& c, int opens)
{
    kxsim::BoxIdentity identity = kxsim::DemoIdentity();
    identity.kind = c.kind;
    auto box = std::make_shared<kxsim::VirtualBox>(identity);
    kxsim::VirtualBoxPty line(box, c.paced ? c.baud : 0);
    setenv("KXLIB_COM1", line.SlavePath().c_str(), 1);

    std::vector<double> millis;
    size_t sentBytes = 0;
    for (int i = 0; i < opens; ++i) {
        box->ClearRecords();
        uint32_t error = 0;
        const auto start = std::chrono::steady_clock::now();
        const KxDeviceHandle handle = OpenKxCommDevice(1, c.deviceType, 5, &error);
        const auto end = std::chrono::steady_clock::now();
        if (!handle || error != 0) {
            std::fprintf(stderr, "%s: open %d failed: %s (#%08X)\n", c.what, i, GetKxErrorString(error, 0),
                         unsigned(error));
            return false;
        }
        CloseAllKxDevices();
        millis.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        sentBytes = box->SerialReceived().size();
    }
    const double wireMs = double(sentBytes + c.replyBytes) * 10.0 * 1000.0 / c.baud;
    std::printf("%-34s %s, p90 %.3f ms | bytes %2zu sent + %2zu received, %6.2f ms on a %u-baud wire\n", c.what,
                bench::Describe(bench::SpreadOf(millis), "ms").c_str(), Percentile90(millis), sentBytes,
                c.replyBytes, wireMs, c.baud);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const int opens = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    InitKxLib();
    // Replies: Tavo answer 5 + device information 14; LIM answers 1 + 1 + 14.
    const Case cases[] = {
        {"Tavo Interface (70), instant line", kxsim::BoxKind::TavoInterface, KX_TAVO_IF_COM, 38400, 19, false},
        {"Tavo Interface (70), paced line", kxsim::BoxKind::TavoInterface, KX_TAVO_IF_COM, 38400, 19, true},
        {"LIM mode (50), instant line", kxsim::BoxKind::TavoInterfaceLim, KX_TAVO_IF_LIM, 9600, 16, false},
        {"LIM mode (50), paced line", kxsim::BoxKind::TavoInterfaceLim, KX_TAVO_IF_LIM, 9600, 16, true},
    };
    std::printf("one OpenKxCommDevice with identification, %d opens per case\n", opens);
    bool ok = true;
    for (const Case& c : cases) {
        ok = RunCase(c, opens) && ok;
    }
    CloseKxLib();
    return ok ? 0 : 1;
}
