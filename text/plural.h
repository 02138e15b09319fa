#pragma once

// Russian number agreement for the words the program says and shows with a count.

#include <QString>
#include <QStringView>

/// `one` for 1, 21, 31, ... (not 11); `few` for 2-4, 22-24, ... (not 12-14); `many` for the
/// rest, 0 and 5-20 among them.
QStringView russianPlural(qsizetype count, QStringView one, QStringView few, QStringView many);

/// The count and the word that agrees with it: "1 предмет", "3 предмета", "12 предметов".
QString countedText(qsizetype count, QStringView one, QStringView few, QStringView many);
