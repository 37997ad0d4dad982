// The program download's tests: one virtual box reached over each link (a
// pseudo-terminal on COM1, the simulated USB driver directly, or through a
// virtual VU Vede Vazi by radio), and what the box received, read back in
// the same shape whatever the link.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kxlib/KxLib.h"
#include "kxlib/UsbTestDevices.h"
#include "kxlib/platform/KxSleep.h"
#include "sim/SimUsbDriver.h"
#include "sim/VirtualBox.h"
#include "sim/VirtualRadioLink.h"
#include "LinksHere.h"
#include "TestBoxLine.h"

namespace download_test {

using Bytes = std::vector<uint8_t>;

// Picks both how OpenLink reaches the box and how RecordedStart and RecordedBlocks decode what it
// received: Serial and DirectUsb each have their own decoders, while Rf and RfLink share the radio
// ones.
enum class Link {
    Serial,     // Tavo Interface on COM1
    DirectUsb,  // Tavo Interface on USB
    Rf,         // Tavo Interface behind a VU Vede Vazi (type 80)
    RfLink,     // the VU Vede Vazi's own slot (type 110), reaching its first interface
};

// Names each instance of a parameterised test after its link; "Unknown" is returned only for a
// value outside the four listed.
inline std::string LinkName(const ::testing::TestParamInfo<Link>& info) {
    switch (info.param) {
    case Link::Serial: return "Serial";
    case Link::DirectUsb: return "DirectUsb";
    case Link::Rf: return "Rf";
    case Link::RfLink: return "RfLink";
    }
    return "Unknown";
}

// VendorRecords keeps only records whose radio flag equals this, so direct USB sees plain vendor
// requests and both radio links see only radio ones.
inline bool IsRadio(Link link) { return link == Link::Rf || link == Link::RfLink; }

// The channel OpenLink attaches the box on; RadioStart expects it in the high byte of each start
// packet's value.
constexpr unsigned kRadioSubChannel = 3;

// The pauses the library asked for, on a virtual clock.
inline std::vector<uint32_t>& Sleeps() {
    // A function-local static, so it outlives each fixture; OpenLink and ClearRecords empty it so
    // one test never sees another's pauses.
    static std::vector<uint32_t> sleeps;
    return sleeps;
}
// Installed as the library's sleep hook in OpenLink, it appends each requested pause in call
// order.
inline void RecordSleep(uint32_t milliseconds) { Sleeps().push_back(milliseconds); }

// The download start as the box received it.
struct StartRecord {
    uint8_t memoryBlock = 0;
    // Serial: frame bytes 2 and 3, low byte first; USB and radio: the request's index.
    uint16_t blocks = 0;
    uint8_t mode = 0;
    Bytes name;  // serial: the 80-byte field; direct USB: the data stage; radio: the 100 RF name bytes
};

// One data block as the box received it.
struct BlockRecord {
    // Serial: block bytes 2 and 3, low byte first; USB: the request's value; radio: the index of
    // the block's packets.
    uint16_t number = 0;
    Bytes data;  // 128 bytes
    // Serial: the block's last two bytes, low byte first; USB: the request's index; radio: bytes
    // 26 and 27 of the 0x86 packet.
    uint16_t crc = 0;
};

// OpenLink must run before any other member, since it creates box; CloseLink undoes it; the public
// fields give tests the box, driver, radio and handle directly.
class DownloadFixture {
public:
    // The sleep hook is set before InitKxLib and the link is opened before ClearRecords, so the
    // records a test reads begin after the open's own traffic.
    void OpenLink(Link link) {
        link_ = link;
        Sleeps().clear();
        KxSetSleepHook(&RecordSleep);
        kxsim::BoxIdentity identity = kxsim::DemoIdentity();
        // The box's first serial number is ProcessSerial(1), the radio link's is ProcessSerial(2),
        // so the two devices differ.
        identity.serialNumbers = {usbtest::ProcessSerial(1), 2, 3};
        box = std::make_shared<kxsim::VirtualBox>(identity);

        // A failed ASSERT returns from OpenLink only; the test then goes on with whatever was set
        // up so far.
        ASSERT_EQ(KxSetUsbDriver(driver.Ops()), 0u);
        ASSERT_EQ(InitKxLib(), 0u);
        switch (link) {
        case Link::Serial: OpenSerial(); break;
        case Link::DirectUsb: OpenUsb(kxsim::MakeSimUsbDevice(box->Identity(), box), 0); break;
        case Link::Rf:
        case Link::RfLink:
            radio = std::make_shared<kxsim::VirtualRadioLink>(
                usbtest::Identity("Tavo VU Vede Vazi", usbtest::ProcessSerial(2), kxsim::RadioLinkIdentity().firmwareVersion));
            radio->Attach(kRadioSubChannel, box);
            // Rf opens slot 1, the interface behind the radio link; RfLink opens slot 0, the radio
            // link itself.
            OpenUsb(kxsim::MakeSimUsbDevice(radio->Identity(), radio), link == Link::Rf ? 1 : 0);
            break;
        }
        ClearRecords();
    }

