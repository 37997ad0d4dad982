// The host's side of the three forms, just enough to drive the virtual box
// in tests: the same scenario runs over serial frames, direct USB requests
// and radio requests through a VU Vede Vazi.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/VirtualRadioLink.h"

namespace kxsim::test {

using Bytes = std::vector<uint8_t>;

// Host side of one transport to a shared VirtualBox. Each command method returns the status byte
// as that transport carries it. Tests reach the same box through Box() to peek memory, queue
// faults or read records, so the form and the test always see one state.
class Form {
public:
    // Takes shared ownership of the box. Box() dereferences it without a check, so it must not be
    // null.
    explicit Form(std::shared_ptr<VirtualBox> box) : box_(std::move(box)) {}
    virtual ~Form() = default;
    virtual std::string Name() const = 0;
    VirtualBox& Box() { return *box_; }

    // The status of each command; over radio the poll answer, or ifStatus
    // (0 read as 0x01) where the radio form has no poll.
    virtual ProgramState State() = 0;
    virtual uint8_t Start(unsigned program) = 0;
    virtual uint8_t Stop() = 0;
    virtual uint8_t ProgramName(unsigned program, std::array<uint8_t, 80>& name) = 0;
    virtual Bytes Read(uint32_t address) = 0;
    virtual uint8_t Write(uint32_t address, uint8_t value) = 0;

    // Download: Announce is leave-online or the radio ready check.  A start
    // answers nullopt when the block is erased and ready, else the refusal.
    virtual void Announce() = 0;
    virtual std::optional<uint8_t> StartDownload(uint8_t block, uint16_t blocks, uint8_t mode,
                                                 const std::string& name) = 0;
    virtual uint8_t Block(uint16_t number, const uint8_t* data128, uint16_t crc) = 0;

    // Computes the CRC over exactly 128 bytes at data128, so the caller must supply a full block.
    // Each derived form re-exposes this overload with using Form::Block, because their override of
    // the three-argument Block would otherwise hide it.
    uint8_t Block(uint16_t number, const uint8_t* data128) { return Block(number, data128, Crc16(data128, 128)); }

protected:
    std::shared_ptr<VirtualBox> box_;
};

class SerialForm : public Form {
public:
    using Form::Form;
    std::string Name() const override { return "serial"; }
    using Form::Block;

    // Feeds the whole frame in one call and joins every reply the box emits into one byte string.
    // The result is empty when the box stays silent.
    Bytes Exchange(const Bytes& frame) {
        Bytes out;
        for (const SerialReply& reply : box_->FeedSerial(frame.data(), frame.size()))
            out.insert(out.end(), reply.bytes.begin(), reply.bytes.end());
        return out;
    }
    // Returns the first byte of the joined reply, or 0 when nothing came back, so a silent box
    // never matches a success status.
    uint8_t First(const Bytes& frame) {
        const Bytes reply = Exchange(frame);
        return reply.empty() ? 0 : reply[0];
    }

    // Bytes 1 and 2 of the reply are the mode and the program; at() throws if the box answers with
    // fewer than three bytes.
    ProgramState State() override {
        const Bytes r = Exchange({0xF0, 0x03});
        return {r.at(1), r.at(2)};
    }
    uint8_t Start(unsigned p) override { return First({0xF4, uint8_t(p)}); }
    uint8_t Stop() override { return First({0xF8}); }
    // The reply is a status byte followed by the 80 name bytes, which are copied from offsets 1
    // through 80.
    uint8_t ProgramName(unsigned p, std::array<uint8_t, 80>& name) override {
        const Bytes r = Exchange({0xFA, uint8_t(p)});
        std::copy(r.begin() + 1, r.begin() + 81, name.begin());
        return r.at(0);
    }
    // The address goes out low byte first in three bytes, so bits above 23 are dropped. The whole
    // reply is returned as the data, which the tests expect to be 64 bytes.
    Bytes Read(uint32_t a) override { return Exchange({0xF6, uint8_t(a), uint8_t(a >> 8), uint8_t(a >> 16)}); }
    uint8_t Write(uint32_t a, uint8_t d) override { return First({0xF7, uint8_t(a), uint8_t(a >> 8), uint8_t(a >> 16), d}); }

    void Announce() override { First({0xF0, 0x20}); }
    // Builds an 85-byte frame: code, block, block count low then high, mode, and the name in 80
    // zero-padded bytes, with longer names cut at 80. The box accepts by echoing the block number;
    // any other byte is returned as the refusal.
    std::optional<uint8_t> StartDownload(uint8_t block, uint16_t n, uint8_t mode, const std::string& name) override {
        Bytes frame{0xF3, block, uint8_t(n), uint8_t(n >> 8), mode};
        frame.resize(85, 0);
        std::copy(name.begin(), name.begin() + std::min<size_t>(name.size(), 80), frame.begin() + 5);
        const uint8_t answer = First(frame);
        return answer == block ? std::nullopt : std::optional<uint8_t>(answer);
    }
    // Builds a 134-byte frame: code, 0xAA, block number low then high, 128 data bytes, and the CRC
    // low then high. Only a reply of exactly three bytes is read as an answer; any other length
    // yields 0xEE.
    uint8_t Block(uint16_t k, const uint8_t* data, uint16_t crc) override {
        Bytes frame{0xF3, 0xAA, uint8_t(k), uint8_t(k >> 8)};
        frame.insert(frame.end(), data, data + 128);
        frame.push_back(uint8_t(crc));
        frame.push_back(uint8_t(crc >> 8));
        const Bytes reply = Exchange(frame);
        return reply.size() == 3 ? reply[0] : 0xEE;
    }
};

// Vendor requests to a VendorTarget.
class VendorForm : public Form {
public:
    // Only the reference is bound here. RadioForm passes its own link_, which is constructed after
    // this base, so the target must not be used until the derived constructor runs.
    VendorForm(std::shared_ptr<VirtualBox> box, VendorTarget& target) : Form(std::move(box)), target_(target) {}

