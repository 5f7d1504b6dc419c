// One level file being edited: the whole file as bytes, the current level
// and the author text. A document exists only for bytes that passed
// validation; every edit keeps spare slots byte for byte and leaves the
// document whole when it is refused. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "panels/macos_level_editor/editor_error.h"

class MazzleLevelDocument {
  public:
    // Seconds since 1970-01-01 00:00 UTC.
    using Clock = std::function<double()>;

    // A document for `bytes` (a default span is no buffer at all), or null
    // with *error set (when given) to the first refusal: the size and count
    // rule, then an unknown tile in a level in use, then the author length.
    static std::unique_ptr<MazzleLevelDocument> initWithData(std::span<const uint8_t> bytes,
                                                             EditorError* error);

    const std::vector<uint8_t>& data() const { return data_; }
    // Replaces the buffer wholesale (undo, a new file); not validated again.
    void setData(std::vector<uint8_t> data) { data_ = std::move(data); }
    uint64_t level() const { return level_; }
    // Not range-checked: callers keep it below count().
    void setLevel(uint64_t level) { level_ = level; }
    // UTF-8.
    const std::string& author() const { return author_; }
    void setAuthor(std::string author) { author_ = std::move(author); }
    // levelCount as the buffer holds it now.
    uint64_t count() const;

    // Cells of the current level; a column, row, tile or level out of range
    // stops the program.
    uint8_t tileAtColumn(uint64_t column, uint64_t row) const;
    void setTile(uint8_t tile, uint64_t column, uint64_t row);

    // Inserts a copy of the current level after the last level in use and
    // makes it current; false (nothing changed) at 99 levels or 200 slots.
    bool duplicateLevel();
    // Deletes the current level; false (nothing changed) when it is the only one.
    bool removeLevel();

    // The bytes to save: the author and the pills checked, the header
    // rewritten with the clock's time, "Cust" and zeros. The document's own
    // buffer is not changed.
    std::optional<std::vector<uint8_t>> serializedData(EditorError* error) const;

    // The clock serializedData stamps with; the system clock by default.
    void setClock(Clock clock) { clock_ = std::move(clock); }

    // The header's time stamp for `unixSeconds`: seconds since 1904 as u32,
    // truncated, 0 before 1904 and saturating at 0xFFFFFFFF.
    static uint32_t classicSeconds(double unixSeconds);

  private:
    MazzleLevelDocument() = default;
    // Offset of a cell of the current level; stops on a broken precondition.
    size_t cellOffset(uint64_t column, uint64_t row, const char* condition, bool inRange) const;
    // True while the buffer holds the header and every level in use.
    bool holdsLevelsInUse() const;

    std::vector<uint8_t> data_;
    uint64_t level_ = 0;
    std::string author_;
    Clock clock_;
};
