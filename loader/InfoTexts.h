// The information texts the dialog formats from what the library and the
// box report: the version line, and type, serial number and firmware of the
// connected box.
#pragma once

#include <cstdint>
#include <string>

#include "loader/LoaderState.h"

std::string VersionLineText(uint32_t libraryVersion);
std::string DeviceTypeText(uint32_t type);
std::string SerialNumberText(bool valid, uint32_t serialNumber);
std::string FirmwareText(const FirmwareVersion& version);
