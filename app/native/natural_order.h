// The order of file names in the host's listings (the Music folder, the
// "Levels" folder), as a file browser shows them: canonical composition
// first, letters without regard to case, runs of digits by their value
// (a2 before a10), and the raw text last so that no two different names
// compare equal and the order is total.
#pragma once

#include <QString>

// Negative, zero or positive as `a` sorts before, with or after `b`; zero
// only for identical texts.
int natural_compare(const QString& a, const QString& b);

inline bool natural_less(const QString& a, const QString& b) {
    return natural_compare(a, b) < 0;
}
