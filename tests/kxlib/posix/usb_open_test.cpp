// OpenKxUsbDevice over the simulated driver: the open sequence, the named
// mutex between processes, and the failures that must leave nothing held.
#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "kxlib/KxUsbLink.h"
#include "kxlib/UsbLibFixture.h"
#include "tests/RunShell.h"
#include "tests/TempDir.h"

namespace {

using usbtest::BoxDevice;
using usbtest::LinkDevice;
using usbtest::RadioBox;
using usbtest::ProcessSerial;

class UsbOpenTest : public UsbLibTest {
protected:
    // One Tavo Interface at index 0, listed.
    void ListOneInterface() {
        device = driver.AddDevice(BoxDevice("Tavo Interface", ProcessSerial(0), usbtest::kFirmware158, &box));
        StartAndList();
        handle = GetKxUsbDeviceHandle(0);
        ASSERT_NE(handle, nullptr);
    }

    std::vector<kxsim::SimUsbRequest> RequestsWithCode(uint32_t code) const {
        std::vector<kxsim::SimUsbRequest> found;
        for (const kxsim::SimUsbRequest& request : driver.Requests()) {
            if (request.code == code) {
                found.push_back(request);
            }
        }
        return found;
    }

    size_t device = 0;
    std::shared_ptr<kxsim::VirtualBox> box;
    KxDeviceHandle handle = nullptr;
};

TEST_F(UsbOpenTest, OpenConfiguresBindsAndIdentifies) {
    ListOneInterface();
    kxsim::BoxIdentity identity = box->Identity();
    identity.serialNumbers = {0x01020304, 0xA0B0C0D0, 0x00000007};
    identity.serialExtra = 0x42;
    box->SetIdentity(identity);
    driver.ClearRequests();
    ASSERT_EQ(OpenKxUsbDevice(handle), 0u);

    const KxDeviceSlot& slot = *handle;
    EXPECT_EQ(slot.opened, 1u);
    EXPECT_EQ(slot.connected, 1u);
    EXPECT_EQ(slot.linkKind, KX_LINK_USB);
    EXPECT_EQ(slot.configured, 1u);
    EXPECT_EQ(slot.writePipeBound, 1u);
    EXPECT_EQ(slot.readPipeBound, 1u);
    EXPECT_NE(slot.instanceMutex, nullptr);
    EXPECT_GT(slot.readOverlapped.eventFd, 0);
    EXPECT_TRUE(driver.IsConfigured(device));
    EXPECT_EQ(driver.BoundEndpoints(device), (std::vector<uint8_t>{0x01, 0x81}));
    EXPECT_EQ(driver.OpenHandleCount(), 3u);
    EXPECT_STREQ(slot.serialText[0], "01020304");
    EXPECT_STREQ(slot.serialText[1], "A0B0C0D0");
    EXPECT_STREQ(slot.serialText[2], "00000007");
    EXPECT_EQ(slot.serialNumbers[1], 0xA0B0C0D0u);
    EXPECT_EQ(slot.serialExtra, 0x42u);

    // Configure, unconfigure, configure, with the configuration record.
    const auto configures = RequestsWithCode(KX_IOCTL_CONFIGURE);
    ASSERT_EQ(configures.size(), 2u);
    std::vector<uint8_t> record(260, 0);
    record[2] = 1;
    record[9] = 0x10;  // 0x1000 at offset 8
    EXPECT_EQ(configures[0].input, record);
    EXPECT_EQ(RequestsWithCode(KX_IOCTL_UNCONFIGURE).size(), 1u);
    // The identification request record.
    const auto vendor = RequestsWithCode(KX_IOCTL_VENDOR_IN);
    ASSERT_EQ(vendor.size(), 1u);
    EXPECT_EQ(vendor[0].input, (std::vector<uint8_t>{0, 0, 1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 2, 0, 0, 0}));
    EXPECT_EQ(vendor[0].outputSize, 14u);
    // Requests on the read pipe carry its overlapped record.
    for (const auto& request : RequestsWithCode(KX_IOCTL_RESET_PIPE)) {
        EXPECT_EQ(request.result, 0u);
    }

    ASSERT_EQ(CloseAllKxDevices(), 0u);
    ExpectNothingHeld(slot);
    EXPECT_FALSE(driver.IsConfigured(device));
    EXPECT_EQ(slot.self, &slot);  // a closed device keeps its slot and can be opened again
    EXPECT_EQ(OpenKxUsbDevice(handle), 0u);
}

TEST_F(UsbOpenTest, RequestsCompletingLaterAreWaitedFor) {
    ListOneInterface();
    driver.SetCompleteLater(true);
    ASSERT_EQ(OpenKxUsbDevice(handle), 0u);
    EXPECT_EQ(driver.BoundEndpoints(device), (std::vector<uint8_t>{0x01, 0x81}));
    bool pendingSeen = false;
    for (const auto& request : driver.Requests()) {
        pendingSeen = pendingSeen || request.overlapped;
    }
    EXPECT_TRUE(pendingSeen);
}

TEST_F(UsbOpenTest, EndpointsFollowTypeAndLinkFirmware) {
    struct Case {
        const char* name;
        uint32_t firmware;
        std::vector<uint8_t> endpoints;
    } cases[] = {
        {"Tavo Interface", usbtest::kFirmware158, {0x01, 0x81}},
        {"Tavo I/O-Extension", usbtest::kFirmware158, {0x01, 0x81}},
        {"Tavo VU Vede Vazi", 0x0017FFFF, {0x01, 0x81}},  // below 0.24
        {"Tavo VU Vede Vazi", 0x00180000, {0x02, 0x82}},  // 0.24
        {"Tavo VU Vede Vazi", 0x002A0100, {0x01, 0x81}},  // 0.42
        {"Tavo VU Vede Vazi", 0x002B0000, {0x02, 0x82}},  // 0.43
        {"Tavo VU Vede Vazi", 0x002C0000, {0x02, 0x82}},  // 0.44
    };
    for (uint32_t i = 0; i < std::size(cases); ++i) {
        driver.AddDevice(BoxDevice(cases[i].name, ProcessSerial(i), cases[i].firmware));
    }
    StartAndList();
    for (uint32_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(OpenKxUsbDevice(GetKxUsbDeviceHandle(i)), 0u);
        EXPECT_EQ(driver.BoundEndpoints(i), cases[i].endpoints);
        ASSERT_EQ(CloseAllKxDevices(), 0u);
    }
}

TEST_F(UsbOpenTest, RadioInterfaceOpensThroughItsLinkAndSharesItsMutex) {
    std::shared_ptr<kxsim::VirtualRadioLink> link;
    driver.AddDevice(LinkDevice(ProcessSerial(0), usbtest::kLinkFirmware044, &link));
    link->Attach(3, RadioBox({0x33000001, 2, 3}));
    link->Attach(5, RadioBox({0x55000001, 2, 3}));
    StartAndList();
    KxDeviceHandle linkHandle = GetKxUsbDeviceHandle(0);
    KxDeviceHandle remote3 = GetKxUsbDeviceHandle(1);
    KxDeviceHandle remote5 = GetKxUsbDeviceHandle(2);
    driver.ClearRequests();

    ASSERT_EQ(OpenKxUsbDevice(remote3), 0u);
    EXPECT_EQ(driver.BoundEndpoints(0), (std::vector<uint8_t>{0x02, 0x82}));
    EXPECT_STREQ(remote3->serialText[0], "33000001");  // from the scan: no identification over radio
    EXPECT_TRUE(RequestsWithCode(KX_IOCTL_VENDOR_IN).empty());

    // The link and every interface behind it are one device.
    EXPECT_EQ(OpenKxUsbDevice(remote5), KXLIB_ERR_USB_DEVICE_IS_IN_USE);
    EXPECT_EQ(OpenKxUsbDevice(linkHandle), KXLIB_ERR_USB_DEVICE_IS_IN_USE);
    EXPECT_EQ(remote3->opened, 1u);
    ExpectNothingHeld(*remote5, 3);
    ExpectNothingHeld(*linkHandle, 3);
}

TEST_F(UsbOpenTest, SecondOpenOfTheSameHandleFailsAndClosesTheDevice) {
    ListOneInterface();
    ASSERT_EQ(OpenKxUsbDevice(handle), 0u);
    EXPECT_EQ(OpenKxUsbDevice(handle), KXLIB_ERR_DEVICE_IS_OPEN);
    ExpectNothingHeld(*handle);
    EXPECT_FALSE(driver.IsConfigured(device));
    EXPECT_EQ(OpenKxUsbDevice(handle), 0u);
}

TEST_F(UsbOpenTest, IdentificationWithoutMarkerLeavesZeroSerialNumbers) {
    ListOneInterface();
    box->AddFault(kxsim::BoxCommand::DeviceInfo, kxsim::Fault::FirstByte(0x00));
    ASSERT_EQ(OpenKxUsbDevice(handle), 0u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(handle->serialText[i], "00000000");
        EXPECT_EQ(handle->serialNumbers[i], 0u);
    }
    EXPECT_EQ(handle->serialExtra, 0u);
    EXPECT_EQ(handle->opened, 1u);
}

TEST_F(UsbOpenTest, UnpluggedDeviceClosesCleanly) {
    ListOneInterface();
    ASSERT_EQ(OpenKxUsbDevice(handle), 0u);
    driver.Unplug(device);
    EXPECT_EQ(CloseAllKxDevices(), 0u);
    EXPECT_EQ(handle->connected, 0u);
    ExpectNothingHeld(*handle);
    // Gone for good: a new open does not find it.
    EXPECT_EQ(OpenKxUsbDevice(handle), KXLIB_ERR_DEVICE_NOT_FOUND);
    ExpectNothingHeld(*handle);
}

// Each way an open can fail, and what it reports.  The slot is left with
// nothing held, and once the cause is gone the device opens.
TEST_F(UsbOpenTest, EveryFailedOpenLeavesNothingHeld) {
    using Change = void (*)(kxsim::SimUsbDriver&, size_t);
    struct Case {
        const char* what;
        uint32_t code;   // request to fail, after `skip` have passed (0: `setup` makes the fault)
        uint32_t error;
        uint32_t skip;
        uint32_t expected;
        Change setup = nullptr;
        Change undo = nullptr;
    } cases[] = {
        {"first configure", KX_IOCTL_CONFIGURE, KXLIB_ERR_SET_CONFIGURATION_FAILED, 0,
         KXLIB_ERR_SET_CONFIGURATION_FAILED},
        {"unconfigure", KX_IOCTL_UNCONFIGURE, KXLIB_ERR_INVALID_DEVICE_STATE, 0, KXLIB_ERR_INVALID_DEVICE_STATE},
        {"second configure", KX_IOCTL_CONFIGURE, KXLIB_ERR_SET_CONFIGURATION_FAILED, 1,
         KXLIB_ERR_SET_CONFIGURATION_FAILED},
        {"driver version request", KX_IOCTL_GET_DRIVER_VERSION, KX_SYSERR_GEN_FAILURE, 0, KX_SYSERR_GEN_FAILURE},
        {"write pipe bind", KX_IOCTL_BIND_PIPE, KXLIB_ERR_PIPE_NOT_FOUND, 0, KXLIB_ERR_PIPE_NOT_FOUND},
        {"write pipe reset", KX_IOCTL_RESET_PIPE, KXLIB_ERR_ENDPOINT_HALTED, 0, KXLIB_ERR_ENDPOINT_HALTED},
        {"read pipe bind", KX_IOCTL_BIND_PIPE, KXLIB_ERR_PIPE_NOT_FOUND, 1, KXLIB_ERR_PIPE_NOT_FOUND},
        {"read pipe reset", KX_IOCTL_RESET_PIPE, KXLIB_ERR_ENDPOINT_HALTED, 1, KXLIB_ERR_ENDPOINT_HALTED},
        {"identification", KX_IOCTL_VENDOR_IN, KXLIB_ERR_DEV_NOT_RESPONDING, 0, KXLIB_ERR_DEV_NOT_RESPONDING},
        {"driver version 0x0201", 0, 0, 0, KXLIB_ERR_VERSION_MISMATCH,
         [](kxsim::SimUsbDriver& d, size_t) { d.SetDriverVersion(0x0201); },
         [](kxsim::SimUsbDriver& d, size_t) { d.SetDriverVersion(0x0200); }},
        {"read pipe event never signalled", 0, 0, 0, KXLIB_ERR_TIMEOUT,
         [](kxsim::SimUsbDriver& d, size_t) { d.SetSignalEvents(false); },
         [](kxsim::SimUsbDriver& d, size_t) { d.SetSignalEvents(true); }},
        {"path no longer opens", 0, 0, 0, KXLIB_ERR_DEVICE_NOT_FOUND,
         [](kxsim::SimUsbDriver& d, size_t n) { d.SetOpenable(n, false); },
         [](kxsim::SimUsbDriver& d, size_t n) { d.SetOpenable(n, true); }},
    };
    ListOneInterface();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.setup != nullptr) {
            c.setup(driver, device);
        } else {
            driver.FailRequests(device, c.code, c.error, 1, c.skip);
        }
        EXPECT_EQ(OpenKxUsbDevice(handle), c.expected);
        ExpectNothingHeld(*handle);
        if (c.code != KX_IOCTL_UNCONFIGURE) {  // a refused unconfigure leaves the driver's configuration
            EXPECT_FALSE(driver.IsConfigured(device));
        }
        EXPECT_TRUE(driver.BoundEndpoints(device).empty());
        if (c.undo != nullptr) {
            c.undo(driver, device);
        }
        ASSERT_EQ(OpenKxUsbDevice(handle), 0u);
        ASSERT_EQ(CloseAllKxDevices(), 0u);
    }
}

