/*
 * Keeps a least-recently-used cache of images in a fixed array whose used entries stay packed at
 * the front, found by a linear search up to count_. Every find and insert stamps the entry with
 * the next value of a shared clock, and eviction removes the entry with the smallest stamp. bytes_
 * tracks the sum of the stored images' sizes, so insert can evict until both the entry limit and
 * the byte budget leave room.
 */
#include "hd/art_cache.h"

#include <utility>

int HDArtCache::indexOf(const HDArtKey& key) const {
    for (int i = 0; i < count_; ++i)
        if (entries_[size_t(i)].key == key) return i;
    return -1;
}

const QImage* HDArtCache::find(const HDArtKey& key) {
    const int i = indexOf(key);
    if (i < 0) return nullptr;
    entries_[size_t(i)].lastUse = ++clock_;
    return &entries_[size_t(i)].image;
}

const QImage* HDArtCache::peek(const HDArtKey& key) const {
    const int i = indexOf(key);
    return i < 0 ? nullptr : &entries_[size_t(i)].image;
}

const QImage& HDArtCache::insert(const HDArtKey& key, QImage image) {
    const int found = indexOf(key);
    if (found >= 0) {
        Entry& entry = entries_[size_t(found)];
        // A replacement only adjusts the byte total by the size difference and evicts nothing, so
        // a larger image can leave bytes_ above kMaxBytes.
        bytes_ += image.sizeInBytes() - entry.image.sizeInBytes();
        entry.image = std::move(image);
        entry.lastUse = ++clock_;
        return entry.image;
    }
    const int64_t size = image.sizeInBytes();
    while (count_ > 0 && (count_ == kCapacity || bytes_ + size > kMaxBytes)) evictLeastRecent();
    Entry& entry = entries_[size_t(count_++)];
    entry = Entry{key, std::move(image), ++clock_};
    bytes_ += size;
    return entry.image;
}

void HDArtCache::evictLeastRecent() {
    int oldest = 0;
    for (int i = 1; i < count_; ++i)
        if (entries_[size_t(i)].lastUse < entries_[size_t(oldest)].lastUse) oldest = i;
    bytes_ -= entries_[size_t(oldest)].image.sizeInBytes();
    // The last entry fills the hole, so the used entries stay at the front.
    entries_[size_t(oldest)] = std::move(entries_[size_t(count_ - 1)]);
    // Resets the vacated slot past count_ to a default entry, as clear does for every used slot.
    entries_[size_t(count_ - 1)] = Entry{};
    --count_;
}

void HDArtCache::clear() {
    for (int i = 0; i < count_; ++i) entries_[size_t(i)] = Entry{};
    count_ = 0;
    bytes_ = 0;
}
