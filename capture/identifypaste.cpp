/*
 * Cuts identified items' records out of a pasted text: each line, with trailing blanks removed, is
 * tested for an identify header, and from each header gameRecordEnd decides how far the record
 * runs; lines outside records are skipped.
 */
#include "capture/identifypaste.h"

#include "base/gamerecord.h"
#include "text/strops.h"
#include "text/textfile.h"

using namespace Qt::StringLiterals;

IdentifyPaste cutIdentifyPaste(QStringView paste)
{
    IdentifyPaste cut;
    const QList<LineRange> ranges = lineRanges(paste);
    const auto lineAt = [&](qsizetype i) {
        return withoutTrailingBlanks(paste.sliced(ranges.at(i).start, ranges.at(i).length));
    };
    qsizetype i = 0;
    while (i < ranges.size()) {
        const QStringView name = identifyHeaderName(lineAt(i));
        if (name.isEmpty()) {
            ++i;
            continue;
        }
        const qsizetype end = gameRecordEnd(i, ranges.size(), lineAt);
        IdentifiedRecord record{name.toString(), {}};
        for (qsizetype k = i; k < end; ++k)
            record.lines.append(lineAt(k).toString());
        cut.records.append(std::move(record));
        // Scanning resumes at the record's end, so no line lands in two records.
        i = end;
    }
    // With no record found, a blank paste and a paste lacking any header get different reasons.
    if (cut.records.isEmpty()) {
        cut.reason = isBlankText(trimText(paste))
            ? u"буфер обмена пуст"_s
            : u"в буфере обмена нет строки «Предмет '…', Тип предмета: …», с которой "
              u"начинается вывод опознания"_s;
    }
    return cut;
}
