/*
 * Creates the fixed device set of the simulated driver: an interface box, an extension box and a
 * radio link carrying two interface boxes, plugging in three devices.
 */
#include "sim/SimUsbDefaultDevices.h"

#include "sim/DemoBox.h"

namespace kxsim {

namespace {

// A Tavo Interface reached by radio: the demo box with serial numbers of its own.
std::shared_ptr<VirtualBox> RadioInterface(uint32_t serial) {
    BoxIdentity identity = DemoIdentity();
    // Serial 0x12AB0303 gives 0x12AB0303, 0x12AB0304 and 0x12AB0305.
    identity.serialNumbers = {serial, serial + 1, serial + 2};
    return MakeDemoBox(identity);
}

}  // namespace

SimUsbDefaultBoxes AddDefaultSimUsbDevices(SimUsbDriver& driver) {
    SimUsbDefaultBoxes boxes;
    boxes.interface = MakeDemoBox();

    BoxIdentity extension = DemoIdentity();
    extension.deviceName = "Tavo I/O-Extension";
    extension.productText = "Kalvex Tavo I/O-Extension (Dorvan GmbH)";
    extension.serialNumbers = {0x12AB0090u, 0, 0};
    // A plain VirtualBox: unlike the interfaces it holds no demo program.
    boxes.extension = std::make_shared<VirtualBox>(extension, DemoLayout());

    boxes.link = std::make_shared<VirtualRadioLink>();
    boxes.radio3 = RadioInterface(0x12AB0303u);
    boxes.radio5 = RadioInterface(0x12AB0505u);
    boxes.link->Attach(3, boxes.radio3);
    boxes.link->Attach(5, boxes.radio5);

    // AddDevice returns indexes in call order, so on a driver without devices these become 0, 1
    // and 2 with paths /sim/usb/0 to /sim/usb/2.
    driver.AddDevice(MakeSimUsbDevice(boxes.interface->Identity(), boxes.interface));
    driver.AddDevice(MakeSimUsbDevice(extension, boxes.extension));
    driver.AddDevice(MakeSimUsbDevice(boxes.link->Identity(), boxes.link));
    return boxes;
}

}  // namespace kxsim
