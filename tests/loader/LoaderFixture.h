// The controller under test: a KxLoaderDlg on a recording view, with a
// virtual box on COM1 (a pseudo-terminal) and a simulated USB driver that
// tests fill with devices before the dialog starts.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "kxlib/KxLib.h"
#include "loader/ControlIds.h"
#include "loader/KxLoaderDlg.h"
#include "loader/LoaderPanels.h"
#include "loader/RecordingView.h"
#include "sim/SimUsbDriver.h"
#include "sim/VirtualBox.h"
#include "sim/platform/posix/VirtualBoxPty.h"
#include "tests/ProcessSerial.h"

namespace loadertest {

// "FEHLER bei <function>(): <name> \n<text>\n(#<code>)" as the dialog shows it.
inline std::string Report(const std::string& function, uint32_t code) {
    char value[16];
    std::snprintf(value, sizeof value, "%8X", code);
    return "FEHLER bei " + function + "(): " + GetKxErrorString(code, 0) + " \n" + GetKxErrorString(code, 1) +
           "\n(#" + value + ")";
}

// A HEX file written for one test and removed with it.
class HexFile {
public:
    explicit HexFile(const std::string& content) {
        static int serial = 0;
        path_ = (std::filesystem::temp_directory_path() /
                 ("kxloader-test-" + std::to_string(::getpid()) + "-" + std::to_string(++serial) + ".hex"))
                    .string();
        std::ofstream(path_, std::ios::binary) << content;
    }
    ~HexFile() { std::filesystem::remove(path_); }
    HexFile(const HexFile&) = delete;
    HexFile& operator=(const HexFile&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// One record ":LLAAAATT<data>CC" with its CR LF.
inline std::string HexRecord(uint8_t type, uint16_t offset, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> bytes{static_cast<uint8_t>(data.size()), static_cast<uint8_t>(offset >> 8),
                               static_cast<uint8_t>(offset), type};
    bytes.insert(bytes.end(), data.begin(), data.end());
    uint8_t sum = 0;
    for (uint8_t b : bytes) sum = static_cast<uint8_t>(sum + b);
    bytes.push_back(static_cast<uint8_t>(-sum));
    std::string line = ":";
    char pair[3];
    for (uint8_t b : bytes) {
        std::snprintf(pair, sizeof pair, "%02X", b);
        line += pair;
    }
    return line + "\r\n";
}

// The bytes of such an image: 0, 1, 2 ...
inline std::vector<uint8_t> HexImageBytes(uint32_t size) {
    std::vector<uint8_t> bytes(size);
    for (uint32_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i);
    return bytes;
}

// An image of `size` bytes (values 0, 1, 2 ...) from `address` on, in data
// records of up to 16 bytes, with the extended linear addresses it needs.
inline std::string HexImageText(uint32_t address, uint32_t size) {
    std::string text;
    uint32_t linear = 0xFFFFFFFF;
    for (uint32_t done = 0; done < size;) {
        const uint32_t at = address + done;
        if (at >> 16 != linear) {
            linear = at >> 16;
            text += HexRecord(4, 0, {static_cast<uint8_t>(linear >> 8), static_cast<uint8_t>(linear)});
        }
        uint32_t chunk = std::min<uint32_t>({16, size - done, 0x10000 - (at & 0xFFFF)});
        std::vector<uint8_t> data;
        for (uint32_t i = 0; i < chunk; ++i) data.push_back(static_cast<uint8_t>(done + i));
        text += HexRecord(0, static_cast<uint16_t>(at), data);
        done += chunk;
    }
    return text + HexRecord(1, 0, {});
}

// Identity of a box on USB as the simulated driver reports it.
inline kxsim::SimUsbIdentity UsbIdentity(const std::string& deviceName, const std::string& serialText,
                                         uint32_t firmwareVersion) {
    kxsim::SimUsbIdentity identity;
    identity.deviceName = deviceName;
    identity.serialText = serialText;
    identity.firmwareVersion = firmwareVersion;
    identity.firmwareText = kxsim::FirmwareText(firmwareVersion);
    return identity;
}

// The same under a serial number of this test process, for a box the test
// opens: the device lock that an open takes is named after the listed number
// and holds for the whole machine, so tests running side by side must not
// share one.  The box behind still answers the identification with its own.
inline kxsim::SimUsbIdentity OwnUsbIdentity(const std::string& deviceName, uint32_t firmwareVersion) {
    return UsbIdentity(deviceName, usbtest::SerialText(usbtest::ProcessSerial()), firmwareVersion);
}

// The display of a dialog without a device.
inline void ExpectNoDeviceShown(const RecordingView& view) {
    EXPECT_EQ(view.Text(ctl::DeviceTypeText), "--- ");
    EXPECT_EQ(view.Text(ctl::SerialNumberText), "---");
    EXPECT_EQ(view.Text(ctl::FirmwareText), "---  ");
    EXPECT_FALSE(view.Enabled(ctl::MemoryBlocksGroup));
    EXPECT_FALSE(view.Enabled(ctl::ReadHexFile));
}

class LoaderTest : public testing::Test {
protected:
    void SetUp() override {
        com1 = std::make_unique<kxsim::VirtualBoxPty>(box);
        ::setenv("KXLIB_COM1", com1->SlavePath().c_str(), 1);
        // The other ports lead nowhere, whatever this machine has.
        ::setenv("KXLIB_COM2", "/nonexistent/kxloader-com2", 1);
        ::setenv("KXLIB_COM3", "/nonexistent/kxloader-com3", 1);
        ::setenv("KXLIB_COM4", "/nonexistent/kxloader-com4", 1);
        // Without the simulated driver: no USB support, not this machine's boxes.
        ::setenv("KXLIB_USB_DRIVER", "none", 1);
    }

    void TearDown() override {
        dialog.reset();
        CloseKxLib();
        KxSetUsbDriver(nullptr);
        ::unsetenv("KXLIB_USB_DRIVER");
    }

    // Starts the dialog; with USB unless told otherwise.
    void StartDialog(bool withUsb = true) {
        ASSERT_EQ(KxSetUsbDriver(withUsb ? usb.Ops() : nullptr), 0u);
        dialog = std::make_unique<KxLoaderDlg>(view);
        dialog->StartUp();
    }

    // A box on USB behind the simulated driver.
    size_t AddUsbBox(std::shared_ptr<kxsim::VendorTarget> target, const kxsim::SimUsbIdentity& identity) {
        return usb.AddDevice(kxsim::MakeSimUsbDevice(identity, std::move(target)));
    }

    // The user clicks a control: only a visible, enabled one gives an event; a
    // radio button is checked by the toolkit before its event.
    void Click(int id) {
        ASSERT_TRUE(view.Visible(id) && view.Enabled(id)) << "control " << id << " cannot be clicked";
        for (int radio : panels::ConnectionRadios) {
            if (radio == id) view.CheckRadio(id);
        }
        if (id == ctl::Autostart) {
            view.SetChecked(id, !view.Checked(id));
            return;
        }
        ASSERT_TRUE(dialog->OnCommand(id));
    }

    void SelectLine(int index) {
        ASSERT_TRUE(view.Visible(ctl::DeviceList) && view.Enabled(ctl::DeviceList));
        view.SelectLine(index);
        dialog->OnCommand(ctl::DeviceList);
    }

    // Connects the box on COM1 and expects it accepted without a message.
    void ConnectCom1() {
        Click(ctl::Com1);
        ASSERT_EQ(view.messages, std::vector<std::string>{});
        ASSERT_NE(dialog->State().deviceHandle, nullptr);
    }

    std::vector<std::string> TakeMessages() {
        std::vector<std::string> shown;
        shown.swap(view.messages);
        return shown;
    }

    std::shared_ptr<kxsim::VirtualBox> box = std::make_shared<kxsim::VirtualBox>();
    std::unique_ptr<kxsim::VirtualBoxPty> com1;
    kxsim::SimUsbDriver usb;
    RecordingView view;
    std::unique_ptr<KxLoaderDlg> dialog;
};

}  // namespace loadertest
