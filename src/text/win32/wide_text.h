#pragma once

#include <string>

namespace quav {

// UTF-8 to and from the system's UTF-16. Ill-formed input becomes U+FFFD.
std::wstring WideFromUtf8(const std::string& text);
std::string Utf8FromWide(const std::wstring& text);

}  // namespace quav
