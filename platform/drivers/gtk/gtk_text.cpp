// Text conversions of the GTK driver.
#include "gtk_text.h"

#include <glib.h>

namespace gtk_driver {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

char32_t Scalar(wchar_t c) {
    const auto v = static_cast<char32_t>(c);
    return (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) ? kReplacement : v;
}

void AppendUtf8(std::string& out, char32_t c) {
    char buffer[6];
    const int n = g_unichar_to_utf8(static_cast<gunichar>(c), buffer);
    out.append(buffer, static_cast<std::size_t>(n));
}

}  // namespace

std::string Utf8(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (wchar_t c : text) AppendUtf8(out, Scalar(c));
    return out;
}

std::string DisplayText(std::wstring_view text, std::size_t limit) {
    if (text.size() <= limit) return Utf8(text);
    std::size_t cut = limit;
    // A mark at the cut would otherwise be shown on the ellipsis or lose its base.
    while (cut > 0 && g_unichar_ismark(static_cast<gunichar>(Scalar(text[cut])))) --cut;
    return Utf8(text.substr(0, cut)) + "\u2026";
}

MenuLabel ParseMenuLabel(std::wstring_view text) {
    MenuLabel label;
    const std::size_t tab = text.find(L'\t');
    if (tab != std::wstring_view::npos) {
        label.accel = Utf8(text.substr(tab + 1));
        text = text.substr(0, tab);
    }
    bool haveMnemonic = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t c = Scalar(text[i]);
        if (c == U'&') {
            if (i + 1 >= text.size()) break;  // a lone trailing '&' shows nothing
            if (text[i + 1] == L'&') {
                ++i;
                label.mnemonic += '&';
                label.plain += '&';
                continue;
            }
            // Only the first mark counts; later ones just show their character.
            if (!haveMnemonic) label.mnemonic += '_';
            haveMnemonic = true;
            continue;
        }
        if (c == U'_') label.mnemonic += '_';
        AppendUtf8(label.mnemonic, c);
        AppendUtf8(label.plain, c);
    }
    return label;
}

}  // namespace gtk_driver
