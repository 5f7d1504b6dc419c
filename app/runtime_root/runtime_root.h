// The runtime root: the game's data archive "GameAssets.zip" of the bundle,
// checked against the bundle's "MazzleAssetSHA256" and unpacked once per
// digest into the user's caches folder as "<digest>/Runtime", beside a
// ".complete" marker holding the digest. Every later launch with the same
// archive reuses that copy.
#pragma once

#include <QString>

class Bundle;

// How the application names an archive it cannot take.
inline constexpr const char* kInvalidArchive = "arquivo inválido";

// The runtime root's path, or an empty string. `error` is left empty when the
// archive is missing; otherwise it describes the failure: kInvalidArchive,
// the archive's path on a whole line (kWholeLineIndent) and what is wrong
// with its digest value when that value is missing, malformed or disagrees,
// else the failure itself (a refused archive entry is named).
QString classic_runtime_root(const Bundle& bundle, QString* error);

// The archive's SHA-256 as 64 lowercase hexadecimal digits.
QString asset_digest(const QByteArray& archive);
