// The box the demo and newcomers see: the demo identity and layout with a
// small program stored in Flash 1.
#pragma once

#include <memory>

#include "sim/VirtualBox.h"

namespace kxsim {

constexpr char kDemoProgramName[] = "Demo Lauflicht";

// Stores the demo program (a few hundred bytes, mode 1) in Flash 1.
void StoreDemoProgram(VirtualBox& box);

// A Tavo Interface with the demo identity and layout and the demo program.
std::shared_ptr<VirtualBox> MakeDemoBox(const BoxIdentity& identity = DemoIdentity());

}  // namespace kxsim
