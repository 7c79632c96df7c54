#pragma once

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
    Skipped,           // a job's step after one that failed
    NotStarted,  // a job's printer that never began
};

constexpr std::string_view FailureReasonCode(FailureReason reason)
{
    switch (reason) {
    case FailureReason::None:
        return "";
    case FailureReason::Usage:
        return "usage";
    case FailureReason::SettingsUnreadable:
        return "settings-unreadable";
    case FailureReason::UsbVendorInvalid:
        return "usb-vendor-invalid";
    case FailureReason::FileUnreadable:
        return "file-unreadable";
    case FailureReason::FileTooLarge:
        return "file-too-large";
    case FailureReason::FileClash:
        return "file-clash";
    case FailureReason::NotAPort:
        return "not-a-port";
    case FailureReason::PortMissing:
        return "port-missing";
    case FailureReason::PortBusy:
        return "port-busy";
    case FailureReason::PermissionDenied:
        return "permission-denied";
    case FailureReason::OpenFailed:
        return "open-failed";
    case FailureReason::LineSettingsRefused:
        return "line-settings-refused";
    case FailureReason::CtsTimeout:
        return "cts-timeout";
    case FailureReason::Stalled:
        return "stalled";
    case FailureReason::WriteFailed:
        return "write-failed";
    case FailureReason::ReadFailed:
        return "read-failed";
    case FailureReason::Cancelled:
        return "cancelled";
    case FailureReason::NothingChosen:
        return "nothing-chosen";
    case FailureReason::TraceUnwritable:
        return "trace-unwritable";
    case FailureReason::RegistryUnreadable:
        return "registry-unreadable";
    case FailureReason::FontsUnlisted:
        return "fonts-unlisted";
    case FailureReason::FontMissing:
        return "font-missing";
    case FailureReason::FontNameUnencodable:
        return "font-name-unencodable";
    case FailureReason::JobInvalid:
        return "job-invalid";
    case FailureReason::ChecksumMismatch:
        return "checksum-mismatch";
    case FailureReason::Skipped:
        return "skipped";
    case FailureReason::NotStarted:
        return "not-started";
    }
    return "failed";
}

}  // namespace quav
