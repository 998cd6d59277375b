// Resources inside the layer: compiled resource files (.res) read as the resources of a module,
// and a bounds-checked reader for the binary structures stored in them.
#pragma once

#include "core.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace win32 {

// A resource type or name: a 16-bit number, or a string compared without regard to case.
struct ResourceId {
    WORD number = 0;
    std::wstring name;  // empty for a number

    bool IsNumber() const { return name.empty(); }
    // From what the API takes: MAKEINTRESOURCE(n), "#n" or a name. False for a null pointer.
    static bool FromArgument(LPCWSTR arg, ResourceId* out);
    bool Matches(const ResourceId& other) const;
};

// One record of a resource file.
struct ResourceEntry {
    ResourceId type;
    ResourceId name;
    WORD language = 0;
    WORD memoryFlags = 0;
    std::span<const std::uint8_t> data;  // inside the bytes of its module
};

// Parses the records of a .res file. False, with a reason, for anything malformed; the spans
// point into 'bytes'.
bool ParseResourceFile(std::span<const std::uint8_t> bytes, std::vector<ResourceEntry>* entries,
                       std::string* error);

// Loads a .res file from disk as a data-only module that FindResourceW, LoadStringW, LoadIconW
// and LoadMenuW accept. Null, with a reason, when the file cannot be read or is malformed.
HMODULE LoadResourceModule(const std::string& path, std::string* error);
// The same from bytes in memory (copied).
HMODULE LoadResourceModuleFromBytes(std::span<const std::uint8_t> bytes, std::string* error);
// Unloads a module made by the two functions above; the executable's resources stay.
bool FreeResourceModule(HMODULE module);

// The bytes linked into the executable, or an empty span for a program without resources.
std::span<const std::uint8_t> ExecutableResourceBytes();

// The data of a resource, found as FindResourceW finds it (a null module is the executable).
// False, with the thread's last error set, when there is none.
bool FindResourceData(HMODULE module, LPCWSTR type, LPCWSTR name, std::span<const std::uint8_t>* data);

// How many bytes of a loaded resource start at 'p', or 0 when 'p' is not inside one: lets a
// reader of a template it was only given a pointer to stay inside the resource.
std::size_t ResourceBytesFrom(const void* p);

// Icons loaded from a module are shared and belong to it; the icon room forgets them when the
// module goes.
void ForgetModuleIcons(HMODULE module);

// Reads little-endian values and UTF-16 strings from resource data. A read past the end sets
// the reader's failed state and returns zeros, so a parser checks ok() once where it matters.
class ResourceReader {
public:
    explicit ResourceReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    ResourceReader(const void* data, std::size_t size)
        : bytes_(static_cast<const std::uint8_t*>(data), size) {}

    bool ok() const { return ok_; }
    std::size_t position() const { return pos_; }
    std::size_t remaining() const { return bytes_.size() - pos_; }
    std::span<const std::uint8_t> bytes() const { return bytes_; }

    std::uint8_t Byte();
    WORD Word();
    DWORD Dword();
    // A null-terminated UTF-16 string; lone surrogates become U+FFFD.
    std::wstring String();
    // A number (0xFFFF and a word) or a string; the empty string means none.
    ResourceId NameOrId();
    void Skip(std::size_t count);
    // Moves to the next multiple of 'alignment' counted from the start of the bytes.
    void Align(std::size_t alignment);
    void Fail() { ok_ = false; }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

// UTF-16 code units (little-endian bytes) as a wide string; lone surrogates become U+FFFD.
std::wstring WideFromUtf16(std::span<const std::uint8_t> bytes);

}  // namespace win32
