/*
 * Validates a level file's bytes into a document, then edits its cells and levels in place and
 * serializes a copy for saving. All methods share data_ (the whole file), level_ (the current
 * level) and author_. Because setData and setLevel bypass validation, count() reads the buffer
 * defensively and holdsLevelsInUse() guards every edit and save. Edits check all their refusals
 * before changing anything, and serializedData never touches data_.
 */
#include "panels/macos_level_editor/level_document.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "panels/macos_level_editor/editor_precondition.h"
#include "panels/macos_level_editor/level_file.h"
#include "platform/mac_roman.h"

namespace {

using namespace level_file;

// 1904-01-01 to 1970-01-01.
constexpr double kClassicEpochOffset = 2082844800.0;

// Sets *error only when a pointer is given, and returns a default Result: a null pointer or an
// empty optional.
template <typename Result>
Result refuse(EditorError* error, std::string message) {
    if (error != nullptr) *error = editorError(std::move(message));
    return Result{};
}

// Fractional seconds since the system clock's epoch, which is Unix time.
double system_seconds() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// The header's author bytes as UTF-8; empty when they do not decode.
std::string decode_author(const uint8_t* bytes, size_t length) {
    // The caller caps length at kAuthorCapacity, so this leaves four UTF-8 bytes per source byte
    // plus one.
    char text[kAuthorCapacity * 4 + 1];
    size_t textLength = 0;
    // A failed decode gives an empty author, and the document is still made.
    if (mac_roman_to_utf8(bytes, length, text, sizeof text, &textLength) != kMacRomanOk) return {};
    return std::string(text, textLength);
}

}  // namespace

std::unique_ptr<MazzleLevelDocument> MazzleLevelDocument::initWithData(std::span<const uint8_t> bytes,
                                                                       EditorError* error) {
    using Result = std::unique_ptr<MazzleLevelDocument>;
    const uint8_t* p = bytes.data();
    // A default span has a null pointer, so it counts as length 0 and fails the minimum length.
    const size_t length = p == nullptr ? 0 : bytes.size();
    // The body must be whole slots: 648 bytes (48 + 2 × 300) passes the modulo test, while 649
    // does not.
    if (length < kMinLength || (length - kHeaderLength) % kSlotLength != 0 || length > kMaxLength) {
        return refuse<Result>(error, editor_messages::kInvalidFile);
    }
    const uint16_t levelCount = documentWord(p, kLevelCountOffset);
    // Spare slots may follow the levels, but every counted level must exist: a count of 3 needs
    // 948 bytes, so a 648-byte file is refused.
    if (levelCount == 0 || levelCount > kMaxLevels || length < slot_offset(levelCount)) {
        return refuse<Result>(error, editor_messages::kInvalidFile);
    }
    const uint8_t* tilesEnd = p + slot_offset(levelCount);
    // Only the slots of levels in use are checked; spare slots may hold any byte.
    if (std::any_of(p + kHeaderLength, tilesEnd, [](uint8_t tile) { return tile > kHighestTile; })) {
        return refuse<Result>(error, editor_messages::kUnknownPiece);
    }
    const uint8_t authorLength = p[kAuthorLengthOffset];
    // Bytes of the author area past authorLength are ignored here and zeroed on save.
    if (authorLength > kAuthorCapacity) return refuse<Result>(error, editor_messages::kInvalidAuthor);

    Result document(new MazzleLevelDocument());
    document->data_.assign(p, p + length);
    document->author_ = decode_author(p + kAuthorTextOffset, authorLength);
    return document;
}

uint64_t MazzleLevelDocument::count() const {
    // A buffer from setData shorter than the count word reads as 0 levels instead of being read
    // past its end.
    return data_.size() < kLevelCountOffset + 2 ? 0 : documentWord(data_.data(), kLevelCountOffset);
}

bool MazzleLevelDocument::holdsLevelsInUse() const {
    const uint64_t levels = count();
    // With 2 levels this needs at least slot_offset(2) = 648 bytes.
    return levels >= 1 && data_.size() >= slot_offset(levels);
}

size_t MazzleLevelDocument::cellOffset(uint64_t column, uint64_t row, const char* condition,
                                       bool inRange) const {
    // inRange folds in setTile's tile check; the condition text is what gets printed.
    MAZZLE_EDITOR_REQUIRE(inRange && column < kColumns && row < kRows && level_ < count(), condition);
    // For level 1, column 3, row 2: 48 + 300 + 20 × 2 + 3 = 391.
    const size_t offset = slot_offset(level_) + kColumns * row + column;
    // A buffer replaced through setData that lacks its levels is the
    // caller's fault too; it must never be read past its end.
    MAZZLE_EDITOR_REQUIRE(offset < data_.size(), "the current level lies inside the file's bytes");
    return offset;
}

uint8_t MazzleLevelDocument::tileAtColumn(uint64_t column, uint64_t row) const {
    return data_[cellOffset(column, row, "x<20 && y<15 && self.level<self.count", true)];
}

