// The program's compiled resources read back through the layer, and damaged resources failing
// cleanly.
#include <gtest/gtest.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include "resource_fixture.h"
#include "win32/dialogtemplate.h"
#include "win32/icon.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <set>

using namespace win32;

namespace {

// Size and colour depth of each image of icon 128, in the order of its directory.
const std::pair<int, int> kIconImages[] = {
    {256, 32}, {48, 32}, {32, 32}, {24, 32}, {16, 32},  // true colour
    {48, 8},   {32, 8},  {24, 8},  {16, 8},             // 256 colours
    {48, 4},   {32, 4},  {24, 4},  {16, 4},             // 16 colours
};

// A node of a version block: length, value length, type, key, then the value and children,
// each on a 32-bit boundary.
struct VersionNode {
    // The node's key, read as a null-terminated 16-bit string straight after the three header
    // words.
    std::wstring key;
    // Points into the bytes given to ReadVersionNode, so those bytes must outlive the node.
    std::span<const std::uint8_t> value;
    std::vector<VersionNode> children;

    // Returns the first child whose key matches, or null when there is none.
    const VersionNode* Child(const std::wstring& name) const {
        for (const auto& c : children) {
            if (c.key == name) return &c;
        }
        return nullptr;
    }
    // A value length that counts the terminator leaves zeros at the end of the text; they are
    // dropped here so the text compares equal to plain literals.
    std::wstring Text() const {
        std::wstring text = WideFromUtf16(value);
        while (!text.empty() && text.back() == 0) text.pop_back();
        return text;
    }
};

// Parses one node and then, recursively, its children. It returns false as soon as a length does
// not fit or a read runs past the bytes it was given.
bool ReadVersionNode(std::span<const std::uint8_t> bytes, VersionNode* node) {
    ResourceReader r(bytes);
    const WORD length = r.Word(), valueLength = r.Word(), type = r.Word();
    // The length must cover at least the three header words and must not go past the bytes that
    // are left.
    if (!r.ok() || length < 6 || length > bytes.size()) return false;
    // A second reader limited to this node's own length keeps the key, the value and the children
    // from reading into the next sibling.
    ResourceReader n(bytes.first(length));
    n.Skip(6);
    node->key = n.String();
    n.Align(4);
    // Type 1 marks a text value counted in 16-bit units, so a valueLength of 6 gives 12 bytes. Any
    // other type counts bytes, as with the root's 52-byte value.
    const std::size_t valueBytes = type == 1 ? valueLength * 2u : valueLength;
    const std::size_t start = n.position();
    n.Skip(valueBytes);
    if (!n.ok()) return false;
    node->value = bytes.subspan(start, valueBytes);
    // Each child starts on a 32-bit boundary. Fewer than 6 bytes left cannot hold another header,
    // so that ends the loop.
    for (n.Align(4); n.ok() && n.remaining() >= 6; n.Align(4)) {
        VersionNode child;
        if (!ReadVersionNode(bytes.subspan(n.position(), n.remaining()), &child)) return false;
        // Steps past the child using the child's own length word. Any padding after the child is
        // skipped by the Align at the top of the loop.
        n.Skip(ResourceReader(bytes.subspan(n.position())).Word());
        node->children.push_back(std::move(child));
    }
    return n.ok();
}

}  // namespace

TEST(ProgramResources, MainDialogTemplate) {
    const auto data = ProgramResource(RT_DIALOG, 102);
    DialogTemplate t;
    std::string error;
    ASSERT_TRUE(ParseDialogTemplate(data.data(), data.size(), &t, &error)) << error;
    // The main dialog is stored in the extended template form, whereas the about dialog form is
    // not checked here.
    EXPECT_TRUE(t.extended);
    EXPECT_EQ(t.style, 0x90CF0048u);
    EXPECT_EQ(t.exStyle, 0x00040000u);
    EXPECT_EQ(t.x, 0);
    EXPECT_EQ(t.y, 0);
    EXPECT_EQ(t.cx, 389);
    EXPECT_EQ(t.cy, 232);
    // An ordinal of 0 for the menu and for the class means no menu and the default dialog class.
    EXPECT_TRUE(t.menu.IsNumber() && t.menu.number == 0);
    EXPECT_TRUE(t.windowClass.IsNumber() && t.windowClass.number == 0);
    // The caption must start with the fixed prefix and carry something after it; VersionBlock
    // checks that this remainder is the maker.
    EXPECT_EQ(t.caption.rfind(L"TessalyApp with ", 0), 0u) << ToUtf8(t.caption);
    EXPECT_GT(t.caption.size(), std::wstring(L"TessalyApp with ").size());
    EXPECT_TRUE(t.hasFont);
    EXPECT_EQ(t.pointSize, 8);
    EXPECT_EQ(t.weight, 0);
    EXPECT_FALSE(t.italic);
    EXPECT_EQ(t.charset, 1);
    EXPECT_EQ(t.typeface, L"MS Shell Dlg");
    EXPECT_TRUE(t.items.empty());
}

