/*
 * Cuts a paste of game output into identified records. Each header line opens a new record. The
 * lines after it join that record until a blank or prompt line closes it, and lines outside any
 * record are dropped. When no header is found, the result carries a reason text instead. The
 * header name here is found by searching for ", Тип" directly, and it is returned as an owned
 * QString.
 */
#include "base/identifypaste.h"

#include "text/strops.h"
#include "text/textfile.h"

using namespace Qt::StringLiterals;

namespace {

constexpr QStringView kHeaderStart = u"Предмет '";
constexpr QStringView kTypeCut = u", Тип";
constexpr QStringView kTypeLabel = u"', Тип предмета:";

bool isBlankLine(QStringView line)
{
    return withoutTrailingBlanks(line).isEmpty();
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

QString identifyHeaderName(QStringView line)
{
    if (!line.startsWith(kHeaderStart))
        return QString();
    const QStringView afterStart = line.sliced(kHeaderStart.size());
    // Worked example: for "Предмет 'меч', Тип предмета: оружие", afterStart is "меч', Тип…" and
    // cut = 4. sliced(3) begins with the type label, so the name is first(3) = "меч". The check
    // cut < 2 rejects an empty name.
    const qsizetype cut = afterStart.indexOf(kTypeCut);
    // The name ends just before the apostrophe that stands before ", Тип".
    if (cut < 2 || !afterStart.sliced(cut - 1).startsWith(kTypeLabel))
        return QString();
    return afterStart.first(cut - 1).toString();
}

bool isPromptLine(QStringView line)
{
    const QStringView text = trimText(line);
    qsizetype i = text.startsWith(u'<') ? 1 : 0;
    const qsizetype digits = i;
    while (i < text.size() && isAsciiDigit(text.at(i)))
        ++i;
    if (i == digits || i >= text.size() || !text.at(i).isLetter())
        return false;
    return text.indexOf(u'>', i) > 0;
}

IdentifyPaste cutIdentifyPaste(QStringView paste)
{
    IdentifyPaste cut;
    // Appending to the list may move its records, so open is taken again from last() after each
    // append.
    IdentifiedRecord *open = nullptr;
    for (const LineRange &range : lineRanges(paste)) {
        // Trailing blanks are stripped before any test, so the stored lines never end in blanks.
        const QStringView line = withoutTrailingBlanks(paste.sliced(range.start, range.length));
        const QString name = identifyHeaderName(line);
        if (!name.isEmpty()) {
            cut.records.append({name, {line.toString()}});
            open = &cut.records.last();
            continue;
        }
        if (isBlankLine(line) || isPromptLine(line)) {
            open = nullptr;
            continue;
        }
        // Lines before the first header, or after a blank or prompt line, are dropped until the
        // next header.
        if (open)
            open->lines.append(line.toString());
    }
    // The whole paste is checked to tell an empty clipboard apart from text that has no identify
    // header.
    if (cut.records.isEmpty()) {
        cut.reason = isBlankLine(trimText(paste))
            ? u"буфер обмена пуст"_s
            : u"в буфере обмена нет строки «Предмет '…', Тип предмета: …», с которой "
              u"начинается вывод опознания"_s;
    }
    return cut;
}
