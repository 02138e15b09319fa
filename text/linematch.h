#pragma once

// Which lines of one text stand again in another: the longest run of lines the two have in
// common, in order, for telling what changed between two versions of a record or a node.

#include <QList>
#include <QStringView>

/// For each line of `a`, the index of the line of `b` it is paired with, or -1: the pairs are
/// a longest common subsequence of the two lists, lines compared without the characters up to
/// U+0020 at their ends. Memory grows with the lengths of the lists, not their product; the
/// time with their product only for the stretch between the lines they share at both ends,
/// and a stretch too large to compare line by line within a few tenths of a second is taken
/// as having no line in common.
QList<qsizetype> matchLines(const QList<QStringView> &a, const QList<QStringView> &b);

/// The lists' lines as views (for matchLines); the list must outlive them.
QList<QStringView> lineViews(const QStringList &lines);
