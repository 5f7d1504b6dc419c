// Unpacks a zip archive held in memory into a folder, restoring resource
// forks and Finder information from the companions macOS puts under
// "__MACOSX/": "__MACOSX/<path>/._<name>" becomes the sidecar "._<name>"
// beside "<path>/<name>". Every entry is written by this code relative to the
// target folder's descriptor, created exclusively and never through a link,
// so nothing can land outside the target. Only regular files and folders are
// accepted, at most 64 path components deep.
#pragma once

#include <QByteArray>
#include <QString>

// Unpacks `archive` into the empty folder `targetFd`. False with `error`
// naming the refused entry (or the damage) on the first problem; what was
// written so far stays for the caller to remove.
bool extract_zip(const QByteArray& archive, int targetFd, QString* error);