    // The reply buffer is zero-filled to the full length and the delivered count is ignored, so a
    // short answer reads as trailing zeros. The target's result code is kept in last_.
    Bytes In(uint8_t request, uint16_t value, uint16_t index, uint32_t length) {
        Bytes reply(length, 0);
        uint32_t delivered = 0;
        last_ = target_.VendorIn({request, value, index}, reply.data(), length, delivered);
        return reply;
    }
    uint32_t Out(uint8_t request, uint16_t value, uint16_t index, const Bytes& data) {
        return last_ = target_.VendorOut({request, value, index}, data.data(), static_cast<uint32_t>(data.size()));
    }
    uint32_t LastResult() const { return last_; }

protected:
    VendorTarget& target_;
    uint32_t last_ = 0;
};

class UsbForm : public VendorForm {
public:
    // The box is the vendor target itself. box is copied rather than moved into the base, so *box
    // stays valid whichever argument is evaluated first.
    explicit UsbForm(std::shared_ptr<VirtualBox> box) : VendorForm(box, *box) {}
    std::string Name() const override { return "usb"; }
    using Form::Block;

    ProgramState State() override {
        const Bytes r = In(0xF0, 0x03, 0, 3);
        return {r[1], r[2]};
    }
    uint8_t Start(unsigned p) override { return In(0x12, uint16_t(p), 0, 1)[0]; }
    uint8_t Stop() override { return In(0x13, 0, 0, 1)[0]; }
    uint8_t ProgramName(unsigned p, std::array<uint8_t, 80>& name) override {
        const Bytes r = In(0xFA, uint16_t(p), 0, 81);
        std::copy(r.begin() + 1, r.end(), name.begin());
        return r[0];
    }
    // The low 16 address bits go in the value and the bits above them in the index; the box
    // answers with 64 bytes.
    Bytes Read(uint32_t a) override { return In(0x30, uint16_t(a), uint16_t(a >> 16), 64); }
    uint8_t Write(uint32_t a, uint8_t d) override {
        // The index packs address bits 16 to 19 into its low nibble and the data byte into its
        // high byte. For example, a = 0x0ABCDE and d = 0x92 give value 0xBCDE and index 0x920A.
        return In(0x31, uint16_t(a), uint16_t((a >> 16 & 0x0F) | d << 8), 1)[0];
    }

    void Announce() override { In(0xF0, 0x20, 0, 1); }
    std::optional<uint8_t> StartDownload(uint8_t block, uint16_t n, uint8_t mode, const std::string& name) override {
        // The value carries the mode in its high byte and the block in its low byte, and the index
        // carries the block count. The name goes out as is, neither cut nor padded.
        Out(0x10, uint16_t(mode << 8 | block), n, Bytes(name.begin(), name.end()));
        // The answer to the start comes from a separate read with request 0x20. It equals the
        // block number on acceptance.
        const uint8_t answer = In(0x20, 0, 0, 1)[0];
        return answer == block ? std::nullopt : std::optional<uint8_t>(answer);
    }
    uint8_t Block(uint16_t k, const uint8_t* data, uint16_t crc) override {
        // The block number travels in the value and the CRC in the index; the status is fetched
        // afterwards with the same request 0x20 read.
        Out(0x11, k, crc, Bytes(data, data + 128));
        return In(0x20, 0, 0, 1)[0];
    }
};

// Every request passes through this form's own link, which forwards to the box attached at
// kSubChannel.
class RadioForm : public VendorForm {
public:
    static constexpr unsigned kSubChannel = 6;
    // link_ is constructed only after the VendorForm base, so the box is attached in the body
    // rather than in the initializer list.
    explicit RadioForm(std::shared_ptr<VirtualBox> box) : VendorForm(box, link_) { link_.Attach(kSubChannel, box); }
    std::string Name() const override { return "radio"; }
    using Form::Block;
    VirtualRadioLink& Link() { return link_; }