TEST(ProgramResources, AboutDialogTemplate) {
    const auto data = ProgramResource(RT_DIALOG, 100);
    DialogTemplate t;
    ASSERT_TRUE(ParseDialogTemplate(data.data(), data.size(), &t));
    EXPECT_EQ(t.caption, L"About TessalyApp");
    // The four items are the icon, two lines of text and the OK button, in template order.
    ASSERT_EQ(t.items.size(), 4u);
    // The icon control names icon 128 by number; the OK button is the default push button.
    EXPECT_EQ(t.items[0].className, L"Static");
    // The static control's text is an ordinal rather than a string; it names icon 128.
    EXPECT_TRUE(t.items[0].text.IsNumber());
    EXPECT_EQ(t.items[0].text.number, 128);
    EXPECT_EQ(t.items[1].text.name.rfind(L"TessalyApp, Version 1.0", 0), 0u);
    EXPECT_NE(t.items[2].text.name.find(L"20"), std::wstring::npos);
    EXPECT_EQ(t.items[3].className, L"Button");
    EXPECT_EQ(t.items[3].id, static_cast<DWORD>(IDOK));
    EXPECT_EQ(t.items[3].text.name, L"OK");
    EXPECT_EQ(t.items[3].style & 0xF, 1u);  // BS_DEFPUSHBUTTON
}

TEST(ProgramResources, Strings) {
    WCHAR buffer[64];
    // The return value counts characters without the null: 20 here.
    EXPECT_EQ(LoadStringW(GetModuleHandleW(nullptr), 101, buffer, 64), 20);
    EXPECT_STREQ(buffer, L"&About TessalyApp...");
    EXPECT_EQ(LoadStringW(nullptr, 103, buffer, 64), 4);
    EXPECT_STREQ(buffer, L"Edge");
    // A short buffer gets what fits and a terminating null.
    EXPECT_EQ(LoadStringW(nullptr, 101, buffer, 7), 6);
    EXPECT_STREQ(buffer, L"&About");
    // Size 0: a read-only pointer to the string and its length.
    LPCWSTR text = nullptr;
    // With size 0, the buffer argument receives a pointer into the resource. The string is then
    // read by its length, not up to a null.
    EXPECT_EQ(LoadStringW(nullptr, 103, reinterpret_cast<LPWSTR>(&text), 0), 4);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::wstring(text, 4), L"Edge");
    // Strings that are not there: one in a block that exists, one in a block that does not.
    for (UINT id : {102u, 104u, 5000u, 0x10000u}) {
        // buffer[0] is set to 'x' first, so a failed lookup must be seen to write the terminating
        // null.
        buffer[0] = L'x';
        EXPECT_EQ(LoadStringW(nullptr, id, buffer, 64), 0) << id;
        EXPECT_EQ(buffer[0], 0) << id;
    }
    // A null buffer with a nonzero size fails instead of writing anything.
    EXPECT_EQ(LoadStringW(nullptr, 101, nullptr, 64), 0);
}

