/*
 * Pairs each failure reason with a stable code string and a one-line meaning in one constexpr
 * table. The enum gives the reasons consecutive values from zero, and the table holds a row for
 * each except None. A static_assert runs a compile-time check of the table against the enum's
 * range, so a reason added above the last enumerator without its row stops the build. The code
 * lookup scans the rows by reason, so the order of the table does not matter to it.
 */
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace quav {

// Why something did not succeed, for scripts: each reason has a stable code
// that a result carries next to the text for a person.
enum class FailureReason {
    // Zero, and the one reason without a table row: the check below starts at 1, and the code
    // given for it is the empty string.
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
    LineSettingsRefused,
    CtsTimeout,
    Stalled,
    WriteFailed,
    ReadFailed,
    Cancelled,
    NothingChosen,
    TraceUnwritable,
    RegistryUnreadable,
    FontsUnlisted,
    FontMissing,
    FontNameUnencodable,
    JobInvalid,        // a job file or its plan cannot be used
    ChecksumMismatch,  // a job's file is not the one its SHA-256 pins
    // Outcomes of a job's steps and printers that never ran.
    Skipped,
    NotStarted,  // the last: a new reason goes above it
};

// One row of the table. Both views point at string literals, so a code returned from a row stays
// valid for the whole run.
struct FailureReasonInfo {
    FailureReason reason;
    std::string_view code;
    std::string_view meaning;  // for the manuals, which a test holds to this list
};

// Every reason there is, in the order the manuals list them.
inline constexpr std::array kFailureReasons{
    FailureReasonInfo{FailureReason::Usage, "usage", "a wrong option, argument or --port; nothing was sent"},
    FailureReasonInfo{FailureReason::SettingsUnreadable, "settings-unreadable",
                      "the settings file cannot be read or holds an error"},
    FailureReasonInfo{FailureReason::UsbVendorInvalid, "usb-vendor-invalid",
                      "the USB vendor id given is not four hexadecimal digits"},
    FailureReasonInfo{FailureReason::FileUnreadable, "file-unreadable", "the file to send cannot be opened or read"},
    FailureReasonInfo{FailureReason::FileTooLarge, "file-too-large", "the file is larger than the action can send"},
    FailureReasonInfo{FailureReason::FileClash, "file-clash", "the file to send is also the file: port or the trace"},
    FailureReasonInfo{FailureReason::NotAPort, "not-a-port", "the path names something that is no printer port"},
    FailureReasonInfo{FailureReason::PortMissing, "port-missing", "the device is not there, or no USB printer is found"},
    FailureReasonInfo{FailureReason::PortBusy, "port-busy", "another program has the device open"},
    FailureReasonInfo{FailureReason::PermissionDenied, "permission-denied",
                      "the user may not open the device (join the group the message names)"},
    FailureReasonInfo{FailureReason::OpenFailed, "open-failed", "the device or connection cannot be opened"},
    FailureReasonInfo{FailureReason::LineSettingsRefused, "line-settings-refused",
                      "the serial port refuses 115200 8N1"},
    FailureReasonInfo{FailureReason::CtsTimeout, "cts-timeout",
                      "a serial printer held clear-to-send off for the --cts-timeout"},
    FailureReasonInfo{FailureReason::Stalled, "stalled", "the printer took no data for the --stall-timeout"},
    FailureReasonInfo{FailureReason::WriteFailed, "write-failed",
                      "the printer or connection failed part of the way"},
    FailureReasonInfo{FailureReason::ReadFailed, "read-failed",
                      "the file could not be read to its end, or changed while it was sent"},
    FailureReasonInfo{FailureReason::Cancelled, "cancelled", "stopped by Cancel, Ctrl+C or a signal"},
    FailureReasonInfo{FailureReason::NothingChosen, "nothing-chosen", "no file or font was chosen"},
    FailureReasonInfo{FailureReason::TraceUnwritable, "trace-unwritable", "the --trace file cannot be written"},
    FailureReasonInfo{FailureReason::RegistryUnreadable, "registry-unreadable",
                      "the Windows registry cannot be read"},
    FailureReasonInfo{FailureReason::FontsUnlisted, "fonts-unlisted", "the installed fonts cannot be listed"},
    FailureReasonInfo{FailureReason::FontMissing, "font-missing", "no installed TrueType font has that name"},
    FailureReasonInfo{FailureReason::FontNameUnencodable, "font-name-unencodable",
                      "the font name cannot be sent in font_name_encoding"},
    FailureReasonInfo{FailureReason::JobInvalid, "job-invalid",
                      "a job file or its plan cannot be used; nothing was sent to any printer"},
    FailureReasonInfo{FailureReason::ChecksumMismatch, "checksum-mismatch",
                      "a job's file is not the one its SHA-256 pins; nothing was sent to any printer"},
    FailureReasonInfo{FailureReason::Skipped, "skipped",
                      "a job's step that did not run, since an earlier step for its printer failed"},
    FailureReasonInfo{FailureReason::NotStarted, "not-started",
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

}  // namespace quav
