/*
 * Builds the Russian sentences a screen reader speaks after commands, each from a count or a file
 * path. Counts are worded by countedText from three noun forms. Several sentences use a fixed
 * phrase instead when the count is zero.
 */
#include "list/outcomewords.h"

#include "text/plural.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

QString lineCountText(qsizetype count)
{
    // The three forms go in the order that fits 1, 3 and 12, as in "1 строка", "3 строки", "12
    // строк".
    return countedText(count, u"строка", u"строки", u"строк");
}

QString itemCountText(qsizetype count)
{
    return countedText(count, u"предмет", u"предмета", u"предметов");
}

QString listCountSpoken(qsizetype count)
{
    // The number stands bare after the colon, so unlike itemCountText it needs no plural form.
    return count == 0 ? u"Список пуст"_s : u"Предметов в списке: "_s + QString::number(count);
}

QString foundSpoken(qsizetype count)
{
    return count == 0 ? u"Ничего не найдено"_s : u"Найдено: "_s + itemCountText(count);
}

QString historyMoveSpoken(QStringView done, const QString &command, qsizetype countBefore,
                          qsizetype countAfter)
{
    return u"%1: %2, %3 → %4"_s.arg(done, command, itemCountText(countBefore),
                                    itemCountText(countAfter));
}

QString packetSpoken(qsizetype lines)
{
    return u"Пакет в буфере обмена: "_s + lineCountText(lines);
}

QString copiedSpoken(qsizetype lines)
{
    return lines == 0 ? u"Нечего копировать"_s
                      : u"Скопировано в буфер обмена: "_s + lineCountText(lines);
}

QString baseLoadedSpoken(qsizetype items, bool reloaded)
{
    return (reloaded ? u"База стафа перечитана: "_s : u"База стафа загружена: "_s)
        + itemCountText(items);
}

QString listSavedSpoken(const QString &path)
{
    return u"Список сохранён в файл "_s + QFileInfo(path).fileName();
}
