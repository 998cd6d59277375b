// Menus: menu objects behind handle-checked HMENUs, menu templates from resources, and the
// system menu of a window with the entries Windows gives it.
#include "core.h"
#include "drivers/driver.h"
#include "resources.h"

#include <algorithm>
#include <map>
#include <memory>

namespace win32 {
namespace {

struct MenuItem {
    UINT flags = 0;  // MF_GRAYED, MF_DISABLED, MF_POPUP, MF_SEPARATOR
    UINT_PTR id = 0;
    std::wstring text;
    HMENU submenu = nullptr;  // owned, for MF_POPUP
};

}  // namespace
}  // namespace win32

struct HMENU__ {
    std::vector<win32::MenuItem> items;
    HWND systemMenuOf = nullptr;  // the window whose system menu this is
};

namespace win32 {
namespace {

constexpr DWORD kErrorInvalidData = 13;          // ERROR_INVALID_DATA
constexpr DWORD kErrorInvalidMenuHandle = 1401;  // ERROR_INVALID_MENU_HANDLE
constexpr UINT kStateFlags = MF_GRAYED | MF_DISABLED;
// Flags an item keeps: its state and its kind. Bitmaps and owner-drawn items (MF_BITMAP 0x4,
// MF_OWNERDRAW 0x100) are not supported.
constexpr UINT kItemFlags = kStateFlags | MF_POPUP | MF_SEPARATOR;
constexpr UINT kUnsupportedFlags = 0x0004 | 0x0100;
// Menu templates nest popups; deeper than this is a corrupt resource, not a menu.
constexpr int kDeepestTemplate = 32;

std::map<HMENU, std::unique_ptr<HMENU__>>& Menus() {
    static std::map<HMENU, std::unique_ptr<HMENU__>> menus;
    return menus;
}

HMENU__* MenuFromHandle(HMENU menu) {
    auto& menus = Menus();
    auto it = menus.find(menu);
    if (it == menus.end()) {
        SetLastError(kErrorInvalidMenuHandle);
        return nullptr;
    }
    return it->second.get();
}

// The item at a position, or the first with a command identifier searched depth first through
// the submenus, as MF_BYCOMMAND does.
MenuItem* FindItem(HMENU menu, UINT item, UINT flags, int depth = 0) {
    HMENU__* m = MenuFromHandle(menu);
    if (!m || depth > kDeepestTemplate) return nullptr;
    if (flags & MF_BYPOSITION) return item < m->items.size() ? &m->items[item] : nullptr;
    for (MenuItem& entry : m->items) {
        if (entry.flags & MF_POPUP) {
            if (MenuItem* found = FindItem(entry.submenu, item, flags, depth + 1)) return found;
        } else if (entry.id == item) {
            return &entry;
        }
    }
    return nullptr;
}

bool ReadTemplateItems(ResourceReader& r, HMENU menu, int depth) {
    if (depth > kDeepestTemplate) return false;
    for (;;) {
        const WORD option = r.Word();
        const bool popup = option & MF_POPUP;
        const WORD id = popup ? 0 : r.Word();
        const std::wstring text = r.String();
        if (!r.ok()) return false;
        const UINT flags = option & kStateFlags;
        if (popup) {
            HMENU sub = CreatePopupMenu();
            if (!AppendMenuW(menu, MF_POPUP | flags, reinterpret_cast<UINT_PTR>(sub), text.c_str())) {
                DestroyMenu(sub);
                return false;
            }
            if (!ReadTemplateItems(r, sub, depth + 1)) return false;
        } else if (option == 0 && id == 0 && text.empty()) {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        } else {
            AppendMenuW(menu, MF_STRING | flags, id, text.c_str());
        }
        if (option & MF_END) return true;
    }
}

void SetItemEnabled(HMENU menu, UINT command, bool enabled) {
    EnableMenuItem(menu, command, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

}  // namespace

void DestroySystemMenu(HWND hwnd) {
    Window* w = FromHandle(hwnd);
    if (!w || !w->systemMenu) return;
    if (IsMenu(w->systemMenu)) DestroyMenu(w->systemMenu);
    w->systemMenu = nullptr;
}

// Restore only from minimised or maximised; Move except when maximised; Size with a sizing
// frame in the normal state; the boxes' entries when the style has the box and the window is
// not already in that state. Move and Size need the window system to let a program start them.
void UpdateSystemMenuState(HWND hwnd) {
    Window* w = FromHandle(hwnd);
    if (!w || !w->systemMenu || !IsMenu(w->systemMenu)) return;
    const bool minimised = w->style & WS_MINIMIZE;
    const bool maximised = w->style & WS_MAXIMIZE;
    const driver::Driver& d = driver::Current();
    const bool canMoveSize = d.CanMoveSize ? d.CanMoveSize() : d.BeginMoveSize != nullptr;
    HMENU menu = w->systemMenu;
    SetItemEnabled(menu, SC_RESTORE, minimised || maximised);
    SetItemEnabled(menu, SC_MOVE, !maximised && canMoveSize);
    SetItemEnabled(menu, SC_SIZE, (w->style & WS_THICKFRAME) && !minimised && !maximised && canMoveSize);
    SetItemEnabled(menu, SC_MINIMIZE, (w->style & WS_MINIMIZEBOX) && !minimised);
    SetItemEnabled(menu, SC_MAXIMIZE, (w->style & WS_MAXIMIZEBOX) && !maximised);
    SetItemEnabled(menu, SC_CLOSE, true);
}

}  // namespace win32

using namespace win32;

// Makes an empty menu.
HMENU WINAPI CreatePopupMenu() {
    auto menu = std::make_unique<HMENU__>();
    HMENU handle = menu.get();
    Menus().emplace(handle, std::move(menu));
    return handle;
}

// Destroys a menu and every submenu it holds.
BOOL WINAPI DestroyMenu(HMENU hMenu) {
    auto& menus = Menus();
    auto it = menus.find(hMenu);
    if (it == menus.end()) {
        SetLastError(kErrorInvalidMenuHandle);
        return FALSE;
    }
    // Out of the table first, so a menu that (wrongly) holds itself is not destroyed twice.
    std::unique_ptr<HMENU__> menu = std::move(it->second);
    menus.erase(it);
    if (Window* w = FromHandle(menu->systemMenuOf); w && w->systemMenu == hMenu) w->systemMenu = nullptr;
    for (MenuItem& item : menu->items) {
        if (item.submenu && IsMenu(item.submenu)) DestroyMenu(item.submenu);
    }
    return TRUE;
}

// Whether a handle is a live menu.
BOOL WINAPI IsMenu(HMENU hMenu) {
    return Menus().count(hMenu) ? TRUE : FALSE;
}

// Reads a menu template (MENUITEMTEMPLATEHEADER, then items whose last of each level has
// MF_END) into a menu. The extended template is not supported.
HMENU WINAPI LoadMenuW(HINSTANCE hInstance, LPCWSTR lpMenuName) {
    std::span<const std::uint8_t> data;
    if (!FindResourceData(hInstance, RT_MENU, lpMenuName, &data)) return nullptr;
    ResourceReader r(data);
    const WORD version = r.Word();
    const WORD headerExtra = r.Word();
    r.Skip(headerExtra);
    if (!r.ok() || version != 0) {
        SetLastError(kErrorInvalidData);
        return nullptr;
    }
    HMENU menu = CreatePopupMenu();
    if (r.remaining() > 0 && !ReadTemplateItems(r, menu, 0)) {
        DestroyMenu(menu);
        SetLastError(kErrorInvalidData);
        return nullptr;
    }
    return menu;
}

// Adds an item at the end: a string, a separator, or a popup (which the menu then owns).
BOOL WINAPI AppendMenuW(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem) {
    HMENU__* menu = MenuFromHandle(hMenu);
    if (!menu) return FALSE;
    if (uFlags & kUnsupportedFlags) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    MenuItem item;
    item.flags = uFlags & kItemFlags;
    if (uFlags & MF_POPUP) {
        auto sub = reinterpret_cast<HMENU>(uIDNewItem);
        if (sub == hMenu || !IsMenu(sub)) {
            SetLastError(kErrorInvalidMenuHandle);
            return FALSE;
        }
        item.submenu = sub;
        item.id = uIDNewItem;
        item.flags &= ~MF_SEPARATOR;
    } else {
        item.id = uIDNewItem;
    }
    if (!(uFlags & MF_SEPARATOR) && lpNewItem) item.text = lpNewItem;
    menu->items.push_back(std::move(item));
    return TRUE;
}

// The number of items, or -1 for a bad handle.
int WINAPI GetMenuItemCount(HMENU hMenu) {
    HMENU__* menu = MenuFromHandle(hMenu);
    return menu ? static_cast<int>(menu->items.size()) : -1;
}

// The command of the item at a position; -1 for a popup or a position past the end.
UINT WINAPI GetMenuItemID(HMENU hMenu, int nPos) {
    if (nPos < 0) return static_cast<UINT>(-1);
    MenuItem* item = FindItem(hMenu, static_cast<UINT>(nPos), MF_BYPOSITION);
    if (!item || (item->flags & MF_POPUP)) return static_cast<UINT>(-1);
    return static_cast<UINT>(item->id);
}

// Copies an item's text (at most cchMax - 1 characters and a null); with no buffer, the
// text's length.
int WINAPI GetMenuStringW(HMENU hMenu, UINT uIDItem, LPWSTR lpString, int cchMax, UINT flags) {
    MenuItem* item = FindItem(hMenu, uIDItem, flags);
    if (!item) return 0;
    if (!lpString) return static_cast<int>(item->text.size());
    if (cchMax <= 0) return 0;
    const std::size_t count = std::min(item->text.size(), static_cast<std::size_t>(cchMax - 1));
    std::copy_n(item->text.data(), count, lpString);
    lpString[count] = 0;
    return static_cast<int>(count);
}

// An item's flags; for a popup, the item count of its submenu in the high byte of the word.
UINT WINAPI GetMenuState(HMENU hMenu, UINT uId, UINT uFlags) {
    MenuItem* item = FindItem(hMenu, uId, uFlags);
    if (!item) return static_cast<UINT>(-1);
    if (!(item->flags & MF_POPUP)) return item->flags;
    const int count = std::max(0, GetMenuItemCount(item->submenu));
    return (static_cast<UINT>(std::min(count, 0xFF)) << 8) | (item->flags & 0xFF);
}

// The submenu a popup item at a position opens, or null.
HMENU WINAPI GetSubMenu(HMENU hMenu, int nPos) {
    if (nPos < 0) return nullptr;
    MenuItem* item = FindItem(hMenu, static_cast<UINT>(nPos), MF_BYPOSITION);
    return item && (item->flags & MF_POPUP) && IsMenu(item->submenu) ? item->submenu : nullptr;
}

// Enables, greys or disables an item; returns its previous state, or -1 when there is no item.
BOOL WINAPI EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable) {
    MenuItem* item = FindItem(hMenu, uIDEnableItem, uEnable & MF_BYPOSITION);
    if (!item) return -1;
    const UINT previous = item->flags & kStateFlags;
    item->flags = (item->flags & ~kStateFlags) | (uEnable & kStateFlags);
    return static_cast<BOOL>(previous);
}

// The window's system menu in use (made on first use with the usual entries), for windows
// with WS_SYSMENU; bRevert TRUE destroys it so the default comes back, and returns null.
HMENU WINAPI GetSystemMenu(HWND hWnd, BOOL bRevert) {
    Window* w = FromHandle(hWnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (bRevert) {
        DestroySystemMenu(hWnd);
        return nullptr;
    }
    if (!(w->style & WS_SYSMENU)) return nullptr;
    if (w->systemMenu && IsMenu(w->systemMenu)) return w->systemMenu;
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, SC_RESTORE, L"&Restore");
    AppendMenuW(menu, MF_STRING, SC_MOVE, L"&Move");
    AppendMenuW(menu, MF_STRING, SC_SIZE, L"&Size");
    AppendMenuW(menu, MF_STRING, SC_MINIMIZE, L"Mi&nimize");
    AppendMenuW(menu, MF_STRING, SC_MAXIMIZE, L"Ma&ximize");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, SC_CLOSE, L"&Close\tAlt+F4");
    Menus()[menu]->systemMenuOf = hWnd;
    w->systemMenu = menu;
    UpdateSystemMenuState(hWnd);
    return menu;
}
