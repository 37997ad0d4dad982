// OpenKxCommDevice against the virtual box on a pseudo-terminal: argument
// checks, port failures, identification of each box, the device information
// and the fate of the port on every path.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "WaitBound.h"
#include "kxlib/KxLibState.h"
#include "kxlib/KxSerialLink.h"
#include "sim/VirtualBox.h"
#include "sim/platform/posix/VirtualBoxPty.h"

namespace {

using kxsim::BoxCommand;
using kxsim::BoxKind;
using kxsim::Fault;
using Bytes = std::vector<uint8_t>;

// Byte frames compared with what the virtual box received. kDeviceInfo is also the two-byte
// request that ExpectUsable writes itself.
const Bytes kTavoProbe{0xA1, 'k', 'x', '-', 'T', 'a', 'v', 'o', '-', 'O', 'N', '-', 'V', '1'};
const Bytes kOlderProbe{0xD2, 0x00, 0x00};
const Bytes kLimProbe{0x04, 0x04};
const Bytes kDeviceInfo{0xF0, 0x02};

// The parts are concatenated in order. For example, Join({kOlderProbe, kLimProbe}) is the 3 bytes
// followed by the 2 bytes, giving 5.
Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

void StartLibrary()
{
    const uint32_t init = InitKxLib();
    // Initialization may report that USB is unsupported. These tests only use COM ports, so that
    // result counts as started.
    ASSERT_TRUE(init == 0 || init == KXLIB_ERR_USB_NOT_SUPPORTET_FROM_OS) << std::hex << init;
}

std::unique_ptr<kxsim::VirtualBoxPty> StartBox(BoxKind kind)
{
    kxsim::BoxIdentity identity = kxsim::DemoIdentity();
    identity.kind = kind;
    // The box is the demo identity with only its kind replaced. The pty wrapper owns the box and
    // exposes the slave path.
    return std::make_unique<kxsim::VirtualBoxPty>(std::make_shared<kxsim::VirtualBox>(identity));
}

// An initialised library with a virtual Tavo Interface behind COM1.
class SerialOpenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartLibrary();
        UseBox(BoxKind::TavoInterface);
    }
    void TearDown() override
    {
        // Every test must leave the library closable with 0. The COM variables are removed so no
        // later test opens the pty of a destroyed box.
        EXPECT_EQ(CloseKxLib(), 0u);
        for (const char* name : {"KXLIB_COM1", "KXLIB_COM2"}) {
            unsetenv(name);
        }
    }

    void UseBox(BoxKind kind)
    {
        // Assigning `line` destroys the previous pty and its box. COM1 is then pointed at the new
        // slave path, so each call gives a fresh box.
        line = StartBox(kind);
        setenv("KXLIB_COM1", line->SlavePath().c_str(), 1);
    }
    kxsim::VirtualBox& box() { return line->Box(); }
    // Port numbers start at 1 while slots start at 0: port 1 is comSlots[0].
    KxDeviceSlot& com(uint32_t port) { return KxState().comSlots[port - 1]; }

    KxDeviceHandle Open(uint32_t port, uint32_t type, uint32_t& error)
    {
        // The error word is preset to a value no check expects. A path that never writes it then
        // fails the comparison. The 5 passed below is the comm parameter that a later test finds
        // in the slot.
        error = 0xDEADBEEF;
        return OpenKxCommDevice(port, type, 5, &error);
    }

    // The slot holds no port and no open device.
    void ExpectReleased(uint32_t port)
    {
        EXPECT_EQ(com(port).comHandle, nullptr);
        EXPECT_EQ(com(port).linkKind, 0u);
        EXPECT_EQ(com(port).opened, 0u);
        EXPECT_EQ(com(port).connected, 0u);
    }

    // The device information exchange still works on an open slot.
    void ExpectUsable(KxDeviceHandle handle)
    {
        // Records are cleared so SerialReceived shows only this request. The 14-byte reply must
        // start with 0xFD.
        box().ClearRecords();
        uint8_t reply[14] = {};
        ASSERT_EQ(KxComWrite(handle, 2, kDeviceInfo.data()), 0u);
        ASSERT_EQ(KxComRead(handle, sizeof reply, reply, 5000), 0u);
        EXPECT_EQ(reply[0], 0xFD);
        EXPECT_EQ(box().SerialReceived(), kDeviceInfo);
    }

    std::unique_ptr<kxsim::VirtualBoxPty> line;
};

