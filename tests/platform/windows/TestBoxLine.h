// Windows has no pseudo-terminal that a test process could serve a box on:
// the serial link is tested against the virtual box of the build machine,
// mapped to a COM port (tests/wine/).  Tests over every link leave the
// serial one out here.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sim/VirtualBox.h"

namespace testsys {

constexpr bool kBoxLineInProcess = false;

class BoxLine {
public:
    explicit BoxLine(std::shared_ptr<kxsim::VirtualBox>, unsigned = 0) {
        ADD_FAILURE() << "no serial line for a box in this process on this system";
    }
    const std::string& SlavePath() const { return path_; }
    void SetPacing(unsigned) {}

private:
    std::string path_;
};

}  // namespace testsys
