// ListKxRfInterfaces: the radio scan that finds the Tavo Interfaces a VU Vede
// Vazi reaches on its sub-channels 1..8.
#include <cstdio>
#include <cstring>

#include "kxlib/KxCommandLink.h"
#include "kxlib/KxUsbDiscovery.h"
#include "kxlib/KxUsbLink.h"

namespace {

// The scan asks sub-channels 1 to 8 in turn, so a radio interface's number is also its order among
// the link's slots.
constexpr uint32_t kFirstSubChannel = 1;
constexpr uint32_t kLastSubChannel = 8;
constexpr uint8_t kScanSubCommand = 0x05;
constexpr uint8_t kScanAnswerMarker = 0xFA;
// The 35 bytes hold three serials at offsets 3, 7 and 11, the extra byte at 15, then little-endian
// words at 16, 20 and 24 ending at byte 27.
constexpr uint32_t kScanReplyLength = 35;

// Offsets in the scan reply.
constexpr uint32_t kReplyStatus = 1;
constexpr uint32_t kReplySecondStatus = 2;
constexpr uint32_t kReplySerials = 3;
constexpr uint32_t kReplyExtra = 15;
constexpr uint32_t kReplyFurtherValue = 16;
constexpr uint32_t kReplyFirmware = 20;
constexpr uint32_t kReplySecondVersion = 24;

// True when an interface answers the scan on sub-channel s with a whole reply.
bool ScanSubChannel(KxDeviceSlot& link, uint32_t subChannel, uint8_t (&reply)[kScanReplyLength]) {
    // The request value holds the sub-channel in the high byte and the scan sub-command in the low
    // one: sub-channel 3 gives 0x0305.
    const uint32_t result =
        KxVendorIn(link, KX_RF_REQ_MID, static_cast<uint16_t>(subChannel << 8 | kScanSubCommand), 0, reply);
    // An answer counts only when the transfer succeeds, byte 0 is the marker and both status bytes
    // are zero; anything else skips the sub-channel.
    return result == 0 && reply[0] == kScanAnswerMarker && reply[kReplyStatus] == 0 && reply[kReplySecondStatus] == 0;
}

void FillRfRecord(KxRfRecord& record, const uint8_t* reply) {
    for (uint32_t i = 0; i < 3; ++i) {
        record.serialNumbers[i] = KxLoadLe32(reply + kReplySerials + 4 * i);
        FormatKxSerialText(record.serialNumbers[i], record.serialTexts[i], sizeof record.serialTexts[i]);
    }
    record.serialExtra = reply[kReplyExtra];
    record.furtherValue = KxLoadLe32(reply + kReplyFurtherValue);
    FormatKxSerialText(record.furtherValue, record.furtherValueText, sizeof record.furtherValueText);
    record.firmwareVersion = KxLoadLe32(reply + kReplyFirmware);
    FormatKxFirmwareText(record.firmwareVersion, record.firmwareText, sizeof record.firmwareText);
    record.secondVersion = KxLoadLe32(reply + kReplySecondVersion);
    FormatKxFirmwareText(record.secondVersion, record.secondVersionText, sizeof record.secondVersionText);
}

void FillRfSlot(KxDeviceSlot& slot, uint32_t slotIndex, KxDeviceSlot& link, uint32_t subChannel,
                const uint8_t* reply) {
    // Zeroing leaves every field not set below at 0 or null; self pointing at the slot marks it as
    // taken, and rfLinkSlot ties it to its link.
    std::memset(&slot, 0, sizeof slot);
    slot.slotIndex = static_cast<uint8_t>(slotIndex);
    slot.interfaceIndex = link.interfaceIndex;
    slot.self = &slot;
    slot.rfLinkSlot = &link;
    slot.linkFirmware = link.firmwareVersion;
    KxCopyText(slot.rfLinkSerialText, link.serialText[0]);
    slot.linkKind = KX_LINK_USB;
    slot.deviceType = KX_TAVO_IF_OVER_RF;
    slot.rfModulePresent = 1;
    KxCopyText(slot.rfModuleName, kKxRfModuleText);
    KxCopyText(slot.extensionName, kKxNoModuleText);
    FillRfRecord(slot.rfRecord, reply);
    // With %1u, sub-channel 5 gives "Tavo Interface (RF:5)", which also becomes the product text.
    std::snprintf(slot.deviceName, sizeof slot.deviceName, "Tavo Interface (RF:%1u)", subChannel);
    KxCopyText(slot.productText, slot.deviceName);
    KxCopyText(slot.manufacturerText, kKxRfManufacturerText);
    // The slot's own serial fields mirror the record, so a radio slot reads like a direct device.
    for (uint32_t i = 0; i < 3; ++i) {
        slot.serialNumbers[i] = slot.rfRecord.serialNumbers[i];
        KxCopyText(slot.serialText[i], slot.rfRecord.serialTexts[i]);
    }
    slot.serialExtra = slot.rfRecord.serialExtra;
    slot.firmwareVersion = slot.rfRecord.firmwareVersion;
    KxCopyText(slot.firmwareText, slot.rfRecord.firmwareText);
    slot.rfSubChannel = subChannel;
}

}  // namespace

void ListKxRfInterfaces(uint32_t linkIndex, uint32_t lastSlot) {
    KxLibState& state = KxState();
    KxDeviceSlot& link = state.usbSlots[linkIndex];
    link.rfInterfaceCount = 0;
    // last is the highest slot written so far; starting at the link puts the first interface found
    // in linkIndex + 1.
    uint32_t last = linkIndex;
    // Stops when the sub-channels run out or the slots do: with linkIndex 4 and lastSlot 6, at
    // most two interfaces, in slots 5 and 6.
    for (uint32_t s = kFirstSubChannel; s <= kLastSubChannel && last < lastSlot; ++s) {
        uint8_t reply[kScanReplyLength] = {};
        if (!ScanSubChannel(link, s, reply)) {
            continue;
        }
        KxUsbDeviceCount().fetch_add(1);
        last += 1;
        FillRfSlot(state.usbSlots[last], last, link, s, reply);
        link.rfInterfaceCount += 1;
        // The link keeps the sub-channel of its first interface only.
        if (link.rfInterfaceCount == 1) {
            link.rfSubChannel = s;
        }
    }
    // With no interface found the link slot stays as listed and open.
    if (link.rfInterfaceCount == 0) {
        return;
    }
    // The link is closed only after the scan, which needs it open; the radio slots then take its
    // detail block and descriptor bytes.
    CloseKxDevice(&link);
    for (uint32_t n = linkIndex + 1; n <= last; ++n) {
        state.usbSlots[n].interfaceDetail = link.interfaceDetail;  // shared, never freed by the radio slot
        std::memcpy(state.usbSlots[n].deviceDescriptor, link.deviceDescriptor, sizeof link.deviceDescriptor);
    }
}
