// What the box's commands refuse before (or instead of) doing their work:
// bad arguments, a box in the wrong state, a device that does not serve the
// command, a handle that is not open.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

#include "CommandFixture.h"
#include "kxlib/KxLibState.h"

namespace cmdtest {
namespace {

using kxsim::BoxCommand;

using Call = std::function<uint32_t(KxDeviceHandle)>;

// One table row: a label for SCOPED_TRACE, the call to make on the fixture's handle, and the exact
// code it must return.
struct CheckCase {
    const char* what;
    Call call;
    uint32_t expected;
};

// Scratch buffers at namespace scope, so the lambdas in the static tables below can reach them
// without capturing anything; their contents are never checked.
uint8_t g_buffer[256];
char g_name[256];

// The table's order matters: paired rows fix which check comes first. The program number beats a
// null name buffer. A null layout buffer beats its size. For memory reads, size beats address and
// address beats a null buffer. For writes, the address beats a value above a byte.
const std::vector<CheckCase> kArgumentCases = {
    {"start program 3", [](KxDeviceHandle h) { return StartKxProgram(h, 3); },
     KXLIB_ERR_DOWNLOAD_WRONG_MEM_BLOCK},
    {"name of program 3", [](KxDeviceHandle h) { return GetKxProgramName(h, 3, 80, g_name); },
     KXLIB_ERR_DOWNLOAD_WRONG_MEM_BLOCK},
    {"program 3 before a null name buffer",
     [](KxDeviceHandle h) { return GetKxProgramName(h, 3, 80, nullptr); },
     KXLIB_ERR_DOWNLOAD_WRONG_MEM_BLOCK},
    {"null name buffer", [](KxDeviceHandle h) { return GetKxProgramName(h, 0, 80, nullptr); },
     KXLIB_ERR_INVALID_PARAM},
    {"null layout buffer", [](KxDeviceHandle h) { return GetKxMemoryLayout(h, nullptr, 30); },
     KXLIB_ERR_INVALID_PARAM},
    {"null layout buffer before its size",
     [](KxDeviceHandle h) { return GetKxMemoryLayout(h, nullptr, 29); }, KXLIB_ERR_INVALID_PARAM},
    {"layout buffer of 29 bytes", [](KxDeviceHandle h) { return GetKxMemoryLayout(h, g_buffer, 29); },
     KXLIB_ERR_IF_BUFFER_TOO_SMALL},
    {"memory buffer of 63 bytes", [](KxDeviceHandle h) { return GetKxMemoryData(h, g_buffer, 63, 0); },
     KXLIB_ERR_IF_BUFFER_TOO_SMALL},
    {"small memory buffer before a bad address",
     [](KxDeviceHandle h) { return GetKxMemoryData(h, g_buffer, 63, 0xFFFFF); },
     KXLIB_ERR_IF_BUFFER_TOO_SMALL},
    {"read at 0xFFFFF", [](KxDeviceHandle h) { return GetKxMemoryData(h, g_buffer, 64, 0xFFFFF); },
     KXLIB_ERR_IF_MEM_ADDRESS},
    {"read at 0x1000000", [](KxDeviceHandle h) { return GetKxMemoryData(h, g_buffer, 64, 0x1000000); },
     KXLIB_ERR_IF_MEM_ADDRESS},
    {"bad address before a null memory buffer",
     [](KxDeviceHandle h) { return GetKxMemoryData(h, nullptr, 64, 0xFFFFF); }, KXLIB_ERR_IF_MEM_ADDRESS},
    {"null memory buffer", [](KxDeviceHandle h) { return GetKxMemoryData(h, nullptr, 64, 0); },
     KXLIB_ERR_INVALID_PARAM},
    {"write at 0xFFFFF", [](KxDeviceHandle h) { return WriteKxMemoryData(h, 0x12, 0xFFFFF); },
     KXLIB_ERR_IF_MEM_ADDRESS},
    {"write at 0xFFFFFFFF", [](KxDeviceHandle h) { return WriteKxMemoryData(h, 0x12, 0xFFFFFFFF); },
     KXLIB_ERR_IF_MEM_ADDRESS},
    // The box stores one byte: formerly the low byte of a larger value was
    // written and the call succeeded.
    {"write value 0x100", [](KxDeviceHandle h) { return WriteKxMemoryData(h, 0x100, 0x1234); },
     KXLIB_ERR_INVALID_PARAM},
    {"write value 0x1A5", [](KxDeviceHandle h) { return WriteKxMemoryData(h, 0x1A5, 0x1234); },
     KXLIB_ERR_INVALID_PARAM},
    {"write value 0xFFFFFFFF", [](KxDeviceHandle h) { return WriteKxMemoryData(h, 0xFFFFFFFF, 0); },
     KXLIB_ERR_INVALID_PARAM},
    {"bad address before a value above a byte",
     [](KxDeviceHandle h) { return WriteKxMemoryData(h, 0x100, 0xFFFFF); }, KXLIB_ERR_IF_MEM_ADDRESS},
};

// Every case must be refused on the spot: the box's command log and both raw receive records stay
// empty. ClearRecords runs per case so that one case's traffic cannot mask another's.
TEST_P(CommandTest, BadArgumentsAreRefusedBeforeAnythingIsSent) {
    for (const CheckCase& c : kArgumentCases) {
        SCOPED_TRACE(c.what);
        connection->ClearRecords();
        EXPECT_EQ(c.call(Handle()), c.expected);
        EXPECT_TRUE(Box().CommandLog().empty());
        EXPECT_TRUE(Box().SerialReceived().empty());
        EXPECT_TRUE(Box().UsbReceived().empty());
    }
}

// mode and program are the two state bytes the box reports to the ProgramState query. In the cases
// below, mode 1 means a program is running and mode 0 means online.
struct StateCase {
    const char* what;
    uint8_t mode;
    uint8_t program;
    Call call;
    uint32_t expected;
};

// Running programs 0, 1 and 2 give the matching INFO code. Programs 3 and 5 are not valid numbers,
// and mode 2 is not a supported mode. The two name cases with a 79-byte buffer show that the size
// check comes after the state query: a running program wins over it.
const std::vector<StateCase> kStateCases = {
    {"start while Flash 2 runs", 1, 1, [](KxDeviceHandle h) { return StartKxProgram(h, 0); },
     KXLIB_INFO_PROGRAM_1_IS_RUNNING},
    {"name while RAM runs", 1, 2, [](KxDeviceHandle h) { return GetKxProgramName(h, 0, 80, g_name); },
     KXLIB_INFO_PROGRAM_2_IS_RUNNING},
    {"small name buffer while Flash 1 runs: the running program first", 1, 0,
     [](KxDeviceHandle h) { return GetKxProgramName(h, 0, 79, g_name); }, KXLIB_INFO_PROGRAM_0_IS_RUNNING},
    {"small name buffer when online", 0, 0, [](KxDeviceHandle h) { return GetKxProgramName(h, 0, 79, g_name); },
     KXLIB_ERR_IF_BUFFER_TOO_SMALL},
    {"stop when online", 0, 0, [](KxDeviceHandle h) { return StopKxProgram(h); },
     KXLIB_ERR_IF_NO_PROGRAM_IS_RUNNING},
    {"start while program 5 runs", 1, 5, [](KxDeviceHandle h) { return StartKxProgram(h, 0); },
     KXLIB_ERR_IF_WRONG_PROG_NUMBER},
    {"stop while program 3 runs", 1, 3, [](KxDeviceHandle h) { return StopKxProgram(h); },
     KXLIB_ERR_IF_WRONG_PROG_NUMBER},
    {"start in mode 2", 2, 0, [](KxDeviceHandle h) { return StartKxProgram(h, 0); },
     KXLIB_ERR_IF_NOT_SUPPORTET_MODUS},
};

// Each case must send the state query and nothing else, whatever it returns. The check therefore
// happens on the library side, after the query.
TEST_P(CommandTest, ProgramStateDecidesBeforeTheCommandIsSent) {
    for (const StateCase& c : kStateCases) {
        SCOPED_TRACE(c.what);
        Box().SetStateBytes(c.mode, c.program);
        connection->ClearRecords();
        EXPECT_EQ(c.call(Handle()), c.expected);
        EXPECT_EQ(Box().CommandLog(), std::vector<BoxCommand>{BoxCommand::ProgramState});
    }
}

// A successful start moves the box to mode 1 with that program, so a second start reports it as
// running. Stop queries the state first, and only then sends StopProgram.
TEST_P(CommandTest, StartThenStopFollowTheBoxState) {
    ASSERT_EQ(StartKxProgram(Handle(), kxsim::kFlash1), 0u);
    EXPECT_EQ(Box().State().mode, 1);
    EXPECT_EQ(Box().State().program, kxsim::kFlash1);
    EXPECT_EQ(StartKxProgram(Handle(), kxsim::kFlash1), KXLIB_INFO_PROGRAM_0_IS_RUNNING);

    connection->ClearRecords();
    ASSERT_EQ(StopKxProgram(Handle()), 0u);
    EXPECT_EQ(Box().CommandLog(), (std::vector<BoxCommand>{BoxCommand::ProgramState, BoxCommand::StopProgram}));
    EXPECT_EQ(Box().State().mode, 0);
    EXPECT_EQ(StopKxProgram(Handle()), KXLIB_ERR_IF_NO_PROGRAM_IS_RUNNING);
}

// Three levels of refusal. An unknown pointer, such as nullptr or a slot the library never gave
// out, gets UNKNOWN_DEVICE_HANDLE. A known handle after CloseAllKxDevices gets WRONG_PORT. Any
// call after CloseKxLib gets LIB_IS_NOT_INITIALIZED. None of them may reach the box.
TEST_P(CommandTest, HandlesThatAreNotOpenAreRefused) {
    KxDeviceSlot foreign{};
    EXPECT_EQ(StartKxProgram(nullptr, 0), KXLIB_ERR_UNKNOWN_DEVICE_HANDLE);
    EXPECT_EQ(GetKxSerialNr(&foreign), KXLIB_ERR_UNKNOWN_DEVICE_HANDLE);

    ASSERT_EQ(CloseAllKxDevices(), 0u);
    EXPECT_EQ(GetKxMemoryLayout(Handle(), g_buffer, 30), KXLIB_ERR_WRONG_PORT);
    EXPECT_EQ(WriteKxMemoryData(Handle(), 1, 0), KXLIB_ERR_WRONG_PORT);
    EXPECT_EQ(GetKxSerialNr(Handle()), KXLIB_ERR_WRONG_PORT);

    ASSERT_EQ(CloseKxLib(), 0u);
    EXPECT_EQ(GetKxMemoryData(Handle(), g_buffer, 64, 0), KXLIB_ERR_LIB_IS_NOT_INITIALIZED);
    EXPECT_TRUE(Box().CommandLog().empty());
}

// Runs every TEST_P of CommandTest once per link in kAllLinks.
INSTANTIATE_TEST_SUITE_P(Links, CommandTest, kAllLinks, LinkTestName);

// Devices that serve only part of the command set.
struct ServedCase {
    // sent is the exact command log expected for the case; an empty vector means the call was
    // refused without contacting the box.
    const char* what;
    Call call;
    uint32_t expected;
    std::vector<BoxCommand> sent;
};

class ServedTypesTest : public ::testing::Test {
protected:
    // Clears the records before each case, so each comparison of the command log sees only that
    // call's traffic.
    void Check(const std::vector<ServedCase>& cases) {
        for (const ServedCase& c : cases) {
            SCOPED_TRACE(c.what);
            connection.ClearRecords();
            EXPECT_EQ(c.call(connection.handle), c.expected);
            EXPECT_EQ(connection.box->CommandLog(), c.sent);
        }
    }

