// The simulated driver module with its devices in a directory: a test plugs
// boxes into a program it runs, and pulls them out, by files.
#include <stdio.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kxlib/UsbLibFixture.h"
#include "sim/SimUsbDirectory.h"
#include "ChildProcess.h"
#include "tests/TempDir.h"

namespace {

using usbtest::ProcessSerial;
using usbtest::SerialText;

// Puts a device file in place whole, as the directory asks.
void Plug(const TempDir& dir, const std::string& name, const std::string& content) {
    // The file is written under a dot name first and then renamed, so the directory only ever
    // holds it whole; a dot name is not yet a device, as file ".h" below shows.
    dir.Write("." + name, content);
    ASSERT_EQ(rename(dir.Path("." + name).c_str(), dir.Path(name).c_str()), 0);
}

// One listing the helper printed: its first line and a line per device.
std::vector<std::string> ReadListing(ChildProcess& helper) {
    std::vector<std::string> lines{helper.ReadLine()};
    // The device count is the last word of the first line: for "00000000 00000000 3", rfind(' ')
    // finds the blank before "3", so three device lines follow.
    const size_t count = std::stoul(lines[0].substr(lines[0].rfind(' ') + 1));
    for (size_t i = 0; i < count; ++i) lines.push_back(helper.ReadLine());
    return lines;
}

TEST(UsbDeviceDirectory, ProgramSeesBoxesComeAndGo) {
    TempDir dir;
    const std::string box = SerialText(ProcessSerial(0));
    const std::string link = SerialText(ProcessSerial(1));
    Plug(dir, "box", "serial=" + box + "\n");
    // The variables are set only while the helper starts, so it takes the simulated driver and
    // this directory, and are unset at once so later tests in this process do not see them.
    setenv("KXLIB_USB_DRIVER", "sim", 1);
    setenv(kxsim::kSimUsbDirectoryVariable, dir.Path("").c_str(), 1);
    ChildProcess helper({KX_USB_OPEN_HELPER, "--watch", "2"});
    unsetenv("KXLIB_USB_DRIVER");
    unsetenv(kxsim::kSimUsbDirectoryVariable);

    // At first only the box file exists, so the listing holds one device.
    EXPECT_EQ(ReadListing(helper), (std::vector<std::string>{"00000000 00000000 1",
                                                             "60|Tavo Interface|" + box + "|1.58.0.03"}));
    // The link file makes two devices: the link itself and the box behind it on radio sub-channel
    // 3, hence a count of 3.
    Plug(dir, "link", "name=Tavo VU Vede Vazi\nserial=" + link + "\nradio=3:12AB0303\n");
    EXPECT_EQ(helper.ReadLine(), "change 00000000");
    EXPECT_EQ(ReadListing(helper), (std::vector<std::string>{"00000000 00000000 3",
                                                             "60|Tavo Interface|" + box + "|1.58.0.03",
                                                             "110|Tavo VU Vede Vazi|" + link + "|0.50.0.01",
                                                             "80|Tavo Interface (RF:3)|12AB0303|1.58.0.03"}));
    // Removing the file pulls the box out; the link and its radio box stay listed.
    ASSERT_EQ(remove(dir.Path("box").c_str()), 0);
    EXPECT_EQ(helper.ReadLine(), "change 00000000");
    EXPECT_EQ(ReadListing(helper), (std::vector<std::string>{"00000000 00000000 2",
                                                             "110|Tavo VU Vede Vazi|" + link + "|0.50.0.01",
                                                             "80|Tavo Interface (RF:3)|12AB0303|1.58.0.03"}));
    // After the two changes, the helper is expected to end by itself with status 0.
    EXPECT_EQ(helper.Wait(), 0);
}

// What a device file makes, and files that make none.
class UsbDeviceFileTest : public UsbLibTest {};

TEST_F(UsbDeviceFileTest, EachFileIsOneDevice) {
    TempDir dir;
    const struct {
        const char* file;
        std::string content;
    } files[] = {
        {"a", "# a box with the defaults\nserial=" + SerialText(ProcessSerial(0)) + "\n"},
        {"b", "name=Tavo I/O-Extension\r\nserial=" + SerialText(ProcessSerial(1)) + "\r\nfirmware=1.60.2.07\r\n"},
        {"c", "name=Tavo-Interface \nserial=" + SerialText(ProcessSerial(2)) + "\n"},  // the blank belongs to the name
        {"d", "name=Tavo VU Vede Vazi\nserial=" + SerialText(ProcessSerial(3)) + "\nradio=5:12AB0505,2:12AB0202\n"},
        {"e", "name=Tavo Interface\n"},                   // no serial number
        {"f", "serial=12AB34CD\ncolour=blue\n"},          // a key it does not know
        {"g", "serial=12AB34CD\nradio=9:12AB0909\n"},     // no sub-channel 9
        {".h", "serial=" + SerialText(ProcessSerial(4))},  // not in place yet
    };
    // These files are written directly, without the dot-name step, because the library starts only
    // after all of them exist.
    for (const auto& f : files) dir.Write(f.file, f.content);
    kxsim::SimUsbDirectory devices(driver, dir.Path(""));
    driver.SetDeviceSource(&devices);
    StartAndList();
    std::vector<std::string> listed;
    for (uint32_t i = 0; i < GetKxUsbDeviceCount(); ++i) {
        KxDeviceHandle handle = GetKxUsbDeviceHandle(i);
        listed.push_back(std::to_string(GetKxDeviceTyp(handle)) + "|" + GetKxSerialNumberText(handle) + "|" +
                         GetKxFirmwareText(handle));
    }
    // Only files a to d make devices: e has no serial number, f has an unknown key, g names a
    // sub-channel 9 that does not exist, and .h is not in place. File d gives the link and then
    // its radio boxes, with sub-channel 2 before 5 even though the file names 5 first.
    EXPECT_EQ(listed, (std::vector<std::string>{
                          "60|" + SerialText(ProcessSerial(0)) + "|1.58.0.03",
                          "90|" + SerialText(ProcessSerial(1)) + "|1.60.2.07",
                          "60|" + SerialText(ProcessSerial(2)) + "|1.58.0.03",
                          "110|" + SerialText(ProcessSerial(3)) + "|0.50.0.01",
                          "80|12AB0202|1.58.0.03",
                          "80|12AB0505|1.58.0.03",
                      }));
    // The library is closed before the source is cleared and before `devices` goes out of scope,
    // because the driver still points at it.
    CloseKxLib();
    driver.SetDeviceSource(nullptr);
}

}  // namespace
