// Menus: menu objects, menus from the program's resources, and the system menu of a window.
#include <gtest/gtest.h>

#include "drivers/driver.h"
#include "resource_fixture.h"
#include "win32/core.h"

#include <string>
#include <vector>

namespace {

// Snapshot of one menu item as the Items helper reads it by position: its command id, text and
// state flags.
struct Item {
    UINT id;
    std::wstring text;
    UINT state;
};

// Collects every item of a menu by position; a popup item reports an id of -1, which is how
// callers tell it from a command. The count is re-read on each pass, and an invalid handle gives a
// count of -1, so the loop then runs zero times.
std::vector<Item> Items(HMENU menu) {
    std::vector<Item> items;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        WCHAR text[64] = {};
        // Text longer than 63 characters comes back cut short, because the buffer holds 64
        // characters including the terminator.
        GetMenuStringW(menu, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
        items.push_back(
            {GetMenuItemID(menu, i), text, GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION)});
    }
    return items;
}

// Reads one item's text, found by position or by command as the flags say; the buffer is zeroed
// first, so an item that is not found gives an empty string.
std::wstring Text(HMENU menu, UINT item, UINT flags) {
    WCHAR text[64] = {};
    GetMenuStringW(menu, item, text, 64, flags);
    return text;
}

// A top-level window of a plain class, destroyed with the test.
class TestWindow {
public:
    explicit TestWindow(DWORD style) {
        // The class is registered once per process through this static local, so later windows of
        // any test reuse it.
        static const bool registered = [] {
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof(wc);
            wc.lpfnWndProc = DefWindowProcW;
            wc.lpszClassName = L"MenusTestWindow";
            return RegisterClassExW(&wc) != 0;
        }();
        EXPECT_TRUE(registered);
        hwnd_ = CreateWindowExW(0, L"MenusTestWindow", L"menus", style, 10, 10, 300, 200, nullptr, nullptr,
                                nullptr, nullptr);
        EXPECT_NE(hwnd_, nullptr);
    }
    ~TestWindow() {
        // The check is needed because a test may destroy the window itself first, as
        // DefaultEntriesAndAppendedItems does.
        if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
    }
    HWND hwnd() const { return hwnd_; }

private:
    HWND hwnd_ = nullptr;
};

// Installs a driver that answers whether the window system lets a program move and size.
class MoveSizeDriver {
public:
    // The driver in force is saved before this table replaces it, so the destructor can put it
    // back; instances must end in the reverse order of their creation.
    explicit MoveSizeDriver(bool allowed) : previous_(&driver::Current()) {
        table_.name = "menus test";
        // The unary plus turns each captureless lambda into a plain function pointer, so both arms
        // of the conditional share one type.
        table_.CanMoveSize = allowed ? +[] { return true; } : +[] { return false; };
        driver::Install(&table_);
    }
    ~MoveSizeDriver() { driver::Install(previous_); }

private:
    // Stays installed for this object's lifetime, so it must outlive every call that reaches the
    // driver while installed.
    driver::Driver table_{};
    const driver::Driver* previous_;
};

// Every frame part that adds or enables a system menu entry: sizing border, both boxes, caption
// and system menu.
constexpr DWORD kFullFrame =
    WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

}  // namespace

