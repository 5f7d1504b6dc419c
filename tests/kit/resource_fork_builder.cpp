/*
 * Builds classic resource fork images byte by byte for tests, and lets a test read or overwrite
 * single header, map, type, reference, data and name fields afterwards. ResourceForkBuilder
 * collects entries through add and trailing. build lays out a 256-byte header area, then the data
 * area with each resource's length word and bytes, then the map with its header copy, type list,
 * reference lists and name list, and records where every piece landed. ResourceFork keeps those
 * positions, so set and get turn a ForkField and an entry index into a byte offset through
 * place_of and offset_of, then write or read it big-endian. Further helpers encode Pascal strings
 * and menu-bar, menu and string-list payloads.
 */
#include "tests/kit/resource_fork_builder.h"

#include <algorithm>
#include <stdexcept>

namespace {

constexpr uint32_t kDataStart = 256;  // the classic layout: header, reserved bytes, data, map
constexpr uint32_t kMapHeaderBytes = 28;

// Emits the low `width` bytes of value, most significant first. For example, width 3 and 0x123456
// give 12 34 56.
void append_be(std::vector<uint8_t>& out, uint32_t value, size_t width) {
    for (size_t i = width; i-- > 0;) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void write_be(std::vector<uint8_t>& out, size_t offset, uint32_t value, size_t width) {
    // Throws instead of growing the image, so a patch can only overwrite bytes that already exist.
    if (offset + width > out.size()) throw std::out_of_range("fork field outside the image");
    for (size_t i = 0; i < width; ++i) out[offset + i] = static_cast<uint8_t>(value >> (8 * (width - 1 - i)));
}

// A field's position is an anchor plus a byte delta, and width is its size in bytes.
struct FieldPlace {
    enum Base { kHeader, kMap, kTypeListStart, kTypeEntry, kReference, kData, kName } base;
    size_t delta;
    size_t width;
};

FieldPlace place_of(ForkField field) {
    switch (field) {
        case ForkField::HeaderDataOffset:
            return {FieldPlace::kHeader, 0, 4};
        case ForkField::HeaderMapOffset:
            return {FieldPlace::kHeader, 4, 4};
        case ForkField::HeaderDataLength:
            return {FieldPlace::kHeader, 8, 4};
        case ForkField::HeaderMapLength:
            return {FieldPlace::kHeader, 12, 4};
        case ForkField::TypeListOffset:
            // Offsets 24 and 26 are the last two words of the 28-byte map header.
            return {FieldPlace::kMap, 24, 2};
        case ForkField::NameListOffset:
            return {FieldPlace::kMap, 26, 2};
        case ForkField::TypeCount:
            return {FieldPlace::kTypeListStart, 0, 2};
        case ForkField::TypeCode:
            return {FieldPlace::kTypeEntry, 0, 4};
        case ForkField::TypeResourceCount:
            return {FieldPlace::kTypeEntry, 4, 2};
        case ForkField::ReferenceListOffset:
            return {FieldPlace::kTypeEntry, 6, 2};
        case ForkField::ResourceId:
            return {FieldPlace::kReference, 0, 2};
        case ForkField::NameOffset:
            return {FieldPlace::kReference, 2, 2};
        case ForkField::Attributes:
            return {FieldPlace::kReference, 4, 1};
        case ForkField::ResourceDataOffset:
            // The data offset is a three-byte field, so writes and reads handle widths from 1 to
            // 4.
            return {FieldPlace::kReference, 5, 3};
        case ForkField::DataLengthWord:
            return {FieldPlace::kData, 0, 4};
        case ForkField::NameLength:
            return {FieldPlace::kName, 0, 1};
    }
    // Reached only for a value outside the listed enum cases.
    throw std::invalid_argument("unknown fork field");
}

}  // namespace

uint32_t fork_type(const char (&code)[5]) {
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
           (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3]));
}

size_t ResourceFork::width_of(ForkField field) {
    return place_of(field).width;
}

size_t ResourceFork::offset_of(ForkField field, size_t index) const {
    const FieldPlace place = place_of(field);
    switch (place.base) {
        case FieldPlace::kHeader:
            return place.delta;
        case FieldPlace::kMap:
            return mapOffset + place.delta;
        case FieldPlace::kTypeListStart:
            return typeList + place.delta;
        case FieldPlace::kTypeEntry:
            // at() throws std::out_of_range for an index past the built entries. Header, map and
            // type-count fields ignore the index.
            return typeEntries.at(index) + place.delta;
        case FieldPlace::kReference:
            return referenceEntries.at(index) + place.delta;
        case FieldPlace::kData:
            return dataEntries.at(index) + place.delta;
        case FieldPlace::kName:
            // An unnamed resource keeps name entry 0, so asking for its name length throws instead
            // of reading the header.
            if (nameEntries.at(index) == 0) throw std::invalid_argument("resource has no name");
            return nameEntries.at(index) + place.delta;
    }
    throw std::invalid_argument("unknown fork field");
}

