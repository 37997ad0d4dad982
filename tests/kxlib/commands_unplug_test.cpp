// A device that goes away in the middle of a command: the command reports
// what the link reports, and the library stays usable.
#include <gtest/gtest.h>

#include <array>

#include "CommandFixture.h"

namespace cmdtest {
namespace {

using kxsim::BoxCommand;
using kxsim::Fault;

using UnplugTest = CommandTest;

TEST_P(UnplugTest, DeviceGoneMidCommandLeavesTheLibraryUsable) {
    // The program state is asked first, then the box goes away before it
    // answers the name.
    std::array<char, 80> name{};
    uint32_t expected = KXLIB_ERR_DEVICE_NOT_PRESENT;
    switch (GetParam()) {
    case Link::Serial:
        Box().AddFault(BoxCommand::ProgramName, Fault::Vanish());
        expected = KXLIB_ERR_READ_COM;
        break;
    case Link::DirectUsb:
        Box().AddFault(BoxCommand::ProgramName, Fault::Vanish());
        break;
    case Link::Rf:
        // The radio link is pulled out while it forwards the request.
        Box().AddFault(BoxCommand::ProgramName, Fault::Fail(KXLIB_ERR_DEVICE_NOT_PRESENT));
        break;
    }
    EXPECT_EQ(GetKxProgramName(Handle(), kxsim::kFlash1, 80, name.data()), expected);
    EXPECT_EQ(Box().CommandLog(), (std::vector<BoxCommand>{BoxCommand::ProgramState, BoxCommand::ProgramName}));
    if (GetParam() != Link::Serial) {
        connection->driver.Unplug(connection->usbDevice);
        EXPECT_EQ(StartKxProgram(Handle(), kxsim::kFlash1), KXLIB_ERR_DEVICE_NOT_PRESENT);
    }

    EXPECT_EQ(CloseAllKxDevices(), 0u);
    EXPECT_EQ(connection->driver.OpenHandleCount(), 0u);
    EXPECT_EQ(GetKxSerialNr(Handle()), KXLIB_ERR_WRONG_PORT);

    // A box plugged in again is served as before, without a new start of the library.
    auto replacement = MakeTestBox();
    connection->Attach(GetParam(), replacement);
    ASSERT_EQ(GetKxProgramName(Handle(), kxsim::kFlash1, 80, name.data()), 0u);
    EXPECT_STREQ(name.data(), kxsim::kDemoProgramName);
    EXPECT_EQ(StartKxProgram(Handle(), kxsim::kFlash1), 0u);
    EXPECT_EQ(replacement->State().mode, 1);
}

INSTANTIATE_TEST_SUITE_P(Links, UnplugTest, kAllLinks, LinkTestName);

}  // namespace
}  // namespace cmdtest
