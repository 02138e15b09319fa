/*
 * Gives the strict reading of a game record. identifyHeaderName accepts a line only when the name
 * cut by the item index is followed by the type label. sameItemName and itemNameKey compare names
 * without regard to letter case. gameRecordEnd walks on from a header until it meets a blank line,
 * another header, a prompt line or an end-marker line.
 */
#include "base/gamerecord.h"

#include "base/itemindex.h"
#include "base/recordmarkers.h"
#include "text/strops.h"

namespace {

constexpr QStringView kHeaderStart = u"Предмет '";
constexpr QStringView kTypeLabel = u"', Тип предмета:";

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

QStringView identifyHeaderName(QStringView line)
{
    if (!line.startsWith(kHeaderStart))
        return QStringView();
    const QStringView name = itemIndexNameOf(line);
    // The index's cut ends two characters before ", Тип": the apostrophe that closes the name.
    if (name.isEmpty() || !line.sliced(kHeaderStart.size() + name.size()).startsWith(kTypeLabel))
        return QStringView();
    return name;
}

bool sameItemName(QStringView a, QStringView b)
{
    return equalsIgnoringCase(a, b);
}

QString itemNameKey(QStringView name)
{
    return caseFoldKey(name);
}

bool isPromptLine(QStringView line)
{
    const QStringView text = trimText(line);
    // For example, "<123H 456M>" gives: '<' skipped, digits up to index 4, 'H' is a letter, and
    // '>' follows, so the result is true. A line starting with letters has no digits and is
    // rejected.
    qsizetype i = text.startsWith(u'<') ? 1 : 0;
    const qsizetype digits = i;
    while (i < text.size() && isAsciiDigit(text.at(i)))
        ++i;
    if (i == digits || i >= text.size() || !text.at(i).isLetter())
        return false;
    return text.indexOf(u'>', i) > 0;
}

qsizetype gameRecordEnd(qsizetype header, qsizetype lineCount,
                        const std::function<QStringView(qsizetype)> &lineAt)
{
    // The search starts after the header, so the header line itself never ends its own record.
    for (qsizetype i = header + 1; i < lineCount; ++i) {
        const QStringView line = lineAt(i);
        if (isBlankText(line) || !identifyHeaderName(line).isEmpty() || isPromptLine(line)
            || containsText(line, kEndMarker))
            return i;
    }
    return lineCount;
}
