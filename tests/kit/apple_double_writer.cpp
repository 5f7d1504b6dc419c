/*
 * Assembles AppleDouble-style bytes from queued table rows. `build` writes the magic at offset 0
 * and the version at 4, leaves bytes 8 to 23 zero and puts the entry count as two big-endian bytes
 * at 24. It then writes a 12-byte id, offset and length row for each entry from offset 26. Placed
 * entries have their bytes appended after the table in the order added, and the trailing filler
 * comes last.
 */
#include "tests/kit/apple_double_writer.h"

#include "guest/core/big_endian.h"

namespace {

void put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    write_be32(out.data() + at, v);
}

}  // namespace

AppleDoubleWriter& AppleDoubleWriter::entry(uint32_t id, const std::vector<uint8_t>& bytes) {
    // The offset is left as 0 here and is only set by `build`, once the data's position is known.
    rows_.push_back({id, true, 0, static_cast<uint32_t>(bytes.size()), bytes});
    return *this;
}

AppleDoubleWriter& AppleDoubleWriter::raw_entry(uint32_t id, uint32_t offset, uint32_t length) {
    rows_.push_back({id, false, offset, length, {}});
    return *this;
}

AppleDoubleWriter& AppleDoubleWriter::magic(uint32_t value) {
    magic_ = value;
    return *this;
}

AppleDoubleWriter& AppleDoubleWriter::version(uint32_t value) {
    version_ = value;
    return *this;
}

AppleDoubleWriter& AppleDoubleWriter::trailing(size_t count) {
    trailing_ = count;
    return *this;
}

std::vector<uint8_t> AppleDoubleWriter::build() const {
    // The data starts right after the table; with two rows it starts at 26 + 24 = 50.
    size_t at = 26 + 12 * rows_.size();
    std::vector<uint8_t> out(at, 0);
    put32(out, 0, magic_);
    put32(out, 4, version_);
    out[24] = static_cast<uint8_t>(rows_.size() >> 8);
    out[25] = static_cast<uint8_t>(rows_.size());
    for (size_t i = 0; i < rows_.size(); ++i) {
        const Row& row = rows_[i];
        uint32_t offset = row.offset;
        if (row.placed) {
            offset = static_cast<uint32_t>(out.size());
            out.insert(out.end(), row.bytes.begin(), row.bytes.end());
        }
        put32(out, 26 + 12 * i, row.id);
        put32(out, 26 + 12 * i + 4, offset);
        put32(out, 26 + 12 * i + 8, row.length);
    }
    // Trailing bytes are 0xEE rather than zero, so a reader that takes them as content stands out.
    out.resize(out.size() + trailing_, 0xEE);
    return out;
}

std::vector<uint8_t> finder_info_bytes(const std::string& type, const std::string& creator, uint16_t flags,
                                       uint8_t fill) {
    std::vector<uint8_t> out(32, fill);
    for (size_t i = 0; i < 4; ++i) {
        // Type and creator shorter than four characters are padded with spaces, and any characters
        // past four are dropped.
        out[i] = i < type.size() ? static_cast<uint8_t>(type[i]) : ' ';
        out[4 + i] = i < creator.size() ? static_cast<uint8_t>(creator[i]) : ' ';
    }
    out[8] = static_cast<uint8_t>(flags >> 8);
    out[9] = static_cast<uint8_t>(flags);
    return out;
}