TEST_F(SerialOpenTest, BadPortOrTypeTouchesNoSlot)
{
    uint32_t error = 0;
    const KxDeviceHandle open = Open(1, KX_TAVO_IF_COM, error);
    ASSERT_NE(open, nullptr);
    // A byte copy of all slots is taken before the bad calls. Comparing it afterwards shows that
    // none of them wrote to any slot.
    KxDeviceSlot before[kKxComSlotCount];
    std::memcpy(static_cast<void*>(before), KxState().comSlots, sizeof before);
    box().ClearRecords();

    const struct {
        uint32_t port, type, code;
    } cases[] = {
        {0, KX_TAVO_IF_COM, KXLIB_ERR_PORT_NUMBER},   {5, KX_TAVO_IF_COM, KXLIB_ERR_PORT_NUMBER},
        {0xFFFFFFFF, KX_LUMIC_IF, KXLIB_ERR_PORT_NUMBER}, {1, KX_TAVO_IF_USB, KXLIB_ERR_TYP},
        {1, 0, KXLIB_ERR_TYP},                        {2, KX_TAVO_IF_OVER_RF, KXLIB_ERR_TYP},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Open(c.port, c.type, error), nullptr) << c.port << "/" << c.type;
        EXPECT_EQ(error, c.code) << c.port << "/" << c.type;
        // Every case is repeated with a null error pointer, which must only yield the null handle.
        EXPECT_EQ(OpenKxCommDevice(c.port, c.type, 5, nullptr), nullptr) << "no error word needed";
    }
    EXPECT_EQ(std::memcmp(static_cast<void*>(before), KxState().comSlots, sizeof before), 0);
    EXPECT_TRUE(box().SerialReceived().empty());
    ExpectUsable(open);
}

TEST_F(SerialOpenTest, OpenBeforeInitIsRefused)
{
    ASSERT_EQ(CloseKxLib(), 0u);
    uint32_t error = 0;
    EXPECT_EQ(Open(1, KX_TAVO_IF_COM, error), nullptr);
    EXPECT_EQ(error, KXLIB_ERR_LIB_IS_NOT_INITIALIZED);
    EXPECT_TRUE(box().SerialReceived().empty());
    // The library is started again so that TearDown's CloseKxLib still returns 0.
    StartLibrary();
}

TEST_F(SerialOpenTest, MissingPortIsNotFound)
{
    // COM2's variable names a path that does not exist. The open fails with PORT_NOT_FOUND and
    // slot 2 stays empty.
    setenv("KXLIB_COM2", "/nonexistent/kx/port", 1);
    uint32_t error = 0;
    EXPECT_EQ(Open(2, KX_TAVO_IF_COM, error), nullptr);
    EXPECT_EQ(error, KXLIB_ERR_PORT_NOT_FOUND);
    ExpectReleased(2);
}

