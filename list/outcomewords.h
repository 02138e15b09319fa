#pragma once

// What the window says to a screen reader when a command is done: one sentence per command,
// in the program's own words. Every count spoken takes the Russian form that fits the number
// ("1 предмет", "3 предмета", "12 предметов"), while the count label shows "N предметов"
// whatever N is.

#include "text/plural.h"

#include <QString>
#include <QStringView>

/// "1 строка", "3 строки", "12 строк".
QString lineCountText(qsizetype count);
/// "1 предмет", "3 предмета", "12 предметов": a count of items as it is spoken, the count
/// label's words to a screen reader among them.
QString itemCountText(qsizetype count);

/// After a command that changed the list: "Список пуст" or "Предметов в списке: N".
QString listCountSpoken(qsizetype count);
/// After a search over the whole base, whose finds became the list: "Ничего не найдено" or
/// "Найдено: 3 предмета".
QString foundSpoken(qsizetype count);
/// What "Отменить" or "Вернуть" did: "Отменено: очистка, 3 предмета → 0 предметов", `done`
/// being "Отменено" or "Возвращено" and `command` the history's name of the command.
QString historyMoveSpoken(QStringView done, const QString &command, qsizetype countBefore,
                          qsizetype countAfter);
/// A packet of `lines` commands on the clipboard: "Пакет в буфере обмена: 12 строк".
QString packetSpoken(qsizetype lines);
/// Entries copied to the clipboard: "Скопировано в буфер обмена: 3 строки"; "Нечего
/// копировать" when nothing was.
QString copiedSpoken(qsizetype lines);
/// The list written to a list file: "Список сохранён в файл list.txt", the file's name
/// without its folder.
QString listSavedSpoken(const QString &path);
/// The staff base taken up: "База стафа загружена: 120 предметов"; after a change of its
/// file on disk "База стафа перечитана: 121 предмет".
QString baseLoadedSpoken(qsizetype items, bool reloaded);
