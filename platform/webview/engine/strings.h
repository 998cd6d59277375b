// Strings between the page (UTF-16 code units), GLib (UTF-8) and the host (wchar_t, UTF-32).
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace engine {

// The code units of one JSON string literal (as JSON.stringify writes a string, \uXXXX escapes
// included), or nothing when the text is not exactly one string literal. Malformed UTF-8 in it
// becomes U+FFFD.
std::optional<std::u16string> ParseJsonString(std::string_view json);

// UTF-8 for GLib; nothing when the text holds a null, a surrogate or a value beyond U+10FFFF.
std::optional<std::string> Utf8FromWide(std::wstring_view text);

// A copy on the COM task allocator, embedded nulls kept and one more null at the end; null when
// memory runs out.
LPWSTR TaskAllocString(std::wstring_view text);

}  // namespace engine
