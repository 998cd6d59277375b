// Text conversion for the whole layer (the window manager, the class library, the drivers and the
// engine modules): wide strings (wchar_t holds UTF-32 here), UTF-8 and UTF-16. One rule holds
// everywhere: what is no Unicode scalar becomes U+FFFD, and nulls are kept.
//
// Inline, so that every part links it without a library of its own: the engine module, loaded
// into the program at run time, shares no code with the program.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace text {

inline constexpr char32_t kReplacement = 0xFFFD;

inline bool IsSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

// The scalar a wide value stands for: U+FFFD for a surrogate or a value past U+10FFFF.
inline char32_t ScalarOf(wchar_t c) {
    const auto v = static_cast<char32_t>(c);
    return (v > 0x10FFFF || IsSurrogate(v)) ? kReplacement : v;
}

// Appends a scalar's UTF-8 bytes.
inline void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

inline std::string ToUtf8(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (const wchar_t c : text) AppendUtf8(out, ScalarOf(c));
    return out;
}

// Decodes the UTF-8 sequence at text[i] and moves i past it. A malformed sequence (a stray or
// missing continuation byte, an overlong form, a surrogate, a value past U+10FFFF) gives U+FFFD
// and ends before the first byte that does not belong to it.
inline char32_t NextScalar(std::string_view text, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(text[i++]);
    if (lead < 0x80) return lead;
    int extra = 0;
    char32_t value = 0, minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, value = lead & 0x07, minimum = 0x10000;
    } else {
        return kReplacement;
    }
    for (int k = 0; k < extra; ++k) {
        if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return kReplacement;
        value = (value << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || IsSurrogate(value)) return kReplacement;
    return value;
}

inline std::wstring FromUtf8(std::string_view text) {
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) out.push_back(static_cast<wchar_t>(NextScalar(text, i)));
    return out;
}

// Appends a scalar's UTF-16 code units.
inline void AppendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out.push_back(static_cast<char16_t>(c));
    } else {
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
}

// UTF-16 code units to wide text: surrogate pairs join, a lone surrogate becomes U+FFFD.
inline std::wstring FromUtf16(std::u16string_view units) {
    std::wstring out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char32_t unit = units[i];
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            out.push_back(static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00)));
            ++i;
        } else {
            out.push_back(static_cast<wchar_t>(IsSurrogate(unit) ? kReplacement : unit));
        }
    }
    return out;
}

}  // namespace text
