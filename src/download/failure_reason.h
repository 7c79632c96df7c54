#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace quav {

// Why something did not succeed, for scripts: each reason has a stable code
// that a result carries next to the text for a person.
enum class FailureReason {
    None,
    Usage,
    SettingsUnreadable,
    UsbVendorInvalid,
    FileUnreadable,
    FileTooLarge,
    FileClash,
    NotAPort,
    PortMissing,
    PortBusy,
    PermissionDenied,
    OpenFailed,
    ConnectionRefused,
    HostUnknown,
    NetworkTimeout,
    LineSettingsRefused,
    CtsTimeout,
    Stalled,
    WriteFailed,
    ConnectionLost,
    ReadFailed,
    Cancelled,
    NothingChosen,
    TraceUnwritable,
    ReportUnwritable,  // a job's --report, --junit or --html file
    RegistryUnreadable,
    FontsUnlisted,
    FontMissing,
    FontNameUnencodable,
    JobInvalid,        // a job file or its plan cannot be used
    ChecksumMismatch,  // a job's file is not the one its SHA-256 pins
    PrinterMismatch,   // the address reached is not the printer its UUID or announcement pins
    // Outcomes of a job's steps and printers that never ran.
    Skipped,
    NotStarted,  // the last: a new reason goes above it
};

// Whether trying the same again later may succeed: the printer or the
// connection may be back, free or taking data by then. Useless where a person
// has to change something first, or where the user stopped it.
enum class Retry { Useless, MayHelp };

struct FailureReasonInfo {
    FailureReason reason;
    std::string_view code;
    Retry retry;
    std::string_view meaning;  // for the manuals, which a test holds to this list
};

// Every reason there is, in the order the manuals list them.
inline constexpr std::array kFailureReasons{
    FailureReasonInfo{FailureReason::Usage, "usage", Retry::Useless,
                      "a wrong option, argument or --port; nothing was sent"},
    FailureReasonInfo{FailureReason::SettingsUnreadable, "settings-unreadable", Retry::Useless,
                      "the settings file cannot be read or holds an error"},
    FailureReasonInfo{FailureReason::UsbVendorInvalid, "usb-vendor-invalid", Retry::Useless,
                      "the USB vendor id given is not four hexadecimal digits"},
    FailureReasonInfo{FailureReason::FileUnreadable, "file-unreadable", Retry::Useless,
                      "the file to send cannot be opened or read"},
    FailureReasonInfo{FailureReason::FileTooLarge, "file-too-large", Retry::Useless,
                      "the file is larger than the action can send"},
    FailureReasonInfo{FailureReason::FileClash, "file-clash", Retry::Useless,
                      "the file to send is also the file: port or the trace, or a job's report would be written "
                      "over the job file, a file it sends, a file: printer, another of its reports or the --resume "
                      "file; nothing was sent"},
    FailureReasonInfo{FailureReason::NotAPort, "not-a-port", Retry::Useless,
                      "the path names something that is no printer port"},
    // A printer switched off or restarting (a USB printer after new
    // firmware) is missing until it is back.
    FailureReasonInfo{FailureReason::PortMissing, "port-missing", Retry::MayHelp,
                      "the device is not there, or no USB printer is found"},
    FailureReasonInfo{FailureReason::PortBusy, "port-busy", Retry::MayHelp, "another program has the device open"},
    FailureReasonInfo{FailureReason::PermissionDenied, "permission-denied", Retry::Useless,
                      "the user may not open the device (join the group the message names)"},
    // What is left once every known cause has a code of its own: nothing
    // says that it passes.
    FailureReasonInfo{FailureReason::OpenFailed, "open-failed", Retry::Useless,
                      "the device or connection cannot be opened"},
    FailureReasonInfo{FailureReason::ConnectionRefused, "connection-refused", Retry::MayHelp,
                      "nothing takes connections at the network printer's address and port"},
    // A printer that takes its name from the network when it starts has
    // none while it restarts.
    FailureReasonInfo{FailureReason::HostUnknown, "host-unknown", Retry::MayHelp,
                      "the network printer's host name does not resolve"},
    FailureReasonInfo{FailureReason::NetworkTimeout, "network-timeout", Retry::MayHelp,
                      "a network printer or its name service gave no answer within the --net-timeout, or "
                      "there is no route to it"},
    FailureReasonInfo{FailureReason::LineSettingsRefused, "line-settings-refused", Retry::Useless,
                      "the serial port refuses 115200 8N1"},
    FailureReasonInfo{FailureReason::CtsTimeout, "cts-timeout", Retry::MayHelp,
                      "a serial printer held clear-to-send off for the --cts-timeout"},
    FailureReasonInfo{FailureReason::Stalled, "stalled", Retry::MayHelp,
                      "the printer took no data for the --stall-timeout"},
    // It went part of the way: the device worked, and what cut it short
    // (a cable, the printer's power, a printer busy closing) may be gone.
    FailureReasonInfo{FailureReason::WriteFailed, "write-failed", Retry::MayHelp,
                      "the printer or connection failed part of the way, or a network printer kept the "
                      "connection open after the last data"},
    FailureReasonInfo{FailureReason::ConnectionLost, "connection-lost", Retry::MayHelp,
                      "a network printer reset the connection, closed its side before taking everything, or stopped "
                      "answering (off or unplugged)"},
    // A file changed while it was sent is sent as it is by then, which
    // need not be the version meant: a person copies it somewhere stable.
    FailureReasonInfo{FailureReason::ReadFailed, "read-failed", Retry::Useless,
                      "the file could not be read to its end, or changed while it was sent"},
    FailureReasonInfo{FailureReason::Cancelled, "cancelled", Retry::Useless, "stopped by Cancel, Ctrl+C or a signal"},
    FailureReasonInfo{FailureReason::NothingChosen, "nothing-chosen", Retry::Useless, "no file or font was chosen"},
    FailureReasonInfo{FailureReason::TraceUnwritable, "trace-unwritable", Retry::Useless,
                      "the --trace file cannot be written"},
    FailureReasonInfo{FailureReason::ReportUnwritable, "report-unwritable", Retry::Useless,
                      "a job's --report, --junit or --html file cannot be written; each printer's outcome is in the "
                      "result, and none started if it failed before the first"},
    FailureReasonInfo{FailureReason::RegistryUnreadable, "registry-unreadable", Retry::Useless,
                      "the Windows registry cannot be read"},
    FailureReasonInfo{FailureReason::FontsUnlisted, "fonts-unlisted", Retry::Useless,
                      "the installed fonts cannot be listed"},
    FailureReasonInfo{FailureReason::FontMissing, "font-missing", Retry::Useless,
                      "no installed TrueType font has that name"},
    FailureReasonInfo{FailureReason::FontNameUnencodable, "font-name-unencodable", Retry::Useless,
                      "the font name cannot be sent in font_name_encoding"},
    FailureReasonInfo{FailureReason::JobInvalid, "job-invalid", Retry::Useless,
                      "a job file or its plan cannot be used; nothing was sent to any printer"},
    FailureReasonInfo{FailureReason::ChecksumMismatch, "checksum-mismatch", Retry::Useless,
                      "a job's file is not the one its SHA-256 pins; nothing was sent to any printer"},
    // Another printer may have the address now (a new DHCP lease): sending
    // to it again would ruin that one, so only a person can settle it.
    FailureReasonInfo{FailureReason::PrinterMismatch, "printer-mismatch", Retry::Useless,
                      "the address a pinned or dnssd: printer was reached at is not one its announcement (by "
                      "UUID, or as the check found it) gives now, or it announces none; nothing was sent to it"},
    // These failed nothing themselves: the failure that caused them says
    // whether to try again.
    FailureReasonInfo{FailureReason::Skipped, "skipped", Retry::Useless,
                      "a job's step that did not run, since an earlier step for its printer failed"},
    FailureReasonInfo{FailureReason::NotStarted, "not-started", Retry::Useless,
                      "a job's printer that was not started, since the job stopped at a failure"},
};

