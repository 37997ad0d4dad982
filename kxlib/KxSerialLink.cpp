// The serial link: opening a COM port and identifying the box behind it, and
// the frame transport that the commands and the download use on it.
#include "kxlib/KxSerialLink.h"

#include <algorithm>
#include <cstdio>

#include "kxlib/KxBoxLock.h"
#include "kxlib/KxLibState.h"
#include "kxlib/platform/KxSerialPort.h"

namespace {

constexpr uint32_t kFirstAttemptReadMs = 1000;  // read constant of the first identification attempt
constexpr uint32_t kReadConstantMs = 200;       // read constant from then on
constexpr uint32_t kIdentifyAttempts = 3;

// Identification frames and the first byte of each answer.
constexpr uint8_t kOlderProbe[] = {0xD2, 0x00, 0x00};
constexpr uint8_t kOlderAnswer = 0xD2;
constexpr uint8_t kLimProbe[] = {0x04, 0x04};
constexpr uint8_t kLimAnswer = 0xFB;
constexpr uint8_t kTavoProbe[] = {0xA1, 'k', 'x', '-', 'T', 'a', 'v', 'o', '-', 'O', 'N', '-', 'V', '1'};
constexpr uint8_t kTavoAnswer = 0x5E;
constexpr uint32_t kTavoAnswerSize = 5;
constexpr uint8_t kDeviceInfoRequest[] = {0xF0, 0x02};
constexpr uint8_t kDeviceInfoAnswer = 0xFD;
constexpr uint32_t kDeviceInfoAnswerSize = 14;

struct KxSerialDeviceNames {
    uint32_t deviceType;
    const char* productText;
    const char* deviceName;
    const char* manufacturerText;
};

constexpr KxSerialDeviceNames kDeviceNames[] = {
    {KX_LUMIC_IF, "Kalvex Lumic Interface (58316)", "Lumic Interface", "Kalvex"},
    {KX_LUMIC_IF_SLAVE, "Kalvex Lumic Interface with Extension Module", "Lumic Interface with Extension Module",
     "Kalvex"},
    {KX_TAVO_IF_LIM, "Kalvex Tavo Interface with LIM-Mode (Dorvan GmbH)", "Tavo Interface with LIM-Mode",
     "Dorvan-GmbH"},
    {KX_TAVO_IF_COM, "Kalvex Tavo Interface (Dorvan GmbH)", "Tavo Interface", "Dorvan-GmbH"},
};

// The user sees the short name: it must never be cut.
static_assert(std::all_of(std::begin(kDeviceNames), std::end(kDeviceNames), [](const KxSerialDeviceNames& names) {
    return std::char_traits<char>::length(names.deviceName) < sizeof KxDeviceSlot::deviceName;
}));

bool IsSerialDeviceType(uint32_t deviceType)
{
    return std::any_of(std::begin(kDeviceNames), std::end(kDeviceNames),
                       [&](const KxSerialDeviceNames& names) { return names.deviceType == deviceType; });
}

template <size_t N>
void SetText(char (&field)[N], const char* text)
{
    std::snprintf(field, N, "%s", text);
}

void SetDeviceNames(KxDeviceSlot& slot)
{
    for (const KxSerialDeviceNames& names : kDeviceNames) {
        if (names.deviceType == slot.deviceType) {
            SetText(slot.productText, names.productText);
            SetText(slot.deviceName, names.deviceName);
            SetText(slot.manufacturerText, names.manufacturerText);
        }
    }
}

void SetSerialNumbers(KxDeviceSlot& slot, uint32_t number, uint32_t extra)
{
    for (uint32_t i = 0; i < 3; ++i) {
        slot.serialNumbers[i] = number;
        FormatKxSerialText(number, slot.serialText[i], sizeof slot.serialText[i]);
    }
    slot.serialExtra = extra;
}

uint32_t LittleEndianWord(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

// The transport on an open port, behind KxComWrite and KxComRead.
uint32_t WriteFrame(KxSerialPort* port, const uint8_t* bytes, uint32_t count)
{
    if (!port || (count > 0 && !bytes) || !KxSerialPortWrite(port, bytes, count)) {
        return KXLIB_ERR_WRITE_COM;
    }
    return 0;
}

uint32_t ReadReply(KxSerialPort* port, uint8_t* buffer, uint32_t count, uint32_t timeoutMs)
{
    if (!port || (count > 0 && !buffer)) {
        return KXLIB_ERR_READ_COM;
    }
    // Every attempt waits at most the port's read constant.  Bytes of an
    // attempt are kept: a reply that straddles two attempts is still whole.
    const uint32_t attempts = std::max<uint32_t>(1, timeoutMs / kReadConstantMs);
    uint32_t received = 0;
    uint32_t error = 0;
    for (uint32_t attempt = 0; attempt < attempts; ++attempt) {
        const long n = KxSerialPortRead(port, buffer + received, count - received);
        if (n >= 0) {
            received += uint32_t(n);
        }
        if (received == count) {
            return 0;
        }
        error = n < 0 ? KXLIB_ERR_READ_COM : received == 0 ? KXLIB_ERR_READ_COM_NOTHING : KXLIB_ERR_READ_COM_NUMBER;
    }
    return error;
}

uint32_t ApplyTimeouts(KxDeviceSlot& slot, uint32_t readConstantMs)
{
    slot.commTimeouts = KxCommTimeouts{0, 0, readConstantMs, 0, 0};
    return KxSerialPortSetTimeouts(slot.comHandle, slot.commTimeouts) == 0 ? 0 : KXLIB_ERR_INIT_COM_TIMEOUT;
}

// One probe of the identification: the frame goes out (whether it did is not
// looked at: a missing answer tells), then up to replySize bytes are read.
// The number of bytes read, or -1 when the read call failed.
long Probe(KxDeviceSlot& slot, const uint8_t* frame, size_t frameSize, uint8_t* reply, size_t replySize)
{
    (void)KxSerialPortWrite(slot.comHandle, frame, frameSize);
    return KxSerialPortRead(slot.comHandle, reply, replySize);
}

template <size_t N>
long Probe(KxDeviceSlot& slot, const uint8_t (&frame)[N], uint8_t* reply, size_t replySize)
{
    return Probe(slot, frame, N, reply, replySize);
}

// An older controller answers D2; a Tavo Interface in LIM mode then answers
// the LIM probe with FB.
bool IdentifyOlderController(KxDeviceSlot& slot, uint32_t requestedType)
{
    uint8_t answer = 0;
    if (Probe(slot, kOlderProbe, &answer, 1) != 1 || answer != kOlderAnswer) {
        return false;
    }
    answer = 0;
    const long limBytes = Probe(slot, kLimProbe, &answer, 1);
    if (limBytes < 0) {
        return false;
    }
    if (limBytes == 1 && answer == kLimAnswer) {
        slot.deviceType = KX_TAVO_IF_LIM;
    } else {
        slot.deviceType = requestedType == KX_LUMIC_IF_SLAVE ? KX_LUMIC_IF_SLAVE : KX_LUMIC_IF;
    }
    return true;
}

// A Tavo Interface answers 5E and its firmware version.  A short answer is no
// answer: its version would be made of bytes that never came.
bool IdentifyTavo(KxDeviceSlot& slot)
{
    uint8_t answer[kTavoAnswerSize] = {};
    if (Probe(slot, kTavoProbe, answer, sizeof answer) != long(sizeof answer) || answer[0] != kTavoAnswer) {
        return false;
    }
    slot.firmwareVersion = LittleEndianWord(answer + 1);
    FormatKxFirmwareText(slot.firmwareVersion, slot.firmwareText, sizeof slot.firmwareText);
    slot.deviceType = KX_TAVO_IF_COM;
    return true;
}

// Up to three attempts; the first may wait 1000 ms per read, the later ones
// 200 ms.  0 once the box answered, else the code of the last attempt.
uint32_t IdentifyBox(KxDeviceSlot& slot, uint32_t requestedType)
{
    uint32_t error = 0;
    for (slot.identifyAttempts = 0; slot.identifyAttempts < kIdentifyAttempts;) {
        const bool answered = requestedType == KX_TAVO_IF_COM ? IdentifyTavo(slot)
                                                              : IdentifyOlderController(slot, requestedType);
        slot.connected = answered ? 1 : 0;
        slot.opened = answered ? 1 : 0;
        error = answered ? 0 : KXLIB_ERR_DEVICE_NOT_FOUND;
        if (ApplyTimeouts(slot, kReadConstantMs) != 0) {
            error = KXLIB_ERR_INIT_COM_TIMEOUT;
        }
        ++slot.identifyAttempts;
        if (answered) {
            break;
        }
    }
    return error;
}

// The device information: three serial numbers and an extra byte.
uint32_t ReadDeviceInformation(KxDeviceSlot& slot)
{
    uint8_t answer[kDeviceInfoAnswerSize] = {};
    uint32_t error = WriteFrame(slot.comHandle, kDeviceInfoRequest, sizeof kDeviceInfoRequest);
    if (error == 0) {
        error = ReadReply(slot.comHandle, answer, sizeof answer, 0);
    }
    if (error == 0 && answer[0] != kDeviceInfoAnswer) {
        error = KXLIB_ERR_WRONG_RETURN_VALUE;
    }
    if (error != 0) {
        SetSerialNumbers(slot, 0, 0);
        return error;
    }
    for (uint32_t i = 0; i < 3; ++i) {
        slot.serialNumbers[i] = LittleEndianWord(answer + 1 + 4 * i);
        FormatKxSerialText(slot.serialNumbers[i], slot.serialText[i], sizeof slot.serialText[i]);
    }
    slot.serialExtra = answer[13];
    SetDeviceNames(slot);
    return 0;
}

// Fills what an identified box tells about itself.
uint32_t DescribeDevice(KxDeviceSlot& slot, uint32_t commParam)
{
    for (auto& text : slot.serialText) {
        SetText(text, " ");
    }
    SetText(slot.productText, " ");
    SetText(slot.deviceName, " ");
    SetText(slot.manufacturerText, " ");
    slot.commParam = commParam;

    if (slot.deviceType == KX_LUMIC_IF || slot.deviceType == KX_LUMIC_IF_SLAVE) {
        SetText(slot.firmwareText, " ");
        slot.firmwareVersion = 0;
        SetSerialNumbers(slot, 1, 1);
        SetDeviceNames(slot);
        return 0;
    }
    return ReadDeviceInformation(slot);
}

// Opens and sets up the port, then identifies the box.  `slot` is the work
// copy of the port's slot `own`.
uint32_t OpenAndIdentify(KxDeviceSlot& slot, KxDeviceSlot* own, uint32_t portNumber, uint32_t deviceType)
{
    char path[4096];
    if (!KxSerialPortPath(portNumber, path, sizeof path)) {
        return KXLIB_ERR_OPEN_COM;
    }
    uint32_t error = KxSerialPortOpen(path, &slot.comHandle);
    if (error != 0) {
        return error;
    }
    const uint32_t baudRate = deviceType == KX_TAVO_IF_COM ? 38400 : 9600;
    error = KxSerialPortConfigure(slot.comHandle, baudRate, &slot.commState);
    if (error != 0) {
        return error;
    }
    slot.self = own;
    slot.linkKind = KX_LINK_COM;
    if (ApplyTimeouts(slot, kFirstAttemptReadMs) != 0) {
        return KXLIB_ERR_INIT_COM_TIMEOUT;
    }
    KxSerialPortDiscardInput(slot.comHandle);
    return IdentifyBox(slot, deviceType);
}

// A failed open leaves the slot closed: no port, not open, not connected.
void ReleasePort(KxDeviceSlot& slot)
{
    if (slot.comHandle) {
        (void)KxSerialPortClose(slot.comHandle);
        slot.comHandle = nullptr;
    }
    slot.linkKind = 0;
    slot.opened = 0;
    slot.connected = 0;
}

// The open works on a copy of the slot, holding the port's box; the copy
// goes into the table at the end under the library lock, so the accessors
// never see a slot half filled, and the lock is not held while the box is
// identified (up to 1.4 s when nothing answers).
KxDeviceHandle OpenComSlot(uint32_t portNumber, uint32_t deviceType, uint32_t commParam, uint32_t& error)
{
    if (portNumber < 1 || portNumber > kKxComSlotCount) {
        error = KXLIB_ERR_PORT_NUMBER;
        return nullptr;
    }
    if (!IsSerialDeviceType(deviceType)) {
        error = KXLIB_ERR_TYP;
        return nullptr;
    }
    KxDeviceSlot& slot = KxState().comSlots[portNumber - 1];
    KxBoxUse box;
    // Not initialised: InitKxLib would wipe the slot and lose the port.
    if ((error = box.TakeSlot(slot)) != 0) {
        return nullptr;
    }
    if (slot.comHandle) {
        // The connection already open on this port stays as it is.
        error = KXLIB_ERR_DEVICE_IS_OPEN;
        return nullptr;
    }
    KxDeviceSlot work = slot;
    work.deviceType = 0;
    work.connected = 0;
    error = OpenAndIdentify(work, &slot, portNumber, deviceType);
    if (error == 0) {
        error = DescribeDevice(work, commParam);
    }
    if (error != 0) {
        ReleasePort(work);
    }
    {
        KxLibraryLock lock;
        slot = work;
    }
    return error == 0 ? &slot : nullptr;
}

// The port of a valid COM slot, or null.
KxSerialPort* PortOf(KxDeviceHandle handle, uint32_t& error)
{
    error = ValidateKxHandle(handle);
    return error == 0 ? handle->comHandle : nullptr;
}

}  // namespace

KxDeviceHandle OpenKxCommDevice(uint32_t port, uint32_t deviceType, uint32_t commParam, uint32_t* errorOut)
{
    uint32_t error = 0;
    KxDeviceHandle result = OpenComSlot(port, deviceType, commParam, error);
    if (errorOut) {
        *errorOut = error;
    }
    return result;
}

uint32_t KxComWrite(KxDeviceHandle handle, uint32_t count, const uint8_t* bytes)
{
    uint32_t error = 0;
    KxSerialPort* port = PortOf(handle, error);
    return error != 0 ? error : WriteFrame(port, bytes, count);
}

uint32_t KxComRead(KxDeviceHandle handle, uint32_t count, uint8_t* buffer, uint32_t timeoutMs)
{
    uint32_t error = 0;
    KxSerialPort* port = PortOf(handle, error);
    return error != 0 ? error : ReadReply(port, buffer, count, timeoutMs);
}
