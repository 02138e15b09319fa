/*
 * Turns a merge's counts into the Russian words the window shows and speaks: the summary after
 * writing, the preview's totals, and the headings of groups and choices. Counted phrases take
 * their plural form from countedText. Each switch gives an empty string only for a value that none
 * of its cases names.
 */
#include "merge/mergewords.h"

#include "text/plural.h"

#include <QStringList>

using namespace Qt::StringLiterals;

QString mergeSummary(const MergeResult &result)
{
    // Parts are gathered in a fixed order (added, updated, deleted, kept conflicts) and joined
    // with commas. A zero count adds no part, so all four at zero give the «ничего не изменилось»
    // line. The three forms passed are for one, a few and many: 14 takes «обновлено», 3 takes
    // «конфликта оставлены».
    QStringList parts;
    if (result.added > 0)
        parts.append(countedText(result.added, u"новый", u"новых", u"новых"));
    if (result.updated > 0)
        parts.append(countedText(result.updated, u"обновлён", u"обновлены", u"обновлено"));
    if (result.deleted > 0)
        parts.append(countedText(result.deleted, u"удалён", u"удалены", u"удалено"));
    if (result.keptConflicts > 0)
        parts.append(countedText(result.keptConflicts, u"конфликт оставлен как у вас",
                                 u"конфликта оставлены как у вас",
                                 u"конфликтов оставлено как у вас"));
    if (parts.isEmpty())
        return u"Объединено: ничего не изменилось"_s;
    return u"Объединено: "_s + parts.join(u", "_s);
}

QString mergeTotalsText(const MergeTotals &totals)
{
    // Every group the preview offers is told, a zero too, so that the player hears that there
    // is none; of the items only counted, those that are there.
    const auto part = [](QStringView words, int count) {
        return words.toString() + u": "_s + QString::number(count);
    };
    const QStringList offered = {
        part(u"Новых у них", totals.added),
        part(u"изменено у них", totals.changedByThem),
        part(u"изменено только у вас", totals.changedByMe),
        part(u"конфликтов", totals.conflicts),
        part(u"удалено у них", totals.deletedByThem),
        part(u"повторов", totals.duplicates),
    };
    // The identical count always opens the second list, even at zero, while the three after it
    // join only above zero. So all-zero totals end in «; одинаковых: 0».
    QStringList counted = {part(u"одинаковых", totals.identical)};
    if (totals.mineOnly > 0)
        counted.append(part(u"есть только у вас", totals.mineOnly));
    if (totals.deletedByMe > 0)
        counted.append(part(u"удалено у вас", totals.deletedByMe));
    if (totals.declinedBefore > 0)
        counted.append(part(u"отклонено раньше", totals.declinedBefore));
    // A semicolon sets the offered groups apart from the counted ones, which are joined by commas
    // within each list.
    return offered.join(u", "_s) + u"; "_s + counted.join(u", "_s);
}

QString mergeGroupTitle(MergeGroup group)
{
    switch (group) {
    case MergeGroup::New: return u"Новые у них"_s;
    case MergeGroup::ChangedByThem: return u"Изменены у них"_s;
    case MergeGroup::ChangedByMe: return u"Изменены только у вас (оставлены)"_s;
    case MergeGroup::Conflict: return u"Конфликты"_s;
    case MergeGroup::DeletedByThem: return u"Удалены у них"_s;
    case MergeGroup::Duplicate: return u"Повторяются"_s;
    }
    // Reached only by a value outside the enumeration, which then gets an empty heading.
    return QString();
}

QString mergeChoiceText(MergeChoice choice)
{
    switch (choice) {
    case MergeChoice::KeepMine: return u"Оставить мою"_s;
    case MergeChoice::TakeTheirs: return u"Взять их"_s;
    case MergeChoice::TakeMerged: return u"Взять объединённую"_s;
    case MergeChoice::Delete: return u"Удалить"_s;
    }
    return QString();
}
