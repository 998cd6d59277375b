// Text conversions of the GTK driver.
#include "gtk_text.h"

#include <glib.h>

// Included by its path from here: the driver's text test builds this file on its own.
#include "text/utf.h"

namespace gtk_driver {

using text::AppendUtf8;
using text::ScalarOf;

std::string Utf8(std::wstring_view wide) {
    return text::ToUtf8(wide);
}

std::string DisplayText(std::wstring_view text, std::size_t limit) {
    if (text.size() <= limit) return Utf8(text);
    std::size_t cut = limit;
    // A mark at the cut would otherwise be shown on the ellipsis or lose its base.
    while (cut > 0 && g_unichar_ismark(static_cast<gunichar>(ScalarOf(text[cut])))) --cut;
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
        const char32_t c = ScalarOf(text[i]);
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