    // Puts the sub-channel in the high byte and the sub-command in the low byte; for example, sub
    // 0x20 gives 0x0620.
    static uint16_t Value(uint8_t sub) { return uint16_t(kSubChannel << 8 | sub); }
    Bytes Ask(uint8_t request, uint8_t sub, uint16_t index = 0) {
        // Reply length follows the request: 5 bytes for 0x50, 43 for 0x51, and 35 for any other.
        return In(request, Value(sub), index, request == 0x50 ? 5 : request == 0x51 ? 43 : 35);
    }
    void Send(uint8_t sub, uint16_t index, Bytes data) {
        // Every radio send carries exactly 34 data bytes: shorter data is zero-padded and longer
        // data is cut.
        data.resize(34, 0);
        Out(0x53, Value(sub), index, data);
    }
    Bytes Poll() { return Ask(0x50, 0x20); }

    ProgramState State() override {
        const Bytes r = Ask(0x50, 0x03);
        // On the 5-byte poll reply, bytes 3 and 4 hold the mode and the program.
        return {r[3], r[4]};
    }
    uint8_t Start(unsigned p) override {
        // The program number is added to the sub-command. The status comes from byte 3 of the
        // following poll, not from the immediate reply.
        Ask(0x50, uint8_t(0x52 + p));
        return Poll()[3];
    }
    uint8_t Stop() override {
        // Unlike the other commands, the status is taken from byte 2 of the immediate answer, with
        // no poll.
        const uint8_t status = Ask(0x50, 0x58)[2];
        return status == 0 ? 0x01 : status;
    }
    uint8_t ProgramName(unsigned p, std::array<uint8_t, 80>& name) override {
        // The name arrives in two 43-byte replies. After each 3-byte header, the 40 bytes fill
        // name[0..40) and name[40..80).
        Ask(0x50, 0x70, uint16_t(p));
        const uint8_t answer = Poll()[3];
        const Bytes first = Ask(0x51, 0x71), second = Ask(0x51, 0x72);
        std::copy(first.begin() + 3, first.end(), name.begin());
        std::copy(second.begin() + 3, second.end(), name.begin() + 40);
        return answer;
    }
    Bytes Read(uint32_t a) override {
        // After one poll, two 35-byte replies each yield 32 data bytes past their 3-byte header,
        // so the result is 64 bytes long.
        Send(0x76, 0, {uint8_t(a), uint8_t(a >> 8), uint8_t(a >> 16)});
        Poll();
        Bytes first = Ask(0x52, 0x77), second = Ask(0x52, 0x78);
        Bytes out(first.begin() + 3, first.end());
        out.insert(out.end(), second.begin() + 3, second.end());
        return out;
    }
    uint8_t Write(uint32_t a, uint8_t d) override {
        Send(0x79, 0, {uint8_t(a), uint8_t(a >> 8), uint8_t(a >> 16), d});
        return Poll()[3];
    }

    void Announce() override { Ask(0x50, 0x87); }
    std::optional<uint8_t> StartDownload(uint8_t block, uint16_t n, uint8_t mode, const std::string& name) override {
        // The name is cut to 80 bytes, space-padded to 80, then zero-padded to 100. The three
        // sends carry block and mode plus bytes 0–31, then bytes 32–65, then bytes 66–99, each 34
        // bytes. Acceptance is a 0 in byte 2 of the last poll, unlike the block echo on the other
        // forms.
        Bytes rfName(name.begin(), name.begin() + std::min<size_t>(name.size(), 80));
        rfName.resize(80, ' ');
        rfName.resize(100, 0);
        Bytes first{block, mode};
        first.insert(first.end(), rfName.begin(), rfName.begin() + 32);
        Send(0x80, n, first);
        Poll();
        Send(0x81, n, Bytes(rfName.begin() + 32, rfName.begin() + 66));
        Poll();
        Send(0x82, n, Bytes(rfName.begin() + 66, rfName.end()));
        const uint8_t status = Poll()[2];
        return status == 0 ? std::nullopt : std::optional<uint8_t>(status);
    }
    uint8_t Block(uint16_t k, const uint8_t* data, uint16_t crc) override {
        // The three parts carry data bytes 0–101 on sub-commands 0x83, 0x84 and 0x85, and each is
        // followed by a poll.
        for (int part = 0; part < 3; ++part) {
            Send(uint8_t(0x83 + part), k, Bytes(data + 34 * part, data + 34 * part + 34));
            Poll();
        }
        // The last part holds data bytes 102–127 and the CRC low then high, 28 bytes in all, which
        // Send pads to 34.
        Bytes last(data + 102, data + 128);
        last.push_back(uint8_t(crc));
        last.push_back(uint8_t(crc >> 8));
        Send(0x86, k, last);
        return Poll()[3];
    }

private:
    VirtualRadioLink link_;
};

// One form of each kind, each with its own box made by `make`.
template <class Make>
std::vector<std::unique_ptr<Form>> AllForms(Make make) {
    // make is called once per form, so the serial, USB and radio forms never share a box, and they
    // always come in that order.
    std::vector<std::unique_ptr<Form>> forms;
    forms.push_back(std::make_unique<SerialForm>(make()));
    forms.push_back(std::make_unique<UsbForm>(make()));
    forms.push_back(std::make_unique<RadioForm>(make()));
    return forms;
}

inline std::vector<std::unique_ptr<Form>> AllForms() {
    return AllForms([] { return std::make_shared<VirtualBox>(); });
}

}  // namespace kxsim::test