TEST_F(UsbOpenTest, SerialSlotIsNotTouchedByUsbOpen) {
    Start();
    KxDeviceSlot& com = KxState().comSlots[0];
    com.self = &com;
    com.linkKind = KX_LINK_COM;
    com.deviceType = KX_TAVO_IF_COM;
    EXPECT_EQ(OpenKxUsbDevice(&com), KXLIB_ERR_DEVICE_NOT_SUPPORTET);
    EXPECT_EQ(com.linkKind, KX_LINK_COM);
    std::memset(&com, 0, sizeof com);
}

size_t OpenDescriptorCount() {
    size_t count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir) != nullptr) {
            ++count;
        }
        closedir(dir);
    }
    return count;
}

TEST_F(UsbOpenTest, RepeatedFailingAndSucceedingOpensKeepNoDescriptors) {
    ListOneInterface();
    ASSERT_EQ(OpenKxUsbDevice(handle), 0u);
    ASSERT_EQ(CloseAllKxDevices(), 0u);
    const size_t before = OpenDescriptorCount();
    for (int round = 0; round < 50; ++round) {
        driver.SetDriverVersion(0x0100);
        ASSERT_EQ(OpenKxUsbDevice(handle), KXLIB_ERR_VERSION_MISMATCH);
        driver.SetDriverVersion(0x0200);
        if (round % 10 == 0) {  // each of these waits out the 100 ms
            driver.SetSignalEvents(false);
            ASSERT_EQ(OpenKxUsbDevice(handle), KXLIB_ERR_TIMEOUT);
            driver.SetSignalEvents(true);
        }
        ASSERT_EQ(OpenKxUsbDevice(handle), 0u);
        ASSERT_EQ(OpenKxUsbDevice(handle), KXLIB_ERR_DEVICE_IS_OPEN);
        ASSERT_EQ(OpenKxUsbDevice(handle), 0u);
        ASSERT_EQ(CloseAllKxDevices(), 0u);
    }
    EXPECT_EQ(OpenDescriptorCount(), before);
    EXPECT_EQ(driver.OpenHandleCount(), 0u);
}