void ResourceFork::put(size_t offset, size_t width, uint32_t value) {
    write_be(bytes, offset, value, width);
}

void ResourceFork::set(ForkField field, uint32_t value, size_t index) {
    put(offset_of(field, index), width_of(field), value);
}

uint32_t ResourceFork::get(ForkField field, size_t index) const {
    const size_t offset = offset_of(field, index);
    uint32_t value = 0;
    // Reads big-endian through at(), so a field running past the image end throws.
    for (size_t i = 0; i < width_of(field); ++i) value = (value << 8) | bytes.at(offset + i);
    return value;
}

ResourceForkBuilder& ResourceForkBuilder::add(uint32_t type, int16_t id, std::optional<std::string> name,
                                              const std::vector<uint8_t>& bytes, uint8_t attributes) {
    entries_.push_back(Entry{type, id, std::move(name), bytes, attributes});
    return *this;
}

ResourceForkBuilder& ResourceForkBuilder::trailing(size_t count) {
    trailing_ = count;
    return *this;
}

ResourceFork ResourceForkBuilder::build() const {
    ResourceFork fork;
    const size_t count = entries_.size();
    // The per-entry offset tables are indexed in add order, not in map order.
    fork.referenceEntries.assign(count, 0);
    fork.dataEntries.assign(count, 0);
    fork.nameEntries.assign(count, 0);

    // Types in order of first appearance, each with its resources in order added.
    std::vector<uint32_t> types;
    std::vector<std::vector<size_t>> members;
    for (size_t i = 0; i < count; ++i) {
        size_t t = 0;
        while (t < types.size() && types[t] != entries_[i].type) ++t;
        if (t == types.size()) {
            types.push_back(entries_[i].type);
            members.emplace_back();
        }
        members[t].push_back(i);
    }

    std::vector<uint8_t>& out = fork.bytes;
    // Bytes 0 to 255 stay zero here, and the header is written into them at the end.
    out.assign(kDataStart, 0);
    std::vector<uint32_t> data_offsets(count);
    for (size_t i = 0; i < count; ++i) {
        // data_offsets are relative to the data area, for the reference entries; dataEntries are
        // absolute in the image. The first entry gets 0 and 256, and a second entry after a
        // 10-byte first gets 14 and 270.
        data_offsets[i] = static_cast<uint32_t>(out.size() - kDataStart);
        fork.dataEntries[i] = static_cast<uint32_t>(out.size());
        append_be(out, static_cast<uint32_t>(entries_[i].bytes.size()), 4);
        out.insert(out.end(), entries_[i].bytes.begin(), entries_[i].bytes.end());
    }
    const uint32_t data_length = static_cast<uint32_t>(out.size() - kDataStart);

    // The map: header copy, next-map handle, file reference, attributes, list offsets.
    fork.mapOffset = static_cast<uint32_t>(out.size());
    out.resize(out.size() + kMapHeaderBytes, 0);
    const uint32_t type_list_from_map = kMapHeaderBytes;
    fork.typeList = fork.mapOffset + type_list_from_map;
    append_be(out, static_cast<uint32_t>(types.size()) - 1u, 2);  // 0xFFFF when there are none
    for (size_t t = 0; t < types.size(); ++t) {
        fork.typeEntries.push_back(static_cast<uint32_t>(out.size()));
        append_be(out, types[t], 4);
        // Also stored minus one. Every type has at least one member, so this never wraps.
        append_be(out, static_cast<uint32_t>(members[t].size()) - 1u, 2);
        append_be(out, 0, 2);  // reference list offset, filled below
    }
    // 0xFFFF marks an unnamed resource. Named ones get their offset into the name list, and each
    // name takes its length plus one length byte.
    std::vector<size_t> name_offsets(count, 0xFFFF);
    size_t name_bytes = 0;
    for (size_t i = 0; i < count; ++i) {
        if (!entries_[i].name) continue;
        name_offsets[i] = name_bytes;
        name_bytes += entries_[i].name->size() + 1;
    }
    for (size_t t = 0; t < types.size(); ++t) {
        // The reference list offset is measured from the type count at the start of the type list.
        // With one type, the first list begins at 2 + 8 = 10.
        write_be(out, fork.typeEntries[t] + 6, static_cast<uint32_t>(out.size() - fork.typeList), 2);
        for (size_t i : members[t]) {
            fork.referenceEntries[i] = static_cast<uint32_t>(out.size());
            append_be(out, static_cast<uint16_t>(entries_[i].id), 2);
            append_be(out, static_cast<uint32_t>(name_offsets[i]), 2);
            append_be(out, entries_[i].attributes, 1);
            append_be(out, data_offsets[i], 3);
            // The last four bytes of each 12-byte reference entry are left zero.
            append_be(out, 0, 4);
        }
    }
    // Names go out in add order and skip the same unnamed entries as the offset loop, so they land
    // at the offsets already stored in the references.
    fork.nameList = static_cast<uint32_t>(out.size());
    for (size_t i = 0; i < count; ++i) {
        if (!entries_[i].name) continue;
        fork.nameEntries[i] = static_cast<uint32_t>(out.size());
        const std::string& name = *entries_[i].name;
        out.push_back(static_cast<uint8_t>(name.size()));
        out.insert(out.end(), name.begin(), name.end());
    }
    const uint32_t map_length = static_cast<uint32_t>(out.size() - fork.mapOffset);
    // The header fields are written last, because the map offset and both lengths are known only
    // now.
    write_be(out, fork.mapOffset + 24, type_list_from_map, 2);
    write_be(out, fork.mapOffset + 26, fork.nameList - fork.mapOffset, 2);
    write_be(out, 0, kDataStart, 4);
    write_be(out, 4, fork.mapOffset, 4);
    write_be(out, 8, data_length, 4);
    write_be(out, 12, map_length, 4);
    // The map starts with a copy of the header.
    for (size_t i = 0; i < 16; ++i) out[fork.mapOffset + i] = out[i];
    // Trailing zero bytes go after the map and are counted in neither header length.
    out.resize(out.size() + trailing_, 0);
    fork.dataOffset = kDataStart;
    return fork;
}

