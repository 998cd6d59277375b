// Dialog templates: the extended layout (version 1, signature 0xFFFF) and the original one,
// read with every field bounds-checked.
#include "dialogtemplate.h"

#include <algorithm>

namespace win32 {
namespace {

constexpr WORD kExtendedSignature = 0xFFFF;

std::wstring PredefinedClassName(const ResourceId& id) {
    if (!id.IsNumber()) return id.name;
    switch (id.number) {
        case 0x80:
            return L"Button";
        case 0x81:
            return L"Edit";
        case 0x82:
            return L"Static";
        case 0x83:
            return L"ListBox";
        case 0x84:
            return L"ScrollBar";
        case 0x85:
            return L"ComboBox";
        default:
            return {};
    }
}

void ReadHeader(ResourceReader& r, DialogTemplate& t, WORD* itemCount) {
    if (t.extended) {
        r.Skip(4);  // version and signature
        t.helpId = r.Dword();
        t.exStyle = r.Dword();
        t.style = r.Dword();
    } else {
        t.style = r.Dword();
        t.exStyle = r.Dword();
    }
    *itemCount = r.Word();
    t.x = static_cast<short>(r.Word());
    t.y = static_cast<short>(r.Word());
    t.cx = static_cast<short>(r.Word());
    t.cy = static_cast<short>(r.Word());
    t.menu = r.NameOrId();
    t.windowClass = r.NameOrId();
    t.caption = r.String();
    if (t.style & DS_SETFONT) {
        t.hasFont = true;
        t.pointSize = r.Word();
        if (t.extended) {
            t.weight = r.Word();
            t.italic = r.Byte() != 0;
            t.charset = r.Byte();
        }
        t.typeface = r.String();
    }
}

void ReadItem(ResourceReader& r, bool extended, DialogItemTemplate& item) {
    r.Align(4);
    if (extended) {
        item.helpId = r.Dword();
        item.exStyle = r.Dword();
        item.style = r.Dword();
    } else {
        item.style = r.Dword();
        item.exStyle = r.Dword();
    }
    item.x = static_cast<short>(r.Word());
    item.y = static_cast<short>(r.Word());
    item.cx = static_cast<short>(r.Word());
    item.cy = static_cast<short>(r.Word());
    item.id = extended ? r.Dword() : r.Word();
    item.windowClass = r.NameOrId();
    item.className = PredefinedClassName(item.windowClass);
    item.text = r.NameOrId();
    // The extended count is the bytes that follow; the old one includes its own word.
    std::size_t extra = r.Word();
    if (!extended && extra >= 2) extra -= 2;
    const std::size_t start = r.position();
    r.Skip(extra);
    if (r.ok() && extra) {
        const auto bytes = r.bytes().subspan(start, extra);
        item.creationData.assign(bytes.begin(), bytes.end());
    }
}

}  // namespace

bool ParseDialogTemplate(const void* data, std::size_t size, DialogTemplate* out, std::string* error) {
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return false;
    };
    if (!data || !out) return fail("no template");
    // A template given only by its address is bounded by the resource it lies in, if any.
    if (const std::size_t known = ResourceBytesFrom(data)) size = std::min(size, known);
    ResourceReader r(data, size);
    DialogTemplate t;
    {
        ResourceReader probe(data, std::min<std::size_t>(size, 4));
        const WORD version = probe.Word();
        const WORD signature = probe.Word();
        if (!probe.ok()) return fail("truncated dialog template");
        t.extended = signature == kExtendedSignature;
        if (t.extended && version != 1) return fail("unknown dialog template version");
    }
    WORD itemCount = 0;
    ReadHeader(r, t, &itemCount);
    if (!r.ok()) return fail("truncated dialog template header");
    // Each item takes at least 18 bytes: a count beyond what is left is malformed, not a reason
    // to reserve memory.
    if (itemCount > r.remaining() / 18) return fail("more dialog items than the template holds");
    t.items.resize(itemCount);
    for (DialogItemTemplate& item : t.items) {
        ReadItem(r, t.extended, item);
        if (!r.ok()) return fail("truncated dialog item");
    }
    *out = std::move(t);
    return true;
}

}  // namespace win32
