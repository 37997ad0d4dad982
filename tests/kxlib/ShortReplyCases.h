// The commands whose replies a box can cut short, over USB directly or by
// radio: shared by the tests of the simulated driver and of the libusb
// backend, which must each report a cut reply as such.  Every reply has a
// fixed length, so a shorter one is KXLIB_ERR_ERROR_SHORT_TRANSFER and the
// caller's buffer gets none of its bytes, nor zeros in place of the rest.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

#include "kxlib/KxLib.h"
#include "sim/VirtualBox.h"

namespace shortreply {

using kxsim::BoxCommand;
using kxsim::Fault;

constexpr uint8_t kUntouched = 0xEE;

template <size_t N, typename T>
bool Untouched(const std::array<T, N>& buffer) {
    return std::all_of(buffer.begin(), buffer.end(), [](T b) { return static_cast<uint8_t>(b) == kUntouched; });
}

// One command whose reply the box cuts: the box command that replies, per
// link, the call, and what the caller's buffer must still be afterwards.
struct ShortCase {
    const char* what;
    BoxCommand direct;
    BoxCommand radio;
    std::function<void(kxsim::VirtualBox&)> prepare;
    std::function<uint32_t(KxDeviceHandle)> call;
    std::function<bool()> bufferAsBefore;
};

// Each command with its reply cut to nothing: a short transfer, the buffer
// as it was; then the next whole reply is taken as usual.
inline void EveryCommandReportsASilentReply(kxsim::VirtualBox& box, KxDeviceHandle handle, bool overRadio) {
    std::array<uint8_t, 64> layout{};
    std::array<char, 81> name{};
    std::array<uint8_t, KX_MEMORY_DATA_SIZE> memory{};
    layout.fill(kUntouched);
    name.fill(static_cast<char>(kUntouched));
    memory.fill(kUntouched);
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
         [&] {
             return overRadio ? Untouched(memory)
                              : std::all_of(memory.begin(), memory.end(), [](uint8_t b) { return b == 0; });
         }},
        {"program state before a start", BoxCommand::ProgramState, BoxCommand::ProgramState, nothing,
         [](KxDeviceHandle h) { return StartKxProgram(h, kxsim::kFlash1); }, noBuffer},
        {"start", BoxCommand::StartProgram, BoxCommand::StartProgram, nothing,
         [](KxDeviceHandle h) { return StartKxProgram(h, kxsim::kFlash1); }, noBuffer},
        {"stop", BoxCommand::StopProgram, BoxCommand::StopProgram,
         [](kxsim::VirtualBox& b) { b.SetRunning(kxsim::kFlash1); },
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
        const BoxCommand target = overRadio ? c.radio : c.direct;
        c.prepare(box);
        box.AddFault(target, Fault::Silence());
        EXPECT_EQ(c.call(handle), KXLIB_ERR_ERROR_SHORT_TRANSFER);
        EXPECT_EQ(box.PendingFaults(target), 0u) << "the cut reply was asked for";
        EXPECT_TRUE(c.bufferAsBefore());
        box.SetOnline();
        c.prepare(box);
        EXPECT_EQ(c.call(handle), 0u);
        box.SetOnline();
    }
}

// One byte missing is as short as all of them: a memory read does not hand
// out 63 bytes and a zero.
inline void MemoryReadOneByteShort(kxsim::VirtualBox& box, KxDeviceHandle handle, bool overRadio) {
    std::array<uint8_t, KX_MEMORY_DATA_SIZE> memory{};
    memory.fill(kUntouched);
    for (uint32_t i = 0; i < 64; ++i) box.Poke(0x2000 + i, static_cast<uint8_t>(0x11 + i));
    const BoxCommand target = overRadio ? BoxCommand::ReadMemoryFetch : BoxCommand::ReadMemory;
    const uint32_t whole = overRadio ? 35 : 64;
    box.AddFault(target, Fault::Truncate(whole - 1));
    EXPECT_EQ(GetKxMemoryData(handle, memory.data(), 64, 0x2000), KXLIB_ERR_ERROR_SHORT_TRANSFER);
    if (overRadio) {
        EXPECT_TRUE(Untouched(memory));
    } else {
        EXPECT_TRUE(std::all_of(memory.begin(), memory.end(), [](uint8_t b) { return b == 0; }));
    }
}

}  // namespace shortreply