TEST(ProgramResources, IconGroupDirectory) {
    const auto group = ProgramResource(RT_GROUP_ICON, 128);
    ResourceReader r(group);
    // A group directory starts with a reserved word 0, type 1 for icons and a count of images,
    // here 13.
    EXPECT_EQ(r.Word(), 0);
    EXPECT_EQ(r.Word(), 1);
    ASSERT_EQ(r.Word(), 13);
    for (const auto& [size, bits] : kIconImages) {
        // Each 14-byte entry holds width, height, colour count, a reserved byte, planes, bit
        // count, byte size and the id of an RT_ICON resource.
        const int width = r.Byte(), height = r.Byte(), colours = r.Byte();
        r.Byte();
        r.Word();  // planes
        // A width or height of 256 does not fit in a byte, so it is stored as 0.
        EXPECT_EQ(width == 0 ? 256 : width, size);
        EXPECT_EQ(height == 0 ? 256 : height, size);
        EXPECT_EQ(r.Word(), bits) << size;
        // The colour count is 16 only for 4-bit images; 256 colours cannot fit in the byte, and
        // true colour has no count.
        EXPECT_EQ(colours, bits == 4 ? 16 : 0);
        const DWORD bytes = r.Dword();
        // The entry's id word names the RT_ICON resource, and that resource's size must equal the
        // entry's byte count.
        const auto image = ProgramResource(RT_ICON, r.Word());
        EXPECT_EQ(image.size(), bytes);
    }
    EXPECT_TRUE(r.ok());
    // The directory is exactly 6 + 13 × 14 = 188 bytes, with nothing after the last entry.
    EXPECT_EQ(r.remaining(), 0u);
}

TEST(ProgramResources, IconDecodesEveryImage) {
    HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(128));
    ASSERT_NE(icon, nullptr);
    // Shared: the same handle again, and DestroyIcon leaves it alive.
    EXPECT_EQ(LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(128)), icon);
    EXPECT_EQ(LoadIconW(GetModuleHandleW(nullptr), L"#128"), icon);
    // Destroying a shared icon reports success but leaves the handle working, unlike the owned
    // icon in IcoFileMakesAnOwnedIcon.
    EXPECT_TRUE(DestroyIcon(icon));
    ASSERT_TRUE(IsIcon(icon));

    const auto images = IconImages(icon);
    ASSERT_EQ(images.size(), 13u);
    std::multiset<std::pair<int, int>> found;
    for (const auto& image : images) {
        EXPECT_EQ(gdk_pixbuf_get_width(image.pixbuf), image.width);
        EXPECT_EQ(image.width, image.height);
        EXPECT_TRUE(gdk_pixbuf_get_has_alpha(image.pixbuf));
        found.insert({image.width, image.bitCount});
    }
    // A multiset is used because every size appears at three depths and the order of the decoded
    // images is not checked.
    const std::multiset<std::pair<int, int>> expected(std::begin(kIconImages), std::end(kIconImages));
    EXPECT_EQ(found, expected);
    // The distinct sizes are listed largest first, each once, even though each appears at several
    // depths.
    EXPECT_EQ(IconSizes(icon), (std::vector<int>{256, 48, 32, 24, 16}));

    // A size the icon has gives its deepest image; another size a scaled image, made once.
    GdkPixbuf* exact = IconImage(icon, 32);
    ASSERT_NE(exact, nullptr);
    // Size 32 picks the 32-bit image, which is the third image in the decoded list.
    EXPECT_EQ(exact, images[2].pixbuf);
    GdkPixbuf* scaled = IconImage(icon, 20);
    ASSERT_NE(scaled, nullptr);
    EXPECT_EQ(gdk_pixbuf_get_width(scaled), 20);
    // A second request for the same missing size returns the same pixbuf, so the scaled image is
    // kept and reused.
    EXPECT_EQ(IconImage(icon, 20), scaled);
    // A size above the largest image is scaled up as well.
    EXPECT_EQ(gdk_pixbuf_get_width(IconImage(icon, 512)), 512);
    // Sizes of zero or below, and sizes far too large, return null instead of a pixbuf.
    for (int bad : {0, -1, 100000}) EXPECT_EQ(IconImage(icon, bad), nullptr) << bad;
    EXPECT_EQ(IconImage(nullptr, 32), nullptr);

    // The corner of the tile is transparent, its centre opaque.
    const guchar* pixels = gdk_pixbuf_get_pixels(exact);
    const int stride = gdk_pixbuf_get_rowstride(exact);
    // Byte 3 is the alpha of pixel (0, 0), since each pixel takes 4 bytes with alpha.
    EXPECT_EQ(pixels[3], 0);
    // This is the alpha of pixel (16, 16). With a 128-byte stride it sits at 16 × 128 + 64 + 3 =
    // 2115.
    EXPECT_EQ(pixels[16 * stride + 16 * 4 + 3], 255);
}

