// The USB driver link: the vendor request record and KxUsbIoctl against a
// scripted driver.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "FrameTestSupport.h"
#include "kxlib/KxUsbLink.h"

namespace {

using namespace frame_test;

using UsbLinkTest = KxLibTest;

TEST(VendorRequest, RecordIsLittleEndianAndPacked) {
    // Request 0x52 to the interface on radio sub-channel 3, sub-command 0x10.
    const KxVendorRequest record = MakeKxVendorRequest(KX_RF_REQ_MID, 0x0310, 0);
    const KxVendorRequest expected = {0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00,
                                      0x00, 0x00, 0x00, 0x00, 0x52, 0x10, 0x03, 0x00, 0x00};
    EXPECT_EQ(record, expected);

    // Wide values show each 16-bit field stored low byte first: 0xBEEF gives EF BE at bytes 14 and
    // 15, 0xCAFE gives FE CA at bytes 16 and 17.
    const KxVendorRequest wide = MakeKxVendorRequest(0xFF, 0xBEEF, 0xCAFE);
    EXPECT_EQ(wide[13], 0xFF);
    EXPECT_EQ(wide[14], 0xEF);
    EXPECT_EQ(wide[15], 0xBE);
    EXPECT_EQ(wide[16], 0xFE);
    EXPECT_EQ(wide[17], 0xCA);
}

TEST_F(UsbLinkTest, RequestReachesTheDriverUnchanged) {
    ASSERT_EQ(InitWithFakeDriver(), 0u);
    fake.answers[KX_IOCTL_VENDOR_IN] = {.result = 0, .bytes = 43};
    const KxVendorRequest record = MakeKxVendorRequest(KX_RF_REQ_LONG, 0x0105, 7);
    uint8_t reply[43];
    uint32_t bytes = 0;
    EXPECT_EQ(KxUsbIoctl(FakeHandle(9), nullptr, KX_IOCTL_VENDOR_IN, record.data(), record.size(), reply,
                         sizeof reply, &bytes),
              0u);
    EXPECT_EQ(bytes, 43u);
    ASSERT_EQ(fake.requests.size(), 1u);
    EXPECT_EQ(fake.requests[0].handle, FakeHandle(9));
    EXPECT_EQ(fake.requests[0].code, KX_IOCTL_VENDOR_IN);
    EXPECT_EQ(fake.requests[0].input, std::vector<uint8_t>(record.begin(), record.end()));
    // The driver answered at once, so nothing was waited for.
    EXPECT_EQ(fake.waits, 0);
}

TEST_F(UsbLinkTest, PendingRequestIsWaitedForWithItsFinalByteCount) {
    ASSERT_EQ(InitWithFakeDriver(), 0u);
    // The driver first reports pending; KxUsbIoctl then waits on the overlapped record and returns
    // the completion's status and byte count, here 0 and 35.
    fake.answers[KX_IOCTL_VENDOR_IN] = {
        .result = KX_SYSERR_IO_PENDING, .bytes = 0, .completeStatus = 0, .completeBytes = 35};
    KxUsbOverlapped overlapped{};
    uint32_t bytes = 0;
    uint8_t reply[35];
    EXPECT_EQ(KxUsbIoctl(FakeHandle(3), &overlapped, KX_IOCTL_VENDOR_IN, nullptr, 0, reply, sizeof reply, &bytes),
              0u);
    EXPECT_EQ(bytes, 35u);
    EXPECT_EQ(fake.waits, 1);

    // A pending request that then fails gives the failure of its completion.
    fake.answers[KX_IOCTL_VENDOR_IN].completeStatus = KXLIB_ERR_CANCELED;
    fake.answers[KX_IOCTL_VENDOR_IN].completeBytes = 2;
    EXPECT_EQ(KxUsbIoctl(FakeHandle(3), &overlapped, KX_IOCTL_VENDOR_IN, nullptr, 0, reply, sizeof reply, &bytes),
              KXLIB_ERR_CANCELED);
    EXPECT_EQ(bytes, 2u);
}

TEST_F(UsbLinkTest, FailuresAreHandedOnUnchangedWithTheirByteCount) {
    ASSERT_EQ(InitWithFakeDriver(), 0u);
    // Pending is in the list on purpose: without an overlapped record it is handed back like any
    // other failure.
    for (uint32_t failure : {KXLIB_ERR_DEVICE_NOT_PRESENT, uint32_t{KX_SYSERR_ACCESS_DENIED}, KXLIB_ERR_STALL_PID,
                             uint32_t{KX_SYSERR_IO_PENDING}}) {
        fake.answers[KX_IOCTL_VENDOR_OUT] = {.result = failure, .bytes = 7};
        uint32_t bytes = 99;
        // Without an overlapped record nothing is waited for.
        EXPECT_EQ(KxUsbIoctl(FakeHandle(1), nullptr, KX_IOCTL_VENDOR_OUT, nullptr, 0, nullptr, 0, &bytes), failure);
        // The driver's byte count is passed on even when the request fails.
        EXPECT_EQ(bytes, 7u) << failure;
    }
    EXPECT_EQ(fake.waits, 0);
    // A null byte-count pointer is accepted and the result is still returned.
    EXPECT_EQ(KxUsbIoctl(FakeHandle(1), nullptr, KX_IOCTL_VENDOR_OUT, nullptr, 0, nullptr, 0, nullptr),
              uint32_t{KX_SYSERR_IO_PENDING});
}

TEST_F(UsbLinkTest, NullHandleAnswersAtOnceWithoutTheDriver) {
    ASSERT_EQ(InitWithFakeDriver(), 0u);
    uint32_t bytes = 5;
    // A null handle is turned away before the driver is called, and the byte count keeps its 5.
    EXPECT_EQ(KxUsbIoctl(nullptr, nullptr, KX_IOCTL_VENDOR_IN, nullptr, 0, nullptr, 0, &bytes),
              KXLIB_ERR_DEVICE_NOT_OPEN);
    EXPECT_EQ(bytes, 5u);
    EXPECT_TRUE(fake.requests.empty());
}

TEST_F(UsbLinkTest, WithoutDriverUsbSupportIsNotInitialised) {
    // Before InitKxLib there is no driver link at all.
    EXPECT_EQ(KxUsbIoctl(FakeHandle(1), nullptr, KX_IOCTL_UNCONFIGURE, nullptr, 0, nullptr, 0, nullptr),
              KXLIB_ERR_USB_SUPPORT_IS_NOT_INITIALIZED);
    // InitKxLib fails to find USB here, and the failed start leaves USB support down.
    ASSERT_EQ(InitKxLib(), KXLIB_ERR_USB_NOT_SUPPORTET_FROM_OS);
    EXPECT_EQ(KxUsbIoctl(FakeHandle(1), nullptr, KX_IOCTL_UNCONFIGURE, nullptr, 0, nullptr, 0, nullptr),
              KXLIB_ERR_USB_SUPPORT_IS_NOT_INITIALIZED);
}

}  // namespace