std::vector<uint8_t> pascal_bytes(const std::string& text) {
    // Rejected because the length must fit in the one leading byte.
    if (text.size() > 255) throw std::invalid_argument("Pascal string longer than 255");
    // Sized up front: GCC 12 at -O3 misreads an insert after a one-element
    // initializer as an out-of-bounds copy.
    std::vector<uint8_t> out(text.size() + 1);
    out[0] = static_cast<uint8_t>(text.size());
    std::copy(text.begin(), text.end(), out.begin() + 1);
    return out;
}

std::vector<uint8_t> mbar_bytes(const std::vector<int16_t>& menu_ids) {
    std::vector<uint8_t> out;
    // A count word, then each id as a big-endian 16-bit value. For example, ids 128 and 129 give
    // 00 02 00 80 00 81.
    append_be(out, static_cast<uint32_t>(menu_ids.size()), 2);
    for (int16_t id : menu_ids) append_be(out, static_cast<uint16_t>(id), 2);
    return out;
}

std::vector<uint8_t> menu_bytes(int16_t menu_id, uint32_t enable_flags, const std::string& title,
                                const std::vector<MenuItemFields>& items) {
    std::vector<uint8_t> out;
    append_be(out, static_cast<uint16_t>(menu_id), 2);
    append_be(out, 0, 4);  // width, height
    append_be(out, 0, 2);  // definition procedure
    append_be(out, 0, 2);  // filler
    // The enable flags are stored as a full 32-bit word, right after the filler.
    append_be(out, enable_flags, 4);
    const std::vector<uint8_t> title_bytes = pascal_bytes(title);
    out.insert(out.end(), title_bytes.begin(), title_bytes.end());
    for (const MenuItemFields& item : items) {
        const std::vector<uint8_t> text = pascal_bytes(item.text);
        out.insert(out.end(), text.begin(), text.end());
        // Each item is its Pascal text followed by four single bytes: icon, key, mark and style.
        out.insert(out.end(), {item.icon, item.key, item.mark, item.style});
    }
    // A zero length byte ends the item list.
    out.push_back(0);
    return out;
}

std::vector<uint8_t> string_list_bytes(const std::vector<std::string>& strings) {
    std::vector<uint8_t> out;
    // A count word, then each string as a Pascal string, with no terminator.
    append_be(out, static_cast<uint32_t>(strings.size()), 2);
    for (const std::string& text : strings) {
        const std::vector<uint8_t> bytes = pascal_bytes(text);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}
