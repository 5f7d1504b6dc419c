// Builds AppleDouble sidecars for tests, written independently of the
// runtime's reader so each checks the other. Besides well-formed sidecars it
// makes damaged ones: any magic or version, entries with chosen offsets and
// lengths (overlapping, truncated, out of bounds).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class AppleDoubleWriter {
  public:
    // An entry whose bytes are placed after the table, in the order added.
    AppleDoubleWriter& entry(uint32_t id, const std::vector<uint8_t>& bytes);
    // A table row with a fixed offset and length; no bytes are placed for it.
    AppleDoubleWriter& raw_entry(uint32_t id, uint32_t offset, uint32_t length);
    AppleDoubleWriter& finder_info(const std::vector<uint8_t>& bytes) { return entry(9, bytes); }
    AppleDoubleWriter& resource_fork(const std::vector<uint8_t>& bytes) { return entry(2, bytes); }
    AppleDoubleWriter& magic(uint32_t value);
    AppleDoubleWriter& version(uint32_t value);
    // Bytes appended after everything else.
    AppleDoubleWriter& trailing(size_t count);

    std::vector<uint8_t> build() const;

  private:
    struct Row {
        uint32_t id;
        bool placed;
        uint32_t offset;
        uint32_t length;
        std::vector<uint8_t> bytes;
    };
    std::vector<Row> rows_;
    uint32_t magic_ = 0x00051607u;
    uint32_t version_ = 0x00020000u;
    size_t trailing_ = 0;
};

// 32 bytes of Finder information: type and creator (4 characters each), the
// Finder flags at offset 8, and `fill` in the remaining bytes 10..31.
std::vector<uint8_t> finder_info_bytes(const std::string& type, const std::string& creator,
                                       uint16_t flags = 0, uint8_t fill = 0);
