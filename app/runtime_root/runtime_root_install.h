// The caches base folder shared by every process of the user: its lock, the
// leftovers of unpacks that never ended, and moving a finished unpack into
// place.
#pragma once

#include <QString>
#include <string>

// An exclusive lock of the base folder, released when the scope ends.
// Blocking waits for a process unpacking now; non-blocking gives up at once.
class BaseLock {
  public:
    enum Wait { kBlocking, kNonBlocking };
    BaseLock(int baseFd, Wait wait);
    ~BaseLock();
    BaseLock(const BaseLock&) = delete;
    BaseLock& operator=(const BaseLock&) = delete;
    bool held() const { return held_; }

  private:
    int fd_;
    bool held_ = false;
};

// True when "<baseFd>/<digest>/.complete" reads exactly `digest`.
bool runtime_marker_matches(int baseFd, const std::string& digest);

// Removes the ".unpack-*" and ".stale-*" folders a killed or crashed process
// left in the base folder, never following a link (a link is removed as
// itself). Only with the base folder's lock held: every unpack in progress
// holds it, so whatever is found is abandoned.
void remove_unpack_leftovers(int baseFd);

// Moves the finished unpack `from` (a folder in `baseFd` holding its marker)
// to `digest`, with the base folder's lock held: a destination whose marker
// already matches is answered as it is (another process won); a missing one
// is filled; one whose marker is missing or differs is renamed aside to a
// fresh ".stale-XXXXXX", replaced, and then removed.
bool install_unpacked(int baseFd, const std::string& basePath, const std::string& from,
                      const std::string& digest, QString* error);
