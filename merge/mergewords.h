#pragma once

// What the window shows and says of a merge of bases, in words.

#include "merge/basemerge.h"

#include <QString>

/// «Объединено: 120 новых, 14 обновлено, 3 конфликта оставлены как у вас» (proper plurals;
/// a part that counts nothing is left out; «Объединено: ничего не изменилось» when none).
QString mergeSummary(const MergeResult &result);
/// The preview's totals in words, as they are spoken when it opens: «Новых у них: 120,
/// изменено у них: 14, изменено только у вас: 2, конфликтов: 3, удалено у них: 1,
/// повторов: 0; одинаковых: 9800».
QString mergeTotalsText(const MergeTotals &totals);
/// The group's heading in the preview: «Новые у них», «Изменены у них», «Изменены только у
/// вас (оставлены)», «Конфликты», «Удалены у них», «Повторяются».
QString mergeGroupTitle(MergeGroup group);
/// A choice in words: «Взять их», «Оставить мою», «Взять объединённую», «Удалить».
QString mergeChoiceText(MergeChoice choice);
