#include "sim/VirtualBox.h"

namespace kxsim {

RadioAnswer VirtualBox::Radio(const VendorSetup&, bool, const uint8_t*, uint32_t) {
    RadioAnswer answer;
    answer.answered = false;
    return answer;
}

}  // namespace kxsim
