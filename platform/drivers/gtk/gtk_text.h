// Text conversions of the GTK driver: wide strings into what GTK labels show.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace gtk_driver {

// UTF-8 for a wide string; a value that is no Unicode scalar (a surrogate, or past U+10FFFF)
// becomes U+FFFD, so GTK always gets valid UTF-8.
std::string Utf8(std::wstring_view text);

// The most characters of a message box text shown: a GTK label with a megabyte of text takes
// minutes to lay out, so a longer text is cut there and ends with an ellipsis.
inline constexpr std::size_t kMessageTextLimit = 4096;

// The text a message box shows: all of it, or its first 'limit' characters and "…". The cut never
// separates a combining mark from the character it belongs to.
std::string DisplayText(std::wstring_view text, std::size_t limit = kMessageTextLimit);

// A menu item's text ("&Close\tAlt+F4") as GTK shows it.
struct MenuLabel {
    std::string mnemonic;  // GTK mnemonic label: '&' becomes '_', a literal '_' is doubled
    std::string plain;     // without the mnemonic mark: the accessible name
    std::string accel;     // the accelerator text after the tab, if any
};
MenuLabel ParseMenuLabel(std::wstring_view text);

}  // namespace gtk_driver