    BoxConnection connection;
};

// On this device the serial number returns 0 without a request. Stop reports that no program is
// running, because the device has no program mode. Nothing at all may arrive on the serial line.
TEST_F(ServedTypesTest, LumicInterfaceOnComKnowsNoneOfTheCommands) {
    KX_SKIP_WITHOUT_BOX_LINE();
    connection.Open(Link::Serial, MakeTestBox(0, kxsim::BoxKind::LumicInterface), KX_LUMIC_IF);
    ASSERT_EQ(GetKxDeviceTyp(connection.handle), KX_LUMIC_IF);
    Check({
        {"serial number", GetKxSerialNr, 0, {}},
        {"layout", [](KxDeviceHandle h) { return GetKxMemoryLayout(h, g_buffer, 30); },
         KXLIB_ERR_IF_FUNCTION_NOT_SUPPORT, {}},
        {"start (always online)", [](KxDeviceHandle h) { return StartKxProgram(h, 0); },
         KXLIB_ERR_IF_FUNCTION_NOT_SUPPORT, {}},
        {"stop (always online)", StopKxProgram, KXLIB_ERR_IF_NO_PROGRAM_IS_RUNNING, {}},
        {"read", [](KxDeviceHandle h) { return GetKxMemoryData(h, g_buffer, 64, 0); },
         KXLIB_ERR_IF_FUNCTION_NOT_SUPPORT, {}},
    });
    EXPECT_TRUE(connection.box->SerialReceived().empty());
}

// Only the serial number and the layout are fetched. Start still sends the state query before it
// is refused, while write is refused with no traffic. The layout bytes must match the box's own
// layout exactly.
TEST_F(ServedTypesTest, TavoInterfaceInLimModeTellsLayoutAndSerialNumberOnly) {
    KX_SKIP_WITHOUT_BOX_LINE();
    connection.Open(Link::Serial, MakeTestBox(0, kxsim::BoxKind::TavoInterfaceLim), KX_TAVO_IF_LIM);
    ASSERT_EQ(GetKxDeviceTyp(connection.handle), KX_TAVO_IF_LIM);
    std::array<uint8_t, 30> layout{};
    Check({
        {"serial number", GetKxSerialNr, connection.box->Identity().serialNumbers[0], {BoxCommand::DeviceInfo}},
        {"layout", [&](KxDeviceHandle h) { return GetKxMemoryLayout(h, layout.data(), 30); }, 0,
         {BoxCommand::MemoryLayout}},
        {"start", [](KxDeviceHandle h) { return StartKxProgram(h, 0); }, KXLIB_ERR_IF_FUNCTION_NOT_SUPPORT,
         {BoxCommand::ProgramState}},
        {"write", [](KxDeviceHandle h) { return WriteKxMemoryData(h, 1, 0x100); }, KXLIB_ERR_IF_FUNCTION_NOT_SUPPORT,
         {}},
    });
    EXPECT_EQ(layout, connection.box->Layout().Bytes());
}

// The library picks the device type from the device name alone, so renaming a standard test box
// makes it an I/O extension. Layout and read are refused without traffic; start is refused after
// the state query.
TEST_F(ServedTypesTest, IoExtensionOnUsbTellsStateAndSerialNumberOnly) {
    auto box = MakeTestBox();
    kxsim::BoxIdentity identity = box->Identity();
    identity.deviceName = "Tavo I/O-Extension";
    box->SetIdentity(identity);
    connection.Open(Link::DirectUsb, box);
    ASSERT_EQ(GetKxDeviceTyp(connection.handle), KX_TAVO_IO_EXTENSION);
    Check({
        {"serial number", GetKxSerialNr, identity.serialNumbers[0], {BoxCommand::DeviceInfo}},
        {"layout", [](KxDeviceHandle h) { return GetKxMemoryLayout(h, g_buffer, 30); },
         KXLIB_ERR_DEVICE_NOT_SUPPORTET, {}},
        {"start", [](KxDeviceHandle h) { return StartKxProgram(h, 0); }, KXLIB_ERR_DEVICE_NOT_SUPPORTET,
         {BoxCommand::ProgramState}},
        {"read", [](KxDeviceHandle h) { return GetKxMemoryData(h, g_buffer, 64, 0); },
         KXLIB_ERR_DEVICE_NOT_SUPPORTET, {}},
    });
}

}  // namespace
}  // namespace cmdtest
