// Resources: the compiled resource file linked into the executable (or loaded from disk), read
// as a sequence of records, and the Windows calls that find resources and load strings.
#include "resources.h"

#include <glib.h>

#include <algorithm>
#include <cwctype>
#include <functional>
#include <map>
#include <memory>

// The build links the program's .res bytes between these two symbols; a program without
// resources leaves them undefined, and they read as null.
extern "C" {
extern const std::uint8_t tessaly_resources_begin[] __attribute__((weak));
extern const std::uint8_t tessaly_resources_end[] __attribute__((weak));
}

namespace win32 {
namespace {

constexpr DWORD kErrorInvalidData = 13;  // ERROR_INVALID_DATA

// Each module's bytes view and entries are built once; every entry's data span points into bytes,
// and an HRSRC is the address of an entry in entries, so entries must not change after parsing
// while handles are out.
struct ResourceModule {
    std::vector<std::uint8_t> storage;  // owned bytes of a file; empty for the executable's
    std::span<const std::uint8_t> bytes;
    std::vector<ResourceEntry> entries;
    std::map<UINT, std::wstring> strings;  // converted on first load, kept for read-only pointers
};

// Each key of loaded is the address of the ResourceModule it owns (see AddModule); the executable
// is kept apart and is never freed.
struct Modules {
    std::unique_ptr<ResourceModule> executable;
    std::map<HMODULE, std::unique_ptr<ResourceModule>> loaded;
};

// A function-local static, so the tables exist on first use whatever the order of static
// initialisation.
Modules& AllModules() {
    static Modules modules;
    return modules;
}

// The executable's resources are parsed once, on first use; unreadable data is reported once and
// then behaves as a module with no entries.
ResourceModule& Executable() {
    auto& modules = AllModules();
    if (!modules.executable) {
        modules.executable = std::make_unique<ResourceModule>();
        modules.executable->bytes = ExecutableResourceBytes();
        std::string error;
        if (!modules.executable->bytes.empty() &&
            !ParseResourceFile(modules.executable->bytes, &modules.executable->entries, &error)) {
            Diagnostic("the program's resources are unreadable: " + error);
            modules.executable->entries.clear();
        }
    }
    return *modules.executable;
}

// The resources of a module handle: null and the executable's handle mean the program's own.
ResourceModule* ModuleFor(HMODULE module) {
    // Only handles made by AddModule are found; any other handle, such as one from LoadLibraryExW,
    // gives null.
    if (!module || module == ExecutableModule()) return &Executable();
    auto& loaded = AllModules().loaded;
    auto it = loaded.find(module);
    return it == loaded.end() ? nullptr : it->second.get();
}

template <typename F>
void ForEachModule(F&& f) {
    // The executable is visited first, then the loaded modules in the map's order of handle
    // addresses.
    f(Executable());
    for (auto& [handle, module] : AllModules().loaded) f(*module);
}

// The first entry in file order whose type and name both match wins. The error tells whether no
// entry had the type at all or the type existed without that name.
const ResourceEntry* FindEntry(ResourceModule& module, const ResourceId& type, const ResourceId& name) {
    bool typeSeen = false;
    for (const ResourceEntry& entry : module.entries) {
        if (!entry.type.Matches(type)) continue;
        typeSeen = true;
        if (entry.name.Matches(name)) return &entry;
    }
    SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
}

// The handle is compared with the address of every entry of every module and never dereferenced,
// so a handle from a freed module or any other pointer yields null.
const ResourceEntry* EntryFromHandle(HRSRC handle) {
    const auto* wanted = reinterpret_cast<const ResourceEntry*>(handle);
    const ResourceEntry* found = nullptr;
    ForEachModule([&](ResourceModule& module) {
        for (const ResourceEntry& entry : module.entries) {
            if (&entry == wanted) found = &entry;
        }
    });
    return found;
}

// bytes views storage inside the heap object, and moving the unique_ptr into the map does not move
// that object, so the view and the entries' spans stay valid. On a parse failure the module is
// destroyed and error already holds the reason.
HMODULE AddModule(std::vector<std::uint8_t> bytes, std::string* error) {
    auto module = std::make_unique<ResourceModule>();
    module->storage = std::move(bytes);
    module->bytes = module->storage;
    if (!ParseResourceFile(module->bytes, &module->entries, error)) return nullptr;
    auto handle = reinterpret_cast<HMODULE>(module.get());
    AllModules().loaded.emplace(handle, std::move(module));
    return handle;
}

}  // namespace

// Examples: "#101" gives number 101; "#70000", "#" and "#12a" are kept as names; an empty string
// fails. The loop stops once value passes 0xFFFF, so long digit runs cannot overflow.
bool ResourceId::FromArgument(LPCWSTR arg, ResourceId* out) {
    *out = ResourceId{};
    if (!arg) return false;
    if (IS_INTRESOURCE(arg)) {
        out->number = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(arg));
        return true;
    }
    if (arg[0] == L'#') {
        unsigned long value = 0;
        const wchar_t* p = arg + 1;
        for (; *p >= L'0' && *p <= L'9' && value <= 0xFFFF; ++p) value = value * 10 + (*p - L'0');
        if (*p == 0 && p != arg + 1 && value <= 0xFFFF) {
            out->number = static_cast<WORD>(value);
            return true;
        }
    }
    out->name = arg;
    return !out->name.empty();
}