// Each reason but None exactly once, so that none goes without its code.
constexpr bool ListsEveryReasonOnce()
{
    // The values run from None at 0 to NotStarted at 27 with no gaps, so the last enumerator
    // doubles as the number of rows expected. A reason placed below it would lie outside the loop
    // and escape the check.
    constexpr int kLast = static_cast<int>(FailureReason::NotStarted);
    for (int reason = 1; reason <= kLast; ++reason) {
        // Rows are counted rather than searched up to the first match, so a reason listed twice
        // fails as surely as one left out.
        int seen = 0;
        for (const FailureReasonInfo& info : kFailureReasons)
            seen += static_cast<int>(info.reason) == reason ? 1 : 0;
        if (seen != 1)
            return false;
    }
    // Once the loop has passed, 27 rows are accounted for. A 28th could only carry None or a value
    // past the last, and the size comparison rejects it.
    return kFailureReasons.size() == static_cast<std::size_t>(kLast);
}
static_assert(ListsEveryReasonOnce());

constexpr std::string_view FailureReasonCode(FailureReason reason)
{
    // None has no row, so without this test it would fall through to "failed" and a success would
    // look like a failure.
    if (reason == FailureReason::None)
        return "";
    for (const FailureReasonInfo& info : kFailureReasons) {
        if (info.reason == reason)
            return info.code;
    }
    // Reached only by a value with no row, which the static_assert rules out for the reasons from
    // 1 to NotStarted; a number cast to the type can still land here.
    return "failed";
}

// Whether trying again later may help; never for a success.
constexpr bool RetryMayHelp(FailureReason reason)
{
    for (const FailureReasonInfo& info : kFailureReasons) {
        if (info.reason == reason)
            return info.retry == Retry::MayHelp;
    }
    return false;
}

}  // namespace quav