TEST_F(SerialOpenTest, PortHeldByAnotherProcessIsDenied)
{
    int toChild[2], toParent[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(toParent), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Another program holding the port the way KxLib does; only
        // async-signal-safe calls, the parent has threads.
        const int fd = open(line->SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        // The child reports 'y' only if the open, the exclusive flock and TIOCEXCL all succeeded.
        // The parent asserts on it before trying its own open.
        const char held = (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 && ioctl(fd, TIOCEXCL) == 0) ? 'y' : 'n';
        (void)!write(toParent[1], &held, 1);
        char done = 0;
        (void)!read(toChild[0], &done, 1);
        _exit(0);
    }
    char held = 0;
    // Blocks until the child holds the port, so the denied open below cannot run first.
    ASSERT_EQ(read(toParent[0], &held, 1), 1);
    ASSERT_EQ(held, 'y');

    uint32_t error = 0;
    EXPECT_EQ(Open(1, KX_TAVO_IF_COM, error), nullptr);
    EXPECT_EQ(error, KXLIB_ERR_ACCESS_DENIED);
    ExpectReleased(1);
    EXPECT_TRUE(box().SerialReceived().empty());

    // The byte lets the child exit. Reaping it ensures its lock is gone before the port is opened
    // again.
    ASSERT_EQ(write(toChild[1], "x", 1), 1);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]}) {
        close(fd);
    }
    EXPECT_NE(Open(1, KX_TAVO_IF_COM, error), nullptr) << "free once the other program let go";
    EXPECT_EQ(error, 0u);
}

TEST_F(SerialOpenTest, PortOpenInAnotherSlotIsDenied)
{
    uint32_t error = 0;
    const KxDeviceHandle first = Open(1, KX_TAVO_IF_COM, error);
    ASSERT_NE(first, nullptr);
    // COM2 is set to the pty already open as COM1. Slot 2 is refused and left empty, and COM1
    // keeps working.
    setenv("KXLIB_COM2", line->SlavePath().c_str(), 1);
    EXPECT_EQ(Open(2, KX_TAVO_IF_COM, error), nullptr);
    EXPECT_EQ(error, KXLIB_ERR_ACCESS_DENIED);
    ExpectReleased(2);
    ExpectUsable(first);
}