// A number never matches a name. Names match only at equal length, compared letter by letter after
// towupper.
bool ResourceId::Matches(const ResourceId& other) const {
    if (IsNumber() || other.IsNumber()) return IsNumber() && other.IsNumber() && number == other.number;
    return std::equal(name.begin(), name.end(), other.name.begin(), other.name.end(),
                      [](wchar_t a, wchar_t b) { return std::towupper(a) == std::towupper(b); });
}

// Failure is sticky: once ok_ is false, every later read returns 0 and moves nothing.
std::uint8_t ResourceReader::Byte() {
    if (!ok_ || remaining() < 1) return ok_ = false, 0;
    return bytes_[pos_++];
}

WORD ResourceReader::Word() {
    if (!ok_ || remaining() < 2) return ok_ = false, 0;
    WORD v = static_cast<WORD>(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
}

// Little-endian: bytes 01 00 02 00 give 0x00020001.
DWORD ResourceReader::Dword() {
    const DWORD low = Word();
    const DWORD high = Word();
    return ok_ ? (low | (high << 16)) : 0;
}

// Reads 16-bit units up to a zero unit; the text excludes that terminator. With no terminator
// before the end, the reader fails and the result is empty.
std::wstring ResourceReader::String() {
    const std::size_t start = pos_;
    while (ok_ && Word() != 0) {
    }
    if (!ok_) return {};
    return WideFromUtf16(bytes_.subspan(start, pos_ - start - 2));
}

// A leading 0xFFFF unit marks a number in the next word; anything else is a zero-terminated name.
ResourceId ResourceReader::NameOrId() {
    ResourceId id;
    if (remaining() >= 2 && bytes_[pos_] == 0xFF && bytes_[pos_ + 1] == 0xFF) {
        Word();
        id.number = Word();
    } else {
        id.name = String();
    }
    return id;
}

void ResourceReader::Skip(std::size_t count) {
    if (!ok_ || remaining() < count) {
        ok_ = false;
        return;
    }
    pos_ += count;
}

// The padding is counted from the reader's own start; ParseResourceFile starts each reader on a
// 4-byte boundary of the file. Example: pos_ 10 with alignment 4 gives pad 2.
void ResourceReader::Align(std::size_t alignment) {
    const std::size_t pad = (alignment - pos_ % alignment) % alignment;
    // Data may end right before the padding would.
    if (ok_ && remaining() < pad) {
        pos_ = bytes_.size();
        return;
    }
    Skip(pad);
}

// Units are little-endian; an odd trailing byte is ignored.
std::wstring WideFromUtf16(std::span<const std::uint8_t> bytes) {
    std::u16string units(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return text::FromUtf16(units);
}

// Each record: data size, header size, type, name (numbers or strings), 32-bit alignment, then
// data version, memory flags, language, version, characteristics; the data follows the header
// and the next record starts on a 32-bit boundary.
bool ParseResourceFile(std::span<const std::uint8_t> bytes, std::vector<ResourceEntry>* entries,
                       std::string* error) {
    entries->clear();
    auto fail = [&](const std::string& why, std::size_t at) {
        if (error) *error = why + " at offset " + std::to_string(at);
        entries->clear();
        return false;
    };
    if (bytes.empty()) return fail("empty resource file", 0);
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        ResourceReader header(bytes.subspan(offset));
        const DWORD dataSize = header.Dword();
        const DWORD headerSize = header.Dword();
        if (!header.ok()) return fail("truncated record", offset);
        // 32 bytes is the smallest header: two sizes, numeric type and name, then the fixed
        // fields. The header must also fit in what is left of the file.
        if (headerSize < 32 || headerSize > header.bytes().size()) return fail("bad header size", offset);
        // This reader is limited to the header, so a name without a terminator fails instead of
        // running into the data.
        ResourceReader fields(bytes.subspan(offset, headerSize));
        fields.Skip(8);
        ResourceEntry entry;
        entry.type = fields.NameOrId();
        entry.name = fields.NameOrId();
        fields.Align(4);
        fields.Dword();  // data version
        entry.memoryFlags = fields.Word();
        entry.language = fields.Word();
        fields.Dword();  // version
        fields.Dword();  // characteristics
        if (!fields.ok()) return fail("truncated record header", offset);
        // Written as a subtraction so a huge dataSize cannot overflow; the check above keeps
        // bytes.size() - offset at least headerSize.
        if (dataSize > bytes.size() - offset - headerSize) return fail("record data past the end", offset);
        entry.data = bytes.subspan(offset + headerSize, dataSize);
        // The file starts with an empty record (type and name 0) that marks it as 32-bit.
        const bool marker = entry.type.IsNumber() && entry.type.number == 0 && entry.name.IsNumber() &&
                            entry.name.number == 0 && dataSize == 0;
        // Only the first record may be the marker; any other first record rejects the whole file.
        if (offset == 0 && !marker) return fail("not a 32-bit resource file", offset);
        if (!marker) entries->push_back(std::move(entry));
        const std::size_t next = offset + headerSize + dataSize;
        // Example: offset 0, header 32, data 5 gives next 37, rounded up to 40. The clamp ends the
        // loop when padding runs past the last byte.
        offset = std::min(bytes.size(), (next + 3) & ~std::size_t{3});
    }
    return true;
}

HMODULE LoadResourceModule(const std::string& path, std::string* error) {
    gchar* contents = nullptr;
    gsize length = 0;
    GError* gerror = nullptr;
    // On failure GLib fills gerror, whose message is copied out before it is freed.
    if (!g_file_get_contents(path.c_str(), &contents, &length, &gerror)) {
        if (error) *error = gerror->message;
        g_error_free(gerror);
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    // The contents are copied into owned storage so GLib's buffer can be freed at once.
    std::vector<std::uint8_t> bytes(contents, contents + length);
    g_free(contents);
    HMODULE module = AddModule(std::move(bytes), error);
    if (!module) SetLastError(kErrorInvalidData);
    return module;
}

HMODULE LoadResourceModuleFromBytes(std::span<const std::uint8_t> bytes, std::string* error) {
    HMODULE module = AddModule(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), error);
    if (!module) SetLastError(kErrorInvalidData);
    return module;
}

// The executable cannot be freed here, since only loaded modules are in the map. Icons tied to the
// module are forgotten before its bytes are released.
bool FreeResourceModule(HMODULE module) {
    auto& loaded = AllModules().loaded;
    auto it = loaded.find(module);
    if (it == loaded.end()) return false;
    ForgetModuleIcons(module);
    loaded.erase(it);
    return true;
}

std::span<const std::uint8_t> ExecutableResourceBytes() {
    const std::uint8_t* begin = tessaly_resources_begin;
    const std::uint8_t* end = tessaly_resources_end;
    if (!begin || !end || end <= begin) return {};
    return {begin, static_cast<std::size_t>(end - begin)};
}

// FindResourceW takes the name before the type, the reverse of this function's order.
bool FindResourceData(HMODULE module, LPCWSTR type, LPCWSTR name, std::span<const std::uint8_t>* data) {
    HRSRC found = FindResourceW(module, name, type);
    if (!found) return false;
    *data = reinterpret_cast<const ResourceEntry*>(found)->data;
    return true;
}

// Counts the bytes from p to the end of the entry data that contains it, or 0 when p lies in no
// entry. Example: p 30 bytes into a 100-byte entry gives 70. std::less_equal gives a total order
// even for pointers into unrelated arrays.
std::size_t ResourceBytesFrom(const void* p) {
    const auto* byte = static_cast<const std::uint8_t*>(p);
    std::size_t available = 0;
    std::less_equal<const std::uint8_t*> le;
    ForEachModule([&](ResourceModule& module) {
        for (const ResourceEntry& entry : module.entries) {
            const std::uint8_t* begin = entry.data.data();
            if (le(begin, byte) && !le(begin + entry.data.size(), byte)) {
                available = entry.data.size() - static_cast<std::size_t>(byte - begin);
            }
        }
    });
    return available;
}

}  // namespace win32

