/*
 * Merges a record three ways by pairing the last written record line by line with the node and
 * with the new capture, both through matchLines. unpairedByGap sorts the unpaired node and capture
 * lines into the gaps between written lines. mergeRecord walks those gaps in order, emitting the
 * player's lines, then the game's new ones, then the written line itself when both sides kept it.
 * sameRecord compares records line by line, ignoring trailing blanks and blank lines at the end.
 */
#include "base/recordmerge.h"

#include "text/linematch.h"
#include "text/strops.h"

#include <vector>

namespace {

/// For each gap of `written` (before its line g, or after its last line for g == size), the
/// lines of `other` that stand there unpaired, in order.
std::vector<QList<qsizetype>> unpairedByGap(const QList<qsizetype> &partner, qsizetype otherSize)
{
    std::vector<qsizetype> pairedWith(otherSize, -1);
    for (qsizetype g = 0; g < partner.size(); ++g) {
        if (partner.at(g) >= 0)
            pairedWith[partner.at(g)] = g;
    }
    std::vector<QList<qsizetype>> byGap(partner.size() + 1);
    qsizetype gap = 0;
    for (qsizetype t = 0; t < otherSize; ++t) {
        if (pairedWith[t] >= 0)
            gap = pairedWith[t] + 1;
        else
            byGap[gap].append(t);
    }
    return byGap;
}

template<typename Lines>
qsizetype withoutBlankEnd(const Lines &lines)
{
    qsizetype n = lines.size();
    while (n > 0 && isBlankText(lines.at(n - 1)))
        --n;
    return n;
}

template<typename Lines>
bool sameLinesOfRecord(const Lines &a, const Lines &b)
{
    const qsizetype n = withoutBlankEnd(a);
    if (n != withoutBlankEnd(b))
        return false;
    for (qsizetype i = 0; i < n; ++i) {
        if (withoutTrailingBlanks(a.at(i)) != withoutTrailingBlanks(b.at(i)))
            return false;
    }
    return true;
}

} // namespace

QStringList mergeRecord(const QStringList &written, const QList<QStringView> &node,
                        const QStringList &captured)
{
    const QList<QStringView> writtenLines = lineViews(written);
    const QList<QStringView> capturedLines = lineViews(captured);
    const QList<qsizetype> inNode = matchLines(writtenLines, node);
    const QList<qsizetype> inCaptured = matchLines(writtenLines, capturedLines);
    const std::vector<QList<qsizetype>> playersAt = unpairedByGap(inNode, node.size());
    const std::vector<QList<qsizetype>> gamesAt = unpairedByGap(inCaptured, captured.size());

    QStringList merged;
    merged.reserve(node.size() + captured.size());
    const auto addPlayers = [&](qsizetype g) {
        for (qsizetype t : playersAt[g])
            merged.append(node.at(t).toString());
    };
    const auto addGames = [&](qsizetype g) {
        for (qsizetype t : gamesAt[g])
            merged.append(captured.at(t));
    };
    const qsizetype n = written.size();
    for (qsizetype g = 0; g <= n; ++g) {
        if (g == n) {
            addGames(g);
            addPlayers(g);
            break;
        }
        addPlayers(g);
        addGames(g);
        // A written line survives only where both the node and the capture still hold it, and its
        // text is taken from the node.
        if (inNode.at(g) >= 0 && inCaptured.at(g) >= 0)
            merged.append(node.at(inNode.at(g)).toString());
    }
    return merged;
}

bool sameRecord(const QStringList &a, const QStringList &b)
{
    return sameLinesOfRecord(a, b);
}

bool sameRecord(const QList<QStringView> &a, const QList<QStringView> &b)
{
    return sameLinesOfRecord(a, b);
}