TEST(Menus, BuildAndQuery) {
    HMENU menu = CreatePopupMenu();
    HMENU sub = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuW(sub, MF_STRING, 7, L"Inner"));
    ASSERT_TRUE(AppendMenuW(sub, MF_STRING, 8, L"Second"));
    ASSERT_TRUE(AppendMenuW(menu, MF_STRING, 5, L"&First"));
    ASSERT_TRUE(AppendMenuW(menu, MF_SEPARATOR, 0, nullptr));
    ASSERT_TRUE(AppendMenuW(menu, MF_STRING | MF_GRAYED, 6, L"Grey"));
    ASSERT_TRUE(AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), L"Sub"));

    EXPECT_EQ(GetMenuItemCount(menu), 4);
    EXPECT_EQ(GetMenuItemID(menu, 0), 5u);
    // Position 3 holds the "Sub" popup; position 4 is past the end, and both give -1.
    EXPECT_EQ(GetMenuItemID(menu, 3), static_cast<UINT>(-1));  // a popup
    EXPECT_EQ(GetMenuItemID(menu, 4), static_cast<UINT>(-1));
    EXPECT_EQ(GetMenuState(menu, 1, MF_BYPOSITION), static_cast<UINT>(MF_SEPARATOR));
    EXPECT_EQ(GetMenuState(menu, 6, MF_BYCOMMAND), static_cast<UINT>(MF_GRAYED));
    // A popup's state carries its item count in the high byte: sub has 2 items, so 2 << 8 = 0x200,
    // ORed with MF_POPUP.
    EXPECT_EQ(GetMenuState(menu, 3, MF_BYPOSITION), (2u << 8) | MF_POPUP);
    EXPECT_EQ(GetMenuState(menu, 99, MF_BYCOMMAND), static_cast<UINT>(-1));
    EXPECT_EQ(GetSubMenu(menu, 3), sub);
    // Position 0 is a plain command, so it has no submenu.
    EXPECT_EQ(GetSubMenu(menu, 0), nullptr);

    // By command, items in submenus are found too.
    EXPECT_EQ(Text(menu, 8, MF_BYCOMMAND), L"Second");
    EXPECT_EQ(Text(menu, 0, MF_BYPOSITION), L"&First");
    // With no buffer the call returns the text length without the terminator: "&First" is 6
    // characters.
    EXPECT_EQ(GetMenuStringW(menu, 5, nullptr, 0, MF_BYCOMMAND), 6);
    WCHAR shortBuffer[4];
    // A 4-character buffer takes 3 characters plus the terminator, and the call returns the 3 it
    // copied.
    EXPECT_EQ(GetMenuStringW(menu, 5, shortBuffer, 4, MF_BYCOMMAND), 3);
    EXPECT_STREQ(shortBuffer, L"&Fi");

    // EnableMenuItem returns the previous state; -1 when there is no such item.
    EXPECT_EQ(EnableMenuItem(menu, 7, MF_BYCOMMAND | MF_GRAYED), static_cast<BOOL>(MF_ENABLED));
    EXPECT_EQ(EnableMenuItem(menu, 7, MF_BYCOMMAND | MF_ENABLED), static_cast<BOOL>(MF_GRAYED));
    // Position 2 is "Grey", added greyed, so its previous state is MF_GRAYED.
    EXPECT_EQ(EnableMenuItem(menu, 2, MF_BYPOSITION | MF_ENABLED), static_cast<BOOL>(MF_GRAYED));
    EXPECT_EQ(EnableMenuItem(menu, 99, MF_BYCOMMAND), -1);

    // A menu cannot hold itself, nor a menu that does not exist, nor kinds this layer lacks.
    EXPECT_FALSE(AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(menu), L"Self"));
    // 0x1234 is not a handle of any menu.
    EXPECT_FALSE(AppendMenuW(menu, MF_POPUP, 0x1234, L"Bogus"));
    EXPECT_FALSE(AppendMenuW(menu, 0x0100, 9, nullptr));  // owner-drawn
    // Each refused append leaves the menu's four items as they were.
    EXPECT_EQ(GetMenuItemCount(menu), 4);

    // Destroying the menu destroys its submenus.
    EXPECT_TRUE(DestroyMenu(menu));
    EXPECT_FALSE(IsMenu(menu));
    EXPECT_FALSE(IsMenu(sub));
}

TEST(Menus, BadHandlesFailCleanly) {
    HMENU dead = CreatePopupMenu();
    DestroyMenu(dead);
    int notAMenu = 0;
    // Three kinds of bad handle: null, one already destroyed, and a pointer to memory that never
    // was a menu.
    for (HMENU bad : {static_cast<HMENU>(nullptr), dead, reinterpret_cast<HMENU>(&notAMenu)}) {
        WCHAR text[8] = L"keep";
        // Cleared each pass so the error code checked below can only come from this pass's calls.
        SetLastError(0);
        EXPECT_FALSE(IsMenu(bad));
        EXPECT_FALSE(DestroyMenu(bad));
        EXPECT_EQ(GetLastError(), 1401u);  // ERROR_INVALID_MENU_HANDLE
        EXPECT_FALSE(AppendMenuW(bad, MF_STRING, 1, L"x"));
        EXPECT_EQ(GetMenuItemCount(bad), -1);
        EXPECT_EQ(GetMenuItemID(bad, 0), static_cast<UINT>(-1));
        EXPECT_EQ(GetMenuStringW(bad, 0, text, 8, MF_BYPOSITION), 0);
        // A failed read leaves the caller's buffer as it was.
        EXPECT_STREQ(text, L"keep");
        EXPECT_EQ(GetMenuState(bad, 0, MF_BYPOSITION), static_cast<UINT>(-1));
        EXPECT_EQ(GetSubMenu(bad, 0), nullptr);
        EXPECT_EQ(EnableMenuItem(bad, 0, MF_BYPOSITION), -1);
    }
}

