// The box's model and the commands every form shares.
#include "sim/VirtualBox.h"

#include <algorithm>
#include <cstring>

namespace kxsim {

namespace {

// Status bytes the firmware answers with.
constexpr uint8_t kOk = 0x01;
// Start, stop, name and write replies each begin with one of these status bytes. ActStart, ActName
// and ActDownloadStart share kProgramRunning and kWrongBlock, so a code means the same on every
// form.
constexpr uint8_t kNoProgram = 0xF3;
constexpr uint8_t kNothingRunning = 0xEC;
constexpr uint8_t kProgramRunning = 0xED;
constexpr uint8_t kWrongBlock = 0xFC;
constexpr uint8_t kBadAddress = 0xFF;
// Download answers.
constexpr uint8_t kDownloadRefused = 0xFF;
// kDownloadRefused and kTooBig answer ActDownloadStart and the rest answer ActDownloadBlock.
// kTransferEnded is never produced by that method's own checks, so it reaches the method only as
// the byte of a Status fault.
constexpr uint8_t kTooBig = 0xFE;
constexpr uint8_t kBlockAccepted = 0x01;
constexpr uint8_t kTransferEnded = 0x02;
constexpr uint8_t kBlockAhead = 0xF6;
constexpr uint8_t kBlockBehind = 0xF7;
constexpr uint8_t kBadCrc = 0xFB;
constexpr uint8_t kNotReceiving = 0x00;

}  // namespace

// Only the wire kinds change the reply, and any other kind leaves the bytes as they are. For
// example, Truncate with count 3 keeps the first 3 bytes of a 65-byte reply. A Patch offset past
// the end is ignored, and Replace may make the reply longer or shorter.
void ApplyWireFault(const Fault& fault, std::vector<uint8_t>& reply) {
    switch (fault.kind) {
    case Fault::Kind::Silence: reply.clear(); break;
    case Fault::Kind::Truncate:
        if (reply.size() > fault.count) reply.resize(fault.count);
        break;
    case Fault::Kind::Patch:
        if (fault.offset < reply.size()) reply[fault.offset] = fault.byte;
        break;
    case Fault::Kind::Replace: reply = fault.bytes; break;
    default: break;
    }
}

// Only requests to the device keep their data stage. An IN record stores just the length, because
// its buffer is the one the reply is about to fill.
VendorRecord MakeVendorRecord(const VendorSetup& setup, bool in, const uint8_t* data, uint32_t length, bool radio) {
    VendorRecord record{in, setup, length, {}, radio};
    if (!in && data) record.data.assign(data, data + length);
    return record;
}

// A null buffer copies nothing and returns 0. A 3-byte reply into a 64-byte request copies 3 bytes
// and leaves bytes 3..63 untouched, and a 64-byte reply into 8 bytes copies 8.
uint32_t CopyReply(const std::vector<uint8_t>& reply, uint8_t* buffer, uint32_t length) {
    if (!buffer) return 0;
    const auto copied = static_cast<uint32_t>(std::min<size_t>(reply.size(), length));
    std::memcpy(buffer, reply.data(), copied);
    return copied;
}

VirtualBox::VirtualBox() : VirtualBox(DemoIdentity(), DemoLayout()) {}

// Memory starts as kMemorySize zero bytes, so unwritten addresses read as 0x00 until a download
// erase fills a block with 0xFF.
VirtualBox::VirtualBox(BoxIdentity identity, MemoryLayout layout)
    : identity_(std::move(identity)), layout_(layout), memory_(kMemorySize, 0x00) {}

// Each accessor takes mutex_ and returns a copy, so the caller holds no reference into state that
// another thread may change.
BoxIdentity VirtualBox::Identity() const {
    std::lock_guard lock(mutex_);
    return identity_;
}

void VirtualBox::SetIdentity(const BoxIdentity& identity) {
    std::lock_guard lock(mutex_);
    identity_ = identity;
}

MemoryLayout VirtualBox::Layout() const {
    std::lock_guard lock(mutex_);
    return layout_;
}

void VirtualBox::SetLayout(const MemoryLayout& layout) {
    std::lock_guard lock(mutex_);
    layout_ = layout;
}

// The name is copied into a zero-filled field before locking, so a short name is padded with zeros
// and a long one is cut. StoreLocked can then always copy exactly kProgramNameSize bytes.
void VirtualBox::StoreProgram(unsigned block, std::string_view name, const std::vector<uint8_t>& image,
                              uint8_t mode) {
    std::array<uint8_t, kProgramNameSize> field{};
    std::memcpy(field.data(), name.data(), std::min(name.size(), field.size()));
    std::lock_guard lock(mutex_);
    StoreLocked(block, field.data(), image, mode);
}

void VirtualBox::StoreLocked(unsigned block, const uint8_t* name80, const std::vector<uint8_t>& image,
                             uint8_t mode) {
    // An out-of-range block stores nothing. Unlike a download start, the block's memory past the
    // image is not erased and keeps its earlier bytes.
    if (block >= kProgramCount) return;
    ProgramSlot& slot = slots_[block];
    slot.present = true;
    std::memcpy(slot.name.data(), name80, kProgramNameSize);
    slot.mode = mode;
    slot.image = image;
    // The image goes into its block and no further.
    const uint32_t start = layout_.BlockStart(block);
    // end is one past the last byte, capped at the memory size, and the 64-bit sum keeps a
    // BlockEnd at its maximum from wrapping to 0. With a block of 0x1000..0x1FFF, a 5000-byte
    // image writes 4096 bytes, while slot.image keeps all 5000.
    const uint64_t end = std::min<uint64_t>(uint64_t{layout_.BlockEnd(block)} + 1, kMemorySize);
    for (uint64_t at = start, i = 0; i < image.size() && at < end; ++at, ++i) memory_[at] = image[i];
}

ProgramSlot VirtualBox::Program(unsigned block) const {
    std::lock_guard lock(mutex_);
    // An out-of-range number gives a default slot, which callers see as not present.
    return block < kProgramCount ? slots_[block] : ProgramSlot{};
}

void VirtualBox::ClearProgram(unsigned block) {
    std::lock_guard lock(mutex_);
    // Only the slot is reset; the program's bytes stay in memory.
    if (block < kProgramCount) slots_[block] = ProgramSlot{};
}

ProgramState VirtualBox::State() const {
    std::lock_guard lock(mutex_);
    return state_;
}

void VirtualBox::SetOnline() { SetStateBytes(0, 0); }

void VirtualBox::SetRunning(unsigned program) { SetStateBytes(1, static_cast<uint8_t>(program)); }

void VirtualBox::SetStateBytes(uint8_t mode, uint8_t program) {
    std::lock_guard lock(mutex_);
    state_ = {mode, program};
}

// Slots and memory survive a power-on. Only running state, the arming and any half-done download
// are dropped.
void VirtualBox::PowerOn() {
    std::lock_guard lock(mutex_);
    state_ = {};
    armed_ = false;
    download_ = {};
    const ProgramSlot& flash1 = slots_[kFlash1];
    // A Flash 1 program stored with any mode other than 2 leaves the box online.
    if (flash1.present && flash1.mode == 2) state_ = {1, kFlash1};
}

uint8_t VirtualBox::Peek(uint32_t address) const {
    std::lock_guard lock(mutex_);
    // Reads past the memory end give 0, and a range that crosses the end is zero-filled from
    // there.
    return address < kMemorySize ? memory_[address] : 0;
}

std::vector<uint8_t> VirtualBox::PeekRange(uint32_t address, size_t size) const {
    std::lock_guard lock(mutex_);
    std::vector<uint8_t> out(size, 0);
    for (size_t i = 0; i < size; ++i)
        if (address + i < kMemorySize) out[i] = memory_[address + i];
    return out;
}

// An address past the end is dropped without an answer, unlike ActWrite, which reports
// kBadAddress.
void VirtualBox::Poke(uint32_t address, uint8_t value) {
    std::lock_guard lock(mutex_);
    if (address < kMemorySize) memory_[address] = value;
}

// Each reply of the command takes the front fault, so the queue plays back first in, first out.
// times copies go to the back, and times 0 adds nothing.
void VirtualBox::AddFault(BoxCommand command, const Fault& fault, unsigned times) {
    std::lock_guard lock(mutex_);
    for (unsigned i = 0; i < times; ++i) faults_[command].push_back(fault);
}

void VirtualBox::AddFaults(BoxCommand command, const std::vector<Fault>& faults) {
    std::lock_guard lock(mutex_);
    for (const Fault& fault : faults) faults_[command].push_back(fault);
}

void VirtualBox::ClearFaults() {
    std::lock_guard lock(mutex_);
    faults_.clear();
}

size_t VirtualBox::PendingFaults(BoxCommand command) const {
    std::lock_guard lock(mutex_);
    auto it = faults_.find(command);
    // find is used instead of operator[], so asking about a command does not create an empty queue
    // for it.
    return it == faults_.end() ? 0 : it->second.size();
}

// Called with mutex_ already held. An absent or empty queue gives Fault::None(). Taking a Vanish
// fault also sets vanished_, so later requests go unanswered until Reappear.
Fault VirtualBox::TakeFault(BoxCommand command) {
    auto it = faults_.find(command);
    if (it == faults_.end() || it->second.empty()) return Fault::None();
    Fault fault = std::move(it->second.front());
    it->second.pop_front();
    if (fault.kind == Fault::Kind::Vanish) vanished_ = true;
    return fault;
}

bool VirtualBox::Vanished() const {
    std::lock_guard lock(mutex_);
    return vanished_;
}

void VirtualBox::Vanish() {
    std::lock_guard lock(mutex_);
    vanished_ = true;
}

void VirtualBox::Reappear() {
    std::lock_guard lock(mutex_);
    vanished_ = false;
    // Half-parsed serial bytes from before the vanish are dropped so they cannot join new frames.
    serialFrame_.clear();
}

std::vector<uint8_t> VirtualBox::SerialReceived() const {
    std::lock_guard lock(mutex_);
    return serialIn_.Entries();
}

std::vector<VendorRecord> VirtualBox::UsbReceived() const {
    std::lock_guard lock(mutex_);
    return usbIn_.Entries();
}

std::vector<BoxCommand> VirtualBox::CommandLog() const {
    std::lock_guard lock(mutex_);
    return commands_.Entries();
}

void VirtualBox::ClearRecords() {
    std::lock_guard lock(mutex_);
    serialIn_.Clear();
    usbIn_.Clear();
    commands_.Clear();
}

bool VirtualBox::WaitForSerialBytes(size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // Returns at once when the total already reaches count. Otherwise it rechecks on each
    // notification of received_ and returns false if the time-out passes with the count still
    // short.
    return received_.wait_for(lock, timeout, [&] { return serialIn_.Total() >= count; });
}

// Callers hold mutex_; the record itself takes no lock.
void VirtualBox::Log(BoxCommand command) { commands_.Add(command); }

// ---- Commands shared by every form -------------------------------------

uint8_t VirtualBox::ActStart(unsigned program) {
    // The checks run in order, so the first one that fails picks the answer. Starting program 5
    // while program 0 runs answers kWrongBlock, not kProgramRunning.
    if (program >= kProgramCount) return kWrongBlock;
    if (state_.mode != 0) return kProgramRunning;
    if (!slots_[program].present) return kNoProgram;
    state_ = {1, static_cast<uint8_t>(program)};
    return kOk;
}

uint8_t VirtualBox::ActStop() {
    // Stop needs no program number: any running state returns to online.
    if (state_.mode == 0) return kNothingRunning;
    state_ = {};
    return kOk;
}

uint8_t VirtualBox::ActName(unsigned program, std::array<uint8_t, kProgramNameSize>& name) const {
    // The name is zeroed first, so every refusal still sends 80 zero bytes after its status.
    name.fill(0);
    if (program >= kProgramCount) return kWrongBlock;
    if (state_.mode != 0) return kProgramRunning;
    if (!slots_[program].present) return kNoProgram;
    name = slots_[program].name;
    return kOk;
}

void VirtualBox::ActRead(uint32_t address, uint8_t* out64) const {
    // out64 must hold 64 bytes. A read starting 10 bytes before the memory end returns those 10
    // bytes and then 54 zeros.
    for (uint32_t i = 0; i < 64; ++i) out64[i] = address + i < kMemorySize ? memory_[address + i] : 0;
}

uint8_t VirtualBox::ActWrite(uint32_t address, uint8_t value) {
    if (address >= kMemorySize) return kBadAddress;
    memory_[address] = value;
    return kOk;
}

uint8_t VirtualBox::ActLeaveOnline() {
    // This only arms the box. The next download start uses up the arming whatever its answer.
    armed_ = true;
    return kOk;
}

uint8_t VirtualBox::ActDownloadStart(unsigned block, uint16_t blocks, uint8_t mode, const uint8_t* name,
                                     size_t nameSize, const Fault& fault, uint8_t ready) {
    // The first matching check wins: a Status fault, a running program, no arming, a bad block,
    // zero blocks, then size. For example, 10 blocks of 128 bytes (1280) fit a block spanning
    // 0x1000..0x17FF (2048 bytes).
    uint8_t answer;
    if (fault.kind == Fault::Kind::Status) answer = fault.byte;
    else if (state_.mode != 0) answer = kProgramRunning;
    else if (!armed_) answer = kDownloadRefused;
    else if (block >= kProgramCount) answer = kWrongBlock;
    else if (blocks == 0) answer = kDownloadRefused;
    else if (uint64_t{blocks} * kDownloadBlockSize > uint64_t{layout_.BlockEnd(block)} - layout_.BlockStart(block) + 1)
        answer = kTooBig;
    else answer = ready;
    // Every start uses up the arming, accepted or not, so a refused start needs a new leave-online
    // or ready check.
    armed_ = false;
    // Only the ready answer goes on. A Status fault whose byte equals ready also erases and
    // starts, unless the block is out of range.
    if (block >= kProgramCount || answer != ready) return answer;

    const uint32_t start = layout_.BlockStart(block);
    const uint32_t end = std::min(layout_.BlockEnd(block), kMemorySize - 1);
    // The whole block, capped at memory, is set to 0xFF, and the slot is emptied. A transfer that
    // never completes therefore leaves the slot not present.
    if (start <= end) std::fill(memory_.begin() + start, memory_.begin() + end + 1, 0xFF);
    slots_[block] = ProgramSlot{};
    download_ = Download{};
    download_.active = true;
    download_.block = block;
    download_.blocks = blocks;
    download_.mode = mode;
    // At most 80 name bytes are copied, and the rest stay zero from Download{}.
    std::memcpy(download_.name.data(), name, std::min(nameSize, kProgramNameSize));
    return answer;
}

uint8_t VirtualBox::ActDownloadBlock(uint16_t number, const uint8_t* data128, uint16_t crc, const Fault& fault) {
    uint8_t code;
    // Block numbers start at 1 and must equal next. With 3 blocks and next 2, block 1 answers
    // behind, block 3 answers ahead, and block 2 with a good CRC is accepted.
    if (fault.kind == Fault::Kind::Status) code = fault.byte;
    else if (!download_.active) code = kNotReceiving;
    else if (number < download_.next) code = kBlockBehind;
    else if (number > download_.next || number > download_.blocks) code = kBlockAhead;
    else if (Crc16(data128, kDownloadBlockSize) != crc) code = kBadCrc;
    else code = kBlockAccepted;
    // Without a download under way nothing is stored and the slot is left alone.
    if (!download_.active) return code;

    ProgramSlot& slot = slots_[download_.block];
    if (code == kBlockAccepted) {
        // Block k lands at block start + (k - 1) * 128, so block 3 goes 256 bytes in.
        const uint32_t at = layout_.BlockStart(download_.block) + (download_.next - 1u) * kDownloadBlockSize;
        std::array<uint8_t, kDownloadBlockSize> stored;
        std::memcpy(stored.data(), data128, kDownloadBlockSize);
        // The CRC was checked on the bytes received, so a Misstore block is still accepted while
        // memory and the image hold the altered byte.
        if (fault.kind == Fault::Kind::Misstore && fault.offset < kDownloadBlockSize) stored[fault.offset] = fault.byte;
        for (size_t i = 0; i < kDownloadBlockSize && at + i < kMemorySize; ++i) memory_[at + i] = stored[i];
        slot.image.insert(slot.image.end(), stored.begin(), stored.end());
        ++download_.next;
    }
    // Refused blocks keep the download open for a resend. After the last block, or a Status fault
    // of kTransferEnded, the slot gets its name and mode and holds the blocks stored so far.
    const bool complete = code == kBlockAccepted && download_.next > download_.blocks;
    if (complete || code == kTransferEnded) {
        slot.present = true;
        slot.name = download_.name;
        slot.mode = download_.mode;
        download_ = Download{};
    }
    return code;
}

std::vector<uint8_t> VirtualBox::LayoutReply(const Fault& fault) const {
    const auto layout = layout_.Bytes();
    // The status byte comes from StatusOr with 0 as its default; only variants 1 and 2 carry it.
    const uint8_t status = StatusOr(fault, [] { return 0; });
    std::vector<uint8_t> reply;
    // Variant 0 is the bare layout. Variant 1 puts two bytes before it, and any other variant puts
    // two bytes after it.
    switch (LayoutVariant(identity_.firmwareVersion)) {
    case 0: reply.assign(layout.begin(), layout.end()); break;
    case 1:
        reply = {0xEF, status};
        reply.insert(reply.end(), layout.begin(), layout.end());
        break;
    default:
        reply.assign(layout.begin(), layout.end());
        reply.push_back(0xEE);
        reply.push_back(status);
        break;
    }
    return reply;
}

std::vector<uint8_t> VirtualBox::DirectReply(BoxCommand command, const Request& request, const Fault& fault) {
    switch (command) {
    case BoxCommand::DeviceInfo: {
        const auto info = DeviceInfoBytes(identity_);
        return {info.begin(), info.end()};
    }
    // A three-byte reply: a leading byte, then mode and program.
    case BoxCommand::ProgramState: return {0xFC, state_.mode, state_.program};
    case BoxCommand::MemoryLayout: return LayoutReply(fault);
    case BoxCommand::LeaveOnline: return {StatusOr(fault, [&] { return ActLeaveOnline(); })};
    case BoxCommand::StartProgram: return {StatusOr(fault, [&] { return ActStart(request.number); })};
    case BoxCommand::StopProgram: return {StatusOr(fault, [&] { return ActStop(); })};
    case BoxCommand::ProgramName: {
        std::array<uint8_t, kProgramNameSize> name{};
        std::vector<uint8_t> reply{StatusOr(fault, [&] { return ActName(request.number, name); })};
        reply.insert(reply.end(), name.begin(), name.end());
        return reply;
    }
    case BoxCommand::ReadMemory: {
        std::vector<uint8_t> reply(64);
        ActRead(request.address, reply.data());
        return reply;
    }
    case BoxCommand::WriteMemory:
        return {StatusOr(fault, [&] { return ActWrite(request.address, request.value); })};
    case BoxCommand::DownloadStart:
        // Over the direct forms the ready answer is the block number itself. The fault goes into
        // ActDownloadStart instead of StatusOr, so the arming is used up even when a Status fault
        // answers.
        return {ActDownloadStart(request.number, request.blocks, request.value, request.data, request.size, fault,
                                 static_cast<uint8_t>(request.number))};
    case BoxCommand::DownloadBlock: {
        // A short data stage is padded with zeros.
        std::array<uint8_t, kDownloadBlockSize> block{};
        // A data stage longer than 128 bytes has its excess ignored.
        std::memcpy(block.data(), request.data, std::min(request.size, block.size()));
        return {ActDownloadBlock(static_cast<uint16_t>(request.number), block.data(), request.crc, fault)};
    }
    // A command without a direct reply here gets an empty vector.
    default: return {};
    }
}

}  // namespace kxsim
