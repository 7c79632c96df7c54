#pragma once

#include <memory>

#include "registry/registry_view.h"

namespace quav {

// The system registry, read-only. Names and texts come as UTF-8, so that a
// font name outside the ANSI code page reaches the code page check whole
// instead of as question marks.
class Win32Registry : public RegistryView {
public:
    enum class Hive { LocalMachine, CurrentUser };

    explicit Win32Registry(Hive hive = Hive::LocalMachine) : hive_(hive) {}
    std::unique_ptr<RegistryReader> NewReader() const override;

private:
    Hive hive_;
};

}  // namespace quav
