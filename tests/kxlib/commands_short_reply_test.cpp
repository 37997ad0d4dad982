// Replies that come short over the simulated driver, directly or by radio
// (the cases: ShortReplyCases.h).
#include <gtest/gtest.h>

#include "CommandFixture.h"
#include "ShortReplyCases.h"

namespace cmdtest {
namespace {

class ShortReplyTest : public CommandTest {};

TEST_P(ShortReplyTest, EveryCommandReportsASilentReplyAndWritesNothing) {
    shortreply::EveryCommandReportsASilentReply(Box(), Handle(), OverRadio());
}

TEST_P(ShortReplyTest, MemoryReadOneByteShort) { shortreply::MemoryReadOneByteShort(Box(), Handle(), OverRadio()); }

INSTANTIATE_TEST_SUITE_P(UsbLinks, ShortReplyTest, ::testing::Values(Link::DirectUsb, Link::Rf), LinkTestName);

// The serial number has no error result: a short answer gives 0, as a
// missing one does.
TEST(ShortReplySerialNumber, IsZero) {
    BoxConnection connection;
    connection.Open(Link::DirectUsb, MakeTestBox());
    connection.box->AddFault(kxsim::BoxCommand::DeviceInfo, kxsim::Fault::Truncate(13));
    EXPECT_EQ(GetKxSerialNr(connection.handle), 0u);
    EXPECT_EQ(GetKxSerialNr(connection.handle), connection.box->Identity().serialNumbers[0]);
}

}  // namespace
}  // namespace cmdtest
