// The program download's bytes on each link: the CRC, the serial frames, the
// direct USB requests and the driver's wait limit, the radio packets with
// their status requests and pauses, and the devices that take no download.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "DownloadLinks.h"
#include "kxlib/KxCrc16.h"
#include "kxlib/KxDownload.h"
#include "kxlib/KxUsbLink.h"

namespace download_test {
namespace {

using kxsim::BoxCommand;
using kxsim::Fault;

// Joins the parts in order into one byte vector, so an expected wire image can be written as its
// header, padding and trailer pieces; an empty list gives an empty vector.
Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// The one-byte image 0x55: block 1 is 0x55 and 127 zero bytes, CRC 0x7156.
const Bytes kOneByteImage{0x55};
// The serial, USB and radio tests below all expect this value for the one-byte image, each in its
// own byte order or field.
constexpr uint16_t kOneByteCrc = 0x7156;

// A 128-byte block whose CRC is `crc`: its last two bytes are chosen for it.
Bytes BlockWithCrc(uint16_t crc) {
    // Only the last two bytes vary and the first 126 stay zero, so the result is also a whole
    // 128-byte image that fills exactly one block with no padding.
    Bytes block(128, 0x00);
    // Tries all 65536 tails, the high byte in block[126] and the low byte in block[127]; `tail` is
    // uint32_t so the loop can reach 0xFFFF and still end, where a uint16_t would wrap to 0 and
    // never stop.
    for (uint32_t tail = 0; tail <= 0xFFFF; ++tail) {
        block[126] = static_cast<uint8_t>(tail >> 8);
        block[127] = static_cast<uint8_t>(tail);
        if (KxCrc16(block) == crc) {
            return block;
        }
    }
    // Reached only if no tail gives the requested CRC; the test then fails, and the caller gets
    // the last block tried.
    ADD_FAILURE() << "no block with that CRC";
    return block;
}

// ---- CRC

TEST(DownloadCrc, CheckValueOfTheNineDigits) {
    // Feeding the nine ASCII digits one at a time through KxCrc16Update from kKxCrc16Initial must
    // give the same value as KxCrc16 over the whole span, so the byte-wise and one-shot forms are
    // tied to each other.
    const std::string digits = "123456789";
    uint16_t crc = kKxCrc16Initial;
    for (const char c : digits) {
        crc = KxCrc16Update(crc, static_cast<uint8_t>(c));
    }
    EXPECT_EQ(crc, 0x29B1);
    EXPECT_EQ(KxCrc16(std::span(reinterpret_cast<const uint8_t*>(digits.data()), digits.size())), 0x29B1);

    // The CRC covers the full 128-byte block including its zero padding, not just the one image
    // byte.
    Bytes padded(128, 0x00);
    padded[0] = 0x55;
    EXPECT_EQ(KxCrc16(padded), kOneByteCrc);
}

// ---- Serial frames

using SerialDownload = DownloadOn<Link::Serial>;

TEST_F(SerialDownload, StartFrameOf300BytesToFlash2) {
    // 300 bytes need three 128-byte blocks (128 + 128 + 44), the last one padded with zeros.
    ASSERT_EQ(Download(KX_MEM_FLASH2, Bytes(300, 0x77), KX_DOWNLOAD_STORE, "Test"), 0u);
    const Bytes received = box->SerialReceived();
    // Program state, leave online mode, then the 85-byte start frame.
    const Bytes expected = Concat({{0xF0, 0x03, 0xF0, 0x20}, {0xF3, 0x01, 0x03, 0x00, 0x01, 'T', 'e', 's', 't'},
                                   Bytes(76, 0x00)});
    // Checked before the slice below so that begin() + size never runs past the end of a short
    // capture.
    ASSERT_GE(received.size(), expected.size());
    EXPECT_EQ(Bytes(received.begin(), received.begin() + static_cast<std::ptrdiff_t>(expected.size())), expected);
    // Trace: 4 bytes of state and leave-online commands, the 85-byte start frame, then 3 block
    // frames of 134 bytes each (0xF3 0xAA, 2 block-number bytes, 128 data bytes, 2 CRC bytes) and
    // nothing more.
    EXPECT_EQ(received.size(), expected.size() + 3 * 134);
}

TEST_F(SerialDownload, OneByteImageFrame) {
    ASSERT_EQ(Download(KX_MEM_RAM, kOneByteImage), 0u);
    const Bytes frames = SerialFromStartFrame();
    // One block frame follows the start frame: 85 + 134 = 219 bytes.
    ASSERT_EQ(frames.size(), 85u + 134u);
    // Block number 1 goes out as 0x01 0x00, low byte first, and after the 128 data bytes the CRC
    // 0x7156 goes out as 0x56 0x71.
    EXPECT_EQ(Bytes(frames.begin() + 85, frames.end()),
              Concat({{0xF3, 0xAA, 0x01, 0x00, 0x55}, Bytes(127, 0x00), {0x56, 0x71}}));
}

TEST_F(SerialDownload, CrcGoesOnTheLineLeastSignificantByteFirst) {
    // A whole block whose CRC 0x29B1 has two different bytes, so their order on the line can be
    // seen.
    const Bytes image = BlockWithCrc(0x29B1);
    ASSERT_EQ(Download(KX_MEM_RAM, image), 0u);
    const Bytes frames = SerialFromStartFrame();
    ASSERT_EQ(frames.size(), 85u + 134u);
    // Offset 85 skips the start frame; within the block frame, 4 header bytes and 128 data bytes
    // put the CRC at 132 and 133, low byte 0xB1 first.
    EXPECT_EQ(frames[85 + 132], 0xB1);
    EXPECT_EQ(frames[85 + 133], 0x29);
}

TEST_F(SerialDownload, LateStartAnswerIsWaitedFor) {
    // The erase may take seconds: the library reads on past its first attempts.
    box->AddFault(BoxCommand::DownloadStart, Fault::Delay(700));
    // Delay(700) holds back the start answer; the download must still succeed and leave a program
    // in RAM instead of giving up after its first reads.
    EXPECT_EQ(Download(KX_MEM_RAM, Bytes(10, 0x01)), 0u);
    EXPECT_TRUE(box->Program(KX_MEM_RAM).present);
}

TEST_F(SerialDownload, LeaveOnlineAnswerOtherThanReadyIsAReadError) {
    // On the serial link any leave-online answer other than ready becomes KXLIB_ERR_READ_COM,
    // unlike the USB link below, which passes the byte on as an interface code.
    box->AddFault(BoxCommand::LeaveOnline, Fault::Status(0x00));
    EXPECT_EQ(Download(KX_MEM_RAM, Bytes(10, 0x01)), KXLIB_ERR_READ_COM);
    // The failure stops the download before any start frame is sent.
    EXPECT_EQ(Count(BoxCommand::DownloadStart), 0u);
}

TEST_F(SerialDownload, VanishedBoxEndsTheDownloadWithTheReadError) {
    // Vanish makes the box stop answering at the first block, after the start has succeeded.
    box->AddFault(BoxCommand::DownloadBlock, Fault::Vanish());
    EXPECT_EQ(Download(KX_MEM_RAM, Bytes(300, 0x01)), KXLIB_ERR_READ_COM);
}

// ---- Direct USB requests

class UsbDownload : public DownloadOn<Link::DirectUsb> {
protected:
    // Index of the one device in the simulated driver, as FailRequests takes it.
    static constexpr size_t kDevice = 0;

