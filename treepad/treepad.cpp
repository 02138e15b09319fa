/*
 * Reads a TreePad text into nodes that are kept only as positions and line numbers in the caller's
 * text, builds new node texts, and applies position-based edits. TreePadText cuts the text into
 * lines and scans them once. Callers take a node's offsets from it and hand TextEdit values to
 * withEdits, so the edits must be computed against the same text that was parsed.
 */
#include "treepad/treepad.h"

#include "text/strops.h"
#include "text/textfile.h"

#include <QStringMatcher>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr QStringView kTreePadHeader = u"<Treepad version";
constexpr QStringView kNodeLine = u"<node>";
constexpr QStringView kNodeEndLine = u"<end node> 5P9i0s8y19Z";

} // namespace

bool isTreePadText(QStringView text)
{
    return text.startsWith(kTreePadHeader);
}

TreePadText::TreePadText(QStringView text) : m_text(text), m_lines(lineRanges(text))
{
    if (!isTreePadText(text))
        return;
    const qsizetype n = lineCount();
    // Past the last line, these give an empty line and the text's end, so a node cut short by the
    // end of the file still gets its fields.
    const auto lineOrEmpty = [&](qsizetype i) { return i < n ? line(i) : QStringView(); };
    const auto startOf = [&](qsizetype i) { return i < n ? m_lines.at(i).start : text.size(); };
    const QStringMatcher endMarker(kTreePadEndMarker);
    qsizetype i = 1;
    while (i < n) {
        // A node starts only at a "dt=" line followed directly by "<node>"; any other line belongs
        // to no node.
        if (!line(i).startsWith(u"dt=") || lineOrEmpty(i + 1) != kNodeLine) {
            ++i;
            continue;
        }
        TreePadNode node;
        node.start = m_lines.at(i).start;
        node.title = lineOrEmpty(i + 2).toString();
        node.depth = lineOrEmpty(i + 3).toString();
        // This is clamped so that a node whose title or depth line is missing has no text lines
        // rather than a line number past the end.
        node.firstTextLine = std::min(i + 4, n);
        // The end line is the one that holds the next end marker: found by one search over
        // the text, which skips most characters, rather than line by line. A marker holds no
        // line break, so it lies inside one line.
        qsizetype end = n;
        const qsizetype marker = node.firstTextLine < n
            ? endMarker.indexIn(text, m_lines.at(node.firstTextLine).start)
            : -1;
        if (marker >= 0) {
            end = node.firstTextLine;
            while (end + 1 < n && m_lines.at(end + 1).start <= marker)
                ++end;
        }
        node.endLine = end;
        node.textStart = startOf(node.firstTextLine);
        node.textEnd = startOf(end);
        node.end = end + 1 < n ? m_lines.at(end + 1).start : text.size();
        m_nodes.append(node);
        // Scanning resumes after the end line, so a "dt=" line inside a node's text never starts
        // another node.
        i = end + 1;
    }
}

QStringView TreePadText::line(qsizetype i) const
{
    const LineRange &range = m_lines.at(i);
    return m_text.sliced(range.start, range.length);
}

QList<QStringView> TreePadText::nodeLines(const TreePadNode &node) const
{
    QList<QStringView> lines;
    lines.reserve(node.endLine - node.firstTextLine);
    for (qsizetype i = node.firstTextLine; i < node.endLine; ++i)
        lines.append(line(i));
    return lines;
}

QList<TreePadNode> treePadNodes(QStringView text)
{
    return TreePadText(text).nodes();
}

QString crlfJoined(const QStringList &lines)
{
    return eachFollowedBy(lines, u"\r\n");
}

QString treePadNodeText(QStringView title, QStringView depth, const QStringList &lines,
                        QStringView lineBreak)
{
    QString text;
    text.append(u"dt=Text").append(lineBreak).append(kNodeLine).append(lineBreak);
    text.append(title).append(lineBreak).append(depth).append(lineBreak);
    text.append(eachFollowedBy(lines, lineBreak)).append(kNodeEndLine).append(lineBreak);
    return text;
}

QString linesJoined(const QStringList &lines, QStringView lineBreak)
{
    return eachFollowedBy(lines, lineBreak);
}

QString treePadRootNodeText(QStringView rootTitle, QStringView lineBreak)
{
    return treePadNodeText(rootTitle, u"0", {}, lineBreak);
}

QString newTreePadText(QStringView rootTitle, QStringView lineBreak)
{
    return u"<Treepad version 3.0>"_s + lineBreak.toString()
        + treePadRootNodeText(rootTitle, lineBreak);
}

QString withEdits(QStringView text, QList<TextEdit> edits)
{
    // Edits sharing a position put the shorter one first, so an insertion comes before the edit
    // that begins there; the stable sort keeps equal insertions in their given order.
    std::stable_sort(edits.begin(), edits.end(), [](const TextEdit &a, const TextEdit &b) {
        return a.at < b.at || (a.at == b.at && a.length < b.length);
    });
    qsizetype size = text.size();
    for (const TextEdit &edit : edits)
        size += edit.replacement.size() - edit.length;
    QString result;
    result.reserve(size);
    qsizetype copied = 0;
    for (const TextEdit &edit : edits) {
        // For "abcdef" with {1, 2, "X"} and {4, 0, "Y"}, this appends "a", "X", "d", "Y", and then
        // "ef", giving "aXdYef".
        result += text.sliced(copied, edit.at - copied);
        result += edit.replacement;
        copied = edit.at + edit.length;
    }
    result += text.sliced(copied);
    return result;
}
