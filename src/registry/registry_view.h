#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace quav {

// Raised when a value exists but is not of the type asked for; its text names
// the value, as the system's registry reader does.
class RegistryReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A read-only view of one registry tree: the machine's, or the current user's
// (fonts installed for that user alone). A reader keeps the key it last opened
// until it opens another one.
class RegistryReader {
public:
    virtual ~RegistryReader() = default;
    // Opens a key by absolute path, never creating it.
    virtual bool OpenKey(const std::string& path) = 0;
    // A missing or non-integer value raises RegistryReadError.
    virtual std::int32_t ReadInteger(const std::string& name) = 0;
    // A missing value reads as empty text; a non-text value raises RegistryReadError.
    virtual std::string ReadString(const std::string& name) = 0;
    virtual std::vector<std::string> SubkeyNames() = 0;
    virtual std::vector<std::string> ValueNames() = 0;
};

class RegistryView {
public:
    virtual ~RegistryView() = default;
    virtual std::unique_ptr<RegistryReader> NewReader() const = 0;
};

}  // namespace quav
