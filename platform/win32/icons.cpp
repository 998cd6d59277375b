// Icons: an icon group (RT_GROUP_ICON) and its images (RT_ICON) decoded with GdkPixbuf, the
// shared icons of LoadIconW, and the images drivers and painting ask for by size.
#include "icon.h"
#include "resources.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cwctype>
#include <map>
#include <memory>
#include <utility>

namespace win32 {
namespace {

constexpr DWORD kErrorInvalidData = 13;          // ERROR_INVALID_DATA
constexpr DWORD kErrorInvalidIconHandle = 1402;  // ERROR_INVALID_CURSOR_HANDLE
// Icon images are at most 256 pixels square; anything claiming far more is corrupt, and is
// refused before the decoder allocates for it.
constexpr std::uint32_t kLargestImage = 1024;

struct Icons {
    std::map<HICON, std::unique_ptr<HICON__>> live;
    // Shared icons by module and resource name ("#128" for numbers, upper case for names).
    std::map<std::pair<HMODULE, std::wstring>, HICON> shared;
};

Icons& AllIcons() {
    static Icons icons;
    return icons;
}

std::uint32_t ReadLE32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint32_t ReadBE32(const std::uint8_t* p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

bool IsPng(std::span<const std::uint8_t> image) {
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return image.size() >= 8 && std::equal(kSignature, kSignature + 8, image.begin());
}

// Whether the image's own header claims a plausible size (PNG: IHDR; bitmap: BITMAPINFOHEADER,
// whose height counts the mask too).
bool PlausibleSize(std::span<const std::uint8_t> image) {
    if (IsPng(image)) {
        if (image.size() < 24) return false;
        const std::uint32_t w = ReadBE32(&image[16]), h = ReadBE32(&image[20]);
        return w > 0 && h > 0 && w <= kLargestImage && h <= kLargestImage;
    }
    if (image.size() < 12) return false;
    const auto w = static_cast<std::int32_t>(ReadLE32(&image[4]));
    const auto h = static_cast<std::int32_t>(ReadLE32(&image[8]));
    return w > 0 && h > 0 && static_cast<std::uint32_t>(w) <= kLargestImage &&
           static_cast<std::uint32_t>(h) <= 2 * kLargestImage;
}

// Decodes one image. Bitmaps are handed to the icon decoder as a one-image .ico file made
// from their directory entry (the first 12 bytes: size, colours, planes, depth); PNG images
// go to the PNG decoder as they are.
GdkPixbuf* DecodeImage(std::span<const std::uint8_t> entry12, std::span<const std::uint8_t> image) {
    if (!PlausibleSize(image)) return nullptr;
    std::vector<std::uint8_t> file;
    const char* type = "png";
    std::span<const std::uint8_t> input = image;
    if (!IsPng(image)) {
        type = "ico";
        file = {0, 0, 1, 0, 1, 0};
        file.insert(file.end(), entry12.begin(), entry12.begin() + 8);
        const std::uint32_t size = static_cast<std::uint32_t>(image.size()), offset = 22;
        for (int i = 0; i < 4; ++i) file.push_back(static_cast<std::uint8_t>(size >> (8 * i)));
        for (int i = 0; i < 4; ++i) file.push_back(static_cast<std::uint8_t>(offset >> (8 * i)));
        file.insert(file.end(), image.begin(), image.end());
        input = file;
    }
    GError* error = nullptr;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(type, &error);
    if (!loader) {
        Diagnostic(std::string("no image decoder for icons: ") + (error ? error->message : type));
        g_clear_error(&error);
        return nullptr;
    }
    GdkPixbuf* pixbuf = nullptr;
    const bool written = gdk_pixbuf_loader_write(loader, input.data(), input.size(), &error);
    g_clear_error(&error);
    // Closing is needed in every case; its result only counts after a good write.
    const bool closed = gdk_pixbuf_loader_close(loader, written ? &error : nullptr);
    g_clear_error(&error);
    if (written && closed) {
        if (GdkPixbuf* decoded = gdk_pixbuf_loader_get_pixbuf(loader)) {
            pixbuf = gdk_pixbuf_get_has_alpha(decoded) ? GDK_PIXBUF(g_object_ref(decoded))
                                                       : gdk_pixbuf_add_alpha(decoded, FALSE, 0, 0, 0);
        }
    }
    g_object_unref(loader);
    return pixbuf;
}

HICON AddIcon(std::unique_ptr<HICON__> icon) {
    HICON handle = icon.get();
    AllIcons().live.emplace(handle, std::move(icon));
    return handle;
}

void AddImage(HICON__& icon, std::span<const std::uint8_t> entry12, std::span<const std::uint8_t> image) {
    GdkPixbuf* pixbuf = DecodeImage(entry12, image);
    if (!pixbuf) return;
    const int bitCount = entry12[6] | (entry12[7] << 8);
    icon.images.push_back(
        IconImageData{gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf), bitCount, pixbuf});
}

std::wstring SharedKey(const ResourceId& id) {
    if (id.IsNumber()) return L"#" + std::to_wstring(id.number);
    std::wstring key = id.name;
    for (wchar_t& c : key) c = static_cast<wchar_t>(std::towupper(c));
    return key;
}

}  // namespace

bool IsIcon(HICON icon) {
    return icon && AllIcons().live.count(icon);
}

std::span<const IconImageData> IconImages(HICON icon) {
    if (!IsIcon(icon)) return {};
    return icon->images;
}

std::vector<int> IconSizes(HICON icon) {
    std::vector<int> sizes;
    for (const IconImageData& image : IconImages(icon)) {
        if (image.width == image.height) sizes.push_back(image.width);
    }
    std::sort(sizes.begin(), sizes.end(), std::greater<int>());
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    return sizes;
}

// The image of that size with the most colours; otherwise the next larger image (or the
// largest) scaled to the size once and kept with the icon.
GdkPixbuf* IconImage(HICON icon, int size) {
    if (!IsIcon(icon) || size <= 0 || size > static_cast<int>(kLargestImage) || icon->images.empty())
        return nullptr;
    auto better = [size](const IconImageData& a, const IconImageData& b) {
        const bool aCovers = a.width >= size, bCovers = b.width >= size;
        if (aCovers != bCovers) return aCovers;
        if (a.width != b.width) return aCovers ? a.width < b.width : a.width > b.width;
        return a.bitCount > b.bitCount;
    };
    const IconImageData* best = &icon->images.front();
    for (const IconImageData& image : icon->images) {
        if (better(image, *best)) best = &image;
    }
    if (best->width == size && best->height == size) return best->pixbuf;
    for (GdkPixbuf* pixbuf : icon->scaled) {
        if (gdk_pixbuf_get_width(pixbuf) == size) return pixbuf;
    }
    GdkPixbuf* scaled = gdk_pixbuf_scale_simple(best->pixbuf, size, size, GDK_INTERP_BILINEAR);
    if (scaled) icon->scaled.push_back(scaled);
    return scaled;
}

void ForgetModuleIcons(HMODULE module) {
    auto& icons = AllIcons();
    for (auto it = icons.shared.begin(); it != icons.shared.end();) {
        if (it->first.first == module) {
            icons.live.erase(it->second);
            it = icons.shared.erase(it);
        } else {
            ++it;
        }
    }
}

HICON CreateIconFromIcoFile(std::span<const std::uint8_t> bytes) {
    ResourceReader r(bytes);
    const WORD reserved = r.Word(), type = r.Word(), count = r.Word();
    if (!r.ok() || reserved != 0 || type != 1 || count == 0) return nullptr;
    auto icon = std::make_unique<HICON__>();
    for (WORD i = 0; i < count; ++i) {
        const std::size_t at = r.position();
        r.Skip(8);
        const DWORD size = r.Dword(), offset = r.Dword();
        if (!r.ok()) break;
        if (offset > bytes.size() || size > bytes.size() - offset) continue;
        AddImage(*icon, bytes.subspan(at, 12), bytes.subspan(offset, size));
    }
    if (icon->images.empty()) return nullptr;
    return AddIcon(std::move(icon));
}

}  // namespace win32

