#pragma once

// One staff base from two: another TreePad base (a clan's shared base, or the program's own
// capture file) merged into the player's. Records are matched by item name (sameItemName);
// a node holds a record and whatever else the player keeps in it (notes, a title of their
// own, child nodes), and only the record's lines are ever exchanged.
//
// When the other file was merged before, the copy of it kept since then (the stored copy)
// tells who changed what: an item is merged three ways. Without it every difference is a
// conflict whose default keeps the player's record.
//
// Everything here works on texts; reading, backing up and writing the files is in
// mergefiles.h, and the words the window says of a merge in mergewords.h.

#include "text/stoptoken.h"
#include "text/textfile.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

/// How an item of the two bases is offered in the preview.
enum class MergeGroup {
    New,           ///< only in theirs (and not deleted by me since the stored copy, unless
                   ///< they changed it since)
    ChangedByThem, ///< theirs changed since the stored copy, mine did not; or both changed
                   ///< lines apart, and the merged lines hold both changes
    ChangedByMe,   ///< mine changed since the stored copy, theirs did not: kept
    Conflict,      ///< both changed the same lines, or (no stored copy) the records differ
    DeletedByThem, ///< in the stored copy and mine, gone from theirs
    Duplicate,     ///< the item's record stands more than once in my file or theirs, and
                   ///< theirs or the stored copy holds it: shown, never merged
};

/// What is done with one item.
enum class MergeChoice {
    KeepMine,   ///< nothing changes in my file
    TakeTheirs, ///< their record replaces mine, or their node is added
    TakeMerged, ///< the merged lines replace my record
    Delete,     ///< my record's lines go (and its node, when nothing else is left in it)
};

/// One item as the preview shows it.
struct MergeItem
{
    QString name; ///< as written in the record shown first (theirs, else mine)
    MergeGroup group = MergeGroup::Conflict;
    QStringList mine;   ///< my record's lines; empty when I have none
    QStringList theirs; ///< their record's lines; empty when they have none
    QStringList stored; ///< the stored copy's record; empty when none
    /// The three-way merge of the record's lines, where there is a stored copy and mine and
    /// theirs both changed: changes made on one side only are taken; where both sides changed
    /// the same lines, my lines come first, then theirs, so that nothing is lost.
    std::optional<QStringList> merged;
    QList<MergeChoice> choices;                 ///< what the preview offers, the default first
    MergeChoice choice = MergeChoice::KeepMine; ///< the default
    /// For a new item: the titles of the nodes above their node, from the root down (at most
    /// 256: a node deeper than that goes under the 256th). Empty when their record stands in a
    /// top node (their root): it then gets a node of its own, titled with the item's name,
    /// under my root.
    QStringList theirPath;
    /// For a duplicate: which file holds it more than once, in words («у вас 2 раза»,
    /// «у них 3 раза»).
    QString duplicateNote;
};

/// What the preview counts. Items counted only (identical, mine alone, declined before) are
/// not offered.
struct MergeTotals
{
    int added = 0;          ///< MergeGroup::New
    int changedByThem = 0;  ///< MergeGroup::ChangedByThem
    int changedByMe = 0;    ///< MergeGroup::ChangedByMe
    int conflicts = 0;      ///< MergeGroup::Conflict
    int deletedByThem = 0;  ///< MergeGroup::DeletedByThem
    int duplicates = 0;     ///< MergeGroup::Duplicate
    int identical = 0;      ///< the same in both: skipped
    int mineOnly = 0;       ///< only mine (and not in the stored copy): kept
    int deletedByMe = 0;    ///< in the stored copy and theirs unchanged, gone from mine: not
                            ///< brought back
    int declinedBefore = 0; ///< their record is one the player declined before: not offered
    bool operator==(const MergeTotals &) const = default;
};

/// The records the player declined at earlier merges of one other file: their record as it
/// stood, by item (itemNameKey). Not offered again while their record stays the same.
class DeclinedRecords
{
public:
    std::optional<QStringList> find(QStringView name) const;
    /// Keeps `record` (its header first) as the file gives it back: without the trailing
    /// blanks of its lines and blank lines at its end, which records are compared without.
    /// An empty record removes the item's entry.
    void set(const QString &name, const QStringList &record);
    void remove(QStringView name);
    bool isEmpty() const { return m_records.isEmpty(); }
    bool operator==(const DeclinedRecords &) const = default;
    /// The file's text (UTF-8, the program's own): a line saying what the file is, then the
    /// records, each followed by a blank line.
    QString text() const;
    static DeclinedRecords fromText(QStringView text);

private:
    QHash<QString, QStringList> m_records;
};

/// A merge worked out before anything is written.
struct MergePlan
{
    QList<MergeItem> items; ///< in group order (MergeGroup's), by name within a group
    MergeTotals totals;
    bool threeWay = false; ///< a stored copy was there
    /// Why the two texts cannot be merged («это не файл TreePad»); empty when they can.
    QString refusal;
};

/// Works out the merge of `theirs` into `mine` (decoded TreePad texts), with the stored copy
/// of theirs from the last merge (absent at the first) and the records declined before.
/// A stored copy that is no TreePad text counts as none; one that holds an item more than
/// once tells nothing of that item. Refused when either text is no TreePad text, and when my
/// last node has no end line (a file written halfway: a node added after it would become
/// part of it). Throws ReadStopped when `stop` is asked for; nothing else.
MergePlan planMerge(QStringView mine, QStringView theirs, std::optional<QStringView> stored,
                    const DeclinedRecords &declined, const StopToken &stop = {});

/// What applying a plan with the player's choices gives.
struct MergeResult
{
    QString text; ///< my text after; every byte of a node no choice touched as it was
    bool changesText = false;
    int added = 0;            ///< new items added
    int updated = 0;          ///< records replaced (theirs or merged)
    int deleted = 0;          ///< records deleted
    int keptConflicts = 0;    ///< conflicts left as mine
    QStringList movedNames;   ///< items whose record is now the same in my text as in theirs
    DeclinedRecords declined; ///< the declined records after: those before, updated
};

/// Applies `choices` (one per plan.items, in order) to `mine`. A taken record replaces the
/// record's lines inside my node, keeping my other lines; a new item's node goes under the
/// same path of node titles as in their file, the missing nodes of the path made; a deleted
/// record's lines go, and its node too when nothing but blank lines and no child is left (a
/// top node, or one that gets new nodes under it, stays). An item whose choice is missing or
/// not among those it offers, or whose record in `mine` is no longer the one the plan was
/// worked out on, stays as it is. New lines get the line break of `mine`.
MergeResult applyMerge(QStringView mine, QStringView theirs, const MergePlan &plan,
                       const QList<MergeChoice> &choices, const DeclinedRecords &declinedBefore);

/// The first character of `text` that `encoding` cannot write, with the item (the record's
/// item, else the node's title; empty outside nodes) it stands in; nothing when every one can.
/// Windows-1251 lacks every character outside its table (one beyond U+FFFF is told by its
/// high surrogate); the UTF encodings write every character but a surrogate without its
/// partner.
struct UnwritableCharacter
{
    QString item;
    QChar character;
};
std::optional<UnwritableCharacter> firstUnwritableCharacter(QStringView text,
                                                            TextEncoding encoding);
