// The names Windows keeps for devices, the same test on every platform: a file or folder of
// such a name is the device, unless its path bears the \\?\ prefix.
#pragma once

#include <string>

// Whether a file or folder named `name` would be a device on Windows: CON, PRN, AUX, NUL,
// CONIN$, CONOUT$, COM1 to COM9 and LPT1 to LPT9 (also with the superscripts ¹ ² ³), in any
// case, also before an extension ("aux.fb2.zip") and with blanks before it ("con .txt").
bool isDeviceName(const std::string& name);