HICON__::~HICON__() {
    for (IconImageData& image : images) g_object_unref(image.pixbuf);
    for (GdkPixbuf* pixbuf : scaled) g_object_unref(pixbuf);
}

using namespace win32;

// Loads an icon group with every image it holds. Icons are shared: loading the same resource
// again gives the same handle, and it lives as long as its module. A null module would mean the
// system's stock icons, which this platform does not have.
HICON WINAPI LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName) {
    ResourceId id;
    if (!hInstance || !ResourceId::FromArgument(lpIconName, &id)) {
        SetLastError(hInstance ? ERROR_INVALID_PARAMETER : ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    auto& icons = AllIcons();
    const auto key = std::make_pair(static_cast<HMODULE>(hInstance), SharedKey(id));
    if (auto it = icons.shared.find(key); it != icons.shared.end()) return it->second;

    std::span<const std::uint8_t> group;
    if (!FindResourceData(hInstance, RT_GROUP_ICON, lpIconName, &group)) return nullptr;
    // The group directory: reserved 0, type 1, a count, then 14-byte entries that end in the
    // RT_ICON number of the image instead of its file offset.
    ResourceReader r(group);
    const WORD reserved = r.Word(), type = r.Word(), count = r.Word();
    if (!r.ok() || reserved != 0 || type != 1) {
        SetLastError(kErrorInvalidData);
        return nullptr;
    }
    auto icon = std::make_unique<HICON__>();
    icon->shared = true;
    for (WORD i = 0; i < count; ++i) {
        const std::size_t at = r.position();
        r.Skip(12);
        const WORD imageId = r.Word();
        if (!r.ok()) break;
        std::span<const std::uint8_t> image;
        if (FindResourceData(hInstance, RT_ICON, MAKEINTRESOURCEW(imageId), &image)) {
            AddImage(*icon, group.subspan(at, 12), image);
        }
    }
    if (icon->images.empty()) {
        SetLastError(kErrorInvalidData);
        return nullptr;
    }
    HICON handle = AddIcon(std::move(icon));
    icons.shared.emplace(key, handle);
    return handle;
}

// Frees an icon made for the caller; shared icons stay (their module owns them), as on Windows.
BOOL WINAPI DestroyIcon(HICON hIcon) {
    if (!IsIcon(hIcon)) {
        SetLastError(kErrorInvalidIconHandle);
        return FALSE;
    }
    if (!hIcon->shared) AllIcons().live.erase(hIcon);
    return TRUE;
}
