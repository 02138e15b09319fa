/*
 * Picks one of three Russian word forms from the last two digits of a count.
 */
#include "text/plural.h"

QStringView russianPlural(qsizetype count, QStringView one, QStringView few, QStringView many)
{
    // The sign is dropped, so -21 takes `one`.
    const qsizetype lastTwo = (count < 0 ? -count : count) % 100;
    const qsizetype last = lastTwo % 10;
    // 111 leaves 11 here and takes `many`, although its last digit is 1.
    if (lastTwo >= 11 && lastTwo <= 14)
        return many;
    if (last == 1)
        return one;
    if (last >= 2 && last <= 4)
        return few;
    return many;
}

QString countedText(qsizetype count, QStringView one, QStringView few, QStringView many)
{
    return QString::number(count) + u' ' + russianPlural(count, one, few, many).toString();
}