// The short names come whole, "Tavo Interface with LIM-Mode" and "Lumic
// Interface with Extension Module" included.
TEST_F(SerialOpenTest, EachBoxIsIdentifiedAsAsked)
{
    // Each row gives the kind of box and the type asked for. It also gives the type the library
    // must report, the line speed set, the frames sent in order, and the four texts expected in
    // the slot.
    const struct {
        BoxKind kind;
        uint32_t requested, identified;
        speed_t speed;
        Bytes frames;
        const char *product, *name, *manufacturer, *serial;
    } cases[] = {
        {BoxKind::TavoInterface, KX_TAVO_IF_COM, KX_TAVO_IF_COM, B38400, Join({kTavoProbe, kDeviceInfo}),
         "Kalvex Tavo Interface (Dorvan GmbH)", "Tavo Interface", "Dorvan-GmbH", "12AB34CD"},
        {BoxKind::TavoInterfaceLim, KX_TAVO_IF_LIM, KX_TAVO_IF_LIM, B9600, Join({kOlderProbe, kLimProbe, kDeviceInfo}),
         "Kalvex Tavo Interface with LIM-Mode (Dorvan GmbH)", "Tavo Interface with LIM-Mode", "Dorvan-GmbH",
         "12AB34CD"},
        {BoxKind::TavoInterfaceLim, KX_LUMIC_IF, KX_TAVO_IF_LIM, B9600, Join({kOlderProbe, kLimProbe, kDeviceInfo}),
         "Kalvex Tavo Interface with LIM-Mode (Dorvan GmbH)", "Tavo Interface with LIM-Mode", "Dorvan-GmbH",
         "12AB34CD"},
        {BoxKind::TavoInterfaceLim, KX_LUMIC_IF_SLAVE, KX_TAVO_IF_LIM, B9600,
         Join({kOlderProbe, kLimProbe, kDeviceInfo}), "Kalvex Tavo Interface with LIM-Mode (Dorvan GmbH)",
         "Tavo Interface with LIM-Mode", "Dorvan-GmbH", "12AB34CD"},
        {BoxKind::LumicInterface, KX_LUMIC_IF, KX_LUMIC_IF, B9600, Join({kOlderProbe, kLimProbe}),
         "Kalvex Lumic Interface (58316)", "Lumic Interface", "Kalvex", "00000001"},
        {BoxKind::LumicInterface, KX_TAVO_IF_LIM, KX_LUMIC_IF, B9600, Join({kOlderProbe, kLimProbe}),
         "Kalvex Lumic Interface (58316)", "Lumic Interface", "Kalvex", "00000001"},
        {BoxKind::LumicInterface, KX_LUMIC_IF_SLAVE, KX_LUMIC_IF_SLAVE, B9600, Join({kOlderProbe, kLimProbe}),
         "Kalvex Lumic Interface with Extension Module", "Lumic Interface with Extension Module", "Kalvex",
         "00000001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "box " << int(c.kind) << ", asked " << c.requested);
        // Every case gets a fresh box. Cases that ask for one type of a box of another kind are
        // identified as what the box really is; for example, asking KX_LUMIC_IF of a LIM box
        // reports KX_TAVO_IF_LIM.
        UseBox(c.kind);
        uint32_t error = 0;
        const KxDeviceHandle handle = Open(1, c.requested, error);
        // The handle is the address of the port's slot itself.
        ASSERT_EQ(handle, &com(1));
        EXPECT_EQ(error, 0u);
        EXPECT_EQ(GetKxDeviceTyp(handle), c.identified);
        EXPECT_EQ(box().SerialReceived(), c.frames);
        const termios settings = line->SlaveSettings();
        EXPECT_EQ(cfgetospeed(&settings), c.speed);
        EXPECT_STREQ(handle->productText, c.product);
        EXPECT_STREQ(GetKxDeviceName(handle), c.name);
        EXPECT_STREQ(handle->manufacturerText, c.manufacturer);
        EXPECT_STREQ(GetKxSerialNumberText(handle), c.serial);
        EXPECT_EQ(handle->linkKind, KX_LINK_COM);
        EXPECT_EQ(handle->opened, 1u);
        EXPECT_EQ(handle->connected, 1u);
        EXPECT_EQ(handle->commParam, 5u);
        EXPECT_EQ(handle->identifyAttempts, 1u);
        EXPECT_EQ(handle->commTimeouts.readConstantMs, 200u) << "later reads wait 200 ms";
        // All devices are closed so the next case can open port 1 again.
        EXPECT_EQ(CloseAllKxDevices(), 0u);
    }
}

TEST_F(SerialOpenTest, DeviceInformationFillsTheSerialNumbers)
{
    kxsim::BoxIdentity identity = kxsim::DemoIdentity();
    identity.firmwareVersion = 0x02050A07;
    identity.serialNumbers = {0x89ABCDEF, 0x00000001, 0xFFFFFFFE};
    identity.serialExtra = 0x7F;
    box().SetIdentity(identity);

    uint32_t error = 0;
    const KxDeviceHandle handle = Open(1, KX_TAVO_IF_COM, error);
    ASSERT_NE(handle, nullptr);
    // The expected text prints the top byte plainly, the second as two decimal digits, the third
    // plainly and the lowest as two digits. For example, 0x02050A07 gives 2, 05, 10 and 07.
    EXPECT_EQ(GetKxFirmware(handle), 0x02050A07u);
    EXPECT_STREQ(GetKxFirmwareText(handle), "2.05.10.07");
    const uint32_t numbers[3] = {0x89ABCDEF, 0x00000001, 0xFFFFFFFE};
    const char* texts[3] = {"89ABCDEF", "00000001", "FFFFFFFE"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(handle->serialNumbers[i], numbers[i]);
        EXPECT_STREQ(handle->serialText[i], texts[i]);
    }
    EXPECT_EQ(handle->serialExtra, 0x7Fu);
}

TEST_F(SerialOpenTest, FirmwareTextFromTheTavoAnswer)
{
    // The demo box answers the Tavo probe with 5E 03 00 3A 01.
    uint32_t error = 0;
    const KxDeviceHandle handle = Open(1, KX_TAVO_IF_COM, error);
    ASSERT_NE(handle, nullptr);
    // The expected value takes the four bytes after 5E lowest first: 03 00 3A 01 gives 0x013A0003.
    // Its text is 1, 58 (0x3A), 0 and 03.
    EXPECT_EQ(GetKxFirmware(handle), 0x013A0003u);
    EXPECT_STREQ(GetKxFirmwareText(handle), "1.58.0.03");
}

TEST_F(SerialOpenTest, LateOrBrokenFirstAnswersAreTriedAgain)
{
    const struct {
        const char* what;
        std::vector<Fault> faults;
        uint32_t attempts;
    } cases[] = {
        {"answers only the third probe", {Fault::Silence(), Fault::Silence()}, 3},
        {"wrong first byte once", {Fault::FirstByte(0xA5)}, 2},
        {"short answer once", {Fault::Truncate(3)}, 2},
    };
    for (const auto& c : cases) {
        // A fresh box per case keeps one case's faults from reaching the next.
        UseBox(BoxKind::TavoInterface);
        box().AddFaults(BoxCommand::TavoProbe, c.faults);
        uint32_t error = 0;
        const KxDeviceHandle handle = Open(1, KX_TAVO_IF_COM, error);
        ASSERT_NE(handle, nullptr) << c.what;
        EXPECT_EQ(error, 0u) << c.what;
        // Each failed probe answer costs one attempt. Two silences give 3 attempts, and one broken
        // answer gives 2.
        EXPECT_EQ(handle->identifyAttempts, c.attempts) << c.what;
        EXPECT_STREQ(GetKxFirmwareText(handle), "1.58.0.03") << c.what;
        EXPECT_EQ(CloseAllKxDevices(), 0u);
    }
}

TEST_F(SerialOpenTest, SilentBoxIsNotFoundAndThePortReleased)
{
    box().AddFault(BoxCommand::TavoProbe, Fault::Silence(), 3);
    uint32_t error = 0;
    EXPECT_EQ(Open(1, KX_TAVO_IF_COM, error), nullptr);
    EXPECT_EQ(error, KXLIB_ERR_DEVICE_NOT_FOUND);
    // All three probes are sent before the open gives up.
    EXPECT_EQ(box().SerialReceived(), Join({kTavoProbe, kTavoProbe, kTavoProbe}));
    EXPECT_EQ(com(1).identifyAttempts, 3u);
    ExpectReleased(1);

    // The three faults are used up and the port was closed, so the next open succeeds.
    const KxDeviceHandle handle = Open(1, KX_TAVO_IF_COM, error);
    EXPECT_NE(handle, nullptr) << "the port was given back";
    EXPECT_EQ(error, 0u);
}

TEST_F(SerialOpenTest, BoxVanishingDuringIdentificationFailsAtOnce)
{
    box().AddFault(BoxCommand::TavoProbe, Fault::Vanish());
    uint32_t error = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Open(1, KX_TAVO_IF_COM, error), nullptr);
    // The hang-up must end each attempt at once. All three attempts are still counted.
    EXPECT_LE(std::chrono::steady_clock::now() - start, kxtest::kAtOnce) << "no read waits its time-out";
    EXPECT_EQ(error, KXLIB_ERR_DEVICE_NOT_FOUND);
    EXPECT_EQ(com(1).identifyAttempts, 3u);
    ExpectReleased(1);
}