// The helper program (a second process with the same device set), copied
// with the library into a folder that every user can enter: the build tree
// may be closed to other users.
class SecondProcess {
public:
    SecondProcess() {
        std::filesystem::copy_file(KX_USB_OPEN_HELPER, dir_.Path("kx_usb_open_helper"));
        std::filesystem::copy_file(KX_SHARED_LIBRARY, dir_.Path("libkxlib.so.1"));
        for (const char* name : {"", "kx_usb_open_helper", "libkxlib.so.1"}) {
            EXPECT_EQ(chmod(dir_.Path(name).c_str(), 0755), 0) << name;
        }
        EXPECT_EQ(mkdir(RuntimeDirectory().c_str(), 0700), 0);
    }

    // A runtime directory of the helper's own.
    std::string RuntimeDirectory() const { return dir_.Path("run"); }

    // Runs the helper after `prefix` (a command and its words, or variables
    // for env) and returns the result of its open.
    std::string Open(const std::string& prefix, uint32_t serial) const {
        const std::string command = prefix + " env LD_LIBRARY_PATH=" + dir_.Path("") + " " +
                                    dir_.Path("kx_usb_open_helper") + " " + usbtest::SerialText(serial);
        const ShellOutcome outcome = RunShell(command);
        if (!outcome.Succeeded()) {
            return "helper failed: " + outcome.output;
        }
        return outcome.output.substr(0, outcome.output.find('\n'));
    }

private:
    TempDir dir_;
};

