#include "merge/basemerge.h"

#include "base/gamerecord.h"
#include "base/parallel.h"
#include "base/recordmerge.h"
#include "capture/identifypaste.h"
#include "text/linematch.h"
#include "text/plural.h"
#include "text/strops.h"
#include "treepad/treepad.h"

#include <QSet>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr QStringView kDeclinedRecordsNote =
    u"# Tarnbook: записи другой базы, которые игрок не принял при объединении баз. Пока запись "
    u"там остаётся той же, её не предлагают снова.";

/// How often (in records) a long reading looks whether it is asked to stop.
constexpr qsizetype kStopCheckRecords = 4096;

/// One record of a text: the node it stands in and its lines, the header first.
struct RecordAt
{
    qsizetype node = -1;
    qsizetype header = 0; ///< line number of the identify header
    qsizetype end = 0;    ///< line number after its last line
};

/// An item's name as a key of the look-ups by item (sameItemName), its hash worked out once
/// for the look-ups in all three texts.
struct ItemKey
{
    QStringView name;
    size_t hash = 0;

    explicit ItemKey(QStringView itemName)
        : name(itemName), hash(qHash(CaseFoldedView{itemName}, 0))
    {}
    friend bool operator==(const ItemKey &a, const ItemKey &b)
    {
        return a.hash == b.hash && equalsIgnoringCase(a.name, b.name);
    }
};

size_t qHash(const ItemKey &key, size_t seed) noexcept
{
    return key.hash ^ seed;
}

/// An item of one text: where its first record stands and how many records it has there.
struct ItemAt
{
    ItemKey key; ///< its name as the first record's header writes it
    RecordAt first;
    int count = 0;
};

/// Deeper than any outline goes: a depth line beyond it is not read as a level.
constexpr int kDeepestLevel = 1000000;

/// The outline of a TreePad text: each node's level, parent and the last node of its subtree.
/// A depth line that is no level is taken for level 1, an item under the root.
struct Outline
{
    QList<int> level;
    QList<bool> levelRead;   ///< the depth line is a number
    QList<qsizetype> parent; ///< -1 for a top node
    QList<qsizetype> lastInSubtree;
};

Outline outlineOf(const QList<TreePadNode> &nodes)
{
    Outline outline;
    const qsizetype n = nodes.size();
    outline.level.resize(n);
    outline.levelRead.resize(n);
    outline.parent.resize(n);
    outline.lastInSubtree.resize(n);
    QList<qsizetype> open;
    for (qsizetype k = 0; k < n; ++k) {
        bool read = false;
        const int level = trimText(QStringView(nodes.at(k).depth)).toInt(&read);
        outline.levelRead[k] = read && level >= 0 && level <= kDeepestLevel;
        outline.level[k] = outline.levelRead[k] ? level : 1;
        while (!open.isEmpty() && outline.level.at(open.last()) >= outline.level.at(k)) {
            outline.lastInSubtree[open.last()] = k - 1;
            open.removeLast();
        }
        outline.parent[k] = open.isEmpty() ? -1 : open.last();
        open.append(k);
    }
    for (qsizetype k : open)
        outline.lastInSubtree[k] = n - 1;
    return outline;
}

/// A TreePad text read for a merge: its nodes and, by item, the records in them.
class MergeSide
{
public:
    MergeSide(QStringView text, const StopToken &stop) : m_treePad(text)
    {
        const QList<TreePadNode> &nodes = m_treePad.nodes();
        m_items.reserve(nodes.size());
        m_index.reserve(nodes.size());
        qsizetype records = 0;
        for (qsizetype k = 0; k < nodes.size(); ++k) {
            const TreePadNode &node = nodes.at(k);
            for (qsizetype i = node.firstTextLine; i < node.endLine; ++i) {
                const QStringView name = identifyHeaderName(m_treePad.line(i));
                if (name.isEmpty())
                    continue;
                const qsizetype end = recordEnd(i, node.endLine);
                const ItemKey key(name);
                const auto found = m_index.constFind(key);
                if (found == m_index.cend()) {
                    m_index.insert(key, m_items.size());
                    m_items.append({key, {k, i, end}, 1});
                } else {
                    ++m_items[found.value()].count;
                }
                if (++records % kStopCheckRecords == 0)
                    stop.throwIfStopped();
                i = end - 1;
            }
        }
    }

    const TreePadText &treePad() const { return m_treePad; }
    const QList<TreePadNode> &nodes() const { return m_treePad.nodes(); }
    /// The items in the order of their first records.
    const QList<ItemAt> &items() const { return m_items; }

    const ItemAt *find(const ItemKey &key) const
    {
        const auto it = m_index.constFind(key);
        return it == m_index.cend() ? nullptr : &m_items.at(it.value());
    }

