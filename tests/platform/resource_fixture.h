// Test helpers: the resources linked into the test program (the program's own), and modules
// made from a copy of them with one resource replaced, to show how damage is handled.
#pragma once

#include <gtest/gtest.h>

#include "win32/resources.h"

#include <cstdint>
#include <span>
#include <vector>

// Looks the resource up in the program's own resources through the null module. A missing resource
// records a test failure without aborting, and the span the lookup left is returned; it starts out
// empty.
inline std::span<const std::uint8_t> ProgramResource(LPCWSTR type, LPCWSTR name) {
    std::span<const std::uint8_t> data;
    EXPECT_TRUE(win32::FindResourceData(nullptr, type, name, &data))
        << "a resource of the program is missing";
    return data;
}

inline std::span<const std::uint8_t> ProgramResource(LPCWSTR type, WORD id) {
    return ProgramResource(type, MAKEINTRESOURCEW(id));
}

// The program's resources as a module, with the data of one resource replaced.
class ReplacedResource {
public:
    ReplacedResource(LPCWSTR type, WORD id, std::vector<std::uint8_t> data) {
        std::vector<win32::ResourceEntry> entries;
        // Re-parses the program's resource file image into entries, which are then written out
        // again one by one.
        win32::ParseResourceFile(win32::ExecutableResourceBytes(), &entries, nullptr);
        win32::ResourceId wantedType, wantedName;
        win32::ResourceId::FromArgument(type, &wantedType);
        // Only numeric names are matched here, while the type can be either a number or a string.
        wantedName.number = id;
        // A .res file starts with a 32-byte empty record: data size 0, a header size of 32 at
        // offset 4, and zeros everywhere else.
        std::vector<std::uint8_t> file(32, 0);
        file[4] = 32;  // the leading empty record
        for (const auto& e : entries) {
            const bool replaced = e.type.Matches(wantedType) && e.name.Matches(wantedName);
            // Entries are copied in their original order. Only the entry that matches both type
            // and name gets the new data; if none matches, the module is just a copy of the
            // original.
            Append(file, e, replaced ? std::span<const std::uint8_t>(data) : e.data);
        }
        std::string error;
        // When the load fails, the error text goes into the test failure, and module() is null for
        // the rest of the object's life.
        module_ = win32::LoadResourceModuleFromBytes(file, &error);
        EXPECT_NE(module_, nullptr) << error;
    }
    ~ReplacedResource() { win32::FreeResourceModule(module_); }
    ReplacedResource(const ReplacedResource&) = delete;
    ReplacedResource& operator=(const ReplacedResource&) = delete;

    HMODULE module() const { return module_; }

private:
    // These writers append little-endian values: Word(0x1234) appends 0x34 and then 0x12.
    static void Word(std::vector<std::uint8_t>& out, WORD v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    static void Dword(std::vector<std::uint8_t>& out, DWORD v) {
        Word(out, static_cast<WORD>(v));
        Word(out, static_cast<WORD>(v >> 16));
    }
    // A numeric id is written as the marker 0xFFFF followed by the number. A string id is written
    // as 16-bit units followed by a zero unit.
    static void Id(std::vector<std::uint8_t>& out, const win32::ResourceId& id) {
        if (id.IsNumber()) {
            Word(out, 0xFFFF);
            Word(out, id.number);
            return;
        }
        for (wchar_t c : id.name) Word(out, static_cast<WORD>(c));
        Word(out, 0);
    }
    static void Append(std::vector<std::uint8_t>& file, const win32::ResourceEntry& e,
                       std::span<const std::uint8_t> data) {
        std::vector<std::uint8_t> header;
        Dword(header, static_cast<DWORD>(data.size()));
        Dword(header, 0);  // header size, set below
        Id(header, e.type);
        Id(header, e.name);
        while (header.size() % 4) header.push_back(0);
        // These are the data version, memory flags, language, version and characteristics fields.
        // Flags and language are copied from the entry; the rest are written as zero.
        Dword(header, 0);
        Word(header, e.memoryFlags);
        Word(header, e.language);
        Dword(header, 0);
        Dword(header, 0);
        // Patches the header-size placeholder now that the length is known. With numeric type and
        // name the header is 8 + 4 + 4 + 16 = 32 bytes.
        header[4] = static_cast<std::uint8_t>(header.size());
        file.insert(file.end(), header.begin(), header.end());
        file.insert(file.end(), data.begin(), data.end());
        while (file.size() % 4) file.push_back(0);
    }

    HMODULE module_ = nullptr;
};