TEST(Menus, FromProgramResources) {
    HMENU about = LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(129));
    ASSERT_NE(about, nullptr);
    ASSERT_EQ(Items(about).size(), 1u);
    EXPECT_EQ(Items(about)[0].id, 131u);
    EXPECT_EQ(Items(about)[0].text, L"About");
    EXPECT_TRUE(DestroyMenu(about));

    // A null module finds the same program resources as the handle of the running module.
    HMENU send = LoadMenuW(nullptr, MAKEINTRESOURCEW(132));
    ASSERT_NE(send, nullptr);
    ASSERT_EQ(GetMenuItemCount(send), 1);
    EXPECT_EQ(Text(send, 0, MF_BYPOSITION), L"Send");
    // The single item is a popup holding one item, so its count byte is 1 << 8.
    EXPECT_EQ(GetMenuState(send, 0, MF_BYPOSITION), (1u << 8) | MF_POPUP);
    HMENU popup = GetSubMenu(send, 0);
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(Items(popup).size(), 1u);
    EXPECT_EQ(Items(popup)[0].id, 133u);
    EXPECT_EQ(Items(popup)[0].text, L"Send Message");
    EXPECT_EQ(Text(send, 133, MF_BYCOMMAND), L"Send Message");
    EXPECT_TRUE(DestroyMenu(send));
    // The popup went with its parent menu.
    EXPECT_FALSE(IsMenu(popup));

    SetLastError(0);
    EXPECT_EQ(LoadMenuW(nullptr, MAKEINTRESOURCEW(130)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
}

TEST(Menus, DamagedTemplatesFail) {
    // Every strict prefix of a menu template that does load is fed to the loader, from zero bytes
    // up to one byte short of whole.
    const auto data = ProgramResource(RT_MENU, 132);
    for (std::size_t length = 0; length < data.size(); ++length) {
        ReplacedResource resources(RT_MENU, 132, {data.begin(), data.begin() + length});
        // Only the two header words alone make a (empty) menu.
        HMENU menu = LoadMenuW(resources.module(), MAKEINTRESOURCEW(132));
        // Four bytes hold exactly the two header words, so only that length loads, as a menu with
        // no items.
        EXPECT_EQ(menu != nullptr, length == 4) << length;
        if (menu) DestroyMenu(menu);
    }
    // Popups nested far deeper than any menu: refused, not recursed into without end.
    std::vector<std::uint8_t> deep = {0, 0, 0, 0};
    // Each six bytes are one popup item: the MF_POPUP flags word, the text "x" and its terminator,
    // so every item opens the next level down.
    for (int i = 0; i < 10000; ++i) deep.insert(deep.end(), {MF_POPUP, 0, 'x', 0, 0, 0});
    ReplacedResource nested(RT_MENU, 132, deep);
    EXPECT_EQ(LoadMenuW(nested.module(), MAKEINTRESOURCEW(132)), nullptr);
    // The extended template is refused.
    ReplacedResource extended(RT_MENU, 132, {1, 0, 4, 0, 0, 0, 0, 0});
    EXPECT_EQ(LoadMenuW(extended.module(), MAKEINTRESOURCEW(132)), nullptr);
}

TEST(SystemMenu, DefaultEntriesAndAppendedItems) {
    MoveSizeDriver driver(true);
    TestWindow window(kFullFrame);
    HMENU menu = GetSystemMenu(window.hwnd(), FALSE);
    ASSERT_NE(menu, nullptr);
    // A second request with FALSE gives back the same handle, so changes made through it persist.
    EXPECT_EQ(GetSystemMenu(window.hwnd(), FALSE), menu);  // the menu in use, not a copy

    // Seven default entries, with the separator at index 5 carrying id 0 and no text.
    const std::vector<std::pair<UINT, std::wstring>> expected = {
        {SC_RESTORE, L"&Restore"},     {SC_MOVE, L"&Move"},         {SC_SIZE, L"&Size"},
        {SC_MINIMIZE, L"Mi&nimize"},   {SC_MAXIMIZE, L"Ma&ximize"}, {0, L""},
        {SC_CLOSE, L"&Close\tAlt+F4"},
    };
    const auto items = Items(menu);
    ASSERT_EQ(items.size(), expected.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].id, expected[i].first) << i;
        EXPECT_EQ(items[i].text, expected[i].second) << i;
    }
    EXPECT_TRUE(items[5].state & MF_SEPARATOR);

    ASSERT_TRUE(AppendMenuW(menu, MF_SEPARATOR, 0, nullptr));
    ASSERT_TRUE(AppendMenuW(menu, MF_STRING, 0x10, L"&About TessalyApp..."));
    HMENU again = GetSystemMenu(window.hwnd(), FALSE);
    EXPECT_EQ(again, menu);
    const auto extended = Items(again);
    // Seven default entries plus the separator and the About item appended make 9.
    ASSERT_EQ(extended.size(), 9u);
    EXPECT_TRUE(extended[7].state & MF_SEPARATOR);
    EXPECT_EQ(extended[8].id, 0x10u);
    EXPECT_EQ(extended[8].text, L"&About TessalyApp...");

    // Reverting destroys the changed menu and gives the default back on the next request.
    EXPECT_EQ(GetSystemMenu(window.hwnd(), TRUE), nullptr);
    EXPECT_FALSE(IsMenu(menu));
    HMENU fresh = GetSystemMenu(window.hwnd(), FALSE);
    ASSERT_NE(fresh, nullptr);
    // The new menu has the seven defaults again and none of the appended items.
    EXPECT_EQ(GetMenuItemCount(fresh), 7);

    // The menu goes with its window.
    DestroyWindow(window.hwnd());
    EXPECT_FALSE(IsMenu(fresh));
}

