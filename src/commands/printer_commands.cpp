/*
 * Builds printer commands as byte strings and returns them without sending; the functions share no
 * state, and sizes are written as decimal text.
 */
#include "commands/printer_commands.h"

namespace quav {

std::string FirmwareMarkCommand(std::uint32_t imageSize)
{
    std::string cmd = "~O";
    cmd += {kCR, kLF};
    cmd += "KORVA_FW_MARK_STRING,";
    cmd += {kCR, kLF};
    cmd += "D0,";
    cmd += std::to_string(imageSize);
    cmd += {kCR, kLF};
    return cmd;
}

std::string DlModeUpdateCommand(std::uint32_t imageSize)
{
    // Braces make this the two characters CR and LF; parentheses would mean a count and a fill,
    // giving 13 line feeds.
    std::string cmd{kCR, kLF};
    cmd += "~~INTERNALCOMMANDU,UPDATADLMODE,";
    cmd += std::to_string(imageSize);
    cmd += kCR;
    return cmd;
}

std::string TrueTypeFontCommand(char letter, std::string_view encodedName, std::uint32_t fontSize)
{
    std::string cmd{kCR, kLF};
    cmd += "~H,TTF,";
    cmd += letter;
    cmd += encodedName;
    cmd += ',';
    cmd += std::to_string(fontSize);
    cmd += kCR;
    return cmd;
}

std::string InitializePrinterCommand()
{
    return std::string("^default") + kCR + kLF;
}

std::string ChangeModeCommand()
{
    return std::string("~~INTERNALCOMMANDCA") + kCR + kLF;
}

std::string CountUpTrailer()
{
    // Byte 0 is NUL, so the trailer must be handled by its size(): read as a C string it would
    // look empty.
    std::string trailer(128, '\0');
    for (int i = 0; i < 128; ++i)
        trailer[static_cast<std::size_t>(i)] = static_cast<char>(i);
    return trailer;
}

}  // namespace quav