    // Closes the library before unbinding the driver and hook; KXLIB_COM1 is unset on every link,
    // though only OpenSerial sets it.
    void CloseLink() {
        CloseKxLib();
        KxSetUsbDriver(nullptr);
        KxSetSleepHook(nullptr);
        unsetenv("KXLIB_COM1");
    }

    void ClearRecords() {
        box->ClearRecords();
        driver.ClearRequests();
        Sleeps().clear();
    }

    // Nothing reached the line or the driver.
    bool NothingSent() const { return box->SerialReceived().empty() && driver.Requests().empty(); }

    // Counts how often `command` appears in the box's command log; zero when it was never
    // received.
    size_t Count(kxsim::BoxCommand command) const {
        size_t count = 0;
        for (const kxsim::BoxCommand c : box->CommandLog()) {
            count += c == command ? 1 : 0;
        }
        return count;
    }

    uint32_t Download(uint32_t memoryBlock, const Bytes& image, uint32_t mode = KX_DOWNLOAD_STORE,
                      const char* name = "Test") {
        // A null name is passed through with length 0; otherwise the length is counted up to the
        // first NUL, so "Test" gives 4.
        return DownloadKxProgram(handle, memoryBlock, image.data(), static_cast<uint32_t>(image.size()), mode, name,
                                 name ? static_cast<uint32_t>(std::char_traits<char>::length(name)) : 0);
    }

    std::optional<StartRecord> RecordedStart() const {
        // Rf and RfLink both fall to the radio decoders.
        return link_ == Link::Serial ? SerialStart() : link_ == Link::DirectUsb ? UsbStart() : RadioStart();
    }

    std::vector<BlockRecord> RecordedBlocks() const {
        return link_ == Link::Serial ? SerialBlocks() : link_ == Link::DirectUsb ? UsbBlocks() : RadioBlocks();
    }

    // The serial bytes from the download start frame on.
    Bytes SerialFromStartFrame() const {
        // Returns everything from the first 0xF3 byte on, or empty when there is none. For
        // example, received {0x10, 0xF3, 0x01} gives {0xF3, 0x01}.
        const Bytes received = box->SerialReceived();
        for (size_t i = 0; i < received.size(); ++i) {
            if (received[i] == 0xF3) {
                return Bytes(received.begin() + static_cast<std::ptrdiff_t>(i), received.end());
            }
        }
        return {};
    }

    // The vendor requests to the box or the link: direct ones, or the radio
    // ones with their sub-command in the low byte of value.
    std::vector<kxsim::VendorRecord> VendorRecords() const {
        std::vector<kxsim::VendorRecord> records;
        for (const kxsim::VendorRecord& record : box->UsbReceived()) {
            // Direct USB keeps non-radio records; Rf and RfLink keep radio records.
            if (record.radio == IsRadio(link_)) {
                records.push_back(record);
            }
        }
        return records;
    }

    Link link_ = Link::Serial;
    kxsim::SimUsbDriver driver;
    std::shared_ptr<kxsim::VirtualBox> box;
    std::shared_ptr<kxsim::VirtualRadioLink> radio;
    std::unique_ptr<testsys::BoxLine> pty;
    KxDeviceHandle handle = nullptr;

private:
    void OpenSerial() {
        pty = std::make_unique<testsys::BoxLine>(box);
        // KXLIB_COM1 is given the pseudo-terminal's slave path before port 1 is opened.
        setenv("KXLIB_COM1", pty->SlavePath().c_str(), 1);
        uint32_t error = 0;
        handle = OpenKxCommDevice(1, KX_TAVO_IF_COM, 5, &error);
        ASSERT_EQ(error, 0u);
        ASSERT_NE(handle, nullptr);
    }

    void OpenUsb(kxsim::SimUsbDeviceSpec device, uint32_t slot) {
        // The device is added before the listing, so InitKxUsbDeviceList finds it in the given
        // slot.
        driver.AddDevice(std::move(device));
        ASSERT_EQ(InitKxUsbDeviceList(), 0u);
        handle = GetKxUsbDeviceHandle(slot);
        ASSERT_NE(handle, nullptr);
        ASSERT_EQ(OpenKxUsbDevice(handle), 0u);
    }

    std::optional<StartRecord> SerialStart() const {
        const Bytes frame = SerialFromStartFrame();
        // A start frame is 85 bytes: 0xF3, memory block, block count low then high, mode, then 80
        // name bytes. Fewer bytes means no start is reported.
        if (frame.size() < 85) {
            return std::nullopt;
        }
        // Example: frame[2] = 0x03 and frame[3] = 0x01 give blocks = 0x0103 = 259.
        return StartRecord{frame[1], static_cast<uint16_t>(frame[2] | frame[3] << 8), frame[4],
                           Bytes(frame.begin() + 5, frame.begin() + 85)};
    }