    /// Where the record whose header is line `header` ends within a node ending at `nodeEnd`.
    qsizetype recordEnd(qsizetype header, qsizetype nodeEnd) const
    {
        return gameRecordEnd(header, nodeEnd, [this](qsizetype i) { return m_treePad.line(i); });
    }
    QList<QStringView> lines(qsizetype from, qsizetype to) const
    {
        QList<QStringView> result;
        result.reserve(to - from);
        for (qsizetype i = from; i < to; ++i)
            result.append(m_treePad.line(i));
        return result;
    }
    QList<QStringView> lines(const RecordAt &record) const
    {
        return lines(record.header, record.end);
    }
    QStringList strings(const RecordAt &record) const
    {
        QStringList result;
        result.reserve(record.end - record.header);
        for (qsizetype i = record.header; i < record.end; ++i)
            result.append(m_treePad.line(i).toString());
        return result;
    }
    /// The last node has no end line: the file ends inside it.
    bool lastNodeOpen() const
    {
        return !nodes().isEmpty() && nodes().constLast().endLine >= m_treePad.lineCount();
    }

private:
    TreePadText m_treePad;
    QList<ItemAt> m_items;
    QHash<ItemKey, qsizetype> m_index;
};

/// Whether two records of two texts are the same (sameRecord), at once when they are written
/// alike to the last character, as the records of one item mostly are.
bool sameRecordIn(const MergeSide &a, const RecordAt &ra, const MergeSide &b, const RecordAt &rb)
{
    const auto span = [](const MergeSide &side, const RecordAt &r) {
        const TreePadText &text = side.treePad();
        return text.text().sliced(text.lineStart(r.header),
                                  text.lineStart(r.end) - text.lineStart(r.header));
    };
    return span(a, ra) == span(b, rb) || sameRecord(a.lines(ra), b.lines(rb));
}

QStringList toStrings(const QList<QStringView> &lines)
{
    QStringList strings;
    strings.reserve(lines.size());
    for (QStringView line : lines)
        strings.append(line.toString());
    return strings;
}

/// Whether two stretches of lines are the same, lines compared as sameRecord compares them.
bool sameStretch(const QList<QStringView> &a, qsizetype a0, qsizetype a1,
                 const QList<QStringView> &b, qsizetype b0, qsizetype b1)
{
    if (a1 - a0 != b1 - b0)
        return false;
    for (qsizetype i = 0; i < a1 - a0; ++i) {
        if (withoutTrailingBlanks(a.at(a0 + i)) != withoutTrailingBlanks(b.at(b0 + i)))
            return false;
    }
    return true;
}

struct LineMerge
{
    QStringList lines;
    bool clashes = false;
};

/// Which of the three versions of one stretch of lines the merge takes: theirs when mine
/// is the stored one, mine when theirs is (or both are alike), both when they differ.
enum class StretchTaken { Mine, Theirs, Both };

StretchTaken takenStretch(const QList<QStringView> &stored, qsizetype s0, qsizetype s1,
                          const QList<QStringView> &mine, qsizetype m0, qsizetype m1,
                          const QList<QStringView> &theirs, qsizetype t0, qsizetype t1)
{
    if (sameStretch(stored, s0, s1, theirs, t0, t1) || sameStretch(mine, m0, m1, theirs, t0, t1))
        return StretchTaken::Mine;
    if (sameStretch(stored, s0, s1, mine, m0, m1))
        return StretchTaken::Theirs;
    return StretchTaken::Both;
}

/// The record's lines merged three ways. The header line is merged alone: the merged record
/// has one header, mine where both changed it, so that it never reads as two records. The
/// stored lines below it that mine and theirs both still hold cut the rest into stretches; in
/// each, a side that left the stored lines as they were takes the other's, and where both
/// changed them differently my lines come first, then theirs.
LineMerge mergeLines(const QList<QStringView> &stored, const QList<QStringView> &mine,
                     const QList<QStringView> &theirs)
{
    LineMerge merge;
    if (stored.isEmpty() || mine.isEmpty() || theirs.isEmpty())
        return merge;
    const StretchTaken header = takenStretch(stored, 0, 1, mine, 0, 1, theirs, 0, 1);
    merge.lines.append((header == StretchTaken::Theirs ? theirs : mine).first().toString());
    merge.clashes = header == StretchTaken::Both;

    const QList<QStringView> s = stored.mid(1);
    const QList<QStringView> m = mine.mid(1);
    const QList<QStringView> t = theirs.mid(1);
    const QList<qsizetype> inMine = matchLines(s, m);
    const QList<qsizetype> inTheirs = matchLines(s, t);
    const auto append = [&merge](const QList<QStringView> &from, qsizetype a, qsizetype b) {
        for (qsizetype i = a; i < b; ++i)
            merge.lines.append(from.at(i).toString());
    };
    qsizetype s0 = 0, m0 = 0, t0 = 0;
    for (qsizetype k = 0; k <= s.size(); ++k) {
        const bool last = k == s.size();
        if (!last && (inMine.at(k) < 0 || inTheirs.at(k) < 0))
            continue;
        const qsizetype m1 = last ? m.size() : inMine.at(k);
        const qsizetype t1 = last ? t.size() : inTheirs.at(k);
        switch (takenStretch(s, s0, k, m, m0, m1, t, t0, t1)) {
        case StretchTaken::Mine: append(m, m0, m1); break;
        case StretchTaken::Theirs: append(t, t0, t1); break;
        case StretchTaken::Both:
            append(m, m0, m1);
            append(t, t0, t1);
            merge.clashes = true;
            break;
        }
        if (!last)
            merge.lines.append(m.at(m1).toString());
        s0 = k + 1;
        m0 = m1 + 1;
        t0 = t1 + 1;
    }
    return merge;
}

