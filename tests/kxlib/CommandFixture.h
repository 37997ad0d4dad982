// The library connected to a virtual box over one of its three links: a
// pseudo-terminal as COM1, the box on the simulated USB driver, or the box on
// radio sub-channel 3 behind a virtual VU Vede Vazi.  The pauses of the radio
// protocol run on a virtual clock: they are recorded, not slept.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "kxlib/KxLib.h"
#include "kxlib/platform/KxSleep.h"
#include "sim/DemoBox.h"
#include "sim/SimUsbDriver.h"
#include "LinksHere.h"
#include "TestBoxLine.h"
#include "sim/VirtualRadioLink.h"

namespace cmdtest {

enum class Link { Serial, DirectUsb, Rf };

inline std::string LinkName(Link link) {
    switch (link) {
    case Link::Serial:
        return "Serial";
    case Link::DirectUsb:
        return "DirectUsb";
    case Link::Rf:
        return "Rf";
    }
    return "Unknown";
}

inline std::string LinkTestName(const ::testing::TestParamInfo<Link>& info) {
    return LinkName(info.param);
}

inline void PrintTo(Link link, std::ostream* out) {
    *out << LinkName(link);
}

inline const auto kAllLinks = LinksHere({Link::Serial, Link::DirectUsb, Link::Rf});
inline const auto kOwnLinks = LinksHere({Link::Serial, Link::DirectUsb});

constexpr unsigned kRfSubChannel = 3;

// The pauses the library asked for, in order.
inline std::vector<uint32_t>& Pauses() {
    static std::vector<uint32_t> pauses;
    return pauses;
}

inline void RecordPause(uint32_t milliseconds) {
    Pauses().push_back(milliseconds);
}

// Serial numbers of this process: USB devices are locked by names made of
// them, so test processes running side by side never meet.
inline uint32_t ProcessSerial(uint32_t n) {
    return 0x40000000u + (static_cast<uint32_t>(getpid()) << 2) + n;
}

inline std::string HexText(uint32_t serial) {
    char text[16];
    std::snprintf(text, sizeof text, "%8.8X", serial);
    return text;
}

// A box of the demo kind (Flash 1 holds the demo program) with serial numbers
// of this process.
inline std::shared_ptr<kxsim::VirtualBox> MakeTestBox(uint32_t firmware = 0x013A0003,
                                                      kxsim::BoxKind kind = kxsim::BoxKind::TavoInterface) {
    kxsim::BoxIdentity identity = kxsim::DemoIdentity();
    identity.kind = kind;
    identity.firmwareVersion = firmware;
    identity.serialNumbers[0] = ProcessSerial(1);
    return kxsim::MakeDemoBox(identity);
}

// Puts 64 counting bytes (first, first + 1, ...) into the box's memory at
// `address` and returns them.
inline std::vector<uint8_t> PokeCountingBytes(kxsim::VirtualBox& box, uint32_t address, uint8_t first) {
    std::vector<uint8_t> bytes(64);
    for (uint32_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<uint8_t>(first + i);
        box.Poke(address + i, bytes[i]);
    }
    return bytes;
}

// The USB device of a box (or a radio link) as the simulated driver offers it.
inline kxsim::SimUsbDeviceSpec UsbDeviceOf(const kxsim::BoxIdentity& identity,
                                           std::shared_ptr<kxsim::VendorTarget> target) {
    return kxsim::MakeSimUsbDevice({identity.deviceName, HexText(identity.serialNumbers[0]),
                                    kxsim::FirmwareText(identity.firmwareVersion),
                                    identity.firmwareVersion},
                                   std::move(target));
}

// One connection of the library to a box.
class BoxConnection {
public:
    ~BoxConnection() { Close(); }

    // Initialises the library and opens the box over `link`.
    void Open(Link link, std::shared_ptr<kxsim::VirtualBox> theBox, uint32_t serialType = KX_TAVO_IF_COM) {
        CloseKxLib();
        KxSetSleepHook(RecordPause);
        ASSERT_EQ(KxSetUsbDriver(driver.Ops()), 0u);
        ASSERT_EQ(InitKxLib(), 0u);
        Attach(link, std::move(theBox), serialType);
    }

    // Opens a box over `link` in the initialised library: as serial type 70
    // (or `serialType`) on COM1, as the direct USB device, or as the
    // interface behind a radio link.  Afterwards the box's records are empty.
    void Attach(Link link, std::shared_ptr<kxsim::VirtualBox> theBox, uint32_t serialType = KX_TAVO_IF_COM) {
        box = std::move(theBox);
        switch (link) {
        case Link::Serial:
            OpenSerial(serialType);
            break;
        case Link::DirectUsb:
            usbDevice = driver.AddDevice(UsbDeviceOf(box->Identity(), box));
            OpenUsb(0);
            break;
        case Link::Rf: {
            kxsim::BoxIdentity linkIdentity = kxsim::RadioLinkIdentity();
            linkIdentity.serialNumbers[0] = ProcessSerial(2);
            radio = std::make_shared<kxsim::VirtualRadioLink>(linkIdentity);
            radio->Attach(kRfSubChannel, box);
            usbDevice = driver.AddDevice(UsbDeviceOf(linkIdentity, radio));
            OpenUsb(1);  // the interface follows its link in the list
            ASSERT_EQ(GetKxDeviceTyp(handle), KX_TAVO_IF_OVER_RF);
            break;
        }
        }
        ClearRecords();
    }

    void Close() {
        CloseKxLib();
        KxSetUsbDriver(nullptr);
        KxSetSleepHook(nullptr);
        pty.reset();
        unsetenv("KXLIB_COM1");
    }

    void ClearRecords() {
        box->ClearRecords();
        if (radio) {
            radio->ClearRecords();
        }
        Pauses().clear();
    }

    std::shared_ptr<kxsim::VirtualBox> box;
    std::unique_ptr<testsys::BoxLine> pty;
    std::shared_ptr<kxsim::VirtualRadioLink> radio;
    kxsim::SimUsbDriver driver;
    size_t usbDevice = 0;
    KxDeviceHandle handle = nullptr;

private:
    void OpenSerial(uint32_t serialType) {
        pty = std::make_unique<testsys::BoxLine>(box);
        setenv("KXLIB_COM1", pty->SlavePath().c_str(), 1);
        uint32_t error = 1;
        handle = OpenKxCommDevice(1, serialType, 5, &error);
        ASSERT_EQ(error, 0u);
        ASSERT_NE(handle, nullptr);
    }

    void OpenUsb(uint32_t index) {
        ASSERT_EQ(InitKxUsbDeviceList(), 0u);
        handle = GetKxUsbDeviceHandle(index);
        ASSERT_NE(handle, nullptr);
        ASSERT_EQ(OpenKxUsbDevice(handle), 0u);
    }
};

// A test run once per link.
class CommandTest : public ::testing::TestWithParam<Link> {
protected:
    void SetUp() override { Connect(MakeTestBox()); }

    // A fresh connection to `box` (the previous one closed first).
    void Connect(std::shared_ptr<kxsim::VirtualBox> box) {
        connection.reset();
        connection = std::make_unique<BoxConnection>();
        connection->Open(GetParam(), std::move(box));
        ASSERT_NE(connection->handle, nullptr);
    }

    kxsim::VirtualBox& Box() { return *connection->box; }
    KxDeviceHandle Handle() const { return connection->handle; }
    bool OverRadio() const { return GetParam() == Link::Rf; }

    std::unique_ptr<BoxConnection> connection;
};

}  // namespace cmdtest
