// Page-string conversions: every input is taken whole, never cut at a null or a bad unit.
#include "strings.h"

#include <cstring>

#include "engine.h"
#include "text/utf.h"

namespace engine {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Only the four whitespace characters JSON allows around a value; any other, such as a form feed,
// leaves text that is not one literal.
bool IsJsonSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

// Skips leading space, needs an opening quote, decodes up to the closing quote, then allows only
// trailing space: ` "a\n" ` gives u"a\n", while `"a" x` gives nothing.
std::optional<std::u16string> ParseJsonString(std::string_view json) {
    size_t i = 0;
    while (i < json.size() && IsJsonSpace(json[i])) ++i;
    if (i >= json.size() || json[i] != '"') return std::nullopt;
    ++i;
    std::u16string out;
    out.reserve(json.size() - i);
    for (;;) {
        if (i >= json.size()) return std::nullopt;
        const char c = json[i];
        if (c == '"') {
            ++i;
            break;
        }
        // JSON requires raw control characters to be escaped, so an unescaped byte below 0x20
        // rejects the whole text.
        if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
        if (c != '\\') {
            // NextScalar consumes a whole UTF-8 sequence and moves i past it; a scalar above
            // U+FFFF is appended as a surrogate pair.
            text::AppendUtf16(out, text::NextScalar(json, i));
            continue;
        }
        if (++i >= json.size()) return std::nullopt;
        const char escape = json[i++];
        switch (escape) {
            case '"':
                out.push_back(u'"');
                break;
            case '\\':
                out.push_back(u'\\');
                break;
            case '/':
                out.push_back(u'/');
                break;
            case 'b':
                out.push_back(u'\b');
                break;
            case 'f':
                out.push_back(u'\f');
                break;
            case 'n':
                out.push_back(u'\n');
                break;
            case 'r':
                out.push_back(u'\r');
                break;
            case 't':
                out.push_back(u'\t');
                break;
            case 'u': {
                if (json.size() - i < 4) return std::nullopt;
                char16_t unit = 0;
                for (int k = 0; k < 4; ++k) {
                    const int digit = HexDigit(json[i++]);
                    if (digit < 0) return std::nullopt;
                    unit = static_cast<char16_t>((unit << 4) | digit);
                }
                out.push_back(unit);
                break;
            }
            default:
                return std::nullopt;
        }
    }
    while (i < json.size() && IsJsonSpace(json[i])) ++i;
    if (i != json.size()) return std::nullopt;
    return out;
}

std::optional<std::string> Utf8FromWide(std::wstring_view wide) {
    for (const wchar_t c : wide) {
        // Rejects a null and any value ScalarOf would replace, so ToUtf8 never substitutes U+FFFD
        // here.
        if (c == L'\0' || text::ScalarOf(c) != static_cast<char32_t>(c)) return std::nullopt;
    }
    return text::ToUtf8(wide);
}

LPWSTR TaskAllocString(std::wstring_view text) {
    // Keeps (size + 1) * sizeof(WCHAR) from overflowing size_t.
    if (text.size() > (SIZE_MAX / sizeof(WCHAR)) - 1) return nullptr;
    auto* copy = static_cast<LPWSTR>(Host().TaskAlloc((text.size() + 1) * sizeof(WCHAR)));
    if (copy == nullptr) return nullptr;
    // For empty text only the terminator is written, as data() may be null.
    if (!text.empty()) std::memcpy(copy, text.data(), text.size() * sizeof(WCHAR));
    copy[text.size()] = L'\0';
    return copy;
}

}  // namespace engine
