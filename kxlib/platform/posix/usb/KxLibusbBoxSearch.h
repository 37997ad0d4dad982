// Finding the boxes among the USB devices without knowing their ids: a box
// names itself in string descriptor 5.  Internal.
#pragma once

#include <libusb.h>

enum class KxBoxLook {
    NotABox,   // by its descriptors, or by the name it gives
    Box,       // string descriptor 5 names one of the box family
    Refused,   // may be a box, but this user may not open it to ask
};

// Looks at a device that is not in the id table.  Hubs and devices of the
// standard classes (HID, mass storage, audio, video, printer,
// communications, wireless, ...) are passed over by their descriptors, which
// the system keeps: a box has a vendor-specific interface.  Only the others
// are opened and asked for string descriptor 5, with the standard
// GET_DESCRIPTOR request that any device answers; an unknown device never
// gets a request of the box family.
KxBoxLook KxLibusbLookForBox(libusb_device* device);
