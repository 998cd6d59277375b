// Icons inside the layer: every image of an icon group, decoded, behind an HICON.
#pragma once

#include "core.h"

#include <cstdint>
#include <span>
#include <vector>

// One image of an icon as the group directory describes it, with its decoded pixels.
struct IconImageData {
    int width = 0;
    int height = 0;
    int bitCount = 0;             // colour depth the directory gives: 32, 8, 4 ...
    GdkPixbuf* pixbuf = nullptr;  // owned; RGBA
};

struct HICON__ {
    HICON__() = default;
    HICON__(const HICON__&) = delete;
    HICON__& operator=(const HICON__&) = delete;
    ~HICON__();

    std::vector<IconImageData> images;
    std::vector<GdkPixbuf*> scaled;  // owned; images made for sizes the icon has no image of
    bool shared = false;             // loaded with LoadIconW: belongs to its module, never destroyed
};

namespace win32 {

// Whether an icon handle is a live icon.
bool IsIcon(HICON icon);
// The images of an icon in the order of its directory.
std::span<const IconImageData> IconImages(HICON icon);
// Makes an icon (not shared; DestroyIcon frees it) from the bytes of a whole .ico file. Null
// when no image can be decoded.
HICON CreateIconFromIcoFile(std::span<const std::uint8_t> bytes);

}  // namespace win32