using namespace win32;

// Finds a resource of a module by name and type; a null module is the executable.
HRSRC WINAPI FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType) {
    ResourceModule* module = ModuleFor(hModule);
    if (!module) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    ResourceId type, name;
    if (!ResourceId::FromArgument(lpType, &type) || !ResourceId::FromArgument(lpName, &name)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const ResourceEntry* entry = FindEntry(*module, type, name);
    // The const_cast only fits the entry's address into the HRSRC type; the entry itself is never
    // written.
    return entry ? reinterpret_cast<HRSRC>(const_cast<ResourceEntry*>(entry)) : nullptr;
}

// The resource's data, which stays where it was linked (or loaded) for the module's life.
HGLOBAL WINAPI LoadResource(HMODULE, HRSRC hResInfo) {
    // The module argument is ignored: the entry is looked up across all modules by its address.
    const ResourceEntry* entry = EntryFromHandle(hResInfo);
    if (!entry) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return const_cast<std::uint8_t*>(entry->data.data());
}

// Resource data needs no locking here: the handle is the data's address.
LPVOID WINAPI LockResource(HGLOBAL hResData) {
    return hResData;
}

// The size in bytes of a resource found by FindResourceW.
DWORD WINAPI SizeofResource(HMODULE, HRSRC hResInfo) {
    const ResourceEntry* entry = EntryFromHandle(hResInfo);
    if (!entry) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return static_cast<DWORD>(entry->data.size());
}

// Loads string uID from the string table block uID / 16 + 1; with cchBufferMax 0 the buffer
// receives a read-only pointer to the string instead of a copy.
int WINAPI LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax) {
    // Example: uID 37 is in block 3 at index 5, so the five counted strings before it are skipped.
    ResourceModule* module = ModuleFor(hInstance);
    if (!lpBuffer || cchBufferMax < 0 || !module) {
        SetLastError(module ? ERROR_INVALID_PARAMETER : ERROR_RESOURCE_DATA_NOT_FOUND);
        return 0;
    }
    // Clearing the first character leaves an empty string in the buffer on every later failure.
    if (cchBufferMax > 0) lpBuffer[0] = 0;
    auto cached = module->strings.find(uID);
    if (cached == module->strings.end()) {
        // Strings above 0xFFFF are never found.
        if (uID > 0xFFFF) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return 0;
        }
        const ResourceEntry* block = FindEntry(*module, ResourceId{LOWORD(RT_STRING), {}},
                                               ResourceId{static_cast<WORD>((uID >> 4) + 1), {}});
        if (!block) return 0;
        ResourceReader reader(block->data);
        // The block holds 16 counted strings; an empty one is a string that is not there.
        for (UINT i = 0; i < (uID & 15); ++i) reader.Skip(std::size_t{reader.Word()} * 2);
        const std::size_t bytes = std::size_t{reader.Word()} * 2;
        const std::size_t start = reader.position();
        reader.Skip(bytes);
        std::wstring text;
        if (reader.ok()) text = WideFromUtf16(reader.bytes().subspan(start, bytes));
        if (!reader.ok() || text.empty()) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return 0;
        }
        // Cached so that later calls, and the pointer form below, reuse the same converted text.
        cached = module->strings.emplace(uID, std::move(text)).first;
    }
    const std::wstring& text = cached->second;
    if (cchBufferMax == 0) {
        *reinterpret_cast<LPCWSTR*>(lpBuffer) = text.c_str();
        return static_cast<int>(text.size());
    }
    // Text is cut to cchBufferMax - 1 characters: 10 characters into a buffer of 4 copies 3 plus
    // the terminator and returns 3.
    const std::size_t count = std::min(text.size(), static_cast<std::size_t>(cchBufferMax - 1));
    std::copy_n(text.data(), count, lpBuffer);
    lpBuffer[count] = 0;
    return static_cast<int>(count);
}
