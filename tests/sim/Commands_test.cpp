// The box's commands, run alike over serial frames, direct USB requests and
// radio requests: program control with the firmware's refusals, memory
// access, status faults, and the radio polls.
#include <gtest/gtest.h>

#include "BoxForms.h"

namespace kxsim::test {
namespace {

// One box with a 200-byte program in kFlash2 and none in kFlash1, so the same calls test both a
// filled and an empty slot.
std::shared_ptr<VirtualBox> BoxWithFlash2Program() {
    auto box = std::make_shared<VirtualBox>();
    box->StoreProgram(kFlash2, "Zweites Programm", Bytes(200, 0x5A));
    return box;
}

// The steps depend on their order: once kFlash2 runs, a further start and the name query are
// refused, and only the final Stop returns the box to mode 0.
TEST(Commands, ProgramControlAndTheFirmwaresRefusals) {
    for (auto& form : AllForms(BoxWithFlash2Program)) {
        SCOPED_TRACE(form->Name());
        std::array<uint8_t, 80> name{};
        EXPECT_EQ(form->Stop(), 0xEC);        // nothing runs
        EXPECT_EQ(form->Start(kFlash1), 0xF3);  // empty slot
        EXPECT_EQ(form->ProgramName(kFlash1, name), 0xF3);
        EXPECT_EQ(form->ProgramName(kFlash2, name), 0x01);
        // The comparison reads the name up to the first zero byte in the 80-byte buffer.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(name.data())), "Zweites Programm");

        EXPECT_EQ(form->Start(kFlash2), 0x01);
        EXPECT_EQ(form->State().mode, 1);
        EXPECT_EQ(form->State().program, kFlash2);
        EXPECT_EQ(form->Start(kRam), 0xED);
        EXPECT_EQ(form->ProgramName(kFlash2, name), 0xED);

        EXPECT_EQ(form->Stop(), 0x01);
        EXPECT_EQ(form->State().mode, 0);
    }
}

TEST(Commands, MemoryWriteThenReadBack) {
    for (auto& form : AllForms()) {
        SCOPED_TRACE(form->Name());
        // The last address sits two bytes below 0x100000, so its 64-byte read also runs past the
        // end of memory.
        const uint32_t addresses[] = {0x0ABCDE, 0x010000, 0x0FFFFE};
        // The written value is derived from the address, so each address holds a different byte:
        // 0x0ABCDE gives 0xDE ^ 0x5C = 0x82.
        for (uint32_t a : addresses) EXPECT_EQ(form->Write(a, static_cast<uint8_t>(a ^ 0x5C)), 0x01);
        for (uint32_t a : addresses) {
            const Bytes read = form->Read(a);
            ASSERT_EQ(read.size(), 64u);
            EXPECT_EQ(read[0], static_cast<uint8_t>(a ^ 0x5C));
            // Each form must return box memory unchanged, byte for byte, across the whole 64-byte
            // read.
            EXPECT_EQ(form->Box().PeekRange(a, 64), read);
        }
        // The last 64-byte read of memory runs past its end: zeros there.
        const Bytes tail = form->Read(0x0FFFF0);
        // 0x0FFFFE lies 14 bytes past 0x0FFFF0, so its value is at index 14. Index 16 onward lies
        // at 0x100000 and beyond.
        EXPECT_EQ(tail[14], static_cast<uint8_t>(0x0FFFFE ^ 0x5C));
        EXPECT_EQ(Bytes(tail.begin() + 16, tail.end()), Bytes(48, 0));
    }
}

// Each queued fault answers one call to its command with the given status, and the command is then
// not carried out.
TEST(Commands, StatusFaultsAreAnsweredAndNotCarriedOut) {
    for (auto& form : AllForms(BoxWithFlash2Program)) {
        SCOPED_TRACE(form->Name());
        VirtualBox& box = form->Box();
        box.AddFault(BoxCommand::StartProgram, Fault::Status(0xF3));
        box.AddFault(BoxCommand::WriteMemory, Fault::Status(0xEB));
        EXPECT_EQ(form->Start(kFlash2), 0xF3);
        EXPECT_EQ(box.State().mode, 0);
        EXPECT_EQ(form->Write(0x1234, 0x99), 0xEB);
        EXPECT_EQ(box.Peek(0x1234), 0x00);

        EXPECT_EQ(form->Start(kFlash2), 0x01);  // the queue is used up
        box.AddFault(BoxCommand::StopProgram, Fault::Status(0x42));
        EXPECT_EQ(form->Stop(), 0x42);
        // The stop was faulted, so the program that started a line earlier is still running.
        EXPECT_EQ(box.State().mode, 1);
    }
}

TEST(Commands, LayoutStatusByteSitsWhereTheVariantPutsIt) {
    struct Case {
        uint32_t firmware;
        size_t statusAt;
    } cases[] = {{0x012C0003, 1}, {0x013A0003, 31}};
    for (const Case& c : cases) {
        BoxIdentity identity;
        identity.firmwareVersion = c.firmware;
        auto box = std::make_shared<VirtualBox>(identity);
        box->AddFault(BoxCommand::MemoryLayout, Fault::Status(0xD9));
        SerialForm serial(box);
        const uint8_t command = c.firmware == 0x013A0003 ? 0x11 : 0x10;
        EXPECT_EQ(serial.Exchange({0xF0, command}).at(c.statusAt), 0xD9);
        UsbForm usb(box);
        // Through the USB form, the same offset reads 0 even though the fault is queued on the
        // same box.
        EXPECT_EQ(usb.In(0xF0, command, 0, 32).at(c.statusAt), 0x00);
    }
}

// On radio the layout reply is always three header bytes and the layout, zero-padded to 35,
// whatever the firmware version.
TEST(Commands, RadioLayoutIsTheSameForEveryFirmware) {
    BoxIdentity identity;
    identity.firmwareVersion = 0x01140003;  // variant 0 on the other forms
    RadioForm radio(std::make_shared<VirtualBox>(identity));
    const auto layout = DemoLayout().Bytes();
    Bytes expected{0xEF, 0x00, 0x00};
    expected.insert(expected.end(), layout.begin(), layout.end());
    expected.resize(35, 0);
    EXPECT_EQ(radio.Ask(0x52, 0x10), expected);
}

TEST(Commands, RadioPollsKeepTheAnswerThroughRadioTimeouts) {
    RadioForm radio(BoxWithFlash2Program());
    VirtualBox& box = radio.Box();
    // Nine radio-level faults hit the next nine polls, so the loop below runs exactly nine times.
    box.AddFault(BoxCommand::RadioPoll, Fault::RfStatus(0xD9), 9);
    EXPECT_EQ(radio.Ask(0x50, 0x53), (Bytes{0xAC, 0x00, 0x00, 0x00, 0x00}));
    for (int i = 0; i < 9; ++i) EXPECT_EQ(radio.Poll(), (Bytes{0xDF, 0xD9, 0x00, 0x00, 0x00}));
    // The tenth poll delivers the start's answer in byte 3, and the program was started although
    // the polls in between failed.
    EXPECT_EQ(radio.Poll(), (Bytes{0xDF, 0x00, 0x00, 0x01, 0x00}));
    EXPECT_EQ(box.State().program, kFlash2);

    // A request lost by radio never reaches the box.
    box.SetOnline();
    // A radio fault on the start request itself is reported in byte 1 of the immediate reply.
    box.AddFault(BoxCommand::StartProgram, Fault::RfStatus(0x12));
    EXPECT_EQ(radio.Ask(0x50, 0x53), (Bytes{0xAC, 0x12, 0x00, 0x00, 0x00}));
    EXPECT_EQ(box.State().mode, 0);
}

TEST(Commands, RadioNameAndMemoryComeInHalves) {
    auto box = std::make_shared<VirtualBox>();
    std::string name(80, ' ');
    // The name fills all 80 characters, so each 40-byte half is compared in full.
    for (size_t i = 0; i < name.size(); ++i) name[i] = static_cast<char>('0' + i % 75);
    box->StoreProgram(kRam, name, Bytes(64, 0x11));
    RadioForm radio(box);

    radio.Ask(0x50, 0x70, kRam);
    EXPECT_EQ(radio.Poll()[3], 0x01);
    const Bytes first = radio.Ask(0x51, 0x71), second = radio.Ask(0x51, 0x72);
    EXPECT_EQ(first[0], 0x8E);
    EXPECT_EQ(second[0], 0x8D);
    EXPECT_EQ(std::string(first.begin() + 3, first.end()), name.substr(0, 40));
    EXPECT_EQ(std::string(second.begin() + 3, second.end()), name.substr(40));

    for (uint32_t i = 0; i < 64; ++i) box->Poke(0x20000 + i, static_cast<uint8_t>(i));
    // The address goes low byte first, so these three bytes address 0x020000, where the 64
    // counting bytes were poked.
    radio.Send(0x76, 0, {0x00, 0x00, 0x02});
    EXPECT_EQ(radio.Poll()[3], 0x01);
    const Bytes low = radio.Ask(0x52, 0x77), high = radio.Ask(0x52, 0x78);
    EXPECT_EQ(low[0], 0x88);
    EXPECT_EQ(high[0], 0x87);
    EXPECT_EQ(low[3], 0);
    EXPECT_EQ(low[34], 31);
    EXPECT_EQ(high[3], 32);
    EXPECT_EQ(high[34], 63);
}

}  // namespace
}  // namespace kxsim::test