    // The driver's time-out record as the library would find it.
    void SetDriverTimeouts(uint32_t first, uint32_t waitLimit) {
        // The record is two little-endian 32-bit words: the first value at offset 0 and the wait
        // limit at offset 4.
        std::array<uint8_t, 8> record{};
        PutLe(record.data(), first);
        PutLe(record.data() + 4, waitLimit);
        ASSERT_EQ(KxUsbIoctl(handle->usbHandle, nullptr, KX_IOCTL_SET_TIMEOUT, record.data(), 8, nullptr, 0,
                             nullptr),
                  0u);
        // Drops the requests recorded so far, so WaitLimitsSet and the order checks see only what
        // the download itself sends.
        driver.ClearRequests();
    }

    // Reads the record back through the library's own ioctl path and splits it into its two words.
    std::array<uint32_t, 2> DriverTimeouts() {
        std::array<uint8_t, 8> record{};
        EXPECT_EQ(KxUsbIoctl(handle->usbHandle, nullptr, KX_IOCTL_GET_TIMEOUT, nullptr, 0, record.data(), 8,
                             nullptr),
                  0u);
        return {GetLe(record.data()), GetLe(record.data() + 4)};
    }

    // The wait limits written by the library, in order.
    std::vector<uint32_t> WaitLimitsSet() const {
        std::vector<uint32_t> limits;
        for (const kxsim::SimUsbRequest& request : driver.Requests()) {
            if (request.code == KX_IOCTL_SET_TIMEOUT) {
                // Every caller sets the first value to 7 through SetDriverTimeouts, so each write
                // must carry it back unchanged and change only the wait limit.
                EXPECT_EQ(GetLe(request.input.data()), 7u);  // the first value goes back as read
                limits.push_back(GetLe(request.input.data() + 4));
            }
        }
        return limits;
    }

