/*
 * Pairs each line of one list with a line of another so that the pairs form a longest common
 * subsequence. matchLines gives every distinct line text a small number, pairs the lines both
 * lists share at their start and end, and hands the rest to Matcher only when that rectangle is
 * small enough. Matcher writes its pairs into the same partner list. It splits its range of `a` in
 * the middle and finds the best split point in `b` from a forward and a backward row of common
 * lengths. It then recurses on both halves, so its memory stays two rows long.
 */
#include "text/linematch.h"

#include "text/strops.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace {

/// Above this many pairs of lines to compare, a stretch is taken as having nothing in common.
constexpr qint64 kMaxComparisons = qint64(64) * 1024 * 1024;

/// Hirschberg's longest common subsequence over line numbers: two rows of lengths at a time.
class Matcher
{
public:
    // Both rows are sized once for the whole of `b`: every call uses only its first b1 - b0 + 1
    // entries. Recursive calls may therefore reuse and overwrite them.
    Matcher(const std::vector<int> &a, const std::vector<int> &b, QList<qsizetype> &partner)
        : m_a(a), m_b(b), m_partner(partner), m_forward(b.size() + 1), m_backward(b.size() + 1)
    {}

    void match(qsizetype a0, qsizetype a1, qsizetype b0, qsizetype b1)
    {
        while (a0 < a1 && b0 < b1 && m_a[a0] == m_b[b0])
            m_partner[a0++] = b0++;
        // Trimming a shared start and end shortens each recursive call and often ends it before
        // any rows are computed.
        while (a0 < a1 && b0 < b1 && m_a[a1 - 1] == m_b[b1 - 1])
            m_partner[--a1] = --b1;
        if (a0 == a1 || b0 == b1)
            return;
        // A single line of `a` can add at most one pair, so the first equal line of `b` gives a
        // longest subsequence.
        if (a1 - a0 == 1) {
            for (qsizetype j = b0; j < b1; ++j) {
                if (m_b[j] == m_a[a0]) {
                    m_partner[a0] = j;
                    return;
                }
            }
            return;
        }
        // For example, a0 = 0 and a1 = 5 give mid = 2. The forward row covers a[0, 2) and the
        // backward row covers a[2, 5).
        const qsizetype mid = a0 + (a1 - a0) / 2;
        forwardRow(a0, mid, b0, b1);
        backwardRow(mid, a1, b0, b1);
        qsizetype best = b0;
        qsizetype bestLength = -1;
        // A split at j pairs the upper half within b[b0, j) and the lower half within b[j, b1), so
        // the sum is the best length that split allows. The strict > keeps the smallest j among
        // ties, and the start at -1 makes sure j = b0 is always taken first.
        for (qsizetype j = b0; j <= b1; ++j) {
            const qsizetype length = m_forward[j - b0] + m_backward[j - b0];
            if (length > bestLength) {
                bestLength = length;
                best = j;
            }
        }
        // best is fixed before either call, because both calls overwrite the rows it was read
        // from.
        match(a0, mid, b0, best);
        match(mid, a1, best, b1);
    }

private:
    /// m_forward[j - b0]: the common length of a[a0, a1) and b[b0, j).
    void forwardRow(qsizetype a0, qsizetype a1, qsizetype b0, qsizetype b1)
    {
        // One row of the longest-common-subsequence table at a time, left to right. `diagonal`
        // holds the previous row's value at column j before it is overwritten. For a = "x" and b =
        // "yx", the row ends as 0, 0, 1.
        std::fill(m_forward.begin(), m_forward.begin() + (b1 - b0 + 1), 0);
        for (qsizetype i = a0; i < a1; ++i) {
            qsizetype diagonal = 0;
            for (qsizetype j = b0; j < b1; ++j) {
                const qsizetype above = m_forward[j - b0 + 1];
                m_forward[j - b0 + 1] = m_a[i] == m_b[j] ? diagonal + 1
                                                         : std::max(above, m_forward[j - b0]);
                diagonal = above;
            }
        }
    }
    /// m_backward[j - b0]: the common length of a[a0, a1) and b[j, b1).
    void backwardRow(qsizetype a0, qsizetype a1, qsizetype b0, qsizetype b1)
    {
        // Mirror of forwardRow, filled right to left so that entry j - b0 covers the suffix b[j,
        // b1). Entry b1 - b0 stays 0.
        std::fill(m_backward.begin(), m_backward.begin() + (b1 - b0 + 1), 0);
        for (qsizetype i = a1 - 1; i >= a0; --i) {
            qsizetype diagonal = 0;
            for (qsizetype j = b1 - 1; j >= b0; --j) {
                const qsizetype below = m_backward[j - b0];
                m_backward[j - b0] = m_a[i] == m_b[j] ? diagonal + 1
                                                      : std::max(below, m_backward[j - b0 + 1]);
                diagonal = below;
            }
        }
    }

    const std::vector<int> &m_a;
    const std::vector<int> &m_b;
    QList<qsizetype> &m_partner;
    std::vector<qsizetype> m_forward;
    std::vector<qsizetype> m_backward;
};

} // namespace

QList<qsizetype> matchLines(const QList<QStringView> &a, const QList<QStringView> &b)
{
    // Lines become numbers, equal lines the same number, so that comparing is cheap.
    QHash<QStringView, int> numbers;
    // Both lists are numbered through the same hash, so equal text in `a` and `b` gets the same
    // number. The keys are views into the caller's lines.
    const auto numbered = [&numbers](const QList<QStringView> &lines) {
        std::vector<int> result;
        result.reserve(lines.size());
        for (QStringView line : lines) {
            // Only trailing characters up to U+0020 are dropped, so a change in indentation still
            // makes lines differ.
            const QStringView key = withoutTrailingBlanks(line);
            auto it = numbers.constFind(key);
            if (it == numbers.cend())
                it = numbers.insert(key, int(numbers.size()));
            result.push_back(it.value());
        }
        return result;
    };
    const std::vector<int> an = numbered(a);
    const std::vector<int> bn = numbered(b);
    // Lines left unpaired keep -1.
    QList<qsizetype> partner(a.size(), -1);
    qsizetype a0 = 0, a1 = a.size(), b0 = 0, b1 = b.size();
    // The shared start and end are trimmed before the size check, so a long text with a small
    // change in the middle still gets compared.
    while (a0 < a1 && b0 < b1 && an[a0] == bn[b0])
        partner[a0++] = b0++;
    while (a0 < a1 && b0 < b1 && an[a1 - 1] == bn[b1 - 1])
        partner[--a1] = --b1;
    // For example, 8192 × 8192 remaining lines equals the limit and is compared. At 8193 × 8192,
    // only the trimmed start and end keep their pairs.
    if (qint64(a1 - a0) * qint64(b1 - b0) <= kMaxComparisons)
        Matcher(an, bn, partner).match(a0, a1, b0, b1);
    return partner;
}

QList<QStringView> lineViews(const QStringList &lines)
{
    QList<QStringView> views;
    views.reserve(lines.size());
    for (const QString &line : lines)
        views.append(line);
    return views;
}