/// The longest path of titles a new node is placed by: a node further down goes under the
/// path's last node. Outlines are a few levels deep; a file of nodes nested one in another
/// without end then costs no more than one of ordinary depth.
constexpr qsizetype kLongestPath = 256;

/// The titles of the nodes above each of the nodes `wanted`, from the top down (at most
/// kLongestPath of them), in one pass over the outline: the nodes open at a node are those
/// above it.
QHash<qsizetype, QStringList> pathsTo(const QList<TreePadNode> &nodes, const Outline &outline,
                                      QList<qsizetype> wanted)
{
    std::sort(wanted.begin(), wanted.end());
    QHash<qsizetype, QStringList> paths;
    QList<qsizetype> open;
    qsizetype w = 0;
    for (qsizetype k = 0; k < nodes.size() && w < wanted.size(); ++k) {
        while (!open.isEmpty() && outline.level.at(open.last()) >= outline.level.at(k))
            open.removeLast();
        if (wanted.at(w) == k) {
            QStringList titles;
            for (qsizetype i = 0; i < std::min(open.size(), kLongestPath); ++i)
                titles.append(nodes.at(open.at(i)).title);
            paths.insert(k, titles);
            while (w < wanted.size() && wanted.at(w) == k)
                ++w;
        }
        open.append(k);
    }
    return paths;
}

/// «у вас 2 раза, у них 3 раза»: which files hold an item more than once.
QString duplicateNote(int mine, int theirs)
{
    QStringList parts;
    if (mine > 1)
        parts.append(u"у вас "_s + countedText(mine, u"раз", u"раза", u"раз"));
    if (theirs > 1)
        parts.append(u"у них "_s + countedText(theirs, u"раз", u"раза", u"раз"));
    return parts.join(u", "_s);
}

void countGroup(MergeTotals &totals, MergeGroup group)
{
    switch (group) {
    case MergeGroup::New: ++totals.added; break;
    case MergeGroup::ChangedByThem: ++totals.changedByThem; break;
    case MergeGroup::ChangedByMe: ++totals.changedByMe; break;
    case MergeGroup::Conflict: ++totals.conflicts; break;
    case MergeGroup::DeletedByThem: ++totals.deletedByThem; break;
    case MergeGroup::Duplicate: ++totals.duplicates; break;
    }
}

/// Whether the player was asked about their record: declining it is remembered.
bool offersTheirRecord(MergeGroup group)
{
    return group == MergeGroup::New || group == MergeGroup::ChangedByThem
        || group == MergeGroup::Conflict;
}

/// The line break of a text: that of its first line, CR LF when it has none.
QString lineBreakOf(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'\n')
            return u"\n"_s;
        if (text.at(i) == u'\r')
            return i + 1 < text.size() && text.at(i + 1) == u'\n' ? u"\r\n"_s : u"\r"_s;
    }
    return u"\r\n"_s;
}

bool endsWithLineBreak(QStringView text)
{
    return text.endsWith(u'\n') || text.endsWith(u'\r');
}

} // namespace

std::optional<QStringList> DeclinedRecords::find(QStringView name) const
{
    const auto it = m_records.constFind(itemNameKey(name));
    if (it == m_records.cend())
        return std::nullopt;
    return it.value();
}

