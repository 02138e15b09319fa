#pragma once

// A game record written into a node that the player also edits, brought up to date three
// ways: what the program wrote there last, the node as the player left it, and the record
// the game gives now. The game's lines change; every line the player wrote stays.

#include <QList>
#include <QStringList>
#include <QStringView>

/// The node's lines with `written` (what the program last wrote there) turned into
/// `captured`. A line of `written` that the node still holds is a game line: it stays when
/// `captured` keeps it and goes when `captured` drops or changes it. A line of the node that
/// is not one of `written` is the player's and stays where it stands, and a game line the
/// player deleted stays deleted. A new game line goes where the game put it; where a player's
/// line and a new game line stand at the same place, the player's comes first, but below the
/// record's last line the game's comes first, so that a note under the record stays under it.
/// Lines are compared without the characters up to U+0020 at their ends; a line kept comes
/// from the node, byte for byte, and a new one from `captured`.
QStringList mergeRecord(const QStringList &written, const QList<QStringView> &node,
                        const QStringList &captured);

/// Whether two records are the same: the same lines, compared without the characters up to
/// U+0020 at their ends, blank lines at either record's end left out.
bool sameRecord(const QStringList &a, const QStringList &b);
bool sameRecord(const QList<QStringView> &a, const QList<QStringView> &b);