TEST_F(SerialOpenTest, WaitingGarbageIsDiscarded)
{
    // A stale reply that would pass for a Tavo answer of firmware 4.3.2.01.
    line->SendRaw({0x5E, 0x01, 0x02, 0x03, 0x04, 0xFD, 0x00});
    uint32_t error = 0;
    const KxDeviceHandle handle = Open(1, KX_TAVO_IF_COM, error);
    ASSERT_NE(handle, nullptr);
    EXPECT_STREQ(GetKxFirmwareText(handle), "1.58.0.03");
    EXPECT_STREQ(GetKxSerialNumberText(handle), "12AB34CD");
    // The stale bytes are discarded before the first probe instead of being read as its answer.
    // The real firmware and serial win, and one attempt suffices.
    EXPECT_EQ(handle->identifyAttempts, 1u);
}

TEST_F(SerialOpenTest, FailedDeviceInformationFailsTheOpen)
{
    const struct {
        const char* what;
        Fault fault;
        uint32_t code;
    } cases[] = {
        {"13 of 14 bytes", Fault::Truncate(13), KXLIB_ERR_READ_COM_NUMBER},
        {"silence", Fault::Silence(), KXLIB_ERR_READ_COM_NOTHING},
        {"wrong first byte", Fault::FirstByte(0xFE), KXLIB_ERR_WRONG_RETURN_VALUE},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh box with one fault on the device information answer, mapped to
        // its own error code.
        UseBox(BoxKind::TavoInterface);
        box().AddFault(BoxCommand::DeviceInfo, c.fault);
        uint32_t error = 0;
        EXPECT_EQ(Open(1, KX_TAVO_IF_COM, error), nullptr) << c.what;
        EXPECT_EQ(error, c.code) << c.what;
        // Even on failure the slot's first serial number reads 0 and its text "00000000".
        EXPECT_STREQ(com(1).serialText[0], "00000000") << c.what;
        EXPECT_EQ(com(1).serialNumbers[0], 0u) << c.what;
        ExpectReleased(1);
    }
}

