// The device set the simulated driver module offers when nothing else is
// configured, so that the demo and any check can rely on it.
#pragma once

#include <memory>

#include "sim/SimUsbDriver.h"
#include "sim/VirtualBox.h"
#include "sim/VirtualRadioLink.h"

namespace kxsim {

// The boxes behind the default devices, for whoever wants to look at them.
struct SimUsbDefaultBoxes {
    std::shared_ptr<VirtualBox> interface;    // "Tavo Interface", 1.58.0.03, serial 12AB34CD
    std::shared_ptr<VirtualBox> extension;    // "Tavo I/O-Extension"
    std::shared_ptr<VirtualRadioLink> link;   // "Tavo VU Vede Vazi", 0.50.0.01
    std::shared_ptr<VirtualBox> radio3;       // Tavo Interface on radio sub-channel 3
    std::shared_ptr<VirtualBox> radio5;       // Tavo Interface on radio sub-channel 5
};

// Adds, in this order: a Tavo Interface, a Tavo I/O Extension and a VU Vede
// Vazi with Tavo Interfaces on sub-channels 3 and 5.  Every Tavo Interface
// holds the demo layout (Flash 1, Flash 2 and RAM below 0xC0000) and the demo
// program in Flash 1.
SimUsbDefaultBoxes AddDefaultSimUsbDevices(SimUsbDriver& driver);

}  // namespace kxsim
