/*
 * Builds the demo box with the demo layout and a 300-byte patterned program, mode 1, in Flash 1.
 */
#include "sim/DemoBox.h"

namespace kxsim {

void StoreDemoProgram(VirtualBox& box) {
    std::vector<uint8_t> image(300);
    // Bytes wrap at 256: byte 40 is 283, stored as 27.
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7 + 3);
    box.StoreProgram(kFlash1, kDemoProgramName, image, 1);
}

std::shared_ptr<VirtualBox> MakeDemoBox(const BoxIdentity& identity) {
    auto box = std::make_shared<VirtualBox>(identity, DemoLayout());
    StoreDemoProgram(*box);
    return box;
}

}  // namespace kxsim
