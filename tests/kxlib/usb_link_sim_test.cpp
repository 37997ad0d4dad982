// The USB driver link over the simulated driver: what reaches the driver, a
// request that completes later, and a device that has gone.
#include <sys/eventfd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <vector>

#include "kxlib/KxUsbLink.h"
#include "kxlib/UsbLibFixture.h"

namespace {

using usbtest::Device;
using usbtest::ProcessSerial;

// Each test gets one device named as a VU Vede Vazi with the newer link firmware and a started
// library, but no listing; the tests talk to the driver through its ops directly.
class UsbLinkSimTest : public UsbLibTest {
protected:
    void SetUp() override {
        std::shared_ptr<usbtest::FakeBox> link;
        driver.AddDevice(Device("Tavo VU Vede Vazi", ProcessSerial(0), usbtest::kLinkFirmware044, &link));
        Start();
    }

    // The path of driver device 0 is opened straight through the driver's ops; overlapped selects
    // a handle whose requests may complete later, and a failed open leaves the handle null.
    KxUsbHandle OpenPath(bool overlapped) {
        KxUsbHandle handle = nullptr;
        const KxUsbDriverOps* ops = driver.Ops();
        EXPECT_EQ(ops->openPath(ops->context, driver.DevicePath(0).c_str(), overlapped, &handle), 0u);
        return handle;
    }
};

TEST_F(UsbLinkSimTest, RadioRequestRecordReachesTheDriverByteForByte) {
    KxUsbHandle handle = OpenPath(false);
    // 3 << 8 | 0x10 is 0x0310: sub-channel 3 in the high byte and sub-command 0x10 in the low,
    // stored low byte first at bytes 14 and 15.
    const KxVendorRequest request = MakeKxVendorRequest(KX_RF_REQ_MID, 3 << 8 | 0x10, 0);
    uint8_t reply[35] = {};
    uint32_t bytes = 0;
    KxUsbIoctl(handle, nullptr, KX_IOCTL_VENDOR_IN, request.data(), 18, reply, sizeof reply, &bytes);
    const auto requests = driver.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].input, (std::vector<uint8_t>{0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                       0x00, 0x00, 0x00, 0x52, 0x10, 0x03, 0x00, 0x00}));
    EXPECT_EQ(requests[0].outputSize, 35u);
}

TEST_F(UsbLinkSimTest, RequestCompletingLaterIsWaitedForWithItsByteCount) {
    KxUsbHandle pipe = OpenPath(true);
    KxUsbOverlapped overlapped{};
    overlapped.eventFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // The event is non-blocking, so the read below fails instead of hanging if completion never
    // signals it.
    ASSERT_GT(overlapped.eventFd, 0);
    driver.SetCompleteLater(true);
    uint8_t reply[12] = {};
    uint32_t bytes = 0;
    EXPECT_EQ(KxUsbIoctl(pipe, &overlapped, KX_IOCTL_GET_DRIVER_VERSION, nullptr, 0, reply, sizeof reply, &bytes), 0u);
    EXPECT_EQ(bytes, 12u);
    // The reply's first two bytes, read low byte first, give 0x0200.
    EXPECT_EQ(reply[0] | reply[1] << 8, 0x0200);
    uint64_t signals = 0;
    EXPECT_EQ(read(overlapped.eventFd, &signals, sizeof signals), 8);  // completion signalled the event
    close(overlapped.eventFd);
}

TEST_F(UsbLinkSimTest, DriverErrorsArePassedOnUnchanged) {
    KxUsbHandle handle = OpenPath(false);
    uint8_t descriptor[18] = {};
    const uint8_t stringIndexMissing[8] = {0, 0, 0, 0, 3, 9, 0, 0};
    uint32_t bytes = 99;
    EXPECT_EQ(KxUsbIoctl(handle, nullptr, KX_IOCTL_GET_DESCRIPTOR, stringIndexMissing, 8, descriptor, 18, &bytes),
              KXLIB_ERR_STALL_PID);
    // A failed request sets the byte count to 0, overwriting the 99 preset.
    EXPECT_EQ(bytes, 0u);
    driver.Unplug(0);
    // A handle opened before the unplug now gets not-present from the driver.
    EXPECT_EQ(KxUsbIoctl(handle, nullptr, KX_IOCTL_UNCONFIGURE, nullptr, 0, nullptr, 0, nullptr),
              KXLIB_ERR_DEVICE_NOT_PRESENT);
    EXPECT_EQ(KxUsbIoctl(nullptr, nullptr, KX_IOCTL_UNCONFIGURE, nullptr, 0, nullptr, 0, nullptr),
              KXLIB_ERR_DEVICE_NOT_OPEN);
}

}  // namespace