TEST(ProgramResources, VersionBlock) {
    VersionNode root;
    ASSERT_TRUE(ReadVersionNode(ProgramResource(RT_VERSION, 1), &root));
    EXPECT_EQ(root.key, L"VS_VERSION_INFO");
    // The fixed part of the version block is 13 dwords, that is 52 bytes.
    ASSERT_EQ(root.value.size(), 52u);
    ResourceReader fixed(root.value);
    // The fixed part begins with its signature dword.
    EXPECT_EQ(fixed.Dword(), 0xFEEF04BDu);
    fixed.Dword();                          // structure version
    EXPECT_EQ(fixed.Dword(), 0x00010000u);  // file version 1.0
    EXPECT_EQ(fixed.Dword(), 0x00000001u);  // .0.1
    EXPECT_EQ(fixed.Dword(), 0x00010000u);  // product version
    EXPECT_EQ(fixed.Dword(), 0x00000001u);

    // Child returns null for a missing key, so each level is checked before the next lookup.
    const VersionNode* table =
        root.Child(L"StringFileInfo") ? root.Child(L"StringFileInfo")->Child(L"040904B0") : nullptr;
    ASSERT_NE(table, nullptr);
    std::map<std::wstring, std::wstring> strings;
    // Text drops the trailing nulls that each string value counts in its length.
    for (const auto& s : table->children) strings[s.key] = s.Text();
    EXPECT_EQ(strings[L"FileVersion"], L"1.1.1.1");
    EXPECT_EQ(strings[L"ProductVersion"], L"1.1.1.1");
    EXPECT_EQ(strings[L"FileDescription"], L"TessalyApp");
    EXPECT_EQ(strings[L"InternalName"], L"TessalyApp");
    EXPECT_EQ(strings[L"OriginalFilename"], L"TessalyApp");
    EXPECT_EQ(strings[L"ProductName"], L"TessalyApp");
    // The maker is the author named in the caption.
    const std::wstring maker = strings[L"CompanyName"];
    // An empty maker would make the two checks below pass trivially, so it is ruled out first.
    EXPECT_FALSE(maker.empty());
    EXPECT_NE(strings[L"LegalCopyright"].find(maker), std::wstring::npos);
    const auto dialog = ProgramResource(RT_DIALOG, 102);
    DialogTemplate t;
    ASSERT_TRUE(ParseDialogTemplate(dialog.data(), dialog.size(), &t));
    EXPECT_EQ(t.caption, L"TessalyApp with " + maker);

    const VersionNode* var =
        root.Child(L"VarFileInfo") ? root.Child(L"VarFileInfo")->Child(L"Translation") : nullptr;
    ASSERT_NE(var, nullptr);
    ResourceReader translation(var->value);
    // The pair here is language 0x0409 and code page 1200, which is 0x04B0. Together they spell
    // the key "040904B0" of the string table read above.
    EXPECT_EQ(translation.Word(), 0x409);
    EXPECT_EQ(translation.Word(), 1200);
}

TEST(ProgramResources, ManifestAndLayout) {
    const auto manifest = ProgramResource(RT_MANIFEST, 1);
    // The manifest bytes are searched as a plain narrow string for each attribute; the XML is not
    // parsed.
    const std::string xml(manifest.begin(), manifest.end());
    for (const char* needle : {"name=\"Microsoft.Windows.Common-Controls\"", "version=\"6.0.0.0\"",
                               "processorArchitecture=\"amd64\"", "level=\"asInvoker\"", "uiAccess=\"false\"",
                               ">true</dpiAware>"}) {
        EXPECT_NE(xml.find(needle), std::string::npos) << needle;
    }
    // The class library's layout resource: version word 0, no entries. Names match in any case.
    for (LPCWSTR type : {L"AFX_DIALOG_LAYOUT", L"Afx_Dialog_Layout"}) {
        // The string type is written in two different cases, and both must find the same resource.
        const auto layout = ProgramResource(type, 102);
        ASSERT_EQ(layout.size(), 2u);
        // Both bytes must be zero.
        EXPECT_EQ(layout[0] | layout[1], 0);
    }
}

