// Replies that come short over USB, directly or by radio: every reply has a
// fixed length, so a shorter one is KXLIB_ERR_ERROR_SHORT_TRANSFER and the
// caller's buffer gets none of its bytes, nor zeros in place of the rest.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

#include "CommandFixture.h"

namespace cmdtest {
namespace {

using kxsim::BoxCommand;
using kxsim::Fault;

constexpr uint8_t kUntouched = 0xEE;

class ShortReplyTest : public CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        layout.fill(kUntouched);
        name.fill(static_cast<char>(kUntouched));
        memory.fill(kUntouched);
    }

    template <size_t N, typename T>
    static bool Untouched(const std::array<T, N>& buffer) {
        return std::all_of(buffer.begin(), buffer.end(), [](T b) { return static_cast<uint8_t>(b) == kUntouched; });
    }

    std::array<uint8_t, 64> layout{};
    std::array<char, 81> name{};
    std::array<uint8_t, KX_MEMORY_DATA_SIZE> memory{};
};

// One command whose reply the box cuts: the box command that replies, per
// link (Unknown: that link has no such reply), the call, and what the
// caller's buffer must still be afterwards.
struct ShortCase {
    const char* what;
    BoxCommand direct;
    BoxCommand radio;
    std::function<void(kxsim::VirtualBox&)> prepare;
    std::function<uint32_t(KxDeviceHandle)> call;
    std::function<bool()> bufferAsBefore;
};

TEST_P(ShortReplyTest, EveryCommandReportsASilentReplyAndWritesNothing) {
    const std::vector<uint8_t> image(300, 0x5A);
    auto nothing = [](kxsim::VirtualBox&) {};
    auto noBuffer = [] { return true; };
    const ShortCase cases[] = {
        {"memory layout", BoxCommand::MemoryLayout, BoxCommand::MemoryLayout, nothing,
         [&](KxDeviceHandle h) { return GetKxMemoryLayout(h, layout.data(), 64); },
         [&] { return Untouched(layout); }},
        {"program name", BoxCommand::ProgramName, BoxCommand::ProgramNameFetch, nothing,
         [&](KxDeviceHandle h) { return GetKxProgramName(h, kxsim::kFlash1, 81, name.data()); },
         [&] { return Untouched(name); }},
        // The direct read clears the caller's buffer before it asks the box.
        {"memory read", BoxCommand::ReadMemory, BoxCommand::ReadMemoryFetch, nothing,
         [&](KxDeviceHandle h) { return GetKxMemoryData(h, memory.data(), 64, 0x2000); },
         [&] { return OverRadio() ? Untouched(memory) : std::all_of(memory.begin(), memory.end(), [](uint8_t b) { return b == 0; }); }},
        {"program state before a start", BoxCommand::ProgramState, BoxCommand::ProgramState, nothing,
         [](KxDeviceHandle h) { return StartKxProgram(h, kxsim::kFlash1); }, noBuffer},
        {"start", BoxCommand::StartProgram, BoxCommand::StartProgram, nothing,
         [](KxDeviceHandle h) { return StartKxProgram(h, kxsim::kFlash1); }, noBuffer},
        {"stop", BoxCommand::StopProgram, BoxCommand::StopProgram,
         [](kxsim::VirtualBox& box) { box.SetRunning(kxsim::kFlash1); },
         [](KxDeviceHandle h) { return StopKxProgram(h); }, noBuffer},
        {"memory write", BoxCommand::WriteMemory, BoxCommand::RadioPoll, nothing,
         [](KxDeviceHandle h) { return WriteKxMemoryData(h, 0x42, 0x2000); }, noBuffer},
        {"download start", BoxCommand::DownloadAnswer, BoxCommand::RadioReady, nothing,
         [&](KxDeviceHandle h) {
             return DownloadKxProgram(h, KX_MEM_RAM, image.data(), static_cast<uint32_t>(image.size()), 1, "x", 1);
         },
         noBuffer},
    };
    for (const ShortCase& c : cases) {
        SCOPED_TRACE(c.what);
        const BoxCommand target = OverRadio() ? c.radio : c.direct;
        c.prepare(Box());
        Box().AddFault(target, Fault::Silence());
        EXPECT_EQ(c.call(Handle()), KXLIB_ERR_ERROR_SHORT_TRANSFER);
        EXPECT_EQ(Box().PendingFaults(target), 0u) << "the cut reply was asked for";
        EXPECT_TRUE(c.bufferAsBefore());
        // The next whole reply is taken as usual.
        Box().SetOnline();
        c.prepare(Box());
        EXPECT_EQ(c.call(Handle()), 0u);
        Box().SetOnline();
    }
}

// One byte missing is as short as all of them: a memory read does not hand
// out 63 bytes and a zero.
TEST_P(ShortReplyTest, MemoryReadOneByteShort) {
    PokeCountingBytes(Box(), 0x2000, 0x11);
    const BoxCommand target = OverRadio() ? BoxCommand::ReadMemoryFetch : BoxCommand::ReadMemory;
    const uint32_t whole = OverRadio() ? 35 : 64;
    Box().AddFault(target, Fault::Truncate(whole - 1));
    EXPECT_EQ(GetKxMemoryData(Handle(), memory.data(), 64, 0x2000), KXLIB_ERR_ERROR_SHORT_TRANSFER);
    if (OverRadio()) {
        EXPECT_TRUE(Untouched(memory));
    } else {
        EXPECT_TRUE(std::all_of(memory.begin(), memory.end(), [](uint8_t b) { return b == 0; }));
    }
}

INSTANTIATE_TEST_SUITE_P(UsbLinks, ShortReplyTest, ::testing::Values(Link::DirectUsb, Link::Rf), LinkTestName);

// The serial number has no error result: a short answer gives 0, as a
// missing one does.
TEST(ShortReplySerialNumber, IsZero) {
    BoxConnection connection;
    connection.Open(Link::DirectUsb, MakeTestBox());
    connection.box->AddFault(BoxCommand::DeviceInfo, Fault::Truncate(13));
    EXPECT_EQ(GetKxSerialNr(connection.handle), 0u);
    EXPECT_EQ(GetKxSerialNr(connection.handle), connection.box->Identity().serialNumbers[0]);
}

}  // namespace
}  // namespace cmdtest
