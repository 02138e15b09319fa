#pragma once

// The TreePad outline file (.hjt), as the staff base and the capture file are written: a
// header line «<Treepad version …>», then nodes, each of a "dt=…" line, "<node>", its title,
// its depth, its text lines and an end line holding "<end node>". Read without changing a
// byte: a node's place is kept as positions in the text, and a change is made by replacing
// exactly the characters it changes, so every other byte of the file stays as it was.

#include "text/textfile.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

/// A node's end line holds this (TreePad writes «<end node> 5P9i0s8y19Z»).
inline constexpr QStringView kTreePadEndMarker = u"<end node>";

/// Whether a text is a TreePad file: its first line begins with «<Treepad version».
bool isTreePadText(QStringView text);

/// One node of a TreePad text: where its lines stand in the text.
struct TreePadNode
{
    qsizetype start = 0;     ///< its "dt=" line
    qsizetype end = 0;       ///< after its end line's break; the text's end for a node left open
    qsizetype textStart = 0; ///< its first text line, after the depth line
    qsizetype textEnd = 0;   ///< its end line, or `end` for a node left open
    qsizetype firstTextLine = 0; ///< line numbers of the text's first line and of the end line
    qsizetype endLine = 0;       ///< (the text's line count for a node left open)
    QString title;
    QString depth; ///< the depth line as written («0» for the root)
};

/// A TreePad text cut into lines and nodes. Lines outside nodes are no node's; a text that
/// does not begin with TreePad's header line has no nodes.
class TreePadText
{
public:
    explicit TreePadText(QStringView text);

    QStringView text() const { return m_text; }
    qsizetype lineCount() const { return m_lines.size(); }
    /// Line i without its break, 0 <= i < lineCount().
    QStringView line(qsizetype i) const;
    /// Where line i starts in the text; the text's size for i == lineCount().
    qsizetype lineStart(qsizetype i) const
    {
        return i < lineCount() ? m_lines.at(i).start : m_text.size();
    }
    const QList<TreePadNode> &nodes() const { return m_nodes; }
    /// The text lines of a node, between its depth line and its end line.
    QList<QStringView> nodeLines(const TreePadNode &node) const;

private:
    QStringView m_text;
    QList<LineRange> m_lines;
    QList<TreePadNode> m_nodes;
};

/// The nodes of a TreePad text (TreePadText(text).nodes()).
QList<TreePadNode> treePadNodes(QStringView text);

/// Each line followed by CR LF, as every TreePad line the program writes ends.
QString crlfJoined(const QStringList &lines);
/// Each line followed by `lineBreak`: lines going into a file written with its own line ends.
QString linesJoined(const QStringList &lines, QStringView lineBreak);
/// A node: "dt=Text", "<node>", the title, the depth, the text lines and the end line, each
/// followed by `lineBreak` (CR LF, as the program writes its own files, unless the node goes
/// into a file written with other line ends).
QString treePadNodeText(QStringView title, QStringView depth, const QStringList &lines,
                        QStringView lineBreak = u"\r\n");
/// A new TreePad text: the header line and one empty root node with the given title.
QString newTreePadText(QStringView rootTitle, QStringView lineBreak = u"\r\n");
/// The root node alone, for a TreePad text that has only its header line.
QString treePadRootNodeText(QStringView rootTitle, QStringView lineBreak = u"\r\n");

/// One change of a text: `length` characters at `at` replaced by `replacement`.
struct TextEdit
{
    qsizetype at = 0;
    qsizetype length = 0;
    QString replacement;
};

/// The text with every edit made, in one pass: the edits may come in any order but must not
/// overlap (an insertion, of length 0, may stand where another edit begins).
QString withEdits(QStringView text, QList<TextEdit> edits);
