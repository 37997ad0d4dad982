// What goes wrong with real USB: a cable pulled during a download, a box
// another program holds, a device node the user may not open.
#include <libusb.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kxlib/KxLibState.h"
#include "kxlib/platform/posix/usb/KxLibusbDriver.h"
#include "sim/VirtualRadioLink.h"
#include "tests/ChildProcess.h"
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
// the other lets go.
TEST_F(UsbfsLibTest, BoxHeldByAnotherProcessIsInUse) {
    AddBox({1, 1, 2});
    StartAndList();
    KxDeviceHandle handle = GetKxUsbDeviceHandle(0);
    {
        ChildProcess other({KX_USB_OPEN_HELPER, "--hold", "0"});
        ASSERT_EQ(other.ReadLine(), "00000000") << "the other process opens the box";
        EXPECT_EQ(OpenKxUsbDevice(handle), KXLIB_ERR_USB_DEVICE_IS_IN_USE);
        other.CloseInput();
        EXPECT_EQ(other.Wait(), 0);
    }
    EXPECT_EQ(OpenKxUsbDevice(handle), 0u);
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

// Run as another user by the test below, in its testbed: the node is there,
// but only root may open it.
TEST(UsbfsOtherUser, NodeRefusesAccess) {
    const char* node = getenv("KX_USBFS_REFUSED_NODE");
    if (node == nullptr) GTEST_SKIP() << "started by UserWithoutAccessToTheNodeIsRefused";
    ASSERT_NE(getuid(), 0u);
    const KxUsbDriverOps* driver = KxLibusbDriverOps();
    KxUsbHandle opened = nullptr;
    EXPECT_EQ(driver->openPath(driver->context, node, 0, &opened), KX_SYSERR_ACCESS_DENIED);
    EXPECT_EQ(opened, nullptr);
    // The listing finds the device but may not open it: it is not listed,
    // and it is counted as refused.
    ASSERT_EQ(InitKxLib(), 0u);
    EXPECT_EQ(InitKxUsbDeviceList(), 0u);
    EXPECT_EQ(GetKxUsbDeviceCount(), 0u);
    EXPECT_EQ(GetKxUsbRefusedCount(), 1u);
    CloseKxLib();
}

TEST_F(UsbfsLibTest, UserWithoutAccessToTheNodeIsRefused) {
    if (getuid() != 0) GTEST_SKIP() << "needs root to start a process of another user";
    const size_t device = AddBox({1, 1, 2});
    testbed.LetOtherUsersList();
    setenv("KX_USBFS_REFUSED_NODE", testbed.NodePath(device).c_str(), 1);
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    ChildProcess other({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", self,
                        "--gtest_filter=UsbfsOtherUser.NodeRefusesAccess"});
    unsetenv("KX_USBFS_REFUSED_NODE");
    other.CloseInput();
    const std::string output = other.ReadAll();
    EXPECT_EQ(other.Wait(), 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    EXPECT_EQ(output.find("SKIPPED"), std::string::npos) << output;
    // Root opens the same node.
    StartAndList();
    EXPECT_EQ(GetKxUsbRefusedCount(), 0u);
    EXPECT_EQ(OpenKxUsbDevice(GetKxUsbDeviceHandle(0)), 0u);
}

// kxload tells an ordinary user of a box it may not open, instead of only
// finding no device.
TEST_F(UsbfsLibTest, KxloadTellsTheUserOfABoxItMayNotOpen) {
    if (getuid() != 0) GTEST_SKIP() << "needs root to start a process of another user";
    AddBox({1, 1, 2});
    testbed.LetOtherUsersList();
    const struct {
        std::vector<std::string> arguments;
        int status;
        const char* says;
    } cases[] = {
        {{"list"}, 0, "DEV "},
        {{"info", "-d", "usb:0"}, 3, "no USB device 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments[0]);
        std::vector<std::string> command = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "env"};
        for (const char* port : {"KXLIB_COM1", "KXLIB_COM2", "KXLIB_COM3", "KXLIB_COM4"}) {
            command.push_back(std::string(port) + "=/nonexistent/kxload-test-port");
        }
        command.insert(command.end(), {"sh", "-c", "exec \"$0\" \"$@\" 2>&1", KXLOAD_PATH});
        command.insert(command.end(), c.arguments.begin(), c.arguments.end());
        ChildProcess kxload(command);
        kxload.CloseInput();
        const std::string output = kxload.ReadAll();
        EXPECT_EQ(kxload.Wait(), c.status) << output;
        EXPECT_NE(output.find("kxload: 1 USB device(s) found that this user may not open (udev rules: "
                              "60-kxloader.rules)\n"),
                  std::string::npos)
            << output;
        EXPECT_NE(output.find(c.says), std::string::npos) << output;
    }
}

}  // namespace