void DeclinedRecords::set(const QString &name, const QStringList &record)
{
    // Kept as the file gives them back: it is cut as a paste is, so the trailing blanks of the
    // lines and blank lines at the end go (records are compared without them anyway).
    QStringList lines;
    lines.reserve(record.size());
    for (const QString &line : record)
        lines.append(withoutTrailingBlanks(line).toString());
    while (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    if (lines.isEmpty())
        m_records.remove(itemNameKey(name));
    else
        m_records.insert(itemNameKey(name), lines);
}

void DeclinedRecords::remove(QStringView name)
{
    m_records.remove(itemNameKey(name));
}

QString DeclinedRecords::text() const
{
    QStringList keys = m_records.keys();
    std::sort(keys.begin(), keys.end());
    QString text = kDeclinedRecordsNote.toString() + u"\r\n\r\n"_s;
    for (const QString &key : keys)
        text += crlfJoined(m_records.value(key)) + u"\r\n"_s;
    return text;
}

DeclinedRecords DeclinedRecords::fromText(QStringView text)
{
    DeclinedRecords records;
    for (const IdentifiedRecord &record : cutIdentifyPaste(text).records)
        records.set(record.name, record.lines);
    return records;
}

MergePlan planMerge(QStringView mine, QStringView theirs, std::optional<QStringView> stored,
                    const DeclinedRecords &declined, const StopToken &stop)
{
    MergePlan plan;
    if (!isTreePadText(mine)) {
        plan.refusal = u"ваша база — не файл TreePad: её первая строка не «<Treepad version …>»"_s;
        return plan;
    }
    if (!isTreePadText(theirs)) {
        plan.refusal =
            u"другая база — не файл TreePad: её первая строка не «<Treepad version …>»"_s;
        return plan;
    }
    // The texts are read at once, each on a thread of its own. A stored copy that is no
    // TreePad text tells nothing: every item is compared two ways, and every difference keeps
    // the player's record unless the player takes theirs.
    std::optional<MergeSide> myRead, theirRead, old;
    std::vector<std::function<void()>> reads{[&] { myRead.emplace(mine, stop); },
                                             [&] { theirRead.emplace(theirs, stop); }};
    if (stored && isTreePadText(*stored))
        reads.push_back([&] { old.emplace(*stored, stop); });
    runAtOnce(reads);
    const MergeSide &my = *myRead;
    const MergeSide &their = *theirRead;
    if (my.lastNodeOpen()) {
        plan.refusal = u"последний узел вашей базы не закончен строкой «<end node>» (файл "
                       u"записан не до конца?). Откройте и сохраните базу в TreePad"_s;
        return plan;
    }
    plan.threeWay = old.has_value();
    const Outline theirOutline = outlineOf(their.nodes());

    // An item the stored copy holds more than once was never merged: it is compared two ways.
    const auto storedRecord = [&old](const ItemKey &key) -> const ItemAt * {
        const ItemAt *item = old ? old->find(key) : nullptr;
        return item && item->count == 1 ? item : nullptr;
    };
    const auto declinedBefore = [&declined](QStringView name, const QList<QStringView> &lines) {
        const std::optional<QStringList> record = declined.find(name);
        return record && sameRecord(lineViews(*record), lines);
    };
    const auto offer = [&plan](MergeItem &&item) {
        countGroup(plan.totals, item.group);
        item.choice = item.choices.constFirst();
        plan.items.append(std::move(item));
    };

    QList<std::pair<qsizetype, qsizetype>> newItemNodes; ///< (item, their node) of new items
    qsizetype looked = 0;
    for (const ItemAt &theirItem : their.items()) {
        if (++looked % kStopCheckRecords == 0)
            stop.throwIfStopped();
        const ItemAt *myItem = my.find(theirItem.key);
        const ItemAt *storedItem = storedRecord(theirItem.key);
        const bool duplicate = theirItem.count > 1 || (myItem && myItem->count > 1);
        if (!duplicate && myItem && sameRecordIn(my, myItem->first, their, theirItem.first)) {
            ++plan.totals.identical;
            continue;
        }
        MergeItem item;
        item.name = theirItem.key.name.toString();
        const QList<QStringView> theirLines = their.lines(theirItem.first);
        if (duplicate) {
            item.group = MergeGroup::Duplicate;
            item.duplicateNote = duplicateNote(myItem ? myItem->count : 0, theirItem.count);
            item.theirs = toStrings(theirLines);
            if (myItem)
                item.mine = my.strings(myItem->first);
            item.choices = {MergeChoice::KeepMine};
            offer(std::move(item));
            continue;
        }
        if (!myItem) {
            if (storedItem && sameRecordIn(*old, storedItem->first, their, theirItem.first)) {
                ++plan.totals.deletedByMe;
                continue;
            }
            if (declinedBefore(item.name, theirLines)) {
                ++plan.totals.declinedBefore;
                continue;
            }
            item.group = MergeGroup::New;
            item.theirs = toStrings(theirLines);
            if (storedItem)
                item.stored = old->strings(storedItem->first);
            newItemNodes.append({plan.items.size(), theirItem.first.node});
            item.choices = {MergeChoice::TakeTheirs, MergeChoice::KeepMine};
            offer(std::move(item));
            continue;
        }
        const QList<QStringView> myLines = my.lines(myItem->first);
        item.mine = toStrings(myLines);
        item.theirs = toStrings(theirLines);
        if (!storedItem) {
            item.group = MergeGroup::Conflict;
            item.choices = {MergeChoice::KeepMine, MergeChoice::TakeTheirs};
        } else {
            const QList<QStringView> storedLines = old->lines(storedItem->first);
            item.stored = toStrings(storedLines);
            if (sameRecord(storedLines, myLines)) {
                item.group = MergeGroup::ChangedByThem;
                item.choices = {MergeChoice::TakeTheirs, MergeChoice::KeepMine};
            } else if (sameRecord(storedLines, theirLines)) {
                item.group = MergeGroup::ChangedByMe;
                item.choices = {MergeChoice::KeepMine};
            } else {
                LineMerge merge = mergeLines(storedLines, myLines, theirLines);
                item.merged = std::move(merge.lines);
                if (merge.clashes) {
                    item.group = MergeGroup::Conflict;
                    item.choices = {MergeChoice::KeepMine, MergeChoice::TakeTheirs,
                                    MergeChoice::TakeMerged};
                } else {
                    item.group = MergeGroup::ChangedByThem;
                    item.choices = {MergeChoice::TakeMerged, MergeChoice::TakeTheirs,
                                    MergeChoice::KeepMine};
                }
            }
        }
        if (offersTheirRecord(item.group) && declinedBefore(item.name, theirLines)) {
            ++plan.totals.declinedBefore;
            continue;
        }
        offer(std::move(item));
    }

    for (const ItemAt &myItem : my.items()) {
        if (++looked % kStopCheckRecords == 0)
            stop.throwIfStopped();
        if (their.find(myItem.key))
            continue;
        const ItemAt *storedItem = storedRecord(myItem.key);
        if (!storedItem) {
            ++plan.totals.mineOnly;
            continue;
        }
        MergeItem item;
        item.name = myItem.key.name.toString();
        item.mine = my.strings(myItem.first);
        item.stored = old->strings(storedItem->first);
        if (myItem.count > 1) {
            item.group = MergeGroup::Duplicate;
            item.duplicateNote = duplicateNote(myItem.count, 0);
            item.choices = {MergeChoice::KeepMine};
        } else {
            item.group = MergeGroup::DeletedByThem;
            item.choices = {MergeChoice::KeepMine, MergeChoice::Delete};
        }
        offer(std::move(item));
    }

    QList<qsizetype> wanted;
    for (const auto &[item, node] : newItemNodes)
        wanted.append(node);
    const QHash<qsizetype, QStringList> paths = pathsTo(their.nodes(), theirOutline, wanted);
    for (const auto &[item, node] : newItemNodes)
        plan.items[item].theirPath = paths.value(node);

    // Group order, then names as the list orders them, letter case aside.
    QList<std::pair<QString, qsizetype>> keys;
    keys.reserve(plan.items.size());
    for (qsizetype i = 0; i < plan.items.size(); ++i)
        keys.append({itemNameKey(plan.items.at(i).name), i});
    std::sort(keys.begin(), keys.end(), [&plan](const auto &a, const auto &b) {
        const MergeItem &x = plan.items.at(a.second);
        const MergeItem &y = plan.items.at(b.second);
        if (x.group != y.group)
            return x.group < y.group;
        if (a.first != b.first)
            return a.first < b.first;
        return x.name < y.name;
    });
    QList<MergeItem> sorted;
    sorted.reserve(plan.items.size());
    for (const auto &key : keys)
        sorted.append(std::move(plan.items[key.second]));
    plan.items = std::move(sorted);
    return plan;
}

namespace {

/// The nodes a merge adds to my text, kept as a tree until they are written: each under a
/// node of my text or under another added node.
class AddedNodes
{
public:
    AddedNodes(const MergeSide &my, const Outline &outline) : m_my(my), m_outline(outline) {}

    /// Adds a node under the path of titles `path` (their top node's title first), making the
    /// nodes of the path my text lacks.
    void add(const QStringList &path, const QString &title, const QStringList &lines)
    {
        Place place = top(path.isEmpty() ? QString() : path.first());
        for (qsizetype k = 1; k < path.size(); ++k)
            place = child(place, path.at(k));
        newNode(place, title, lines);
    }

    bool isEmpty() const { return m_nodes.isEmpty(); }
    /// Whether a node of my text gets added nodes under it.
    bool receives(qsizetype myNode) const { return m_underMine.contains(myNode); }

    /// The edits that write the added nodes into my text.
    QList<TextEdit> edits(QStringView text, const QString &lineBreak) const
    {
        // Under a node, they go after its subtree's last node. Nodes whose subtrees end at one
        // place take theirs there deepest first, so that each added node stays in its parent.
        QList<std::pair<qsizetype, qsizetype>> places; // (position, my node), -1 for the end
        for (auto it = m_underMine.cbegin(); it != m_underMine.cend(); ++it) {
            const qsizetype myNode = it.key();
            const qsizetype at = myNode < 0
                ? text.size()
                : m_my.nodes().at(m_outline.lastInSubtree.at(myNode)).end;
            places.append({at, myNode});
        }
        std::sort(places.begin(), places.end(), [](const auto &a, const auto &b) {
            return a.first < b.first || (a.first == b.first && a.second > b.second);
        });
        QList<TextEdit> edits;
        for (const auto &[at, myNode] : places) {
            QString written;
            for (int k : m_underMine.value(myNode))
                write(k, lineBreak, written);
            if (!edits.isEmpty() && edits.constLast().at == at) {
                edits.last().replacement += written;
                continue;
            }
            if (at == text.size() && !text.isEmpty() && !endsWithLineBreak(text))
                written.prepend(lineBreak);
            edits.append({at, 0, written});
        }
        return edits;
    }

private:
    /// A node of my text (myNode >= 0), an added node (added >= 0), or the top of the text.
    struct Place
    {
        qsizetype myNode = -1;
        int added = -1;
    };
    struct Node
    {
        QString title;
        int level = 0;
        QStringList lines;
        QList<int> children;
    };

    int levelOf(const Place &place) const
    {
        if (place.added >= 0)
            return m_nodes.at(place.added).level;
        return place.myNode >= 0 ? m_outline.level.at(place.myNode) : -1;
    }

    /// A place as one number: my node's index, -1 for the top, -2 - k for added node k.
    static qsizetype placeId(const Place &place)
    {
        return place.added >= 0 ? -2 - qsizetype(place.added) : place.myNode;
    }

    int newNode(const Place &place, const QString &title, const QStringList &lines)
    {
        m_nodes.append({title, levelOf(place) + 1, lines, {}});
        const int k = int(m_nodes.size() - 1);
        if (place.added >= 0)
            m_nodes[place.added].children.append(k);
        else
            m_underMine[place.myNode].append(k);
        const std::pair<qsizetype, QString> key{placeId(place), title};
        if (!m_addedByTitle.contains(key))
            m_addedByTitle.insert(key, k);
        return k;
    }

    /// The first node added under `place` with the title; -1 when there is none.
    int addedChild(const Place &place, const QString &title) const
    {
        return m_addedByTitle.value({placeId(place), title}, -1);
    }

    /// My node for their top node: the top node of mine with its title, else my first top
    /// node (the root, whatever each base calls it); made when my text has no node.
    Place top(const QString &title)
    {
        if (const qsizetype mine = myChild(-1, title); mine >= 0)
            return {mine, -1};
        for (qsizetype k = 0; k < m_outline.parent.size(); ++k) {
            if (m_outline.parent.at(k) < 0)
                return {k, -1};
        }
        if (const int added = addedChild({}, title); added >= 0)
            return {-1, added};
        return {-1, newNode({}, title, {})};
    }

    Place child(const Place &place, const QString &title)
    {
        if (place.added < 0) {
            if (const qsizetype mine = myChild(place.myNode, title); mine >= 0)
                return {mine, -1};
        }
        if (const int added = addedChild(place, title); added >= 0)
            return {-1, added};
        return {-1, newNode(place, title, {})};
    }

    /// My first node titled `title` under `parent` (-1: a top node); -1 when there is none.
    qsizetype myChild(qsizetype parent, const QString &title)
    {
        if (m_childByTitle.isEmpty()) {
            const QList<TreePadNode> &nodes = m_my.nodes();
            m_childByTitle.reserve(nodes.size());
            for (qsizetype k = 0; k < nodes.size(); ++k) {
                const std::pair<qsizetype, QStringView> key{m_outline.parent.at(k),
                                                            nodes.at(k).title};
                if (!m_childByTitle.contains(key))
                    m_childByTitle.insert(key, k);
            }
        }
        return m_childByTitle.value({parent, title}, -1);
    }

    void write(int k, const QString &lineBreak, QString &out) const
    {
        const Node &node = m_nodes.at(k);
        out += treePadNodeText(node.title, QString::number(node.level), node.lines, lineBreak);
        for (int child : node.children)
            write(child, lineBreak, out);
    }

    const MergeSide &m_my;
    const Outline &m_outline;
    QList<Node> m_nodes;
    QHash<qsizetype, QList<int>> m_underMine; ///< added nodes under my nodes, -1: at the top
    QHash<std::pair<qsizetype, QStringView>, qsizetype> m_childByTitle;
    QHash<std::pair<qsizetype, QString>, int> m_addedByTitle; ///< by placeId and title
};

/// A change of one record in my text: its lines replaced, or (no lines) taken out.
struct RecordChange
{
    qsizetype header = 0;
    qsizetype end = 0;
    std::optional<QStringList> lines;
};

/// Whether a node may go when nothing but blank lines is left in it: not a top node, and
/// (its depth and the next node's read) no node under it.
bool mayRemoveNode(const QList<TreePadNode> &nodes, const Outline &outline, qsizetype k)
{
    if (!outline.levelRead.at(k) || outline.level.at(k) == 0 || outline.parent.at(k) < 0)
        return false;
    if (k + 1 == nodes.size())
        return true;
    return outline.levelRead.at(k + 1) && outline.level.at(k + 1) <= outline.level.at(k);
}

} // namespace

MergeResult applyMerge(QStringView mine, QStringView theirs, const MergePlan &plan,
                       const QList<MergeChoice> &choices, const DeclinedRecords &declinedBefore)
{
    MergeResult result;
    result.declined = declinedBefore;
    // The merged text is made once at the end; a merge that cannot be applied leaves mine.
    if (!plan.refusal.isEmpty() || !isTreePadText(mine) || !isTreePadText(theirs)) {
        result.text = mine.toString();
        return result;
    }
    std::optional<MergeSide> myRead, theirRead;
    runAtOnce({[&] { myRead.emplace(mine, StopToken()); },
               [&] { theirRead.emplace(theirs, StopToken()); }});
    const MergeSide &my = *myRead;
    const MergeSide &their = *theirRead;
    if (my.lastNodeOpen()) {
        result.text = mine.toString();
        return result;
    }
    const Outline myOutline = outlineOf(my.nodes());
    const Outline theirOutline = outlineOf(their.nodes());
    const QString lineBreak = lineBreakOf(mine);

    QHash<qsizetype, QList<RecordChange>> changesByNode;
    QHash<qsizetype, QSet<ItemKey>> takenByTheirNode;

    /// My record of the item, when it still stands once and as the plan saw it.
    const auto myRecordAsPlanned = [&my](const MergeItem &item) -> const ItemAt * {
        const ItemAt *at = my.find(ItemKey(item.name));
        return at && at->count == 1 && !item.mine.isEmpty()
                && sameRecord(my.lines(at->first), lineViews(item.mine))
            ? at
            : nullptr;
    };

    QSet<ItemKey> handled; ///< a plan holds each item once; a second entry is not applied
    for (qsizetype i = 0; i < plan.items.size(); ++i) {
        const MergeItem &item = plan.items.at(i);
        // A choice the item does not offer, or none given, changes nothing.
        if (i >= choices.size() || !item.choices.contains(choices.at(i)))
            continue;
        if (handled.contains(ItemKey(item.name)))
            continue;
        handled.insert(ItemKey(item.name));
        const MergeChoice choice = choices.at(i);
        switch (choice) {
        case MergeChoice::KeepMine:
            if (offersTheirRecord(item.group) && !item.theirs.isEmpty()
                && !sameRecord(item.theirs, item.mine))
                result.declined.set(item.name, item.theirs);
            if (item.group == MergeGroup::Conflict)
                ++result.keptConflicts;
            break;
        case MergeChoice::TakeTheirs:
        case MergeChoice::TakeMerged: {
            const QStringList &taken = choice == MergeChoice::TakeMerged && item.merged
                ? *item.merged
                : item.theirs;
            if (item.group == MergeGroup::New) {
                const ItemAt *theirItem = their.find(ItemKey(item.name));
                if (my.find(ItemKey(item.name)) || !theirItem || theirItem->count != 1
                    || !sameRecord(their.lines(theirItem->first), lineViews(item.theirs)))
                    break;
                takenByTheirNode[theirItem->first.node].insert(theirItem->key);
                ++result.added;
            } else {
                const ItemAt *at = myRecordAsPlanned(item);
                if (!at || taken.isEmpty())
                    break;
                changesByNode[at->first.node].append({at->first.header, at->first.end, taken});
                ++result.updated;
            }
            result.declined.remove(item.name);
            if (sameRecord(taken, item.theirs))
                result.movedNames.append(item.name);
            break;
        }
        case MergeChoice::Delete: {
            const ItemAt *at = myRecordAsPlanned(item);
            if (!at)
                break;
            changesByNode[at->first.node].append({at->first.header, at->first.end, {}});
            ++result.deleted;
            break;
        }
        }
    }

    // Items the same in both have moved too (the plan offers none of them).
    for (const ItemAt &theirItem : their.items()) {
        const ItemAt *myItem = my.find(theirItem.key);
        if (theirItem.count == 1 && myItem && myItem->count == 1
            && sameRecordIn(my, myItem->first, their, theirItem.first))
            result.movedNames.append(theirItem.key.name.toString());
    }

    // New items: their nodes, in their order, so that a node added comes before the nodes
    // added under it. A node of theirs that holds records of other items too comes without
    // those: they are not new, or not taken.
    AddedNodes added(my, myOutline);
    QList<qsizetype> theirNodes = takenByTheirNode.keys();
    std::sort(theirNodes.begin(), theirNodes.end());
    const QHash<qsizetype, QStringList> paths = pathsTo(their.nodes(), theirOutline, theirNodes);
    for (qsizetype k : theirNodes) {
        const TreePadNode &node = their.nodes().at(k);
        const QSet<ItemKey> taken = takenByTheirNode.value(k);
        // A record in their root: the root speaks of their base, not of the item, so the item
        // gets a node of its own under my root, holding its record only.
        const bool inRoot = theirOutline.parent.at(k) < 0;
        QStringList lines;
        for (qsizetype i = node.firstTextLine; i < node.endLine; ++i) {
            const QStringView name = identifyHeaderName(their.treePad().line(i));
            if (name.isEmpty()) {
                if (!inRoot)
                    lines.append(their.treePad().line(i).toString());
                continue;
            }
            const qsizetype end = their.recordEnd(i, node.endLine);
            if (taken.contains(ItemKey(name))) {
                const QStringList record = their.strings({k, i, end});
                if (inRoot)
                    added.add({node.title}, name.toString(), record);
                else
                    lines += record;
            }
            i = end - 1;
        }
        if (!inRoot)
            added.add(paths.value(k), node.title, lines);
    }

    QList<TextEdit> edits = added.edits(mine, lineBreak);
    const TreePadText &text = my.treePad();
    for (auto it = changesByNode.cbegin(); it != changesByNode.cend(); ++it) {
        const qsizetype k = it.key();
        const TreePadNode &node = my.nodes().at(k);
        QList<RecordChange> changes = it.value();
        std::sort(changes.begin(), changes.end(),
                  [](const RecordChange &a, const RecordChange &b) { return a.header < b.header; });
        const bool deletes = std::any_of(changes.cbegin(), changes.cend(),
                                         [](const RecordChange &c) { return !c.lines; });
        if (deletes && !added.receives(k) && mayRemoveNode(my.nodes(), myOutline, k)) {
            // The node goes when the lines left in it are blank.
            bool blank = true;
            auto change = changes.cbegin();
            for (qsizetype i = node.firstTextLine; i < node.endLine && blank; ++i) {
                if (change == changes.cend() || i < change->header) {
                    blank = isBlankText(text.line(i));
                    continue;
                }
                if (change->lines)
                    blank = std::all_of(change->lines->cbegin(), change->lines->cend(),
                                        [](const QString &l) { return isBlankText(l); });
                i = change->end - 1;
                ++change;
            }
            if (blank) {
                edits.append({node.start, node.end - node.start, QString()});
                continue;
            }
        }
        for (const RecordChange &change : changes) {
            const qsizetype at = text.lineStart(change.header);
            const qsizetype end = text.lineStart(change.end);
            QString replacement;
            if (change.lines) {
                replacement = eachFollowedBy(*change.lines, lineBreak);
                // The last line of a text without a final break stays without one.
                if (end == mine.size() && !endsWithLineBreak(mine))
                    replacement.chop(lineBreak.size());
            }
            edits.append({at, end - at, replacement});
        }
    }
    result.text = withEdits(mine, edits);
    result.changesText = !edits.isEmpty() && result.text != mine;
    return result;
}

std::optional<UnwritableCharacter> firstUnwritableCharacter(QStringView text, TextEncoding encoding)
{
    const qsizetype at = firstUnwritableIndex(text, encoding);
    if (at < 0)
        return std::nullopt;
    UnwritableCharacter found;
    found.character = text.at(at);
    const TreePadText treePad(text);
    const QList<TreePadNode> &nodes = treePad.nodes();
    const auto node = std::upper_bound(
        nodes.cbegin(), nodes.cend(), at,
        [](qsizetype at, const TreePadNode &n) { return at < n.start; });
    if (node == nodes.cbegin() || at >= std::prev(node)->end)
        return found;
    const TreePadNode &in = *std::prev(node);
    found.item = in.title;
    for (qsizetype i = in.firstTextLine; i < in.endLine; ++i) {
        const QStringView name = identifyHeaderName(treePad.line(i));
        if (name.isEmpty())
            continue;
        const qsizetype end = gameRecordEnd(i, in.endLine,
                                            [&treePad](qsizetype l) { return treePad.line(l); });
        if (treePad.lineStart(i) <= at && at < treePad.lineStart(end)) {
            found.item = name.toString();
            break;
        }
        i = end - 1;
    }
    return found;
}