    static void PutLe(uint8_t* at, uint32_t value) {
        // Byte i gets bits 8*i up to 8*i+7, so 5000 (0x1388) is stored as 88 13 00 00.
        for (int i = 0; i < 4; ++i) {
            at[i] = static_cast<uint8_t>(value >> (8 * i));
        }
    }
    static uint32_t GetLe(const uint8_t* at) {
        // The top byte is shifted as uint32_t because a uint8_t promotes to int, and shifting a
        // byte of 0x80 or more left by 24 would overflow a signed int.
        return static_cast<uint32_t>(at[0] | at[1] << 8 | at[2] << 16) | static_cast<uint32_t>(at[3]) << 24;
    }
};

TEST_F(UsbDownload, StartRequestOf300BytesToFlash2) {
    ASSERT_EQ(Download(KX_MEM_FLASH2, Bytes(300, 0x77), KX_DOWNLOAD_STORE, "Test"), 0u);
    const std::vector<kxsim::VendorRecord> records = VendorRecords();
    // Program state, leave online mode, the start with its answer request.
    ASSERT_GE(records.size(), 4u);
    // The leave-online request carries the same 0xF0 and 0x20 that the serial link sends as bytes.
    EXPECT_EQ(records[1].setup.request, 0xF0);
    EXPECT_EQ(records[1].setup.value, 0x20);
    // The start is an out request 0x10 whose setup fields hold what the serial start frame holds
    // in its bytes: value 0x0101, index 3 for this FLASH2 download, and the name as data.
    const kxsim::VendorRecord& start = records[2];
    EXPECT_FALSE(start.in);
    EXPECT_EQ(start.setup.request, 0x10);
    EXPECT_EQ(start.setup.value, 0x0101);
    EXPECT_EQ(start.setup.index, 3);
    EXPECT_EQ(start.data, (Bytes{'T', 'e', 's', 't'}));
    // The start's answer is fetched by a separate one-byte in request 0x20.
    EXPECT_TRUE(records[3].in);
    EXPECT_EQ(records[3].setup.request, 0x20);
    EXPECT_EQ(records[3].length, 1u);
}

TEST_F(UsbDownload, OneByteImageRequest) {
    ASSERT_EQ(Download(KX_MEM_RAM, kOneByteImage), 0u);
    // RecordedBlocks gives each block request's number, CRC and data as the box received them.
    const std::vector<BlockRecord> blocks = RecordedBlocks();
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].number, 1u);
    EXPECT_EQ(blocks[0].crc, kOneByteCrc);
    // On USB too the image is padded to a full 128-byte block before the CRC is taken.
    EXPECT_EQ(blocks[0].data, Concat({{0x55}, Bytes(127, 0x00)}));
}

TEST_F(UsbDownload, LeaveOnlineAnswerOtherThanReadyIsTheInterfaceCode) {
    // Unlike the serial link, an answer byte other than ready comes back as 0xE0001F00 plus the
    // byte, here 0xE0001F42.
    box->AddFault(BoxCommand::LeaveOnline, Fault::Status(0x42));
    EXPECT_EQ(Download(KX_MEM_RAM, Bytes(10, 0x01)), 0xE0001F42u);
    EXPECT_EQ(Count(BoxCommand::DownloadStart), 0u);
}

TEST_F(UsbDownload, WaitLimitIsRaisedForTheTransferAndSetBack) {
    // The driver starts with first value 7 and wait limit 5000.
    SetDriverTimeouts(7, 5000);
    ASSERT_EQ(Download(KX_MEM_RAM, Bytes(300, 0x01)), 0u);
    // Exactly two limits are written: 22000 for the transfer, then the 5000 that was read before.
    EXPECT_EQ(WaitLimitsSet(), (std::vector<uint32_t>{22000, 5000}));
    const std::vector<kxsim::SimUsbRequest> requests = driver.Requests();
    // Raised before the download starts, set back after the last answer.
    std::vector<size_t> limitSet;
    // Starts at requests.size() so that std::min leaves it at the index of the first vendor out
    // request.
    size_t firstOut = requests.size();
    for (size_t i = 0; i < requests.size(); ++i) {
        if (requests[i].code == KX_IOCTL_SET_TIMEOUT) {
            limitSet.push_back(i);
        }
        if (requests[i].code == KX_IOCTL_VENDOR_OUT) {
            firstOut = std::min(firstOut, i);
        }
    }
    ASSERT_EQ(limitSet.size(), 2u);
    // The raise must come before the first vendor out request, that is before the start is sent.
    EXPECT_LT(limitSet[0], firstOut);
    // The restore must be the very last request, after every block answer has been read.
    EXPECT_EQ(limitSet[1], requests.size() - 1);
    // Reading the record back shows the driver left exactly as it was found.
    EXPECT_EQ(DriverTimeouts(), (std::array<uint32_t, 2>{7, 5000}));
}

