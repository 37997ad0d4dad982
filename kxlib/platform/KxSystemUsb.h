// The system's own way to real USB boxes, where the library has one.
// Internal.
#pragma once

#include "kxlib/KxUsbDriver.h"

// The driver table for real boxes on this system; null when there is none.
const KxUsbDriverOps* KxSystemUsbDriver();

// Lets go of what the table holds between listings.
void KxSystemUsbDriverRelease();
