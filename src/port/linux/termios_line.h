#pragma once

#include <termios.h>

#include "port/os_device.h"

namespace quav {

// The termios speed constant for a rate in baud; B0 when the system has none.
speed_t SpeedConstant(std::uint32_t baudRate);
// The rate in baud of a termios speed constant; 0 when unknown.
std::uint32_t BaudRateOf(speed_t speed);

// Makes `t` a raw 8-bit line with the given speed, parity, data bits and
// stop bits; flow control stays as it was. False when the system cannot run
// the line that way (nothing in `t` is then to be used).
bool ApplyLineSettings(const LineSettings& settings, termios& t);
LineSettings LineSettingsFromTermios(const termios& t);
bool SameLine(const LineSettings& a, const LineSettings& b);

}  // namespace quav
