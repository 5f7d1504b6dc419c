// Builds resource forks for tests, written independently of the runtime's
// parser so each checks the other. Besides well-formed forks, the built image
// records where every field lies, so a test can change any one field (header
// words, map offsets, type and reference entries, names, data lengths) and
// check how the parser answers. Also makes the bytes of 'MBAR', 'MENU' and
// 'STR#' resources.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Four-character code as a big-endian u32 ("MENU" -> 0x4D454E55).
uint32_t fork_type(const char (&code)[5]);

// Every field of a fork a test may change. The index given with a field picks
// the type entry (TypeCode, TypeResourceCount, ReferenceListOffset) or the
// resource, in the order added (ResourceId .. NameLength).
enum class ForkField {
    HeaderDataOffset,     // u32 at 0
    HeaderMapOffset,      // u32 at 4
    HeaderDataLength,     // u32 at 8
    HeaderMapLength,      // u32 at 12
    TypeListOffset,       // u16 at map + 24
    NameListOffset,       // u16 at map + 26
    TypeCount,            // u16 at the type list: types minus 1
    TypeCode,             // u32 of a type entry
    TypeResourceCount,    // u16 of a type entry: resources minus 1
    ReferenceListOffset,  // u16 of a type entry
    ResourceId,           // s16 of a reference entry
    NameOffset,           // u16 of a reference entry (0xFFFF: no name)
    Attributes,           // u8 of a reference entry
    ResourceDataOffset,   // u24 of a reference entry
    DataLengthWord,       // u32 before a resource's data bytes
    NameLength,           // u8 length byte of a resource's name (named resources only)
};

struct ResourceFork {
    std::vector<uint8_t> bytes;
    uint32_t dataOffset = 0;
    uint32_t mapOffset = 0;
    uint32_t typeList = 0;                   // fork offset of the type list
    uint32_t nameList = 0;                   // fork offset of the name list
    std::vector<uint32_t> typeEntries;       // fork offset of each type entry
    std::vector<uint32_t> referenceEntries;  // fork offset of each resource's reference entry
    std::vector<uint32_t> dataEntries;       // fork offset of each resource's length word
    std::vector<uint32_t> nameEntries;       // fork offset of each name (0 when unnamed)

    const uint8_t* data() const { return bytes.data(); }
    uint64_t size() const { return bytes.size(); }

    // Fork offset and width in bytes of a field.
    size_t offset_of(ForkField field, size_t index = 0) const;
    static size_t width_of(ForkField field);
    // Writes value into the field, big-endian over its width.
    void set(ForkField field, uint32_t value, size_t index = 0);
    uint32_t get(ForkField field, size_t index = 0) const;
    void put(size_t offset, size_t width, uint32_t value);
};

class ResourceForkBuilder {
  public:
    // A resource; std::nullopt as name stores the "no name" offset 0xFFFF.
    // Types keep the order of their first resource, resources their order within a type.
    ResourceForkBuilder& add(uint32_t type, int16_t id, std::optional<std::string> name,
                             const std::vector<uint8_t>& bytes, uint8_t attributes = 0);
    ResourceForkBuilder& add(uint32_t type, int16_t id, const std::vector<uint8_t>& bytes) {
        return add(type, id, std::nullopt, bytes);
    }
    // Bytes appended after the map.
    ResourceForkBuilder& trailing(size_t count);

    ResourceFork build() const;

  private:
    struct Entry {
        uint32_t type;
        int16_t id;
        std::optional<std::string> name;
        std::vector<uint8_t> bytes;
        uint8_t attributes;
    };
    std::vector<Entry> entries_;
    size_t trailing_ = 0;
};

// 'MBAR': the count, then the menu IDs.
std::vector<uint8_t> mbar_bytes(const std::vector<int16_t>& menu_ids);

struct MenuItemFields {
    std::string text;
    uint8_t icon = 0;
    uint8_t key = 0;
    uint8_t mark = 0;
    uint8_t style = 0;
};
// 'MENU': ID, 8 unread bytes, enable flags, title, items, terminating 0.
std::vector<uint8_t> menu_bytes(int16_t menu_id, uint32_t enable_flags, const std::string& title,
                                const std::vector<MenuItemFields>& items);

// 'STR#': the count, then each string as a Pascal string.
std::vector<uint8_t> string_list_bytes(const std::vector<std::string>& strings);

// A Pascal string (length byte, then the characters).
std::vector<uint8_t> pascal_bytes(const std::string& text);