    std::vector<BlockRecord> SerialBlocks() const {
        const Bytes bytes = SerialFromStartFrame();
        std::vector<BlockRecord> blocks;
        // Blocks of 134 bytes follow the 85-byte start. Each has two leading bytes that are
        // skipped, a number, 128 data bytes and a CRC; a partial tail is dropped. For example, 85
        // + 2 × 134 + 10 bytes yield 2 blocks.
        for (size_t at = 85; at + 134 <= bytes.size(); at += 134) {
            blocks.push_back({static_cast<uint16_t>(bytes[at + 2] | bytes[at + 3] << 8),
                              Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(at + 4),
                                    bytes.begin() + static_cast<std::ptrdiff_t>(at + 132)),
                              static_cast<uint16_t>(bytes[at + 132] | bytes[at + 133] << 8)});
        }
        return blocks;
    }

    std::optional<StartRecord> UsbStart() const {
        for (const kxsim::VendorRecord& r : VendorRecords()) {
            // The first host-to-device request 0x10 is the start: value's low byte is the memory
            // block, its high byte the mode, index the block count, and the data stage the name.
            if (!r.in && r.setup.request == 0x10) {
                return StartRecord{static_cast<uint8_t>(r.setup.value), r.setup.index,
                                   static_cast<uint8_t>(r.setup.value >> 8), r.data};
            }
        }
        return std::nullopt;
    }

    std::vector<BlockRecord> UsbBlocks() const {
        std::vector<BlockRecord> blocks;
        for (const kxsim::VendorRecord& r : VendorRecords()) {
            // Each host-to-device request 0x11 is one block, in the order sent.
            if (!r.in && r.setup.request == 0x11) {
                blocks.push_back({r.setup.value, r.data, r.setup.index});
            }
        }
        return blocks;
    }

    // The radio sub-command, the low byte of value.
    static uint8_t Sub(const kxsim::VendorRecord& r) { return static_cast<uint8_t>(r.setup.value); }

    std::optional<StartRecord> RadioStart() const {
        StartRecord start;
        bool seen = false;
        for (const kxsim::VendorRecord& r : VendorRecords()) {
            // Only host-to-device packets 0x80 to 0x82 make up a start.
            if (r.in || Sub(r) < 0x80 || Sub(r) > 0x82) {
                continue;
            }
            EXPECT_EQ(r.setup.value >> 8, kRadioSubChannel);
            EXPECT_EQ(r.setup.request, 0x53);
            EXPECT_EQ(r.data.size(), 34u);
            // 0x80 carries memory block and mode in its first two bytes and 32 name bytes after
            // them; 0x81 and 0x82 add 34 each, so the name is 32 + 34 + 34 = 100 bytes. A later
            // 0x80 replaces the name gathered so far.
            if (Sub(r) == 0x80) {
                seen = true;
                start.memoryBlock = r.data[0];
                start.mode = r.data[1];
                start.blocks = r.setup.index;
                start.name.assign(r.data.begin() + 2, r.data.end());
            } else {
                start.name.insert(start.name.end(), r.data.begin(), r.data.end());
            }
        }
        return seen ? std::optional<StartRecord>(start) : std::nullopt;
    }

    // Packets 0x83, 0x84, 0x85 and 0x86 of each block sent, in order.
    std::vector<BlockRecord> RadioBlocks() const {
        std::vector<BlockRecord> blocks;
        BlockRecord block;
        for (const kxsim::VendorRecord& r : VendorRecords()) {
            if (r.in || Sub(r) < 0x83 || Sub(r) > 0x86) {
                continue;
            }
            EXPECT_EQ(r.data.size(), 34u);
            block.number = r.setup.index;
            if (Sub(r) < 0x86) {
                block.data.insert(block.data.end(), r.data.begin(), r.data.end());
                continue;
            }
            block.data.insert(block.data.end(), r.data.begin(), r.data.begin() + 26);
            block.crc = static_cast<uint16_t>(r.data[26] | r.data[27] << 8);
            // The 0x86 packet's last six bytes, after the CRC, must all be zero.
            EXPECT_EQ(Bytes(r.data.begin() + 28, r.data.end()), Bytes(6, 0x00));
            blocks.push_back(block);
            block = BlockRecord{};
        }
        return blocks;
    }
};

// A test run on each link.
class DownloadLinkTest : public ::testing::TestWithParam<Link>, public DownloadFixture {
protected:
    void SetUp() override { OpenLink(GetParam()); }
    void TearDown() override { CloseLink(); }
};

// A test of one link.
template <Link kLink>
class DownloadOn : public ::testing::Test, public DownloadFixture {
protected:
    void SetUp() override {
        if (kLink == Link::Serial) KX_SKIP_WITHOUT_BOX_LINE();
        OpenLink(kLink);
    }
    void TearDown() override { CloseLink(); }
};

}  // namespace download_test
