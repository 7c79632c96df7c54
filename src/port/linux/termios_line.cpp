/*
 * Translates between LineSettings and termios in both directions, with one speed table behind both
 * lookups. ApplyLineSettings edits a termios that must already hold the line's current state,
 * since some of its flags are carried over. SameLine compares two settings field by field.
 */
#include "port/linux/termios_line.h"

#include <iterator>
#include <utility>

namespace quav {
namespace {

constexpr std::pair<std::uint32_t, speed_t> kSpeeds[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

}  // namespace

speed_t SpeedConstant(std::uint32_t baudRate)
{
    for (const auto& [rate, speed] : kSpeeds)
        if (rate == baudRate)
            return speed;
    return B0;
}

std::uint32_t BaudRateOf(speed_t speed)
{
    for (const auto& [rate, constant] : kSpeeds)
        if (constant == speed)
            return rate;
    return 0;
}

bool ApplyLineSettings(const LineSettings& settings, termios& t)
{
    const speed_t speed = SpeedConstant(settings.baudRate);
    // An unlisted rate must stop here: as an output speed, B0 means hang up.
    if (speed == B0)
        return false;

    tcflag_t size = 0;
    switch (settings.byteSize) {
    case 5:
        size = CS5;
        break;
    case 6:
        size = CS6;
        break;
    case 7:
        size = CS7;
        break;
    case 8:
        size = CS8;
        break;
    default:
        return false;
    }
    // Parity is 0 for none, 1 for odd, 2 for even; stopBits is 0 for one stop bit and 2 for two,
    // so 1 is refused. Up to here `t` is unchanged.
    if (settings.parity > 2 || (settings.stopBits != 0 && settings.stopBits != 2))
        return false;

    // Raw, so every byte leaves as it is; the flow control the system was
    // set up with stays.
    const tcflag_t keptInput = t.c_iflag & (IXON | IXOFF | IXANY);
    // Both sets of flags are read before cfmakeraw, which clears IXON.
    const tcflag_t keptControl = t.c_cflag & (CRTSCTS | HUPCL);
    cfmakeraw(&t);
    t.c_iflag |= keptInput;
    // cfmakeraw leaves CS8 set, so CSIZE is cleared before `size` goes in; otherwise CS7 would
    // still read as CS8. CLOCAL ignores the modem control lines and CREAD enables the receiver.
    t.c_cflag =
        (t.c_cflag & ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS | HUPCL)) | keptControl | size | CLOCAL | CREAD;
    if (settings.parity != 0)
        t.c_cflag |= PARENB | (settings.parity == 1 ? PARODD : 0);
    if (settings.stopBits == 2)
        t.c_cflag |= CSTOPB;
    // With both at zero a read returns at once with whatever has arrived, even nothing.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    return cfsetispeed(&t, speed) == 0 && cfsetospeed(&t, speed) == 0;
}

LineSettings LineSettingsFromTermios(const termios& t)
{
    LineSettings settings;
    // Only the output speed is looked at; one outside the table gives 0, which ApplyLineSettings
    // refuses.
    settings.baudRate = BaudRateOf(cfgetospeed(&t));
    switch (t.c_cflag & CSIZE) {
    case CS5:
        settings.byteSize = 5;
        break;
    case CS6:
        settings.byteSize = 6;
        break;
    case CS7:
        settings.byteSize = 7;
        break;
    default:
        settings.byteSize = 8;
        break;
    }
    settings.parity = (t.c_cflag & PARENB) ? ((t.c_cflag & PARODD) ? 1 : 2) : 0;
    settings.stopBits = (t.c_cflag & CSTOPB) ? 2 : 0;
    return settings;
}

bool SameLine(const LineSettings& a, const LineSettings& b)
{
    return a.baudRate == b.baudRate && a.parity == b.parity && a.byteSize == b.byteSize && a.stopBits == b.stopBits;
}

}  // namespace quav
