/*
 * Builds a line-by-line diff of two records from the pairing that matchLines gives, then lists the
 * record numbers whose values differ. Each unmatched line is held in a buffer until the next
 * common line or the end of the records. At that point flush turns the buffered stretch into
 * changed, removed and added entries, so the result follows the order of the new record.
 */
#include "base/recorddiff.h"

#include "text/linematch.h"

#include <QStringView>

#include <algorithm>

using namespace Qt::StringLiterals;

RecordDiff diffRecords(const QStringList &before, const QStringList &after)
{
    const QList<qsizetype> partner = matchLines(lineViews(before), lineViews(after));
    RecordDiff diff;
    QStringList removed;
    QStringList added;
    // Pairs buffered lines by position. With 3 removed and 1 added, the first of each make one
    // Changed entry and the other two become Removed, so changed grows by 1 and removed by 2. Both
    // buffers are emptied for the next stretch.
    const auto flush = [&] {
        const qsizetype paired = std::min(removed.size(), added.size());
        for (qsizetype k = 0; k < paired; ++k)
            diff.lines.append({RecordLineChange::Kind::Changed, removed.at(k), added.at(k)});
        for (qsizetype k = paired; k < removed.size(); ++k)
            diff.lines.append({RecordLineChange::Kind::Removed, removed.at(k), QString()});
        for (qsizetype k = paired; k < added.size(); ++k)
            diff.lines.append({RecordLineChange::Kind::Added, QString(), added.at(k)});
        diff.changed += paired;
        diff.removed += removed.size() - paired;
        diff.added += added.size() - paired;
        removed.clear();
        added.clear();
    };
    qsizetype j = 0;
    for (qsizetype i = 0; i < before.size(); ++i) {
        if (partner.at(i) < 0) {
            removed.append(before.at(i));
            continue;
        }
        // The after lines skipped before this common line are added ones. Flushing them before the
        // Same entry keeps each stretch ahead of the common line that closes it.
        while (j < partner.at(i))
            added.append(after.at(j++));
        flush();
        diff.lines.append({RecordLineChange::Kind::Same, before.at(i), after.at(j)});
        ++j;
    }
    while (j < after.size())
        added.append(after.at(j++));
    flush();

    for (const ComparedNumber &number : compareLoreNumbers(
             loreNumbers(before), loreNumbers(after), u"прежняя запись"_s, u"новая запись"_s)) {
        if (number.left == number.right)
            continue;
        // Right is the new record, so a value the comparison favours on the right counts as
        // Better.
        const NumberTrend trend = number.favours == Favours::Right ? NumberTrend::Better
            : number.favours == Favours::Left                      ? NumberTrend::Worse
                                                                   : NumberTrend::Neither;
        diff.numbers.append({number, trend});
    }
    return diff;
}