// A box has one owner on the whole machine: a second program finds it in
// use whether it runs in another environment (another session, cron, sudo)
// or as another user.
TEST_F(UsbOpenTest, SecondProcessFindsTheDeviceInUse) {
    struct Case {
        const char* what;
        std::string prefix;
    };
    const SecondProcess second;
    std::vector<Case> cases = {
        {"the same environment", ""},
        {"another runtime directory and home", "XDG_RUNTIME_DIR=" + second.RuntimeDirectory() + " HOME=/nonexistent"},
    };
    if (geteuid() == 0) {
        cases.push_back({"user 65534", "setpriv --reuid=65534 --regid=65534 --clear-groups"});
    }
    ListOneInterface();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(OpenKxUsbDevice(handle), 0u);
        EXPECT_EQ(second.Open(c.prefix, ProcessSerial(0)), "E0001295");  // KXLIB_ERR_USB_DEVICE_IS_IN_USE

        // The first owner is undisturbed: still open, still talking to its device.
        EXPECT_EQ(handle->opened, 1u);
        EXPECT_NE(handle->instanceMutex, nullptr);
        EXPECT_EQ(driver.BoundEndpoints(device), (std::vector<uint8_t>{0x01, 0x81}));
        uint8_t reply[12] = {};
        uint32_t bytes = 0;
        EXPECT_EQ(KxUsbIoctl(handle->usbHandle, nullptr, KX_IOCTL_GET_DRIVER_VERSION, nullptr, 0, reply, 12, &bytes),
                  0u);

        // Released at close: now the other process may have it.
        ASSERT_EQ(CloseAllKxDevices(), 0u);
        EXPECT_EQ(second.Open(c.prefix, ProcessSerial(0)), "00000000");
    }
}

