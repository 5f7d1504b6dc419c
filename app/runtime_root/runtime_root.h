// The runtime root: the game's data archive "GameAssets.zip" of the bundle,
// checked against the bundle's "MazzleAssetSHA256" and unpacked once per
// digest into the user's caches folder as "<digest>/Runtime", beside a
// ".complete" marker holding the digest. Every later launch with the same
// archive reuses that copy.
#pragma once

#include <QString>

class Bundle;

// The runtime root's path, or an empty string. `error` is left empty when the
// archive or its digest is missing, malformed or disagrees; otherwise it
// describes the failure (a refused archive entry is named).
QString classic_runtime_root(const Bundle& bundle, QString* error);

// The archive's SHA-256 as 64 lowercase hexadecimal digits.
QString asset_digest(const QByteArray& archive);