TEST(ResourceLookup, FailuresSetTheLastError) {
    struct Case {
        HMODULE module;
        LPCWSTR type;
        LPCWSTR name;
        DWORD error;
    };
    // The address of a local int is passed as a module that was never loaded.
    int notAModule = 0;
    const Case cases[] = {
        {nullptr, RT_DIALOG, MAKEINTRESOURCEW(999), ERROR_RESOURCE_NAME_NOT_FOUND},
        {nullptr, MAKEINTRESOURCEW(77), MAKEINTRESOURCEW(102), ERROR_RESOURCE_TYPE_NOT_FOUND},
        {nullptr, L"NO_SUCH_TYPE", L"NAME", ERROR_RESOURCE_TYPE_NOT_FOUND},
        {reinterpret_cast<HMODULE>(&notAModule), RT_DIALOG, MAKEINTRESOURCEW(102),
         ERROR_RESOURCE_DATA_NOT_FOUND},
        {nullptr, nullptr, MAKEINTRESOURCEW(102), ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        // The last error is cleared first, so that an error left over from an earlier case cannot
        // satisfy the check.
        SetLastError(0);
        // FindResourceW takes the name before the type, while Case lists the type first.
        EXPECT_EQ(FindResourceW(c.module, c.name, c.type), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
    }
    int notAResource = 0;
    // A resource handle that was never returned by a lookup gives size 0 and no data.
    EXPECT_EQ(SizeofResource(nullptr, reinterpret_cast<HRSRC>(&notAResource)), 0u);
    EXPECT_EQ(LoadResource(nullptr, reinterpret_cast<HRSRC>(&notAResource)), nullptr);
    EXPECT_EQ(LoadResource(nullptr, nullptr), nullptr);

    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(102), RT_DIALOG);
    ASSERT_NE(found, nullptr);
    const void* data = LockResource(LoadResource(nullptr, found));
    // ResourceBytesFrom counts the bytes from a pointer to the end of its resource. The start
    // gives the full size, 10 bytes in gives the size minus 10, and a pointer outside any resource
    // gives 0.
    EXPECT_EQ(ResourceBytesFrom(data), SizeofResource(nullptr, found));
    EXPECT_EQ(ResourceBytesFrom(static_cast<const std::uint8_t*>(data) + 10),
              SizeofResource(nullptr, found) - 10);
    EXPECT_EQ(ResourceBytesFrom(&notAResource), 0u);
}

TEST(ResourceFile, LoadsFromDiskAndUnloads) {
    const std::string path = testing::TempDir() + "resources_test.res";
    {
        // The inner scope closes the stream, so the file is complete on disk before it is loaded.
        std::ofstream out(path, std::ios::binary);
        const auto bytes = ExecutableResourceBytes();
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::string error;
    HMODULE module = LoadResourceModule(path, &error);
    // The file is deleted before any lookup, so every check below runs against what the module
    // holds in memory.
    std::remove(path.c_str());
    ASSERT_NE(module, nullptr) << error;
    WCHAR buffer[32];
    EXPECT_EQ(LoadStringW(module, 103, buffer, 32), 4);
    HICON icon = LoadIconW(module, MAKEINTRESOURCEW(128));
    ASSERT_NE(icon, nullptr);
    // An icon from a separately loaded module is a handle of its own, distinct from the program's
    // shared one.
    EXPECT_NE(icon, LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(128)));
    EXPECT_TRUE(FreeResourceModule(module));
    // The module's icons go with it; the handle no longer works anywhere.
    EXPECT_FALSE(IsIcon(icon));
    EXPECT_FALSE(DestroyIcon(icon));
    // After the module is freed, lookups through its handle find nothing, and freeing it a second
    // time fails.
    EXPECT_EQ(LoadStringW(module, 103, buffer, 32), 0);
    EXPECT_FALSE(FreeResourceModule(module));

    // A missing file gives a null module and a non-empty error message.
    EXPECT_EQ(LoadResourceModule(testing::TempDir() + "no-such-file.res", &error), nullptr);
    EXPECT_FALSE(error.empty());
}

TEST(ResourceFile, EveryTruncationFailsCleanly) {
    const auto bytes = ExecutableResourceBytes();
    std::vector<ResourceEntry> full;
    ASSERT_TRUE(ParseResourceFile(bytes, &full, nullptr));
    // A file cut where a record ends, or in the padding after it, is shorter but well formed.
    std::set<std::size_t> ends;
    // Adds an end offset and every offset up to the next multiple of 4. For example, 45 adds 45,
    // 46, 47 and 48, while 48 adds only 48.
    auto addEnd = [&](std::size_t end) {
        do {
            ends.insert(end);
        } while (end++ % 4 != 0);
    };
    // 32 is where the leading empty record ends.
    addEnd(32);
    // A record ends where its data ends: the data's offset within the image plus its size.
    for (const auto& e : full) addEnd(static_cast<std::size_t>(e.data.data() - bytes.data()) + e.data.size());
    std::vector<ResourceEntry> entries;
    // Covers every strict prefix, from the empty file up to one byte short.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        std::string error;
        const bool ok = ParseResourceFile(bytes.first(length), &entries, &error);
        // Lengths that fall on a record boundary may parse or fail and are not checked. Every
        // other length must fail with a message and leave no entries, even though `entries` is
        // reused from the previous length.
        if (!ends.count(length)) {
            ASSERT_FALSE(ok) << "length " << length;
            ASSERT_FALSE(error.empty());
            ASSERT_TRUE(entries.empty());
        }
    }
}