// A close whose unbind the driver refuses still leaves the slot clean: the
// next open starts from nothing and succeeds.
TEST_F(UsbOpenTest, CloseAfterARefusedUnbindLeavesTheSlotClean) {
    struct Case {
        const char* what;
        uint32_t skip;  // unbinds let through first
    } cases[] = {{"write pipe", 0}, {"read pipe", 1}};
    ListOneInterface();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(OpenKxUsbDevice(handle), 0u);
        driver.FailRequests(device, KX_IOCTL_UNBIND_PIPE, KXLIB_ERR_INVALID_DEVICE_STATE, 1, c.skip);
        EXPECT_EQ(CloseAllKxDevices(), KXLIB_ERR_INVALID_DEVICE_STATE);
        ExpectNothingHeld(*handle);
        EXPECT_EQ(handle->writePipeBound, 0u);
        EXPECT_EQ(handle->readPipeBound, 0u);

        EXPECT_EQ(OpenKxUsbDevice(handle), 0u);
        EXPECT_EQ(driver.BoundEndpoints(device), (std::vector<uint8_t>{0x01, 0x81}));
        ASSERT_EQ(CloseAllKxDevices(), 0u);
    }
}

// An identification that comes short fails the open instead of giving the
// slot serial numbers made of whatever came and zeros.
TEST_F(UsbOpenTest, ShortIdentificationFailsTheOpen) {
    ListOneInterface();
    driver.DeliverFewer(device, KX_IOCTL_VENDOR_IN, 13);
    EXPECT_EQ(OpenKxUsbDevice(handle), KXLIB_ERR_ERROR_SHORT_TRANSFER);
    ExpectNothingHeld(*handle);
    ASSERT_EQ(OpenKxUsbDevice(handle), 0u);
    EXPECT_EQ(handle->serialNumbers[0], ProcessSerial(0));
}

}  // namespace