void MazzleLevelDocument::setTile(uint8_t tile, uint64_t column, uint64_t row) {
    data_[cellOffset(column, row, "x<20 && y<15 && tile<=80 && self.level<self.count",
                     tile <= kHighestTile)] = tile;
}

bool MazzleLevelDocument::duplicateLevel() {
    const uint64_t levels = count();
    // Every refusal is checked before anything is inserted, so a false leaves data_ and level_
    // unchanged.
    if (levels >= kMaxLevels || data_.size() + kSlotLength > kMaxLength) return false;
    // level_ can be out of range through setLevel.
    if (level_ >= levels || !holdsLevelsInUse()) return false;
    const auto source = data_.begin() + static_cast<ptrdiff_t>(slot_offset(level_));
    // The slot is copied first because the insert may reallocate and invalidate `source`.
    const std::vector<uint8_t> copy(source, source + kSlotLength);
    // The copy goes in right after the last level in use, so spare slots move back one slot. For
    // example, with 2 levels it goes in at 648, the count becomes 3 and level_ becomes 2.
    data_.insert(data_.begin() + static_cast<ptrdiff_t>(slot_offset(levels)), copy.begin(), copy.end());
    documentPut(data_.data(), kLevelCountOffset, static_cast<uint16_t>(levels + 1));
    level_ = levels;
    return true;
}

bool MazzleLevelDocument::removeLevel() {
    const uint64_t levels = count();
    if (levels < 2 || level_ >= levels || !holdsLevelsInUse()) return false;
    const auto slot = data_.begin() + static_cast<ptrdiff_t>(slot_offset(level_));
    // Later levels and spare slots move forward by one slot.
    data_.erase(slot, slot + kSlotLength);
    documentPut(data_.data(), kLevelCountOffset, static_cast<uint16_t>(levels - 1));
    // Removing the last of 3 levels (level 2) makes level 1 current; removing level 0 keeps 0,
    // which is now the old level 1.
    level_ = std::min(level_, levels - 2);
    return true;
}

uint32_t MazzleLevelDocument::classicSeconds(double unixSeconds) {
    // Unix 0 becomes 2082844800.
    const double classic = unixSeconds + kClassicEpochOffset;
    // NaN fails every comparison, so it lands here as well.
    if (!(classic > 0)) return 0;  // before 1904, or not a number
    if (classic >= 4294967296.0) return 0xFFFFFFFFu;
    return static_cast<uint32_t>(classic);
}

std::optional<std::vector<uint8_t>> MazzleLevelDocument::serializedData(EditorError* error) const {
    using Result = std::optional<std::vector<uint8_t>>;
    uint8_t author[kAuthorCapacity];
    size_t authorLength = 0;
    // The author must encode into 32 Mac Roman bytes, or the save is refused.
    if (mac_roman_from_utf8(author_.data(), author_.size(), author, sizeof author, &authorLength) !=
        kMacRomanOk) {
        return refuse<Result>(error, editor_messages::kAuthorNotMacRoman);
    }
    // Only a buffer replaced through setData can lack its levels; saving it
    // would write a file the game cannot read.
    if (!holdsLevelsInUse()) return refuse<Result>(error, editor_messages::kInvalidFile);
    const uint64_t levels = count();
    // Every level in use needs at least one pill tile. The message names the first failing level,
    // counting from 1.
    for (uint64_t level = 0; level < levels; ++level) {
        const uint8_t* slot = data_.data() + slot_offset(level);
        if (std::none_of(slot, slot + kSlotLength, is_pill)) {
            char message[128];
            std::snprintf(message, sizeof message, editor_messages::kMissingPill,
                          static_cast<unsigned long>(level + 1));
            return refuse<Result>(error, message);
        }
    }

    // A copy, so the method stays const and the document keeps its own header.
    std::vector<uint8_t> bytes = data_;
    const uint32_t stamp = classicSeconds(clock_ ? clock_() : system_seconds());
    // Big-endian: the high 16 bits go to offset 0 and the low 16 bits to offset 2.
    documentPut(bytes.data(), kModifiedOffset, static_cast<uint16_t>(stamp >> 16));
    documentPut(bytes.data(), kModifiedOffset + 2, static_cast<uint16_t>(stamp));
    // Clears the author length and text area (offsets 6 to 39), so no leftover characters of a
    // longer earlier author stay behind.
    std::fill(bytes.begin() + kAuthorLengthOffset, bytes.begin() + kFileTagOffset, uint8_t{0});
    bytes[kAuthorLengthOffset] = static_cast<uint8_t>(authorLength);
    std::memcpy(bytes.data() + kAuthorTextOffset, author, authorLength);
    std::memcpy(bytes.data() + kFileTagOffset, kFileTag, sizeof kFileTag);
    // Zeros the rest of the header after the tag, offsets 44 to 47.
    std::fill(bytes.begin() + kFileTagOffset + 4, bytes.begin() + kHeaderLength, uint8_t{0});
    return bytes;
}
