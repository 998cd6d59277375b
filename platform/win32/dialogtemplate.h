// Dialog templates (DLGTEMPLATEEX and the older DLGTEMPLATE) read into plain values.
#pragma once

#include "resources.h"

#include <cstddef>
#include <string>
#include <vector>

namespace win32 {

// One control of a dialog template. Coordinates are dialog units.
struct DialogItemTemplate {
    DWORD id = 0;
    ResourceId windowClass;  // a predefined class is a number: 0x80 button ... 0x85 combo box
    std::wstring className;  // the class's name, predefined numbers included ("Button", "Static" ...)
    ResourceId text;         // a number refers to a resource, such as the icon of a static icon
    DWORD style = 0;
    DWORD exStyle = 0;
    DWORD helpId = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    std::vector<std::uint8_t> creationData;
};

struct DialogTemplate {
    bool extended = false;  // DLGTEMPLATEEX
    DWORD style = 0;
    DWORD exStyle = 0;
    DWORD helpId = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    ResourceId menu;         // none when both number and name are empty
    ResourceId windowClass;  // none likewise: the dialog class
    std::wstring caption;
    // The font, present with DS_SETFONT; the old template has only size and typeface.
    bool hasFont = false;
    WORD pointSize = 0;
    WORD weight = 0;
    bool italic = false;
    BYTE charset = 1;  // DEFAULT_CHARSET
    std::wstring typeface;
    std::vector<DialogItemTemplate> items;
};

// Reads a template of 'size' bytes; a template that came from a resource is also kept inside
// that resource. False, with a reason, for a truncated or malformed template.
bool ParseDialogTemplate(const void* data, std::size_t size, DialogTemplate* out,
                         std::string* error = nullptr);

}  // namespace win32