TEST(ResourceFile, MalformedHeadersFail) {
    std::vector<std::uint8_t> bytes(ExecutableResourceBytes().begin(), ExecutableResourceBytes().end());
    // Writes a little-endian dword at the offset in a fresh copy of the image. It returns "" when
    // parsing succeeds and the error text otherwise, so each EXPECT_NE asks for a failure that has
    // a message.
    auto corrupt = [&](std::size_t offset, std::uint32_t value) {
        auto copy = bytes;
        for (int i = 0; i < 4; ++i) copy[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
        std::vector<ResourceEntry> entries;
        std::string error;
        return ParseResourceFile(copy, &entries, &error) ? std::string() : error;
    };
    // The second record starts at offset 32, right after the empty one; its header-size field is
    // at 36.
    EXPECT_NE(corrupt(32, 0xFFFFFFF0u), "");  // the second record's data size
    EXPECT_NE(corrupt(36, 8), "");            // a header shorter than its fixed fields
    EXPECT_NE(corrupt(36, 0x7FFFFFFFu), "");  // a header longer than the file
    EXPECT_NE(corrupt(0, 4), "");             // no leading empty record
    // An empty byte vector gives no module; the null error pointer is allowed.
    EXPECT_EQ(LoadResourceModuleFromBytes({}, nullptr), nullptr);
}

TEST(ResourceFile, DamagedIconsLoadWhatDecodes) {
    const auto image = ProgramResource(RT_ICON, 2);  // the 48-pixel 32-bit bitmap
    std::vector<std::uint8_t> garbage(image.size(), 0xA5);
    std::vector<std::uint8_t> hugePng(ProgramResource(RT_ICON, 1).begin(), ProgramResource(RT_ICON, 1).end());
    // Offset 16 is the first byte of the big-endian width in a PNG's IHDR, after the 8-byte
    // signature and the chunk's length and type. 0x7F makes the width at least 0x7F000000.
    hugePng[16] = 0x7F;  // IHDR width beyond any icon
    std::vector<std::uint8_t> hugeBitmap(image.begin(), image.end());
    // Byte 7 is the top byte of the little-endian width dword at offset 4, so 0x40 makes the width
    // at least 0x40000000.
    hugeBitmap[7] = 0x40;  // BITMAPINFOHEADER width
    const auto group = ProgramResource(RT_GROUP_ICON, 128);
    std::vector<std::uint8_t> longCount(group.begin(), group.end());
    // The count word at offset 4 now reads 65535, while only 13 entries follow.
    longCount[4] = 0xFF, longCount[5] = 0xFF;
    std::vector<std::uint8_t> notIcons(group.begin(), group.end());
    // The type word at offset 2 no longer says icon.
    notIcons[2] = 2;  // a cursor directory

    struct Case {
        const char* what;
        LPCWSTR type;
        WORD id;
        std::vector<std::uint8_t> data;
        std::size_t images;  // 0: no icon
    };
    const Case cases[] = {
        {"one image garbage", RT_ICON, 2, garbage, 12},
        {"one image empty", RT_ICON, 3, {}, 12},
        {"one image cut short", RT_ICON, 4, {image.begin(), image.begin() + 60}, 12},
        {"PNG claiming a huge size", RT_ICON, 1, hugePng, 12},
        {"bitmap claiming a huge size", RT_ICON, 2, hugeBitmap, 12},
        {"directory count past its entries", RT_GROUP_ICON, 128, longCount, 13},
        {"directory of another type", RT_GROUP_ICON, 128, notIcons, 0},
        {"directory cut short", RT_GROUP_ICON, 128, {group.begin(), group.begin() + 5}, 0},
        {"directory with no entries", RT_GROUP_ICON, 128, {0, 0, 1, 0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh module built from the program's resources with just that one
        // resource replaced.
        ReplacedResource resources(c.type, c.id, c.data);
        HICON icon = LoadIconW(resources.module(), MAKEINTRESOURCEW(128));
        // One bad image drops only that image, leaving 12. A count past the end keeps the 13
        // entries that are present. A bad directory gives no icon at all.
        EXPECT_EQ(IconImages(icon).size(), c.images) << c.what;
        // An icon handle exists exactly when at least one image decodes.
        EXPECT_EQ(icon != nullptr, c.images > 0) << c.what;
    }
    ReplacedResource resources(RT_ICON, 5, {});
    // Icon 129 is not among the resources, so no icon is returned.
    EXPECT_EQ(LoadIconW(resources.module(), MAKEINTRESOURCEW(129)), nullptr);
    EXPECT_EQ(LoadIconW(nullptr, MAKEINTRESOURCEW(128)), nullptr);  // no stock icons here
}

TEST(ResourceFile, IcoFileMakesAnOwnedIcon) {
    // The first two images of the program's icon as an .ico file of their own.
    const auto group = ProgramResource(RT_GROUP_ICON, 128);
    // The .ico header is reserved 0, type 1 and a count of 2.
    std::vector<std::uint8_t> file = {0, 0, 1, 0, 2, 0};
    std::vector<std::uint8_t> images;
    for (int i = 0; i < 2; ++i) {
        // Group entries are 14 bytes long and follow the 6-byte header. Their first 12 bytes match
        // an .ico entry, and the last 2 hold the RT_ICON id.
        const auto entry = group.subspan(6 + 14 * i, 14);
        const auto image = ProgramResource(RT_ICON, static_cast<WORD>(entry[12] | (entry[13] << 8)));
        file.insert(file.end(), entry.begin(), entry.begin() + 12);
        // In the .ico form, the id is replaced by a 4-byte file offset: the 6-byte header plus two
        // 16-byte entries, then the earlier images. The first image therefore starts at 38, and
        // the second at 38 plus the first image's size.
        const DWORD offset = 6 + 32 + static_cast<DWORD>(images.size());
        for (int b = 0; b < 4; ++b) file.push_back(static_cast<std::uint8_t>(offset >> (8 * b)));
        images.insert(images.end(), image.begin(), image.end());
    }
    file.insert(file.end(), images.begin(), images.end());
    HICON icon = CreateIconFromIcoFile(file);
    ASSERT_NE(icon, nullptr);
    // The first two directory entries are the 256- and 48-pixel images.
    EXPECT_EQ(IconSizes(icon), (std::vector<int>{256, 48}));
    // This icon is owned rather than shared, so DestroyIcon really ends it and a second call
    // fails.
    EXPECT_TRUE(DestroyIcon(icon));
    EXPECT_FALSE(IsIcon(icon));
    EXPECT_FALSE(DestroyIcon(icon));
    // 30 bytes hold the header and the first 16-byte entry but only 8 bytes of the second entry,
    // so loading fails.
    EXPECT_EQ(CreateIconFromIcoFile(std::span(file).first(30)), nullptr);
}

TEST(DialogTemplates, TruncatedTemplatesFail) {
    for (WORD id : {102, 100}) {
        const auto data = ProgramResource(RT_DIALOG, id);
        DialogTemplate full;
        ASSERT_TRUE(ParseDialogTemplate(data.data(), data.size(), &full));
        // Every shorter copy, on the heap so a read past its end is caught.
        for (std::size_t length = 0; length < data.size(); ++length) {
            // Each copy is exactly `length` bytes, so any read past its end leaves the heap block.
            const std::vector<std::uint8_t> copy(data.begin(), data.begin() + length);
            DialogTemplate t;
            std::string error;
            const bool ok = ParseDialogTemplate(copy.data(), copy.size(), &t, &error);
            // Every strict prefix must fail, including length 0, and each failure must carry a
            // message.
            EXPECT_FALSE(ok) << id << " cut at " << length;
            EXPECT_FALSE(error.empty());
        }
    }
}

TEST(DialogTemplates, OriginalLayoutAndBadHeaders) {
    // DLGTEMPLATE: style with DS_SETFONT, no extended style, one item; then DLGITEMTEMPLATE.
    const std::vector<std::uint8_t> original = {
        0x40, 0x00, 0xC8, 0x80, 0,  0, 0,   0,         // style, extended style
        1,    0,    10,   0,    20, 0, 100, 0, 50, 0,  // one item; x, y, cx, cy
        0,    0,    0,    0,                           // no menu, the dialog class
        'H',  0,    'i',  0,    0,  0,                 // caption
        9,    0,    'A',  0,    0,  0,                 // 9 point "A"
        0,    0,                                       // to the item's 32-bit boundary
        0,    0,    0,    0x50, 0,  0, 0,   0,         // item style, extended style
        1,    0,    2,    0,    30, 0, 12,  0, 7,  0,  // x, y, cx, cy, id 7
        0xFF, 0xFF, 0x80, 0,                           // the button class
        'O',  0,    'K',  0,    0,  0,                 // text
        0,    0,                                       // no creation data
    };
    DialogTemplate t;
    std::string error;
    ASSERT_TRUE(ParseDialogTemplate(original.data(), original.size(), &t, &error)) << error;
    EXPECT_FALSE(t.extended);
    // Style bytes 0x40 0x00 0xC8 0x80, read little-endian, give 0x80C80040.
    EXPECT_EQ(t.style, 0x80C80040u);
    EXPECT_EQ(t.cx, 100);
    EXPECT_EQ(t.caption, L"Hi");
    EXPECT_EQ(t.pointSize, 9);
    EXPECT_EQ(t.typeface, L"A");
    ASSERT_EQ(t.items.size(), 1u);
    EXPECT_EQ(t.items[0].id, 7u);
    // The ordinal class 0xFFFF 0x0080 is reported under its name.
    EXPECT_EQ(t.items[0].className, L"Button");
    EXPECT_EQ(t.items[0].text.name, L"OK");
    // Item style bytes 0, 0, 0, 0x50 give 0x50000000.
    EXPECT_EQ(t.items[0].style, 0x50000000u);

    std::vector<std::uint8_t> manyItems = original;
    // Byte 8 is the low byte of the item count, so the template now claims 255 items with bytes
    // for only one.
    manyItems[8] = 0xFF;  // far more items than bytes
    EXPECT_FALSE(ParseDialogTemplate(manyItems.data(), manyItems.size(), &t, &error));
    // A header whose first word is 2, next to the 0xFFFF signature word, is a version the parser
    // rejects.
    const std::vector<std::uint8_t> futureVersion = {2, 0, 0xFF, 0xFF, 0, 0, 0, 0};
    EXPECT_FALSE(ParseDialogTemplate(futureVersion.data(), futureVersion.size(), &t, &error));
    // Null data with a nonzero size fails rather than being read.
    EXPECT_FALSE(ParseDialogTemplate(nullptr, 100, &t, &error));
}
