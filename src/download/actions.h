#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "download/failure_reason.h"
#include "download/send_events.h"
#include "download/send_questions.h"
#include "port/os_device.h"
#include "port/printer_port.h"
#include "text/private_copy.h"

namespace quav {

// How an action reaches the printer: a fresh device per action, how USB
// printers are found, and the connection chosen at the moment of opening.
struct PortSetup {
    std::function<std::unique_ptr<OsDevice>()> makeDevice;
    PrinterPort::UsbFinder findUsbPrinter;
    // Empty, or giving a target without a name: no connection is chosen.
    std::function<PortTarget()> target;
    // What a person can do about a failed open beyond the device's own words
    // (the setting that maps the connection, why no USB printer was taken);
    // empty when there is nothing to add.
    std::function<std::string(const PortTarget&, const PortFailure&)> explainOpenFailure;
    // Asked once the device is open, before its first byte: why the printer
    // reached is not the one meant (a network address now another printer's),
    // or empty when it is. A refusal closes the device with nothing written.
    std::function<std::string(const OsDevice& opened)> checkOpened;
    PortTiming timing;
    WireObserver* observer = nullptr;
};

// Counts of bytes are of bytes handed to the system: no system can tell what
// the printer itself read, so after a failure or a stop only an upper bound
// of what reached it is known.
struct ActionResult {
    enum class Outcome {
        Done,                // everything went out
        NothingChosen,       // the user cancelled the choice of file or font
        Refused,             // the file could not be sent; nothing was
        OpenFailed,          // the port did not open; nothing was sent
        WriteFailed,         // the device stopped taking data part of the way
        ReadFailed,          // the file changed or could not be read part of the way
        Cancelled,           // the user stopped the send
        ClearToSendTimeout,  // the printer held clear-to-send off too long
        Stalled              // the printer took no data for too long
    };
    Outcome outcome = Outcome::Done;
    std::uint64_t bytesSent = 0;  // every byte the device took, commands included
    FailureReason reason = FailureReason::None;
    std::uint64_t fileBytes = 0;  // of those, the bytes of the file or font
    // Of the bytes sent, those the system still held when the send ended
    // (dropped after a failure or a stop); empty where it cannot tell.
    std::optional<std::uint64_t> bytesQueued;
    // The first message a person was told of a failure, and what lay behind
    // it and every later one.
    std::string message;
    std::string detail;
    bool ok() const { return outcome == Outcome::Done; }
};

// What an action runs with: whom it asks, whom it tells, and how it reaches
// the printer.
struct ActionContext {
    SendQuestions& ask;
    SendEvents& tell;
    PortSetup& port;
    // When set, the file is sent from this copy, which a job's check made
    // while it hashed the file: what goes out is what was checked, whatever
    // happens to the file since.
    const PrivateCopy* checked = nullptr;
};

inline constexpr int kDefaultPackageSize = 512;
inline constexpr std::uint32_t kDlModeSizeLimit = 131072;

ActionResult DownloadFirmware(ActionContext& context, int packageSize = kDefaultPackageSize);
ActionResult DownloadDlFirmware(ActionContext& context);
ActionResult DownloadBinaryFile(ActionContext& context);
ActionResult InitializePrinter(ActionContext& context);
ActionResult ChangeMode(ActionContext& context);

// Opens the port and closes it again, sending nothing: whether the printer
// can be reached now.
ActionResult ReachPrinter(ActionContext& context);

struct FontToSend {
    std::string encodedName;     // the name as the printer receives it
    std::filesystem::path file;  // where the font's bytes are read from
    char letter = 'A';
};

// Sends a font file under a font letter, announced by the TrueType font command.
ActionResult DownloadFont(ActionContext& context, const FontToSend& font);

}  // namespace quav