TEST_F(UsbDownload, WaitLimitIsSetBackAfterAFailedTransfer) {
    // Each case makes the transfer fail at a different point after the limit has been raised.
    const struct {
        const char* what;
        void (*arrange)(UsbDownload&);
        uint32_t expected;
    } cases[] = {
        {"a block refused",
         [](UsbDownload& t) { t.box->AddFault(BoxCommand::DownloadBlock, Fault::Status(0x00)); },
         KXLIB_ERR_DOWNLOAD},
        {"a block request failed",  // the start passes, the first block request fails
         [](UsbDownload& t) { t.driver.FailRequests(kDevice, KX_IOCTL_VENDOR_OUT, KXLIB_ERR_STALL_PID, 1, 1); },
         KXLIB_ERR_STALL_PID},
        {"the start refused",
         [](UsbDownload& t) { t.box->AddFault(BoxCommand::DownloadStart, Fault::Status(0xFD)); },
         KXLIB_ERR_DOWNLOAD_ERASE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Sets the record again and clears the request log, so each case checks only its own
        // writes.
        SetDriverTimeouts(7, 5000);
        c.arrange(*this);
        EXPECT_EQ(Download(KX_MEM_RAM, Bytes(300, 0x01)), c.expected);
        // Wherever it fails, the limit is raised once and set back once to 5000.
        EXPECT_EQ(WaitLimitsSet(), (std::vector<uint32_t>{22000, 5000}));
        EXPECT_EQ(DriverTimeouts(), (std::array<uint32_t, 2>{7, 5000}));
    }
}

TEST_F(UsbDownload, FailedTimeoutRequestsEndTheDownload) {
    // Each case fails one timeout request: `code` picks the ioctl, `skip` how many requests of
    // that code pass first, and `limitsSet` how many limit writes are then recorded.
    const struct {
        const char* what;
        uint32_t code;
        uint32_t skip;
        size_t limitsSet;
    } cases[] = {
        {"reading the record", KX_IOCTL_GET_TIMEOUT, 0, 0},
        {"raising the limit", KX_IOCTL_SET_TIMEOUT, 0, 1},
        {"setting it back", KX_IOCTL_SET_TIMEOUT, 1, 2},  // the image is stored; the failure is reported
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Empties the box's log so Count(DownloadStart) counts only this case.
        ClearRecords();
        SetDriverTimeouts(7, 5000);
        // One failure with KX_SYSERR_GEN_FAILURE, after c.skip requests of c.code have gone
        // through.
        driver.FailRequests(kDevice, c.code, KX_SYSERR_GEN_FAILURE, 1, c.skip);
        EXPECT_EQ(Download(KX_MEM_RAM, Bytes(10, 0x01)), KX_SYSERR_GEN_FAILURE);
        // A failed read writes no limit, a failed raise is the only write, and a failed restore is
        // the second.
        EXPECT_EQ(WaitLimitsSet().size(), c.limitsSet);
        // Only when the restore fails has the download itself run, so one start is recorded; yet
        // the result is still the restore's failure, not success.
        EXPECT_EQ(Count(BoxCommand::DownloadStart), c.limitsSet == 2 ? 1u : 0u);
    }
}

// ---- Radio packets

using RfDownload = DownloadOn<Link::Rf>;

TEST_F(RfDownload, NamePacketsOf300BytesToFlash2) {
    ASSERT_EQ(Download(KX_MEM_FLASH2, Bytes(300, 0x77), KX_DOWNLOAD_STORE, "Test"), 0u);
    std::vector<kxsim::VendorRecord> names;
    // Out requests whose value has a low byte of 0x80 to 0x82 are the name packets; block packets
    // start at 0x83.
    for (const kxsim::VendorRecord& r : VendorRecords()) {
        if (!r.in && (r.setup.value & 0xFF) >= 0x80 && (r.setup.value & 0xFF) <= 0x82) {
            names.push_back(r);
        }
    }
    ASSERT_EQ(names.size(), 3u);
    for (const kxsim::VendorRecord& r : names) {
        // Each name packet carries index 3 for this FLASH2 download.
        EXPECT_EQ(r.setup.index, 3u);
    }
    // Trace: 102 bytes over three 34-byte packets: 0x01 0x01, the name padded with blanks to 80
    // characters (4 + 28 + 34 + 14), then 20 zero bytes.
    EXPECT_EQ(names[0].data, Concat({{0x01, 0x01, 'T', 'e', 's', 't'}, Bytes(28, ' ')}));
    EXPECT_EQ(names[1].data, Bytes(34, ' '));
    EXPECT_EQ(names[2].data, Concat({Bytes(14, ' '), Bytes(20, 0x00)}));
}

TEST_F(RfDownload, OneByteImagePackets) {
    ASSERT_EQ(Download(KX_MEM_RAM, kOneByteImage), 0u);
    std::vector<kxsim::VendorRecord> packets;
    for (const kxsim::VendorRecord& r : VendorRecords()) {
        // Out requests from 0x83 upward are the block packets.
        if (!r.in && (r.setup.value & 0xFF) >= 0x83) {
            packets.push_back(r);
        }
    }
    ASSERT_EQ(packets.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        // The 128 data bytes and 2 CRC bytes make 130, which four 34-byte packets (136) hold with
        // 6 bytes to spare; they are numbered 0x83 to 0x86, and each carries index 1.
        EXPECT_EQ(packets[i].setup.value & 0xFF, 0x83 + i);
        EXPECT_EQ(packets[i].setup.index, 1u);
    }
    // 34 + 34 + 34 + 26 = 128 data bytes, then the CRC low byte first, then 6 zero bytes.
    EXPECT_EQ(packets[0].data, Concat({{0x55}, Bytes(33, 0x00)}));
    EXPECT_EQ(packets[1].data, Bytes(34, 0x00));
    EXPECT_EQ(packets[2].data, Bytes(34, 0x00));
    EXPECT_EQ(packets[3].data, Concat({Bytes(26, 0x00), {0x56, 0x71}, Bytes(6, 0x00)}));
}

TEST_F(RfDownload, EveryPacketIsFollowedByItsStatusRequest) {
    ASSERT_EQ(Download(KX_MEM_RAM, Bytes(10, 0x01)), 0u);
    // Builds a line such as "<03 >80 ", with '<' for in and '>' for out requests, followed by the
    // value's low byte in hex.
    std::string sequence;
    for (const kxsim::VendorRecord& r : VendorRecords()) {
        // A step such as "<87 " is four characters plus the terminator, well inside the 8 bytes.
        char step[8];
        std::snprintf(step, sizeof step, "%s%02X ", r.in ? "<" : ">", r.setup.value & 0xFF);
        sequence += step;
    }
    // State, ready check, three name packets with the erase wait, the four
    // block packets and the block answer poll.
    EXPECT_EQ(sequence, "<03 <87 >80 <20 >81 <20 >82 <20 >83 <20 >84 <20 >85 <20 >86 <20 ");
    // One 400 sleep comes before the erase poll after the last name packet, then one 30 and one 10
    // before the block answer poll; no other sleep is recorded.
    EXPECT_EQ(Sleeps(), (std::vector<uint32_t>{400, 30, 10}));
}

TEST_F(RfDownload, ReadyAnswerIsChecked) {
    const struct {
        const char* what;
        Fault fault;
        uint32_t expected;
    } cases[] = {
        {"the interface refuses", Fault::IfStatus(0xFF), KXLIB_ERR_DOWNLOAD},
        {"another interface state", Fault::IfStatus(0x42), 0xE0001F42u},
        {"a radio time-out", Fault::RfStatus(0xD9), KXLIB_ERR_RF_TIMEOUT_1},
        {"another radio state", Fault::RfStatus(0x12), 0xE0001F12u},
        {"a wrong marker", Fault::FirstByte(0x87), KXLIB_ERR_WRONG_RETURN_VALUE},
        {"a failed request", Fault::Fail(KXLIB_ERR_STALL_PID), KXLIB_ERR_STALL_PID},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The fault changes only the answer to the ready check, the "<87" step.
        box->AddFault(BoxCommand::RadioReady, c.fault);
        EXPECT_EQ(Download(KX_MEM_RAM, Bytes(10, 0x01)), c.expected);
        // Whatever is wrong with the ready answer, no name packet is sent.
        EXPECT_EQ(Count(BoxCommand::RadioDownloadName), 0u);
    }
}

TEST_F(RfDownload, NamePacketAnswersAreChecked) {
    const Fault ok = Fault::None();
    // The list is applied to the radio polls in order: the first entry to the poll after packet
    // 0x80, the second to the poll after 0x81.
    const struct {
        const char* what;
        std::vector<Fault> polls;  // the answers to the status requests, in order
        uint32_t expected;
    } cases[] = {
        {"first name packet refused", {Fault::Status(0xFF)}, KXLIB_ERR_DOWNLOAD},
        {"first name packet, unknown answer", {Fault::Status(0x42)}, 0xE0001F42u},
        {"first name packet, interface state", {Fault::IfStatus(0x42)}, 0xE0001F42u},
        {"second name packet, wrong memory block", {ok, Fault::Status(0xFC)}, KXLIB_ERR_DOWNLOAD_WRONG_MEM_BLOCK},
        {"second name packet, radio time-out", {ok, Fault::RfStatus(0xD9)}, KXLIB_ERR_RF_TIMEOUT_1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops faults a case left unused, since a failing case stops before the rest of its
        // polls.
        box->ClearFaults();
        ClearRecords();
        box->AddFaults(BoxCommand::RadioPoll, c.polls);
        EXPECT_EQ(Download(KX_MEM_RAM, Bytes(10, 0x01)), c.expected);
        // A failed name answer stops the download before any block packet.
        EXPECT_EQ(Count(BoxCommand::DownloadBlock), 0u);
    }
}

TEST_F(RfDownload, EraseWaitPollsEvery400MsUpTo50Times) {
    const Fault ok = Fault::None();
    const Fault timeout = Fault::RfStatus(0xD9);
    // 49 radio time-outs: the 50th poll still finds the block erased.
    box->AddFaults(BoxCommand::RadioPoll, {ok, ok});
    // The two passing polls answer the first two name packets, so these 49 time-outs fall on the
    // erase wait after the third.
    box->AddFault(BoxCommand::RadioPoll, timeout, 49);
    ASSERT_EQ(Download(KX_MEM_RAM, Bytes(10, 0x01)), 0u);
    // Trace: 49 time-outs plus the successful 50th poll make 50 polls, each after a 400 sleep;
    // then come the 30 and 10 of the block answer.
    std::vector<uint32_t> expected(50, 400);
    expected.insert(expected.end(), {30, 10});
    EXPECT_EQ(Sleeps(), expected);

    // 50 of them: the wait gives up.
    box->ClearFaults();
    ClearRecords();
    box->AddFaults(BoxCommand::RadioPoll, {ok, ok});
    box->AddFault(BoxCommand::RadioPoll, timeout, 50);
    EXPECT_EQ(Download(KX_MEM_RAM, Bytes(10, 0x01)), KXLIB_ERR_RF_TIMEOUT_1);
    // 50 time-outs use up all 50 polls: 50 sleeps of 400, the time-out as the result, and no block
    // packet.
    EXPECT_EQ(Sleeps(), std::vector<uint32_t>(50, 400));
    EXPECT_EQ(Count(BoxCommand::DownloadBlock), 0u);

    // A failed request is polled past as well, and ends the wait when it is the last.
    box->ClearFaults();
    ClearRecords();
    box->AddFaults(BoxCommand::RadioPoll, {ok, ok});
    // Failed requests are polled past like time-outs; after the 50th, its error code becomes the
    // result.
    box->AddFault(BoxCommand::RadioPoll, Fault::Fail(KXLIB_ERR_STALL_PID), 50);
    EXPECT_EQ(Download(KX_MEM_RAM, Bytes(10, 0x01)), KXLIB_ERR_STALL_PID);
}

TEST_F(RfDownload, BlockAnswerPollsEvery10MsUpTo50Times) {
    const Fault ok = Fault::None();
    const Fault timeout = Fault::RfStatus(0xD9);
    // Two name answers, the erase wait, three block packet answers.
    const std::vector<Fault> beforeTheBlockAnswer(6, ok);

    // Six answers pass: two name packets, the erase wait, and packets 0x83 to 0x85; the poll after
    // 0x86 is the block answer.
    box->AddFaults(BoxCommand::RadioPoll, beforeTheBlockAnswer);
    box->AddFault(BoxCommand::RadioPoll, timeout, 49);
    ASSERT_EQ(Download(KX_MEM_RAM, Bytes(10, 0x01)), 0u);
    std::vector<uint32_t> expected{400, 30};
    // Trace: one 400 for the erase wait, one 30, then 50 sleeps of 10 for 49 time-outs and the
    // final answer.
    expected.insert(expected.end(), 50, 10);
    EXPECT_EQ(Sleeps(), expected);

    box->ClearFaults();
    ClearRecords();
    box->AddFaults(BoxCommand::RadioPoll, beforeTheBlockAnswer);
    box->AddFault(BoxCommand::RadioPoll, timeout, 50);
    // The 50th time-out ends the block answer wait with KXLIB_ERR_RF_TIMEOUT_1.
    EXPECT_EQ(Download(KX_MEM_RAM, Bytes(10, 0x01)), KXLIB_ERR_RF_TIMEOUT_1);

    const struct {
        const char* what;
        Fault answer;
        uint32_t expected;
    } cases[] = {
        {"a wrong marker", Fault::FirstByte(0x00), KXLIB_ERR_WRONG_RETURN_VALUE},
        {"another radio state", Fault::RfStatus(0x12), 0xE0001F12u},
        {"an interface state", Fault::IfStatus(0xFB), 0xE0001FFBu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        box->ClearFaults();
        ClearRecords();
        box->AddFaults(BoxCommand::RadioPoll, beforeTheBlockAnswer);
        // One bad answer in place of the block answer, after the six good ones.
        box->AddFault(BoxCommand::RadioPoll, c.answer);
        EXPECT_EQ(Download(KX_MEM_RAM, Bytes(10, 0x01)), c.expected);
    }
}

// Each case adds one fault to the radio poll for the single GetKxRfStatus call that follows.
TEST_F(RfDownload, RfStatusFollowsItsTable) {
    const struct {
        const char* what;
        Fault poll;
        uint32_t expected;
    } cases[] = {
        {"answer 0x00", Fault::Status(0x00), 0},
        {"answer 0x01", Fault::Status(0x01), 0},
        {"answer 0xD7", Fault::Status(0xD7), KXLIB_ERR_RF_TIMEOUT_1},
        {"answer 0xDD", Fault::Status(0xDD), KXLIB_ERR_RF_WRONG_SUB_CHANNEL},
        {"answer 0xDE", Fault::Status(0xDE), KXLIB_ERR_RF_WRONG_CHANNEL},
        {"answer 0xDF", Fault::Status(0xDF), KXLIB_ERR_RF_NOT_INSTALLED},
        {"answer 0xE6", Fault::Status(0xE6), KXLIB_ERR_POWER_TOO_LOW},
        {"answer 0xEA", Fault::Status(0xEA), KXLIB_ERR_WRONG_PORT},
        {"answer 0xEC", Fault::Status(0xEC), KXLIB_ERR_IF_NO_PROGRAM_IS_RUNNING},
        {"answer 0xFA", Fault::Status(0xFA), KXLIB_ERR_DOWNLOAD},
        {"answer 0xF6", Fault::Status(0xF6), KXLIB_ERR_DOWNLOAD_F5},
        {"answer 0xF9", Fault::Status(0xF9), KXLIB_ERR_DOWNLOAD_BLOCK_NR},
        {"answer 0xF8", Fault::Status(0xF8), KXLIB_ERR_DOWNLOAD_CRC},
        {"answer 0xFC", Fault::Status(0xFC), KXLIB_ERR_DOWNLOAD_WRONG_MEM_BLOCK},
        {"answer 0xFD", Fault::Status(0xFD), KXLIB_ERR_DOWNLOAD_ERASE},
        {"answer 0xFE", Fault::Status(0xFE), KXLIB_ERR_DOWNLOAD_DATA_SIZE_TOO_BIG},
        {"another answer", Fault::Status(0x42), 0xE0001F42u},
        {"interface 0xF3", Fault::IfStatus(0xF3), KXLIB_ERR_IF_NO_PROGRAM},
        {"interface 0xED", Fault::IfStatus(0xED), KXLIB_ERR_IF_PROGRAM_IS_RUNNING},
        {"interface 0xFB", Fault::IfStatus(0xFB), KXLIB_ERR_DOWNLOAD_CRC},
        {"another interface state", Fault::IfStatus(0x01), 0xE0001F01u},
        {"radio time-out", Fault::RfStatus(0xD9), KXLIB_ERR_RF_TIMEOUT_1},
        {"another radio state", Fault::RfStatus(0xED), 0xE0001FEDu},
        {"a wrong marker", Fault::FirstByte(0x20), KXLIB_ERR_WRONG_RETURN_VALUE},
        {"a failed request", Fault::Fail(KXLIB_ERR_STALL_PID), KXLIB_ERR_STALL_PID},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        box->AddFault(BoxCommand::RadioPoll, c.poll);
        // Answers 0x00 and 0x01 give 0; answer 0xD7 and radio state 0xD9 both give
        // KXLIB_ERR_RF_TIMEOUT_1; interface 0xFB and answer 0xF8 both give KXLIB_ERR_DOWNLOAD_CRC;
        // unlisted bytes give 0xE0001F00 plus the byte.
        EXPECT_EQ(GetKxRfStatus(handle), c.expected);
    }
    EXPECT_EQ(GetKxRfStatus(nullptr), KXLIB_ERR_UNKNOWN_DEVICE_HANDLE);
}

// ---- Devices that take no download

TEST(DownloadDevices, OnlyATavoInterfaceTakesADownload) {
    const Bytes image(10, 0x01);
    // The serial case runs only where the box line can be hosted in this process; the USB case
    // always runs.
    if (testsys::kBoxLineInProcess) {
        SCOPED_TRACE("Lumic Interface on COM1");
        kxsim::BoxIdentity identity = kxsim::DemoIdentity();
        identity.kind = kxsim::BoxKind::LumicInterface;
        auto box = std::make_shared<kxsim::VirtualBox>(identity);
        testsys::BoxLine pty(box);
        // KXLIB_COM1 points COM port 1 at the line's slave path, so OpenKxCommDevice(1, ...) talks
        // to the virtual box.
        setenv("KXLIB_COM1", pty.SlavePath().c_str(), 1);
        const uint32_t init = InitKxLib();
        // Without a USB driver InitKxLib reports KXLIB_ERR_USB_NOT_SUPPORTET_FROM_OS but still
        // serves COM devices, so both results are accepted.
        ASSERT_TRUE(init == 0 || init == KXLIB_ERR_USB_NOT_SUPPORTET_FROM_OS) << std::hex << init;
        uint32_t error = 0;
        KxDeviceHandle handle = OpenKxCommDevice(1, KX_LUMIC_IF, 5, &error);
        ASSERT_NE(handle, nullptr) << std::hex << error;
        // Clears the open's own traffic, so the check below sees only what the download sends.
        box->ClearRecords();
        EXPECT_EQ(DownloadKxProgram(handle, 0, image.data(), 10, 1, "x", 1), KXLIB_ERR_IF_FUNCTION_NOT_SUPPORT);
        // The refusal comes before any byte reaches the box.
        EXPECT_TRUE(box->SerialReceived().empty());
        CloseKxLib();
        // Removed so later tests do not find COM1 mapped to this line.
        unsetenv("KXLIB_COM1");
    }
    {
        SCOPED_TRACE("I/O Extension on USB");
        kxsim::SimUsbDriver driver;
        std::shared_ptr<kxsim::VirtualBox> box;
        // An I/O-extension device on USB; it is refused with another code than the serial case,
        // KXLIB_ERR_DEVICE_NOT_SUPPORTET.
        driver.AddDevice(usbtest::BoxDevice("Tavo I/O-Extension", usbtest::ProcessSerial(3), usbtest::kFirmware158, &box));
        ASSERT_EQ(KxSetUsbDriver(driver.Ops()), 0u);
        ASSERT_EQ(InitKxLib(), 0u);
        ASSERT_EQ(InitKxUsbDeviceList(), 0u);
        KxDeviceHandle handle = GetKxUsbDeviceHandle(0);
        ASSERT_EQ(OpenKxUsbDevice(handle), 0u);
        driver.ClearRequests();
        EXPECT_EQ(DownloadKxProgram(handle, 0, image.data(), 10, 1, "x", 1), KXLIB_ERR_DEVICE_NOT_SUPPORTET);
        // Again no request reaches the driver.
        EXPECT_TRUE(driver.Requests().empty());
        CloseKxLib();
        // Resets the chosen driver before the local SimUsbDriver goes out of scope.
        KxSetUsbDriver(nullptr);
    }
}

TEST(DownloadDevices, HandleIsCheckedFirst) {
    const Bytes image(10, 0x01);
    // Before InitKxLib the library state is checked first, so even a null handle gives the
    // not-initialised code.
    EXPECT_EQ(DownloadKxProgram(nullptr, 0, image.data(), 10, 1, "x", 1), KXLIB_ERR_LIB_IS_NOT_INITIALIZED);
    kxsim::SimUsbDriver driver;
    ASSERT_EQ(KxSetUsbDriver(driver.Ops()), 0u);
    ASSERT_EQ(InitKxLib(), 0u);
    // With the library up, a null handle is reported as unknown although the image, size and name
    // are also null or zero, so the handle is checked before them.
    EXPECT_EQ(DownloadKxProgram(nullptr, 3, nullptr, 0, 3, nullptr, 0), KXLIB_ERR_UNKNOWN_DEVICE_HANDLE);
    // The address of an unrelated object, which lies in neither slot table.
    KxDeviceHandle stranger = reinterpret_cast<KxDeviceHandle>(&driver);
    EXPECT_EQ(DownloadKxProgram(stranger, 0, image.data(), 10, 1, "x", 1), KXLIB_ERR_UNKNOWN_DEVICE_HANDLE);
    CloseKxLib();
    KxSetUsbDriver(nullptr);
}

}  // namespace
}  // namespace download_test
