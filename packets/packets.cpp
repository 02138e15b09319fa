/*
 * Builds command packets as lists of lines from plain string entries, and most of them share
 * PacketItemName to turn an entry into the name a command takes. posOf counts positions from 1 and
 * gives 0 when nothing is found, which is why the cuts below subtract from it and why 0 means
 * skip. Each builder works out its fixed head and tail once, then adds one line for each entry it
 * keeps. packetClipboardText joins a finished list.
 */
#include "packets/packets.h"

#include "text/strops.h"

using namespace Qt::StringLiterals;

namespace {

/// Keeps the text before the first `bracket` less the one character in front of it.
QString cutTail(const QString &text, QStringView bracket)
{
    // For «меч  [3]» the bracket stands at 6, so the first 4 characters «меч » are kept, dropping
    // the bracket and the space before it. A p of 0 (no bracket) returns the text unchanged.
    const qsizetype p = posOf(bracket, text);
    return p > 0 ? firstChars(text, p - 2) : text;
}

} // namespace

QString PacketItemName(const QString &entry)
{
    const QString withoutTails = cutTail(cutTail(entry, u"["), u"<");
    return replaceEvery(withoutTails, u" ", u".");
}

QStringList buildPrefixPacket(const QStringList &entries, const QString &prefix, bool addAll,
                              const QString &postfix)
{
    // With prefix «дать», addAll and postfix «5000», the entry «меч [3]» becomes «дать все.меч
    // 5000». Without addAll it becomes «дать меч 5000».
    const QString head = prefix + (addAll ? u" все."_s : u" "_s);
    const QString tail = postfix.isEmpty() ? QString() : u" "_s + postfix;
    QStringList lines;
    lines.reserve(entries.size());
    for (const QString &entry : entries) {
        if (entry.isEmpty())
            continue;
        lines.append(head + PacketItemName(entry) + tail);
    }
    return lines;
}

QStringList buildExchangePacket(const QStringList &entries, const QString &operation,
                                const QString &postfix)
{
    const QString head = operation + u' ';
    const QString tail = postfix.isEmpty() ? QString() : u" "_s + postfix;
    QStringList lines;
    for (const QString &entry : entries) {
        const qsizetype dot = posOf(u".", entry);
        if (dot == 0)
            continue;
        // For «12*. меч» the dot stands at 4, so «12*» is kept and loses its star. With operation
        // «биржа куп» and postfix «;» the line is «биржа куп 12 ;».
        const QString lot = removeEvery(firstChars(entry, dot - 1), u"*");
        lines.append(head + lot + tail);
    }
    return lines;
}

QStringList buildSortPacket(const QStringList &entries, const QString &department)
{
    const QString take = u"кзаб :"_s + department + u" все."_s;
    const QString deposit = u"ксдать :"_s + department + u" все."_s;
    QStringList lines;
    lines.reserve(entries.size() * 2);
    // Walks from the last entry to the first, so the packet runs in reverse, giving each entry its
    // take line and then its deposit line.
    for (qsizetype i = entries.size() - 1; i >= 0; --i) {
        if (entries[i].isEmpty())
            continue;
        const QString name = PacketItemName(entries[i]);
        lines.append(take + name);
        lines.append(deposit + name);
    }
    return lines;
}

QStringList buildLoreQuotePacket(const QStringList &loreLines, QStringView commandWord)
{
    const QString head = commandWord.toString() + u' ';
    QStringList lines;
    for (const QString &line : loreLines) {
        if (!line.isEmpty())
            lines.append(head + line);
    }
    return lines;
}

QString packetClipboardText(const QStringList &lines)
{
    return eachFollowedBy(lines, u"\r\n") + u"\r\n"_s;
}

QStringList packetPrefixPresets()
{
    return {u"би ав"_s,
            u"би выст"_s,
            u"забрать"_s,
            u"кзабр"_s,
            u"дать"_s,
            u"переслать клан"_s,
            u"кпереслать"_s,
            u"переслать клан :реаг"_s,
            u"переслать клан :бирю"_s,
            u"переслать клан :симв"_s,
            u"сдать"_s,
            u"ксдать"_s,
            u"снять"_s};
}

QStringList packetPostfixPresets()
{
    return {u"5000"_s, u";"_s};
}

QStringList exchangeOperationPresets()
{
    return {u"биржа инф"_s, u"биржа хар"_s, u"биржа куп"_s, u"биржа цена"_s, u"биржа снять"_s};
}

QStringList exchangePostfixPresets()
{
    return {u";"_s};
}
