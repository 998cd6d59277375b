// The GTK driver's text: message box texts cut to what a label shows at once, menu texts turned
// into GTK mnemonic labels, and wide strings that are no valid Unicode.
#include "gtk_text.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <string>

namespace gtk_driver {
namespace {

const std::string kEllipsis = "\u2026";

TEST(GtkText, ShortTextIsShownWhole) {
    EXPECT_EQ(DisplayText(L"¡Hola, mundo!"), "¡Hola, mundo!");
    const std::wstring atLimit(kMessageTextLimit, L'x');
    EXPECT_EQ(DisplayText(atLimit), std::string(kMessageTextLimit, 'x'));
}

TEST(GtkText, LongTextIsCutOnACharacterAndEndsWithAnEllipsis) {
    // A megabyte of text: the box must still show at once.
    const std::wstring huge(1 << 20, L'\u00e9');
    const std::string shown = DisplayText(huge);
    EXPECT_EQ(shown, DisplayText(std::wstring(kMessageTextLimit, L'\u00e9')) + kEllipsis);
    EXPECT_TRUE(g_utf8_validate(shown.data(), static_cast<gssize>(shown.size()), nullptr));

    // Characters outside the basic plane count as one each.
    const std::wstring emoji(10, L'\U0001F600');
    EXPECT_EQ(DisplayText(emoji, 3), "\U0001F600\U0001F600\U0001F600" + kEllipsis);
}

TEST(GtkText, CutNeverLeavesACombiningMarkWithoutItsBase) {
    // "e" + COMBINING ACUTE at positions 3 and 4: a cut at 4 would split them.
    const std::wstring text = L"abce\u0301fgh";
    EXPECT_EQ(DisplayText(text, 4), "abc" + kEllipsis);
    EXPECT_EQ(DisplayText(text, 5), "abce\u0301" + kEllipsis);
}

TEST(GtkText, MarkupAndFormatCharactersStayLiteral) {
    EXPECT_EQ(DisplayText(L"<b>&amp; %s %n</b>"), "<b>&amp; %s %n</b>");
}

TEST(GtkText, InvalidCodePointsBecomeReplacementCharacters) {
    const std::wstring text{L'a', static_cast<wchar_t>(0xD800), L'b', static_cast<wchar_t>(0x110000), L'c'};
    EXPECT_EQ(Utf8(text), "a\uFFFDb\uFFFDc");
}

TEST(GtkText, MenuLabels) {
    struct Case {
        const wchar_t* text;
        const char* mnemonic;
        const char* plain;
        const char* accel;
    };
    const Case cases[] = {
        {L"&About TessalyApp...", "_About TessalyApp...", "About TessalyApp...", ""},
        {L"&Close\tAlt+F4", "_Close", "Close", "Alt+F4"},
        {L"Mi&nimize", "Mi_nimize", "Minimize", ""},
        {L"Save && Quit", "Save & Quit", "Save & Quit", ""},
        {L"snake_case", "snake__case", "snake_case", ""},
        {L"&One &Two", "_One Two", "One Two", ""},
        {L"Trailing&", "Trailing", "Trailing", ""},
        {L"", "", "", ""},
    };
    for (const Case& c : cases) {
        const MenuLabel label = ParseMenuLabel(c.text);
        EXPECT_EQ(label.mnemonic, c.mnemonic) << Utf8(c.text);
        EXPECT_EQ(label.plain, c.plain) << Utf8(c.text);
        EXPECT_EQ(label.accel, c.accel) << Utf8(c.text);
    }
}

}  // namespace
}  // namespace gtk_driver