TEST_F(SerialOpenTest, SecondOpenLeavesTheOpenConnectionAlone)
{
    uint32_t error = 0;
    const KxDeviceHandle handle = Open(1, KX_TAVO_IF_COM, error);
    ASSERT_NE(handle, nullptr);
    KxDeviceSlot before;
    std::memcpy(static_cast<void*>(&before), handle, sizeof before);
    box().ClearRecords();

    // A second open of a port already open is refused whatever the type asked for. Neither the
    // slot bytes nor the line are touched.
    for (uint32_t type : {KX_TAVO_IF_COM, KX_LUMIC_IF}) {
        EXPECT_EQ(Open(1, type, error), nullptr) << type;
        EXPECT_EQ(error, KXLIB_ERR_DEVICE_IS_OPEN) << type;
    }
    EXPECT_EQ(std::memcmp(static_cast<void*>(&before), handle, sizeof before), 0) << "nothing of the slot touched";
    EXPECT_TRUE(box().SerialReceived().empty()) << "nothing sent";
    EXPECT_EQ(GetKxDeviceTyp(handle), KX_TAVO_IF_COM);
    ExpectUsable(handle);
}

TEST_F(SerialOpenTest, VanishedBoxFailsReadsAndThePortOpensAgain)
{
    uint32_t error = 0;
    const KxDeviceHandle handle = Open(1, KX_TAVO_IF_COM, error);
    ASSERT_NE(handle, nullptr);
    line->HangUp();

    uint8_t reply[14];
    const auto start = std::chrono::steady_clock::now();
    // After the hang-up, a read allowed 10 seconds must fail with READ_COM well within kAtOnce.
    EXPECT_EQ(KxComRead(handle, sizeof reply, reply, 10000), KXLIB_ERR_READ_COM);
    EXPECT_LE(std::chrono::steady_clock::now() - start, kxtest::kAtOnce) << "fails at once";
    EXPECT_EQ(CloseAllKxDevices(), 0u);

    // A new box on a new pty path takes COM1.
    UseBox(BoxKind::TavoInterface);
    // The reopened device comes back in the same slot, so the same handle is returned.
    EXPECT_EQ(Open(1, KX_TAVO_IF_COM, error), handle);
    EXPECT_EQ(error, 0u);
    ExpectUsable(handle);
}

}  // namespace
