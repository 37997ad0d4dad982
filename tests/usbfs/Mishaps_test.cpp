// What goes wrong with real USB: a cable pulled during a download, a box
// another program holds, a device node the user may not open.
#include <libusb.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kxlib/KxLibState.h"
#include "sim/VirtualRadioLink.h"
#include "ChildProcess.h"
#include "usbfs/ChildChecks.h"
#include "usbfs/UsbfsFixture.h"

namespace {

// Pulls a device's cable once the box has taken a given number of blocks.
struct PullCable {
    kxsim::UsbfsTestbed* testbed;
    size_t device;
    uint32_t afterBlocks;

    static int OnProgress(void* self, uint32_t done, uint32_t) {
        auto* pull = static_cast<PullCable*>(self);
        if (done == pull->afterBlocks) pull->testbed->Unplug(pull->device);
        return 0;
    }
};

class UsbfsUnplugTest : public UsbfsLibTest, public ::testing::WithParamInterface<bool> {};

INSTANTIATE_TEST_SUITE_P(Forms, UsbfsUnplugTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Radio" : "Direct"; });

// The download reports the device gone, the close absorbs it, and the next
// listing no longer shows it.
TEST_P(UsbfsUnplugTest, CablePulledDuringADownload) {
    const bool radio = GetParam();
    size_t device = 0;
    if (radio) {
        std::shared_ptr<kxsim::VirtualRadioLink> link;
        device = testbed.AddDevice(usbtest::LinkDevice(usbtest::ProcessSerial(1), usbtest::kLinkFirmware044, &link),
                                   {1, 1, 2});
        link->Attach(3, usbtest::RadioBox({0x12AB0303u, 1, 2}));
    } else {
        device = AddBox({1, 1, 2});
    }
    StartAndList();
    KxDeviceHandle handle = GetKxUsbDeviceHandle(radio ? 1 : 0);
    ASSERT_EQ(OpenKxUsbDevice(handle), 0u);
    const std::vector<uint8_t> image(128 * 6, 0x33);
    PullCable pull{&testbed, device, 2};
    EXPECT_EQ(DownloadKxProgramEx(handle, KX_MEM_FLASH1, image.data(), static_cast<uint32_t>(image.size()),
                                  KX_DOWNLOAD_STORE, "Gone", 4, PullCable::OnProgress, &pull),
              KXLIB_ERR_DEVICE_NOT_PRESENT);
    EXPECT_EQ(CloseAllKxDevices(), 0u);
    EXPECT_EQ(InitKxUsbDeviceList(), KXLIB_ERR_DEVICE_NOT_FOUND);
    EXPECT_EQ(GetKxUsbDeviceCount(), 0u);
}

// Another KxLoader holds the box: the device lock keeps this one out until
// the other lets go, also when the other runs in a network namespace of its
// own (where a name lock of the abstract socket namespace would not reach).
TEST_F(UsbfsLibTest, BoxHeldByAnotherProcessIsInUse) {
    AddBox({1, 1, 2});
    StartAndList();
    KxDeviceHandle handle = GetKxUsbDeviceHandle(0);
    const struct {
        const char* holder;
        std::vector<std::string> command;
    } holders[] = {
        {"another process", {KX_USB_OPEN_HELPER, "--hold", "0"}},
        {"another network namespace", {"unshare", "--map-root-user", "--net", KX_USB_OPEN_HELPER, "--hold", "0"}},
    };
    for (const auto& h : holders) {
        SCOPED_TRACE(h.holder);
        {
            ChildProcess other(h.command);
            ASSERT_EQ(other.ReadLine(), "00000000") << "the other process opens the box";
            EXPECT_EQ(OpenKxUsbDevice(handle), KXLIB_ERR_USB_DEVICE_IS_IN_USE);
            other.CloseInput();
            EXPECT_EQ(other.Wait(), 0);
        }
        EXPECT_EQ(OpenKxUsbDevice(handle), 0u);
        EXPECT_EQ(CloseAllKxDevices(), 0u);
    }
}

// A user who may not open the box for use cannot make it busy: neither the
// name the device lock once had nor a lock on the node (which such a user
// may read) keeps root out, and with root holding the box a second opener
// is refused as before.
TEST_F(UsbfsLibTest, UserWhoMayNotOpenTheBoxCannotMakeItBusy) {
    if (getuid() != 0) GTEST_SKIP() << "needs root to start a process of another user";
    const size_t device = AddBox({1, 1, 2});
    testbed.LetOtherUsersList();
    StartAndList();
    KxDeviceHandle handle = GetKxUsbDeviceHandle(0);
    ChildProcess squatter(ChildCheckAsOtherUser(
        {"squat", testbed.NodePath(device), "KX_TAVO_IF_USB_" + usbtest::SerialText(usbtest::ProcessSerial())}));
    ASSERT_EQ(squatter.ReadLine(), "bound 1 locked 1") << "the other user takes what it can";
    EXPECT_EQ(OpenKxUsbDevice(handle), 0u);
    ChildProcess second({KX_USB_OPEN_HELPER, "--hold", "0"});
    EXPECT_EQ(second.ReadLine(), "E0001295") << "KXLIB_ERR_USB_DEVICE_IS_IN_USE";
    second.CloseInput();
    squatter.CloseInput();
}

// A program of another kind holds the box's interface: the claim is refused
// and read as the device being in use; nothing stays held.
TEST_F(UsbfsLibTest, InterfaceClaimedByAnotherProgramIsInUse) {
    AddBox({1, 1, 2});
    StartAndList();
    KxDeviceHandle handle = GetKxUsbDeviceHandle(0);
    libusb_context* context = nullptr;
    ASSERT_EQ(libusb_init(&context), 0);
    libusb_device_handle* other = nullptr;
    libusb_device** devices = nullptr;
    const ssize_t count = libusb_get_device_list(context, &devices);
    ASSERT_EQ(count, 1);
    ASSERT_EQ(libusb_open(devices[0], &other), 0);
    libusb_free_device_list(devices, 1);
    ASSERT_EQ(libusb_claim_interface(other, 0), 0);

    EXPECT_EQ(OpenKxUsbDevice(handle), KXLIB_ERR_USB_DEVICE_IS_IN_USE);
    EXPECT_EQ(handle->usbHandle, nullptr);
    EXPECT_EQ(handle->openBusy, 0u);

    libusb_release_interface(other, 0);
    libusb_close(other);
    libusb_exit(context);
    EXPECT_EQ(OpenKxUsbDevice(handle), 0u);
}

TEST_F(UsbfsLibTest, UserWithoutAccessToTheNodeIsRefused) {
    if (getuid() != 0) GTEST_SKIP() << "needs root to start a process of another user";
    const size_t device = AddBox({1, 1, 2});
    testbed.LetOtherUsersList();
    ChildProcess other(ChildCheckAsOtherUser({"refused-user", testbed.NodePath(device)}));
    other.CloseInput();
    const std::string output = other.ReadAll();
    EXPECT_EQ(other.Wait(), 0) << output;
    EXPECT_EQ(output, "ok\n");
    // Root opens the same node.
    StartAndList();
    EXPECT_EQ(GetKxUsbRefusedCount(), 0u);
    EXPECT_EQ(OpenKxUsbDevice(GetKxUsbDeviceHandle(0)), 0u);
}

}  // namespace
