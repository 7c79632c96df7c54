#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "registry/registry_view.h"

namespace quav {

// A registry held in memory: keys by absolute path (backslash separated, as
// written on Windows), subkeys listed in the order they were added.
class InMemoryRegistry : public RegistryView {
public:
    using Value = std::variant<std::int32_t, std::string>;

    void AddKey(const std::string& path);
    void SetInteger(const std::string& keyPath, const std::string& name, std::int32_t value);
    void SetString(const std::string& keyPath, const std::string& name, const std::string& value);

    std::unique_ptr<RegistryReader> NewReader() const override;

    struct Key {
        std::vector<std::string> subkeys;
        std::vector<std::pair<std::string, Value>> values;
    };

private:
    Key& Ensure(const std::string& path);
    std::map<std::string, Key> keys_;
};

}  // namespace quav
