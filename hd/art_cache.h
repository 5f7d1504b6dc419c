// The scene's raster cache of item tiles and figure appearances: a fixed
// table of cell images, each filed under the inputs its painter reads, with a
// bound on entries and bytes and the least recently used entry evicted first.
#pragma once

#include <QImage>
#include <array>
#include <cstdint>

// What a cached cell shows: the painter it comes from and the values that
// painter reads, nothing more, so equal pictures share one entry.
struct HDArtKey {
    enum Kind : int32_t { kNone, kTile, kPopup, kBonus, kPlayer, kPlayerDeath, kGhost, kBlank };
    Kind kind = kNone;
    int32_t a = 0, b = 0, c = 0, d = 0;
    bool operator==(const HDArtKey&) const = default;
};

class HDArtCache {
  public:
    static constexpr int kCapacity = 128;
    // About 150 cells at the largest raster scale, far more than a frame uses.
    static constexpr int64_t kMaxBytes = 16 * 1024 * 1024;

    // The image under `key`, counted as used now; null on a miss.
    const QImage* find(const HDArtKey& key);
    // Files the image under `key`, evicting the least recently used entries
    // while the table is full or over its byte budget.
    const QImage& insert(const HDArtKey& key, QImage image);
    void clear();

    // For the tests: lookups that do not count as use.
    const QImage* peek(const HDArtKey& key) const;
    int size() const { return count_; }
    int64_t bytes() const { return bytes_; }
    template <typename Visit>
    void forEach(Visit visit) const {
        for (int i = 0; i < count_; ++i) visit(entries_[size_t(i)].key, entries_[size_t(i)].image);
    }

  private:
    struct Entry {
        HDArtKey key;
        QImage image;
        uint64_t lastUse = 0;
    };
    int indexOf(const HDArtKey& key) const;
    void evictLeastRecent();

    std::array<Entry, kCapacity> entries_{};
    int count_ = 0;
    int64_t bytes_ = 0;
    uint64_t clock_ = 0;
};
