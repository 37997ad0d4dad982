// The box's side of the download, alike on the three forms: announce,
// erase, numbered blocks checked by CRC, storage in slot and memory, and the
// answers a test can script.
#include <gtest/gtest.h>

#include <random>

#include "BoxForms.h"
#include "sim/DemoBox.h"

namespace kxsim::test {
namespace {

// A fixed seed gives the same image on every run; each byte is the low 8 bits of one draw.
Bytes RandomImage(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    Bytes image(size);
    for (uint8_t& byte : image) byte = static_cast<uint8_t>(random());
    return image;
}

// Sends the image in 128-byte blocks, the last one padded with zeros;
// returns the answer to the last block sent.
uint8_t SendImage(Form& form, const Bytes& image) {
    uint8_t answer = 0;
    // Rounds up to whole blocks: 1000 bytes give 8 blocks, the last holding 104 image bytes and 24
    // zeros. An empty image sends nothing and returns 0.
    const uint16_t blocks = static_cast<uint16_t>((image.size() + 127) / 128);
    for (uint16_t k = 1; k <= blocks; ++k) {
        uint8_t block[128] = {};
        std::copy(image.begin() + (k - 1) * 128, image.begin() + std::min<size_t>(k * 128, image.size()), block);
        answer = form.Block(k, block);
        // Stops at the first answer other than 0x01, so the result names the block that failed.
        if (answer != 0x01) break;
    }
    return answer;
}

TEST(Download, ImageIsStoredInItsSlotAndMemory) {
    const Bytes image = RandomImage(1000, 7);
    for (auto& form : AllForms()) {
        SCOPED_TRACE(form->Name());
        VirtualBox& box = form->Box();
        form->Announce();
        // Eight blocks announced for the 1000-byte image, with slot mode 1.
        EXPECT_EQ(form->StartDownload(kFlash2, 8, 1, "Test"), std::nullopt);
        EXPECT_EQ(SendImage(*form, image), 0x01);

        const ProgramSlot slot = box.Program(kFlash2);
        EXPECT_TRUE(slot.present);
        EXPECT_EQ(slot.mode, 1);
        EXPECT_EQ(slot.NameText().substr(0, 4), "Test");
        // The slot keeps all 8 × 128 bytes, padding included; only the first 1000 are compared.
        ASSERT_EQ(slot.image.size(), 1024u);
        EXPECT_EQ(Bytes(slot.image.begin(), slot.image.begin() + 1000), image);

        const uint32_t start = DemoLayout().flash2Start;
        EXPECT_EQ(box.PeekRange(start, 1000), image);
        EXPECT_EQ(box.Peek(start + 1024), 0xFF);  // erased behind the program
        // Read returns 64 bytes, so reading at start + 64 covers image bytes 64 to 127.
        EXPECT_EQ(form->Read(start + 64), Bytes(image.begin() + 64, image.begin() + 128));
        std::array<uint8_t, 80> name{};
        EXPECT_EQ(form->ProgramName(kFlash2, name), 0x01);
        EXPECT_EQ(std::string(name.begin(), name.begin() + 4), "Test");
        // Storing a program does not start it, whichever slot mode was sent.
        EXPECT_EQ(box.State().mode, 0);
    }
}

// Each refused block leaves the transfer waiting for the same number, so it can be sent again; the
// slot becomes present only when all three blocks are taken.
TEST(Download, BadBlocksAreRefusedAndCanBeSentAgain) {
    for (auto& form : AllForms()) {
        SCOPED_TRACE(form->Name());
        form->Announce();
        ASSERT_EQ(form->StartDownload(kRam, 3, 1, "x"), std::nullopt);
        uint8_t block[128];
        std::fill(std::begin(block), std::end(block), 0x33);
        const uint16_t crc = Crc16(block, 128);
        EXPECT_EQ(form->Block(1, block, crc ^ 0x0100), 0xFB);  // bad CRC: send again
        EXPECT_EQ(form->Block(2, block, crc), 0xF6);           // ahead of its turn
        EXPECT_EQ(form->Block(1, block, crc), 0x01);
        EXPECT_EQ(form->Block(1, block, crc), 0xF7);           // already taken
        EXPECT_EQ(form->Block(2, block, crc), 0x01);
        EXPECT_FALSE(form->Box().Program(kRam).present);      // block 3 still missing
        EXPECT_EQ(form->Block(3, block, crc), 0x01);
        EXPECT_TRUE(form->Box().Program(kRam).present);
    }
}

TEST(Download, StartRefusalsEraseNothing) {
    struct Case {
        const char* what;
        bool announce;
        bool running;
        uint8_t block;
        uint16_t blocks;
        uint8_t answer;
    } cases[] = {
        {"not announced", false, false, kFlash1, 1, 0xFF},
        {"program running", true, true, kFlash1, 1, 0xED},
        {"too big for Flash 1", true, false, kFlash1, 2049, 0xFE},
        {"no such block", true, false, 3, 1, 0xFC},
        {"no blocks", true, false, kFlash1, 0, 0xFF},
    };
    for (const Case& c : cases) {
        // Each case runs on all three forms, each with a fresh demo box, so one refusal cannot
        // affect the next.
        for (auto& form : AllForms([] { return MakeDemoBox(); })) {
            SCOPED_TRACE(std::string(c.what) + " / " + form->Name());
            VirtualBox& box = form->Box();
            if (c.running) box.SetRunning(kFlash1);
            if (c.announce) form->Announce();
            EXPECT_EQ(form->StartDownload(c.block, c.blocks, 1, "neu"), c.answer);
            // A refused start must leave the demo program's name and its first byte in Flash 1
            // untouched.
            EXPECT_EQ(box.Program(kFlash1).NameText(), kDemoProgramName);
            EXPECT_EQ(box.Peek(DemoLayout().flash1Start), 3);  // first byte of the demo program
            uint8_t block[128] = {};
            EXPECT_EQ(form->Block(1, block), 0x00);  // no download under way
        }
    }
}

TEST(Download, ScriptedAnswersDriveTheBox) {
    for (auto& form : AllForms([] { return MakeDemoBox(); })) {
        SCOPED_TRACE(form->Name());
        VirtualBox& box = form->Box();
        // A scripted start fault refuses the download before any erase.
        box.AddFault(BoxCommand::DownloadStart, Fault::Status(0xE6));  // supply below 7 V
        form->Announce();
        EXPECT_EQ(form->StartDownload(kFlash1, 2, 1, "neu"), 0xE6);
        EXPECT_TRUE(box.Program(kFlash1).present);  // not erased

        box.AddFault(BoxCommand::DownloadBlock, Fault::Status(0xF9), 4);
        // After the four 0xF9 answers, a None entry lets block 1 through normally, and block 2
        // then gets the scripted 0x02.
        box.AddFaults(BoxCommand::DownloadBlock, {Fault::None(), Fault::Status(0x02)});
        form->Announce();
        ASSERT_EQ(form->StartDownload(kFlash1, 2, 1, "neu"), std::nullopt);
        uint8_t block[128];
        std::fill(std::begin(block), std::end(block), 0x44);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(form->Block(1, block), 0xF9);
        EXPECT_EQ(box.Peek(DemoLayout().flash1Start), 0xFF);  // erased, nothing stored yet
        EXPECT_EQ(form->Block(1, block), 0x01);
        EXPECT_EQ(form->Block(2, block), 0x02);  // the box ends the transfer early
        const ProgramSlot slot = box.Program(kFlash1);
        EXPECT_TRUE(slot.present);
        // The transfer ended after block 1, so only 128 bytes were stored.
        EXPECT_EQ(slot.image.size(), 128u);
        EXPECT_EQ(form->Block(2, block), 0x00);
    }
}

TEST(Download, AutostartRunsTheFlash1ProgramAtPowerOn) {
    struct Case {
        uint8_t block;
        uint8_t mode;
        bool runs;
    } cases[] = {{kFlash1, 2, true}, {kFlash1, 1, false}, {kFlash2, 2, false}};
    for (const Case& c : cases) {
        SerialForm form(std::make_shared<VirtualBox>());
        form.Announce();
        ASSERT_EQ(form.StartDownload(c.block, 1, c.mode, "auto"), std::nullopt);
        ASSERT_EQ(SendImage(form, Bytes(100, 0x77)), 0x01);
        EXPECT_EQ(form.State().mode, 0);  // the new name can be read at once
        form.Box().PowerOn();
        EXPECT_EQ(form.State().mode, c.runs ? 1 : 0);
        EXPECT_EQ(form.State().program, 0);
    }
}

TEST(Download, RadioBlockWithAPartMissingIsAskedForAgain) {
    RadioForm radio(std::make_shared<VirtualBox>());
    radio.Announce();
    ASSERT_EQ(radio.StartDownload(kRam, 1, 1, "r"), std::nullopt);
    uint8_t block[128] = {};
    const uint16_t crc = Crc16(block, 128);
    // Parts 0x83 and 0x85 are sent but 0x84 is skipped, so the block is incomplete when its last
    // part arrives.
    radio.Send(0x83, 1, Bytes(34, 0));
    radio.Send(0x85, 1, Bytes(34, 0));
    // The last part is 26 zero data bytes followed by the CRC low then high, matching the layout
    // RadioForm::Block uses.
    radio.Send(0x86, 1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                         uint8_t(crc), uint8_t(crc >> 8)});
    EXPECT_EQ(radio.Poll()[3], 0xFB);
    // Block 1 is accepted in full after the refusal, so the same number can be sent again.
    EXPECT_EQ(radio.Block(1, block), 0x01);
}

}  // namespace
}  // namespace kxsim::test