TEST(SystemMenu, OnlyForWindowsWithOne) {
    TestWindow plain(WS_POPUP | WS_CAPTION);
    EXPECT_EQ(GetSystemMenu(plain.hwnd(), FALSE), nullptr);
    SetLastError(0);
    // 0x7777 names no window.
    EXPECT_EQ(GetSystemMenu(reinterpret_cast<HWND>(0x7777), FALSE), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));

    // A system menu the program destroyed is made again, not handed out dead.
    TestWindow window(kFullFrame);
    HMENU first = GetSystemMenu(window.hwnd(), FALSE);
    // The handle kept by the window is now dead; the next request must notice and build a new
    // menu.
    DestroyMenu(first);
    HMENU second = GetSystemMenu(window.hwnd(), FALSE);
    EXPECT_TRUE(IsMenu(second));
    EXPECT_EQ(GetMenuItemCount(second), 7);
}

TEST(SystemMenu, EntriesFollowTheWindowState) {
    struct Case {
        const char* what;
        DWORD style;
        int show;  // SW_ state applied before the menu is updated, or -1
        bool canMoveSize;
        std::vector<UINT> greyed;
    };
    // Each case lists exactly the entries expected greyed; Close is never among them, so it is
    // checked to stay enabled in every case.
    const Case cases[] = {
        {"normal", kFullFrame, -1, true, {SC_RESTORE}},
        {"minimised", kFullFrame, SW_MINIMIZE, true, {SC_SIZE, SC_MINIMIZE}},
        {"maximised", kFullFrame, SW_MAXIMIZE, true, {SC_MOVE, SC_SIZE, SC_MAXIMIZE}},
        {"fixed frame, no boxes",
         WS_POPUP | WS_CAPTION | WS_SYSMENU,
         -1,
         true,
         {SC_RESTORE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE}},
        {"window system forbids moves", kFullFrame, -1, false, {SC_RESTORE, SC_MOVE, SC_SIZE}},
    };
    const UINT all[] = {SC_RESTORE, SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, SC_CLOSE};
    for (const Case& c : cases) {
        // Installed before the window is made and put back after the window is destroyed, since
        // locals end in reverse order.
        MoveSizeDriver driver(c.canMoveSize);
        TestWindow window(c.style);
        HMENU menu = GetSystemMenu(window.hwnd(), FALSE);
        ASSERT_NE(menu, nullptr) << c.what;
        if (c.show >= 0) ShowWindow(window.hwnd(), c.show);
        // The menu state is updated explicitly here, after any ShowWindow, so the check reads the
        // state for the window's final show state.
        win32::UpdateSystemMenuState(window.hwnd());
        for (UINT command : all) {
            // Items are found by command rather than by position, so the check does not depend on
            // the menu's order.
            const bool greyed = GetMenuState(menu, command, MF_BYCOMMAND) & MF_GRAYED;
            const bool expected = std::find(c.greyed.begin(), c.greyed.end(), command) != c.greyed.end();
            EXPECT_EQ(greyed, expected) << c.what << ": command " << std::hex << command;
        }
    }
}
