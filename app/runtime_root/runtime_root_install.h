// Moving a finished unpack into place beside other processes doing the same.
#pragma once

#include <QString>
#include <string>

// True when "<baseFd>/<digest>/.complete" reads exactly `digest`.
bool runtime_marker_matches(int baseFd, const std::string& digest);

// Moves the finished unpack `from` (a folder in `baseFd` holding its marker)
// to `digest`. Under an exclusive lock of the base folder: a destination whose
// marker already matches is answered as it is (another process won); a
// missing one is filled; one whose marker is missing or differs is renamed
// aside to a fresh ".stale-XXXXXX", replaced, and then removed.
bool install_unpacked(int baseFd, const std::string& basePath, const std::string& from,
                      const std::string& digest, QString* error);
