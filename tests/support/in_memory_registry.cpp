/*
 * Keeps registry keys in a map from normalised path to subkey names and values, and reads them
 * back through the RegistryReader interface. The setters and AddKey go through Ensure, which
 * creates a key together with its parents. Readers look directly into the registry's map, so the
 * registry must outlive them.
 */
#include "in_memory_registry.h"

#include <algorithm>

namespace quav {
namespace {

// Gives one spelling per key: "A\B\" and "\A\B" both become "\A\B", and an empty path becomes "\".
// Letter case is kept, so lookups are case-sensitive.
std::string Normalise(std::string path)
{
    while (!path.empty() && path.back() == '\\')
        path.pop_back();
    if (path.empty() || path.front() != '\\')
        path.insert(path.begin(), '\\');
    return path;
}

class InMemoryReader : public RegistryReader {
public:
    explicit InMemoryReader(const std::map<std::string, InMemoryRegistry::Key>& keys) : keys_(keys) {}

    bool OpenKey(const std::string& path) override
    {
        // When the key is missing, the one opened before stays current.
        auto it = keys_.find(Normalise(path));
        if (it == keys_.end())
            return false;
        current_ = &it->second;
        currentPath_ = it->first;
        return true;
    }

    std::int32_t ReadInteger(const std::string& name) override
    {
        const auto* value = Find(name);
        // A missing integer throws just like one of the wrong type, whereas a missing string reads
        // as empty.
        if (!value || !std::holds_alternative<std::int32_t>(*value))
            throw RegistryReadError("Invalid data type for '" + name + "'");
        return std::get<std::int32_t>(*value);
    }

    std::string ReadString(const std::string& name) override
    {
        const auto* value = Find(name);
        if (!value)
            return {};
        if (!std::holds_alternative<std::string>(*value))
            throw RegistryReadError("Invalid data type for '" + name + "'");
        return std::get<std::string>(*value);
    }

    std::vector<std::string> SubkeyNames() override
    {
        // Before any key is opened the lists are simply empty.
        return current_ ? current_->subkeys : std::vector<std::string>{};
    }

    std::vector<std::string> ValueNames() override
    {
        std::vector<std::string> names;
        if (current_)
            for (const auto& [name, value] : current_->values)
                names.push_back(name);
        return names;
    }

private:
    const InMemoryRegistry::Value* Find(const std::string& name) const
    {
        if (!current_)
            return nullptr;
        for (const auto& [valueName, value] : current_->values)
            if (valueName == name)
                return &value;
        return nullptr;
    }

    const std::map<std::string, InMemoryRegistry::Key>& keys_;
    // Points into the map; std::map does not move its entries when others are added, so it stays
    // valid.
    const InMemoryRegistry::Key* current_ = nullptr;
    std::string currentPath_;
};

}  // namespace

// Returns the key, creating it if needed. For "\A\B" it first ensures "\A" and lists "B" there;
// "\A" itself has its only backslash at 0, which ends the recursion, so top-level keys are listed
// under no parent.
InMemoryRegistry::Key& InMemoryRegistry::Ensure(const std::string& rawPath)
{
    const std::string path = Normalise(rawPath);
    auto it = keys_.find(path);
    // Leaving here for a known key keeps its name from being listed twice in the parent.
    if (it != keys_.end())
        return it->second;
    const auto slash = path.find_last_of('\\');
    if (slash != 0 && slash != std::string::npos) {
        Key& parent = Ensure(path.substr(0, slash));
        parent.subkeys.push_back(path.substr(slash + 1));
    }
    return keys_[path];
}

void InMemoryRegistry::AddKey(const std::string& path)
{
    Ensure(path);
}

void InMemoryRegistry::SetInteger(const std::string& keyPath, const std::string& name, std::int32_t value)
{
    auto& values = Ensure(keyPath).values;
    // An existing value is replaced in its place, even if it held a string, so names stay unique
    // and in order of first setting.
    auto it = std::find_if(values.begin(), values.end(), [&](const auto& v) { return v.first == name; });
    if (it != values.end())
        it->second = value;
    else
        values.emplace_back(name, value);
}

void InMemoryRegistry::SetString(const std::string& keyPath, const std::string& name, const std::string& value)
{
    auto& values = Ensure(keyPath).values;
    auto it = std::find_if(values.begin(), values.end(), [&](const auto& v) { return v.first == name; });
    if (it != values.end())
        it->second = value;
    else
        values.emplace_back(name, value);
}

std::unique_ptr<RegistryReader> InMemoryRegistry::NewReader() const
{
    return std::make_unique<InMemoryReader>(keys_);
}

}  // namespace quav
