#pragma once

// A game record: the lines the game prints when an item is identified, beginning with the
// header «Предмет 'имя', Тип предмета: тип». These are the one place that says where such a
// record begins and ends, what its item is called and when two names are the same item, for
// a paste from the game, for the capture file and for the staff base's record of a captured
// item alike.
//
// The lore view, the item index and the searches keep their own, older readings of a staff
// base (any line holding "Предмет" starts a record there, and "<end node>" ends it): a
// player's base is shown and searched as it always was. A record the capture writes or
// replaces is read by the stricter rule below, so that a line such as «Предметы набора: …»
// or a note typed under the record is never taken for a record's start or part.

#include <QString>
#include <QStringView>

#include <functional>

/// The item name of an identify header line: the line begins with «Предмет '», and the name
/// is what the item index cuts from it (from the 10th character up to the apostrophe before
/// ", Тип"), which must be followed by «', Тип предмета:». Empty when the line is no such
/// header. So a captured item is named exactly as the same record in the staff base is.
QStringView identifyHeaderName(QStringView line);

/// Whether two item names name the same item: equal when letter case is ignored, as the list
/// and ListedNames compare names. Spaces count: the game prints a name the same way every
/// time, and names that differ in their spacing are different items to every look-up.
bool sameItemName(QStringView a, QStringView b);
/// The key under which the names of one item (sameItemName) meet, for look-ups by item.
QString itemNameKey(QStringView name);

/// A line of the game's prompt, with or without the command typed after it: it begins
/// (after blanks, and an optional "<") with a number joined to a letter, as the status fields
/// «123H», «80M», «1200o» are, and a ">" follows later on the line: «<123H 456M 789V>»,
/// «123H 80M 400V Вых:СЮ>», «123H 80M 400V Вых:СЮ> опознать меч». No line of an item's
/// record has that shape.
bool isPromptLine(QStringView line);

/// Where the game record whose header is line `header` ends: the first line after the header
/// that is another identify header, a blank line (nothing but characters up to U+0020), a
/// prompt line or a TreePad end line (one holding "<end node>"), or `lineCount`. `lineAt`
/// gives line i for header < i < lineCount.
qsizetype gameRecordEnd(qsizetype header, qsizetype lineCount,
                        const std::function<QStringView(qsizetype)> &lineAt);
