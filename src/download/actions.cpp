#include "download/actions.h"

#include <algorithm>
#include <string_view>

#include "checksum/crc16.h"
#include "commands/printer_commands.h"
#include "download/file_choice.h"
#include "download/image_source.h"
#include "download/package_loop.h"
#include "download/send_messages.h"
#include "download/send_session.h"

namespace quav {
namespace {

constexpr std::chrono::milliseconds kCommandPause{50};
constexpr const char* kOpenPortFailed = "Open port failed";
constexpr const char* kCantOpenPort = "Can't open port";

std::string CrcByte(std::uint16_t crc, bool high)
{
    return std::string(1, static_cast<char>(high ? crc >> 8 : crc & 0xFF));
}

ActionResult SendCommandLine(ActionContext& context, const std::string& command, const char* openFailure)
{
    SendSession session(context);
    if (!session.Open(openFailure) || !session.Write(command))
        return session.Result();
    return session.Finish();
}

ActionResult Firmware(ActionContext& context, int packageSize)
{
    ActionResult refused;
    ImageSource image;
    if (!ChooseImage(context, {"*.bin (binary file)|*.bin|*.* |*.*", true}, image, refused))
        return refused;
    const auto size = static_cast<std::uint32_t>(image.size());

    SendSession session(context);
    session.CarriesFile(size);
    if (!session.Open(kOpenPortFailed))
        return session.Result();

    // 20 carriage returns, the mark command with the size, 2 more: a byte a write.
    if (!session.WriteEachByte(std::string(20, kCR)) || !session.WriteEachByte(FirmwareMarkCommand(size)) ||
        !session.WriteEachByte(std::string(2, kCR)))
        return session.Result();

    session.Started();
    std::uint16_t crc = kCrcStart;
    PackageLoop loop;
    loop.packageSize = static_cast<std::size_t>(std::max(packageSize, 1));
    loop.firstPackageByteByByte = true;
    loop.crc = &crc;
    if (!SendPackages(session, image, loop))
        return session.Result();

    // The CRC-16, high byte first, then the count-up trailer.
    if (!session.WriteByte(static_cast<std::uint8_t>(crc >> 8)) || !session.WriteByte(crc & 0xFF))
        return session.Result();
    session.ChecksumSent(crc);
    if (!session.WriteEachByte(CountUpTrailer()))
        return session.Result();
    return session.Finish();
}

ActionResult DlFirmware(ActionContext& context)
{
    ActionResult refused;
    ImageSource image;
    if (!ChooseImage(context, {"*.* |*.*|", true}, image, refused, kDlModeSizeLimit))
        return refused;
    const auto size = static_cast<std::uint32_t>(image.size());

    SendSession session(context);
    session.CarriesFile(size);
    if (!session.Open(kCantOpenPort))
        return session.Result();

    // 5 carriage returns, a pause, 20 more and the DL-mode command: a write each.
    const std::string carriageReturns(40, kCR);
    if (!session.Write(std::string_view(carriageReturns).substr(0, 5)))
        return session.Result();
    session.Started();
    session.Pause(kCommandPause);
    if (!session.Write(std::string_view(carriageReturns).substr(0, 20)) || !session.Write(DlModeUpdateCommand(size)))
        return session.Result();

    std::uint16_t crc = kCrcStart;
    PackageLoop loop;
    loop.packageSize = 512;
    loop.askAfterPackage = true;
    loop.askAfterTailByte = true;
    loop.crc = &crc;
    if (!SendPackages(session, image, loop))
        return session.Result();

    // The CRC-16 in one write, the trailer in another; the countdown follows
    // once the printer has everything.
    if (session.Write(CrcByte(crc, true) + CrcByte(crc, false)) && session.Write(CountUpTrailer()))
        session.Flush();
    return session.Result();
}

ActionResult BinaryFile(ActionContext& context)
{
    ActionResult refused;
    ImageSource image;
    if (!ChooseImage(context, {"*.* |*.*", true}, image, refused))
        return refused;

    SendSession session(context);
    session.CarriesFile(image.size());
    if (!session.Open(kOpenPortFailed))
        return session.Result();
    if (!context.ask.ConfirmStart("ok"))
        return session.Refuse(ActionResult::Outcome::Cancelled, FailureReason::Cancelled, "Send cancelled",
                              "Nothing was sent.");

    // The file's bytes alone, in packages of 1024.
    session.Started();
    PackageLoop loop;
    loop.packageSize = 1024;
    loop.askAfterPackage = true;
    if (!SendPackages(session, image, loop))
        return session.Result();
    return session.Finish();
}

ActionResult Font(ActionContext& context, const FontToSend& font)
{
    ActionResult refused;
    ImageSource image;
    if (!OpenImage(context, font.file, image, refused))
        return refused;

    SendSession session(context);
    session.CarriesFile(image.size());
    if (!session.Open(kOpenPortFailed))
        return session.Result();

    // A pause, the font command a byte per write, then the font in packages of 512.
    const auto size = static_cast<std::uint32_t>(image.size());
    session.Pause(kCommandPause);
    if (!session.WriteEachByte(TrueTypeFontCommand(font.letter, font.encodedName, size)))
        return session.Result();

    session.Started();
    PackageLoop loop;
    loop.packageSize = 512;
    loop.askAfterPackage = true;
    loop.askAfterTailByte = true;
    if (!SendPackages(session, image, loop))
        return session.Result();
    return session.Finish();
}

}  // namespace

ActionResult DownloadFirmware(ActionContext& context, int packageSize)
{
    return TellEnded(context, Firmware(context, packageSize));
}

ActionResult DownloadDlFirmware(ActionContext& context)
{
    return TellEnded(context, DlFirmware(context));
}

ActionResult DownloadBinaryFile(ActionContext& context)
{
    return TellEnded(context, BinaryFile(context));
}

ActionResult DownloadFont(ActionContext& context, const FontToSend& font)
{
    return TellEnded(context, Font(context, font));
}

ActionResult InitializePrinter(ActionContext& context)
{
    return TellEnded(context, SendCommandLine(context, InitializePrinterCommand(), kOpenPortFailed));
}

ActionResult ChangeMode(ActionContext& context)
{
    return TellEnded(context, SendCommandLine(context, ChangeModeCommand(), kCantOpenPort));
}

ActionResult ReachPrinter(ActionContext& context)
{
    SendSession session(context);
    session.Open(kOpenPortFailed);
    return TellEnded(context, session.Result());
}

}  // namespace quav
