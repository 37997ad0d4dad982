// kxload with boxes on the emulated USB and no id list: what it lists, what
// it tells a user who may not open a box, and the udev rules it writes.
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sim/VirtualRadioLink.h"
#include "ChildProcess.h"
#include "usbfs/UsbfsFixture.h"

namespace {

struct Outcome {
    int status;
    std::string output;  // standard output and error
};

class UsbfsKxloadTest : public UsbfsLibTest {
protected:
    // A Tavo Interface, a VU Vede Vazi with a Tavo Interface by radio, and
    // another maker's device with a vendor-specific interface.
    void SetUp() override {
        UsbfsLibTest::SetUp();
        AddBox({1, 1, 2});
        std::shared_ptr<kxsim::VirtualRadioLink> link;
        kxsim::SimUsbDeviceSpec linkDevice =
            usbtest::LinkDevice(usbtest::ProcessSerial(1), usbtest::kLinkFirmware044, &link);
        linkDevice.deviceDescriptor[10] = 0x02;  // product 0002
        testbed.AddDevice(std::move(linkDevice), {1, 2, 3});
        link->Attach(3, usbtest::RadioBox({0x12AB0303u, 1, 2}));
        kxsim::SimUsbDeviceSpec foreign = usbtest::BoxDevice("Messwandler 7", usbtest::ProcessSerial(2));
        foreign.deviceDescriptor[10] = 0x99;
        testbed.AddDevice(std::move(foreign), {1, 3, 4});
        testbed.LetOtherUsersList();
    }

    // kxload without an id list and without serial ports, as root or as
    // uid 65534.
    static Outcome Kxload(bool asOtherUser, const std::vector<std::string>& arguments) {
        std::vector<std::string> command;
        if (asOtherUser) command = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        command.insert(command.end(), {"env", "-u", "KXLIB_USB_IDS"});
        for (const char* port : {"KXLIB_COM1", "KXLIB_COM2", "KXLIB_COM3", "KXLIB_COM4"}) {
            command.push_back(std::string(port) + "=/nonexistent/kxload-test-port");
        }
        command.insert(command.end(), {"sh", "-c", "exec \"$0\" \"$@\" 2>&1", KXLOAD_PATH});
        command.insert(command.end(), arguments.begin(), arguments.end());
        ChildProcess kxload(command);
        kxload.CloseInput();
        Outcome outcome;
        outcome.output = kxload.ReadAll();
        outcome.status = kxload.Wait();
        return outcome;
    }
};

constexpr char kBoxRule[] =
    "SUBSYSTEM==\"usb\", ATTR{idVendor}==\"4b58\", ATTR{idProduct}==\"0001\", TAG+=\"uaccess\"";
constexpr char kLinkRule[] =
    "SUBSYSTEM==\"usb\", ATTR{idVendor}==\"4b58\", ATTR{idProduct}==\"0002\", TAG+=\"uaccess\"";
constexpr char kForeignRule[] =
    "SUBSYSTEM==\"usb\", ATTR{idVendor}==\"4b58\", ATTR{idProduct}==\"0099\", TAG+=\"uaccess\"";

// A user who may open nothing is told of the devices that may be boxes,
// with their ids and the rule for each; list and info go on as usual.
TEST_F(UsbfsKxloadTest, TellsTheUserOfTheBoxesItMayNotOpen) {
    if (getuid() != 0) GTEST_SKIP() << "needs root to start a process of another user";
    const std::string told =
        "kxload: 3 USB device(s) found that this user may not open, which may be boxes: 4b58:0001, 4b58:0002, 4b58:0099\n"
        "kxload: to let the user at the seat open the boxes among them, as root: kxload udev-rule > "
        "/etc/udev/rules.d/61-kxloader-boxes.rules\n"
        "kxload: the udev rule for 4b58:0001: " + std::string(kBoxRule) + "\n";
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
        const Outcome run = Kxload(true, c.arguments);
        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_NE(run.output.find(told), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
    }
}

// Root finds the boxes by their names and writes one rule a box's ids (a
// box by radio goes with its link), none for the other maker's device; a
// user who may open nothing gets every rule commented out.  (The user goes
// first: a process of root leaves its device-event socket in the testbed,
// where umockdev would hand it to the next process.)
TEST_F(UsbfsKxloadTest, UdevRuleWritesTheRulesForTheBoxesItFinds) {
    if (getuid() == 0) {
        const Outcome user = Kxload(true, {"udev-rule"});
        EXPECT_EQ(user.status, 0) << user.output;
        for (const char* rule : {kBoxRule, kLinkRule, kForeignRule}) {
            EXPECT_NE(user.output.find("\n# " + std::string(rule) + "\n"), std::string::npos) << user.output;
            EXPECT_EQ(user.output.find("\n" + std::string(rule) + "\n"), std::string::npos) << user.output;
        }
    }
    const Outcome root = Kxload(false, {"udev-rule"});
    EXPECT_EQ(root.status, 0) << root.output;
    const std::string serial = usbtest::SerialText(usbtest::ProcessSerial());
    const std::string link = usbtest::SerialText(usbtest::ProcessSerial(1));
    EXPECT_NE(root.output.find("\n# Tavo Interface " + serial + "\n" + kBoxRule + "\n"), std::string::npos)
        << root.output;
    EXPECT_NE(root.output.find("\n# Tavo VU Vede Vazi " + link + "\n" + kLinkRule + "\n"), std::string::npos)
        << root.output;
    EXPECT_EQ(root.output.find(kForeignRule), std::string::npos) << root.output;
    EXPECT_EQ(root.output.find("may not open"), std::string::npos) << root.output;
}

}  // namespace
