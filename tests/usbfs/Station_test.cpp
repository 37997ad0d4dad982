// kxload station on the emulated USB under the real libusb: it hears of a box
// plugged in through libusb's hotplug events, programs it once, and again
// when it is pulled out and plugged in anew.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "usbfs/UsbfsFixture.h"

#ifdef KXLOAD_PATH

namespace {

constexpr uint32_t kFlash2 = 0x50000;

// The station's lines until one holds `what`; all of them.
std::string LinesUntil(ChildProcess& station, const std::string& what) {
    std::string lines;
    for (std::string line = station.ReadLine(); !line.empty(); line = station.ReadLine()) {
        lines += line + "\n";
        if (line.find(what) != std::string::npos) break;
    }
    return lines;
}

TEST_F(UsbfsLibTest, KxloadStationProgramsEachBoxAsItIsPluggedIn) {
    char pattern[] = "/tmp/kx-usbfs-station-XXXXXX";
    const std::string dir = mkdtemp(pattern);
    std::vector<uint8_t> image(700);
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 29 + 3);
    std::ofstream(dir + "/image.bin", std::ios::binary).write(reinterpret_cast<const char*>(image.data()),
                                                              static_cast<std::streamsize>(image.size()));
    const std::string hex = dir + "/image.hex";
    ASSERT_EQ(std::system(("srec_cat '" + dir + "/image.bin' -binary -offset 0x50000 -o '" + hex + "' -intel").c_str()),
              0);

    ChildProcess station({"env", "KXLIB_COM1=/nonexistent", "KXLIB_COM2=/nonexistent", "KXLIB_COM3=/nonexistent",
                          "KXLIB_COM4=/nonexistent", KXLOAD_PATH, "station", hex, "--only", "usb", "--verify"});
    struct EndsWithTheTest {  // a failed check leaves the station running: end it
        ChildProcess& station;
        ~EndsWithTheTest() { station.Signal(SIGKILL); }
    } endsWithTheTest{station};
    ASSERT_NE(LinesUntil(station, "waiting for boxes").find("waiting for boxes"), std::string::npos);

    const std::string serial = usbtest::SerialText(usbtest::ProcessSerial());
    const std::string served = serial + "  verified";
    std::shared_ptr<kxsim::VirtualBox> first;
    const size_t plugged = AddBox({1, 1, 2}, &first);
    std::string lines = LinesUntil(station, served);
    ASSERT_NE(lines.find("usb:" + serial + "   usb     plugged in, downloading"), std::string::npos) << lines;
    ASSERT_NE(lines.find(served), std::string::npos) << lines;
    EXPECT_TRUE(first->PeekRange(kFlash2, image.size()) == image);

    testbed.Unplug(plugged);
    lines = LinesUntil(station, "pulled out");
    ASSERT_NE(lines.find("usb:" + serial + "   usb     pulled out"), std::string::npos) << lines;
    std::shared_ptr<kxsim::VirtualBox> again;
    AddBox({1, 1, 3}, &again);  // the same box, a new device number
    lines = LinesUntil(station, served);
    ASSERT_NE(lines.find(served), std::string::npos) << lines;
    EXPECT_TRUE(again->PeekRange(kFlash2, image.size()) == image);

    station.Signal(SIGINT);
    const std::string summary = station.ReadAll();
    EXPECT_EQ(station.Wait(), 130) << summary;
    EXPECT_NE(summary.find("2 box(es) served: 2 ok, 0 failed"), std::string::npos) << summary;
    std::filesystem::remove_all(dir);
}

}  // namespace

#endif
