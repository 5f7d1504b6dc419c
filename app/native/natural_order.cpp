#include "app/native/natural_order.h"

namespace {

bool is_digit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The digit run starting at `at`, with its leading zeros skipped: [first, end).
struct DigitRun {
    qsizetype first;
    qsizetype end;
};

DigitRun digit_run(const QString& text, qsizetype at) {
    qsizetype end = at;
    while (end < text.size() && is_digit(text[end])) ++end;
    qsizetype first = at;
    while (first + 1 < end && text[first] == QLatin1Char('0')) ++first;
    return {first, end};
}

int sign(qsizetype value) {
    return value < 0 ? -1 : value > 0 ? 1 : 0;
}

// Compares two digit runs by value: the longer run (without leading zeros)
// is larger, equal lengths compare digit by digit.
int compare_values(const QString& a, DigitRun ra, const QString& b, DigitRun rb) {
    const qsizetype lengthA = ra.end - ra.first;
    const qsizetype lengthB = rb.end - rb.first;
    if (lengthA != lengthB) return sign(lengthA - lengthB);
    for (qsizetype i = 0; i < lengthA; ++i) {
        const int difference = a[ra.first + i].unicode() - b[rb.first + i].unicode();
        if (difference != 0) return sign(difference);
    }
    return 0;
}

// The comparison without the final tie-break: names that differ only in
// case or in leading zeros compare equal here.
int compare_folded(const QString& a, const QString& b) {
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (is_digit(a[i]) && is_digit(b[j])) {
            const DigitRun ra = digit_run(a, i);
            const DigitRun rb = digit_run(b, j);
            if (const int byValue = compare_values(a, ra, b, rb); byValue != 0) return byValue;
            i = ra.end;
            j = rb.end;
            continue;
        }
        const int difference = a[i].toCaseFolded().unicode() - b[j].toCaseFolded().unicode();
        if (difference != 0) return sign(difference);
        ++i;
        ++j;
    }
    return sign((a.size() - i) - (b.size() - j));
}

}  // namespace

int natural_compare(const QString& a, const QString& b) {
    const QString composedA = a.normalized(QString::NormalizationForm_C);
    const QString composedB = b.normalized(QString::NormalizationForm_C);
    if (const int folded = compare_folded(composedA, composedB); folded != 0) return folded;
    const QByteArray bytesA = a.toUtf8();
    const QByteArray bytesB = b.toUtf8();
    return sign(static_cast<qsizetype>(bytesA.compare(bytesB)));
}
