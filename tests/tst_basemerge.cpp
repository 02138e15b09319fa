/*
 * Data-driven Qt tests for the base merge. planMerge compares my base text, their base text and an
 * optional stored copy, and returns a plan of items with groups, offered choices and totals;
 * applyMerge writes the chosen choices back into my text. The helpers in the anonymous namespace
 * build bases from lists of record lines (hjt, baseOf) and turn plans and totals into one-line
 * strings, so each row states its expectation as readable text. Most slots plan first and then
 * pass that plan to applyMerge, with one choice per item in plan order; some merge the result
 * again to check that nothing more changes.
 */
#include "merge/basemerge.h"
#include "text/stoptoken.h"
#include "treepad/treepad.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The base record that the variants below start from: a header line naming the item between
// apostrophes, then its field lines. Each variant differs from it in one or two lines, so a test
// can say which lines each side changed.
const QStringList kSword = {
    u"Предмет 'длинный меч', Тип предмета: Оружие"_s,
    u"Вн  Ва  Сл"_s,
    u"Оценка: 9, 8, 4"_s,
    u"мин.уровень 12"_s,
    u"Модификаторы :"_s,
    u"   попадание +3"_s,
};
/// The sword with its rating changed (a line near the top).
const QStringList kSwordRated = {
    u"Предмет 'длинный меч', Тип предмета: Оружие"_s,
    u"Вн  Ва  Сл"_s,
    u"Оценка: 9, 8, 5"_s,
    u"мин.уровень 12"_s,
    u"Модификаторы :"_s,
    u"   попадание +3"_s,
};
/// The sword with its modifier changed (a line at the bottom).
const QStringList kSwordStronger = {
    u"Предмет 'длинный меч', Тип предмета: Оружие"_s,
    u"Вн  Ва  Сл"_s,
    u"Оценка: 9, 8, 4"_s,
    u"мин.уровень 12"_s,
    u"Модификаторы :"_s,
    u"   попадание +4"_s,
};
/// Both changes.
const QStringList kSwordBoth = {
    u"Предмет 'длинный меч', Тип предмета: Оружие"_s,
    u"Вн  Ва  Сл"_s,
    u"Оценка: 9, 8, 5"_s,
    u"мин.уровень 12"_s,
    u"Модификаторы :"_s,
    u"   попадание +4"_s,
};
/// The modifier changed otherwise than in kSwordStronger.
const QStringList kSwordWeaker = {
    u"Предмет 'длинный меч', Тип предмета: Оружие"_s,
    u"Вн  Ва  Сл"_s,
    u"Оценка: 9, 8, 4"_s,
    u"мин.уровень 12"_s,
    u"Модификаторы :"_s,
    u"   попадание +2"_s,
};
// A second item, used where a base needs a record that stays the same on every side, or one that
// only one side adds.
const QStringList kHelmet = {
    u"Предмет 'шлем стража', Тип предмета: Броня"_s,
    u"Вы можете одеть это на голову."_s,
    u"мин.уровень 10"_s,
};
// The helmet with its level line changed, so against kHelmet it counts as a change by whichever
// side holds it.
const QStringList kHelmetHeavier = {
    u"Предмет 'шлем стража', Тип предмета: Броня"_s,
    u"Вы можете одеть это на голову."_s,
    u"мин.уровень 14"_s,
};
// A third item, for rows that need two conflicts or a second record in one node.
const QStringList kRing = {
    u"Предмет 'кольцо ветра', Тип предмета: Броня"_s,
    u"мин.уровень 20"_s,
};
// The ring with its level line changed.
const QStringList kRingNew = {
    u"Предмет 'кольцо ветра', Тип предмета: Броня"_s,
    u"мин.уровень 22"_s,
};
// An item that outcome() puts in mine and theirs but not in the stored copy.
const QStringList kSetPiece = {
    u"Предмет 'вещь набора', Тип предмета: Броня"_s,
    u"Предметы набора: вещь набора, другая вещь"_s,
};
// An item that only some bases hold: the group-order row keeps it in mine only, and outcome() has
// them drop it.
const QStringList kLantern = {
    u"Предмет 'старый фонарь', Тип предмета: Свет"_s,
    u"Вес: 2"_s,
};

/// One node of a test base: its title, level and text lines.
struct Node
{
    // Written as the node's title line; matching of records never uses it, only the header of each
    // record.
    QString title;
    // Depth of the node, with 0 for the root; hjt writes it as a decimal string.
    int level = 1;
    // The node's text lines in order: record lines, notes and the blank lines between them.
    QStringList lines;
};

/// A TreePad text of the nodes, every line followed by `lineBreak`.
QString hjt(const QList<Node> &nodes, const QString &lineBreak = u"\r\n"_s)
{
    // The header comes first and uses the same line break as the nodes, so the line-end rows can
    // build a whole base with LF or CR alone.
    QString text = u"<Treepad version 3.0>"_s + lineBreak;
    for (const Node &node : nodes)
        text += treePadNodeText(node.title, QString::number(node.level), node.lines, lineBreak);
    return text;
}

/// A base of a root node «Стаф» and one node per record, titled with the item's name.
QString baseOf(const QList<QStringList> &records, const QString &rootTitle = u"Стаф"_s)
{
    // The root has no lines, so a record in a root node appears only when a test builds that root
    // with hjt. Each record needs at least one line because first() reads its header; for «Предмет
    // 'длинный меч', …», section 1 between apostrophes gives the title «длинный меч».
    QList<Node> nodes{{rootTitle, 0, {}}};
    for (const QStringList &record : records)
        nodes.append({record.first().section(u'\'', 1, 1), 1, record});
    return hjt(nodes);
}

// Spells the group as the expected rows do; the trailing null QString is reached only for a value
// outside the listed enumerators.
QString groupName(MergeGroup group)
{
    switch (group) {
    case MergeGroup::New: return u"New"_s;
    case MergeGroup::ChangedByThem: return u"ChangedByThem"_s;
    case MergeGroup::ChangedByMe: return u"ChangedByMe"_s;
    case MergeGroup::Conflict: return u"Conflict"_s;
    case MergeGroup::DeletedByThem: return u"DeletedByThem"_s;
    case MergeGroup::Duplicate: return u"Duplicate"_s;
    }
    return QString();
}

// Spells the choice as the expected rows do; like groupName, it returns null only for an unlisted
// value.
QString choiceName(MergeChoice choice)
{
    switch (choice) {
    case MergeChoice::KeepMine: return u"KeepMine"_s;
    case MergeChoice::TakeTheirs: return u"TakeTheirs"_s;
    case MergeChoice::TakeMerged: return u"TakeMerged"_s;
    case MergeChoice::Delete: return u"Delete"_s;
    }
    return QString();
}

/// Each item of a plan on one line: «Conflict длинный меч: KeepMine TakeTheirs», with
/// «(у них 2 раза)» for a duplicate, «merged» when merged lines are offered, and the path of
/// a new item «в Стаф/Оружие».
QStringList shown(const MergePlan &plan)
{
    // Items keep plan order, so the rows also check how planMerge sorts them. The first choice
    // listed is the one plan() checks as the item's default.
    QStringList items;
    for (const MergeItem &item : plan.items) {
        QStringList choices;
        for (MergeChoice choice : item.choices)
            choices.append(choiceName(choice));
        QString line = groupName(item.group) + u' ' + item.name + u": "_s + choices.join(u' ');
        // Only duplicate items carry a note, so other items get no parentheses.
        if (!item.duplicateNote.isEmpty())
            line += u" ("_s + item.duplicateNote + u')';
        if (item.merged)
            line += u" merged"_s;
        // The path is printed only for new items. An empty path, as for a record in their root
        // node, still adds « в » with nothing after it.
        if (item.group == MergeGroup::New)
            line += u" в "_s + item.theirPath.join(u'/');
        items.append(line);
    }
    return items;
}

/// The totals that are not zero, «added=1 identical=2».
QString shown(const MergeTotals &totals)
{
    // The names come in a fixed order and only nonzero counts are printed, so an expected string
    // such as «added=1 conflicts=2 mineOnly=1» pins every count at once: any count it does not
    // name must be zero.
    const std::pair<const char *, int> counts[] = {
        {"added", totals.added},
        {"changedByThem", totals.changedByThem},
        {"changedByMe", totals.changedByMe},
        {"conflicts", totals.conflicts},
        {"deletedByThem", totals.deletedByThem},
        {"duplicates", totals.duplicates},
        {"identical", totals.identical},
        {"mineOnly", totals.mineOnly},
        {"deletedByMe", totals.deletedByMe},
        {"declinedBefore", totals.declinedBefore},
    };
    QStringList parts;
    for (const auto &[name, count] : counts) {
        // Zero counts are skipped, so when every count is zero the result holds no parts.
        if (count != 0)
            parts.append(QString::fromLatin1(name) + u'=' + QString::number(count));
    }
    return parts.join(u' ');
}

// A null string stands for no stored copy and becomes nullopt. Any other string, empty ones
// included, is passed as a view that points into the caller's string, so that string must outlive
// the planMerge call that receives the view.
std::optional<QStringView> storedOf(const QString &stored)
{
    return stored.isNull() ? std::nullopt : std::optional<QStringView>(stored);
}

/// The choices of a plan: each item's default, except those named in `chosen`
/// («длинный меч» -> the choice).
QList<MergeChoice> choicesOf(const MergePlan &plan, const QHash<QString, MergeChoice> &chosen)
{
    // Gives one choice per item in plan order, the order in which applyMerge pairs them. A name
    // missing from chosen keeps the item's default, and the lookup uses the exact item name
    // string.
    QList<MergeChoice> choices;
    for (const MergeItem &item : plan.items)
        choices.append(chosen.value(item.name, item.choice));
    return choices;
}

} // namespace

// Registers MergeChoice with the meta-type system, so apply_data and declined_data can hold it in
// a column and QFETCH can read it back.
Q_DECLARE_METATYPE(MergeChoice)

class TestBaseMerge : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives my text, their text, an optional stored text, the expected shown() lines and
    // the expected shown() totals. Rows without a stored text are two-way, so nothing can say
    // which side changed or deleted a record.
    void plan_data()
    {
        QTest::addColumn<QString>("mine");
        QTest::addColumn<QString>("theirs");
        QTest::addColumn<QString>("stored"); // null: no stored copy
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("totals");
        // A default-constructed QString is null, which storedOf turns into no stored copy.
        const QString none;

        // Two ways: every difference is a conflict that keeps mine.
        QTest::newRow("two ways: the same records")
            << baseOf({kSword, kHelmet}) << baseOf({kHelmet, kSword}) << none << QStringList()
            << u"identical=2"_s;
        // Records pair by item name, not by position: in the row above the swapped order still
        // gives identical=2. Here the helmet, only in theirs, becomes a New item under their root
        // title that defaults to TakeTheirs, while the sword, only in mine, is counted as mineOnly
        // and offers nothing.
        QTest::newRow("two ways: only in theirs, only in mine")
            << baseOf({kSword}) << baseOf({kHelmet}) << none
            << QStringList{u"New шлем стража: TakeTheirs KeepMine в Стаф"_s}
            << u"added=1 mineOnly=1"_s;
        // Without a stored copy a changed rating on their side cannot be told from a change on
        // mine, so the item is a conflict that lists KeepMine first.
        QTest::newRow("two ways: records differ")
            << baseOf({kSword}) << baseOf({kSwordRated}) << none
            << QStringList{u"Conflict длинный меч: KeepMine TakeTheirs"_s} << u"conflicts=1"_s;
        // Their node title is «меч» rather than the item name, and their lines carry trailing
        // spaces and a tab, yet the records count as identical: titles play no part in pairing,
        // and trailing blanks are ignored when lines are compared.
        QTest::newRow("two ways: trailing blanks do not count")
            << baseOf({kSword})
            << hjt({{u"Стаф"_s, 0, {}},
                    {u"меч"_s,
                     1,
                     {kSword.at(0) + u"  "_s, u"Вн  Ва  Сл\t"_s, kSword.at(2), kSword.at(3),
                      kSword.at(4), kSword.at(5) + u" "_s}}})
            << none << QStringList() << u"identical=1"_s;
        // Names pair regardless of letter case, so «Длинный Меч» pairs with «длинный меч» instead
        // of giving one New item plus one mineOnly. The header lines still differ, so it is a
        // conflict, and the item shows their spelling.
        QTest::newRow("two ways: one item in other letter case, the header differs")
            << baseOf({kSword})
            << baseOf(
                   {QStringList{u"Предмет 'Длинный Меч', Тип предмета: Оружие"_s} + kSword.mid(1)})
            << none << QStringList{u"Conflict Длинный Меч: KeepMine TakeTheirs"_s}
            << u"conflicts=1"_s;
        // Lines above the header, and lines after the blank line that follows the record, are
        // notes of the node rather than record lines, so my node still counts as identical to
        // theirs.
        QTest::newRow("two ways: notes around the record are no part of it")
            << hjt({{u"Стаф"_s, 0, {}},
                    {u"длинный меч"_s, 1,
                     QStringList{u"купил у Ворона"_s} + kSword
                         + QStringList{u""_s, u"хорош против троллей"_s}}})
            << baseOf({kSword}) << none << QStringList() << u"identical=1"_s;

        // Three ways.
        QTest::newRow("three ways: they changed it")
            << baseOf({kSword}) << baseOf({kSwordRated}) << baseOf({kSword})
            << QStringList{u"ChangedByThem длинный меч: TakeTheirs KeepMine"_s}
            << u"changedByThem=1"_s;
        // As in the row above, where only theirs differs from the stored copy and TakeTheirs is
        // the default, the side still equal to the stored record counts as unchanged; here only
        // mine differs, so the sole offer is KeepMine.
        QTest::newRow("three ways: I changed it")
            << baseOf({kSwordRated}) << baseOf({kSword}) << baseOf({kSword})
            << QStringList{u"ChangedByMe длинный меч: KeepMine"_s} << u"changedByMe=1"_s;
        // Equal changes on both sides leave nothing to do and count as identical.
        QTest::newRow("three ways: both changed it alike")
            << baseOf({kSwordRated}) << baseOf({kSwordRated}) << baseOf({kSword}) << QStringList()
            << u"identical=1"_s;
        // My rating change and their modifier change lie apart, so the line merge succeeds:
        // TakeMerged is offered first and the group is ChangedByThem.
        QTest::newRow("three ways: both changed other lines")
            << baseOf({kSwordRated}) << baseOf({kSwordStronger}) << baseOf({kSword})
            << QStringList{u"ChangedByThem длинный меч: TakeMerged TakeTheirs KeepMine merged"_s}
            << u"changedByThem=1"_s;
        // Both sides changed the modifier line, so the line merge clashes. The item is a conflict
        // that defaults to KeepMine, yet merged lines holding both versions are still offered.
        QTest::newRow("three ways: both changed one line")
            << baseOf({kSwordWeaker}) << baseOf({kSwordStronger}) << baseOf({kSword})
            << QStringList{u"Conflict длинный меч: KeepMine TakeTheirs TakeMerged merged"_s}
            << u"conflicts=1"_s;
        // A record that is in the stored copy and in mine but missing from theirs is offered for
        // deletion; KeepMine comes first, so by default nothing is deleted.
        QTest::newRow("three ways: they deleted it")
            << baseOf({kSword, kHelmet}) << baseOf({kHelmet}) << baseOf({kSword, kHelmet})
            << QStringList{u"DeletedByThem длинный меч: KeepMine Delete"_s}
            << u"deletedByThem=1 identical=1"_s;
        // My own change does not shield the record: it is still DeletedByThem.
        QTest::newRow("three ways: they deleted what I changed")
            << baseOf({kSwordRated}) << baseOf({}) << baseOf({kSword})
            << QStringList{u"DeletedByThem длинный меч: KeepMine Delete"_s} << u"deletedByThem=1"_s;
        // A record missing from mine while theirs still equals the stored copy was deleted by me;
        // it stays deleted and is only counted.
        QTest::newRow("three ways: I deleted it, they kept it")
            << baseOf({}) << baseOf({kSword}) << baseOf({kSword}) << QStringList()
            << u"deletedByMe=1"_s;
        QTest::newRow("three ways: I deleted it, they changed it")
            << baseOf({}) << baseOf({kSwordRated}) << baseOf({kSword})
            << QStringList{u"New длинный меч: TakeTheirs KeepMine в Стаф"_s} << u"added=1"_s;
        // With the sword deleted on both sides there is nothing to count for it; only the helmet
        // counts.
        QTest::newRow("three ways: both deleted it")
            << baseOf({kHelmet}) << baseOf({kHelmet}) << baseOf({kSword, kHelmet}) << QStringList()
            << u"identical=1"_s;
        // Both sides added the sword since the stored copy, with different lines. With no stored
        // record to compare against, it is a conflict, as in the two-way case.
        QTest::newRow("three ways: both added it, differently")
            << baseOf({kSword}) << baseOf({kSwordRated}) << baseOf({})
            << QStringList{u"Conflict длинный меч: KeepMine TakeTheirs"_s} << u"conflicts=1"_s;
        // A record that is in mine but in neither theirs nor the stored copy counts as mine alone,
        // not as deleted by them.
        QTest::newRow("three ways: mine alone, not in the stored copy")
            << baseOf({kSword}) << baseOf({}) << baseOf({}) << QStringList() << u"mineOnly=1"_s;
        // A name held twice in the stored copy gives no single stored record to compare with, so
        // the item comes out as the two-way conflict rather than ChangedByThem.
        QTest::newRow("three ways: the stored copy holds it twice")
            << baseOf({kSword}) << baseOf({kSwordRated}) << baseOf({kSword, kSword})
            << QStringList{u"Conflict длинный меч: KeepMine TakeTheirs"_s} << u"conflicts=1"_s;
        // A stored text that is not a TreePad text counts as no stored copy; plan() also checks
        // that threeWay stays false for it.
        QTest::newRow("a stored copy that is no TreePad text is none")
            << baseOf({kSword}) << baseOf({kSwordRated}) << u"мусор"_s
            << QStringList{u"Conflict длинный меч: KeepMine TakeTheirs"_s} << u"conflicts=1"_s;

        // Duplicates.
        QTest::newRow("duplicates: twice in theirs")
            << baseOf({kSword}) << baseOf({kSword, kSwordRated}) << none
            << QStringList{u"Duplicate длинный меч: KeepMine (у них 2 раза)"_s}
            << u"duplicates=1"_s;
        // As in the row above, a name with more than one copy on a side becomes a Duplicate that
        // only offers KeepMine. The note counts the copies on each side that holds more than one,
        // here 3 in mine and 2 in theirs.
        QTest::newRow("duplicates: three times in mine, twice in theirs")
            << baseOf({kSword, kSword, kSwordRated}) << baseOf({kSword, kSword}) << none
            << QStringList{u"Duplicate длинный меч: KeepMine (у вас 3 раза, у них 2 раза)"_s}
            << u"duplicates=1"_s;
        // Copies are counted by record, not by node, so one node holding the record twice still
        // counts as two copies.
        QTest::newRow("duplicates: one node holds the record twice")
            << baseOf({kSword}) << baseOf({kSwordRated + kSwordRated}) << none
            << QStringList{u"Duplicate длинный меч: KeepMine (у них 2 раза)"_s}
            << u"duplicates=1"_s;
        // Copies that are only in mine, with nothing in theirs or in the stored copy, are counted
        // once as mineOnly, not as a duplicate.
        QTest::newRow("duplicates: twice in mine, not in theirs")
            << baseOf({kSword, kSword}) << baseOf({}) << none << QStringList() << u"mineOnly=1"_s;
        // With a stored copy the sword counts as deleted by them, but because mine holds it twice
        // the item becomes a Duplicate that notes my copies, not DeletedByThem.
        QTest::newRow("duplicates: twice in mine, deleted by them")
            << baseOf({kSword, kSword}) << baseOf({}) << baseOf({kSword})
            << QStringList{u"Duplicate длинный меч: KeepMine (у вас 2 раза)"_s}
            << u"duplicates=1"_s;

        // Groups come in the order New, then Conflict, and items within a group sort by name, so
        // the sword comes before the ring although theirs lists the ring first. The lantern, only
        // in mine, adds to mineOnly.
        QTest::newRow("items in group order, by name within a group")
            << baseOf({kSword, kRing, kLantern}) << baseOf({kRingNew, kHelmet, kSwordRated}) << none
            << QStringList{u"New шлем стража: TakeTheirs KeepMine в Стаф"_s,
                           u"Conflict длинный меч: KeepMine TakeTheirs"_s,
                           u"Conflict кольцо ветра: KeepMine TakeTheirs"_s}
            << u"added=1 conflicts=2 mineOnly=1"_s;
        // A new item's path is the titles from their root down to the parent of the node that
        // holds the record; the holding node's own title is left out. So the sword three levels
        // down gets «База клана/Оружие/Мечи», and the ring at level 1 gets only the root title.
        QTest::newRow("a new item's path of titles")
            << baseOf({})
            << hjt({{u"База клана"_s, 0, {}},
                    {u"Оружие"_s, 1, {}},
                    {u"Мечи"_s, 2, {}},
                    {u"длинный меч"_s, 3, kSword},
                    {u"кольцо"_s, 1, kRing}})
            << none
            << QStringList{u"New длинный меч: TakeTheirs KeepMine в База клана/Оружие/Мечи"_s,
                           u"New кольцо ветра: TakeTheirs KeepMine в База клана"_s}
            << u"added=2"_s;
        // A record in their root node has no parent titles, so the printed path after « в » is
        // empty.
        QTest::newRow("a record in their root node")
            << baseOf({}) << hjt({{u"База клана"_s, 0, kSword}}) << none
            << QStringList{u"New длинный меч: TakeTheirs KeepMine в "_s} << u"added=1"_s;
        // Texts with only the header line, with or without a final break, hold no nodes and no
        // records: there are no items, every count is zero and nothing is refused.
        QTest::newRow("a text outside records, no nodes, empty texts")
            << u"<Treepad version 3.0>\r\n"_s << u"<Treepad version 3.0>"_s << u""_s
            << QStringList() << QString();
    }
    // Besides the row's expectations, every plan must have no refusal, must be three-way only when
    // the stored text given starts like a TreePad text, and must make each item's default choice
    // the first one it offers.
    void plan()
    {
        QFETCH(QString, mine);
        QFETCH(QString, theirs);
        QFETCH(QString, stored);
        QFETCH(QStringList, items);
        QFETCH(QString, totals);
        const MergePlan plan = planMerge(mine, theirs, storedOf(stored), {});
        QCOMPARE(plan.refusal, QString());
        QCOMPARE(shown(plan), items);
        QCOMPARE(shown(plan.totals), totals);
        // The «мусор» row passes a stored string that is not null, and the plan must still be
        // two-way.
        QCOMPARE(plan.threeWay, !stored.isNull() && stored.startsWith(u"<Treepad"_s));
        for (const MergeItem &item : plan.items)
            QCOMPARE(item.choice, item.choices.constFirst());
    }

    // Each side's record lines are kept apart from node notes, so the «мой» line above my record
    // is not in item.mine. The merged lines combine my rating change with their modifier change
    // into kSwordBoth.
    void itemLines()
    {
        // What the preview shows of an item: each side's record, the stored one, the merge.
        const QString mine = hjt(
            {{u"Стаф"_s, 0, {}}, {u"меч"_s, 1, QStringList{u"мой"_s} + kSwordRated}});
        const MergePlan plan = planMerge(mine, baseOf({kSwordStronger}), baseOf({kSword}), {});
        QCOMPARE(plan.items.size(), 1);
        const MergeItem &item = plan.items.first();
        QCOMPARE(item.mine, kSwordRated);
        QCOMPARE(item.theirs, kSwordStronger);
        QCOMPARE(item.stored, kSword);
        QCOMPARE(item.merged, std::optional<QStringList>(kSwordBoth));
    }

    // Each row is one record as stored, as mine and as theirs; rec() puts the same header first
    // unless a row spells it out, so the single-letter lines form the body. The expected merged
    // lines show how each changed region is resolved.
    void lineMerge_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QStringList>("mine");
        QTest::addColumn<QStringList>("theirs");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QStringList>("merged");
        const QString header = u"Предмет 'посох', Тип предмета: Оружие"_s;
        const auto rec = [&header](const QStringList &lines) {
            return QStringList{header} + lines;
        };
        // Changes far apart each take that side's new line: stored a b c d, mine changes the first
        // line to A, theirs changes the last to D, and the merge gives A b c D.
        QTest::newRow("changes apart")
            << rec({u"a"_s, u"b"_s, u"c"_s, u"d"_s}) << rec({u"A"_s, u"b"_s, u"c"_s, u"d"_s})
            << rec({u"a"_s, u"b"_s, u"c"_s, u"D"_s}) << u"ChangedByThem"_s
            << rec({u"A"_s, u"b"_s, u"c"_s, u"D"_s});
        // An added line and a deleted line in different places both carry over: stored a b c, mine
        // adds x, theirs drops a, and the merge gives b c x.
        QTest::newRow("a line added by me, one deleted by them")
            << rec({u"a"_s, u"b"_s, u"c"_s}) << rec({u"a"_s, u"b"_s, u"c"_s, u"x"_s})
            << rec({u"b"_s, u"c"_s}) << u"ChangedByThem"_s << rec({u"b"_s, u"c"_s, u"x"_s});
        // A line that differs from the stored one only by trailing blanks keeps my text «a » in
        // the merge, next to the B from me and the D from them.
        QTest::newRow("lines changed apart by each, my trailing blanks kept")
            << rec({u"a"_s, u"b"_s, u"c"_s, u"d"_s}) << rec({u"a "_s, u"B"_s, u"c"_s, u"d"_s})
            << rec({u"a"_s, u"b"_s, u"c"_s, u"D"_s}) << u"ChangedByThem"_s
            << rec({u"a "_s, u"B"_s, u"c"_s, u"D"_s});
        // Changes on neighbouring lines form one clashing region: stored b c, mine B c, theirs b
        // C. The merge writes my version of the region and then theirs, a B c b C, and the group
        // is Conflict.
        QTest::newRow("lines changed next to each other clash")
            << rec({u"a"_s, u"b"_s, u"c"_s}) << rec({u"a"_s, u"B"_s, u"c"_s})
            << rec({u"a"_s, u"b"_s, u"C"_s}) << u"Conflict"_s
            << rec({u"a"_s, u"B"_s, u"c"_s, u"b"_s, u"C"_s});
        // The same rule on a single line: b1 from mine, then b2 from theirs.
        QTest::newRow("one line changed by both: mine, then theirs")
            << rec({u"a"_s, u"b"_s, u"c"_s}) << rec({u"a"_s, u"b1"_s, u"c"_s})
            << rec({u"a"_s, u"b2"_s, u"c"_s}) << u"Conflict"_s
            << rec({u"a"_s, u"b1"_s, u"b2"_s, u"c"_s});
        // Additions at the same place, here the end, also clash: x comes first, then y.
        QTest::newRow("both added lines at the end")
            << rec({u"a"_s}) << rec({u"a"_s, u"x"_s}) << rec({u"a"_s, u"y"_s}) << u"Conflict"_s
            << rec({u"a"_s, u"x"_s, u"y"_s});
        // A clash on the first line and a clean change on the last are resolved apart: a1 then a2
        // from the clash, and d2 from them.
        QTest::newRow("a clash and a clean change in one record")
            << rec({u"a"_s, u"b"_s, u"c"_s, u"d"_s}) << rec({u"a1"_s, u"b"_s, u"c"_s, u"d"_s})
            << rec({u"a2"_s, u"b"_s, u"c"_s, u"d2"_s}) << u"Conflict"_s
            << rec({u"a1"_s, u"a2"_s, u"b"_s, u"c"_s, u"d2"_s});
        QTest::newRow("the header changed by them")
            << rec({u"a"_s, u"b"_s, u"c"_s}) << rec({u"a"_s, u"b"_s, u"C"_s})
            << QStringList{u"Предмет 'Посох', Тип предмета: Оружие"_s, u"A"_s, u"b"_s, u"c"_s}
            << u"ChangedByThem"_s
            << QStringList{u"Предмет 'Посох', Тип предмета: Оружие"_s, u"A"_s, u"b"_s, u"C"_s};
        // When both sides changed the header, the merge writes a single header, mine, so the
        // merged record still starts with exactly one header line.
        QTest::newRow("the header changed by both: one header, mine")
            << rec({u"a"_s}) << QStringList{u"Предмет 'посох', Тип предмета: Свет"_s, u"a"_s}
            << QStringList{u"Предмет 'посох', Тип предмета: Броня"_s, u"a"_s} << u"Conflict"_s
            << QStringList{u"Предмет 'посох', Тип предмета: Свет"_s, u"a"_s};
        QTest::newRow("both deleted the same line, they changed another")
            << rec({u"a"_s, u"b"_s, u"c"_s}) << rec({u"a"_s, u"c"_s, u"z"_s})
            << rec({u"a"_s, u"C"_s}) << u"Conflict"_s << rec({u"a"_s, u"c"_s, u"z"_s, u"C"_s});
    }
    // Wraps each side's record in a base of its own so that the line merge is reached through
    // planMerge, three-way because of the stored copy; each row must give exactly one item.
    void lineMerge()
    {
        QFETCH(QStringList, stored);
        QFETCH(QStringList, mine);
        QFETCH(QStringList, theirs);
        QFETCH(QString, group);
        QFETCH(QStringList, merged);
        const MergePlan plan = planMerge(baseOf({mine}), baseOf({theirs}), baseOf({stored}), {});
        QCOMPARE(plan.items.size(), 1);
        QCOMPARE(groupName(plan.items.first().group), group);
        QCOMPARE(plan.items.first().merged, std::optional<QStringList>(merged));
    }

    // Each row only checks that the refusal contains the given words, which name the side that
    // could not be read.
    void refusals_data()
    {
        QTest::addColumn<QString>("mine");
        QTest::addColumn<QString>("theirs");
        QTest::addColumn<QString>("refusal");
        // Record lines joined with CRLF, without the header line, are not accepted as my base.
        QTest::newRow("mine is no TreePad text")
            << crlfJoined(kSword) << baseOf({kSword}) << u"ваша база — не файл TreePad"_s;
        // A null text is refused in the same way as a text without the header.
        QTest::newRow("mine is empty")
            << QString() << baseOf({kSword}) << u"ваша база — не файл TreePad"_s;
        // The start of the header alone, with no version and no line break, is refused for theirs.
        QTest::newRow("theirs is no TreePad text")
            << baseOf({kSword}) << u"<Treepad"_s << u"другая база — не файл TreePad"_s;
        QString open = baseOf({kSword});
        // Removes the closing end-node line, with its CRLF, from the end of the base, which leaves
        // my last node open.
        open.chop(u"<end node> 5P9i0s8y19Z\r\n"_s.size());
        QTest::newRow("my last node has no end line")
            << open << baseOf({kHelmet}) << u"не закончен строкой «<end node>»"_s;
    }
    // A refused plan has no items, and applying it must return my text as it was and report no
    // change.
    void refusals()
    {
        QFETCH(QString, mine);
        QFETCH(QString, theirs);
        QFETCH(QString, refusal);
        const MergePlan plan = planMerge(mine, theirs, std::nullopt, {});
        QVERIFY2(plan.refusal.contains(refusal), qPrintable(plan.refusal));
        QVERIFY(plan.items.isEmpty());
        const MergeResult result = applyMerge(mine, theirs, plan, {}, {});
        QCOMPARE(result.text, mine);
        QVERIFY(!result.changesText);
    }

    // Unlike mine, their text with an open last node is read: the helmet in it is offered as New,
    // and when taken it is written as a complete node, so the result equals a base built the
    // normal way.
    void theirOpenLastNodeIsRead()
    {
        QString theirs = baseOf({kHelmet});
        theirs.chop(u"<end node> 5P9i0s8y19Z\r\n"_s.size());
        const QString mine = baseOf({kSword});
        const MergePlan plan = planMerge(mine, theirs, std::nullopt, {});
        QCOMPARE(shown(plan), QStringList{u"New шлем стража: TakeTheirs KeepMine в Стаф"_s});
        const MergeResult result = applyMerge(mine, theirs, plan, choicesOf(plan, {}), {});
        QCOMPARE(result.text, baseOf({kSword, kHelmet}));
    }

    // Each row applies one choice to every item that offers it; the other items keep their
    // defaults, and the resulting text is compared whole.
    void apply_data()
    {
        QTest::addColumn<QString>("mine");
        QTest::addColumn<QString>("theirs");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<MergeChoice>("choice"); // for every item
        QTest::addColumn<QString>("after");
        const QString none;
        // A note with a blank line after it, so the note stays outside the record below it;
        // notesBelow mirrors this under the record.
        const QStringList notesAbove{u"купил у Ворона"_s, u""_s};
        const QStringList notesBelow{u""_s, u"хорош против троллей"_s};

        // Taking theirs rewrites only the record lines inside my node; the title «мой меч» and the
        // notes around the record stay, and the identical helmet is not touched.
        QTest::newRow("their record replaces mine, my notes stay")
            << hjt({{u"Стаф"_s, 0, {}},
                    {u"мой меч"_s, 1, notesAbove + kSword + notesBelow},
                    {u"шлем"_s, 1, kHelmet}})
            << baseOf({kSwordRated, kHelmet}) << none << MergeChoice::TakeTheirs
            << hjt({{u"Стаф"_s, 0, {}},
                    {u"мой меч"_s, 1, notesAbove + kSwordRated + notesBelow},
                    {u"шлем"_s, 1, kHelmet}});
        // My sword with a line of my own typed right after the header, inside the record.
        const QStringList swordWithMyLine = QStringList{kSword.first(), u"у Ворона дешевле"_s}
            + kSword.mid(1);
        // Against the stored sword, that line is my addition and the modifier change is theirs, so
        // the merged lines keep both.
        QTest::newRow("a line I typed into the record stays in the merged lines")
            << baseOf({swordWithMyLine}) << baseOf({kSwordStronger}) << baseOf({kSword})
            << MergeChoice::TakeMerged
            << baseOf({QStringList{kSword.first(), u"у Ворона дешевле"_s} + kSwordStronger.mid(1)});
        // My rating and their modifier end up in one record that replaces the lines of my node.
        QTest::newRow("the merged lines replace mine")
            << baseOf({kSwordRated}) << baseOf({kSwordStronger}) << baseOf({kSword})
            << MergeChoice::TakeMerged << baseOf({kSwordBoth});
        // The clash on the modifier line comes out as my +2 line followed by their +4 line, both
        // kept in the record.
        QTest::newRow("the merged lines of a clash: mine, then theirs")
            << baseOf({kSwordWeaker}) << baseOf({kSwordStronger}) << baseOf({kSword})
            << MergeChoice::TakeMerged
            << baseOf({kSwordWeaker + QStringList{kSwordStronger.last()}});
        // Every item here offers KeepMine, the conflicting sword and the new helmet alike, so
        // nothing is written and changesText must be false.
        QTest::newRow("keeping mine changes nothing")
            << baseOf({kSword}) << baseOf({kSwordRated, kHelmet}) << none << MergeChoice::KeepMine
            << baseOf({kSword});
        // Records in one node are separated by a blank line; replacing the ring leaves the sword
        // and the blank line where they were.
        QTest::newRow("two records of one node, one replaced")
            << hjt({{u"Стаф"_s, 0, {}}, {u"разное"_s, 1, kSword + QStringList{u""_s} + kRing}})
            << baseOf({kSword, kRingNew}) << none << MergeChoice::TakeTheirs
            << hjt({{u"Стаф"_s, 0, {}}, {u"разное"_s, 1, kSword + QStringList{u""_s} + kRingNew}});

        // Deletions.
        QTest::newRow("delete: the node goes with its record")
            << baseOf({kSword, kHelmet}) << baseOf({kHelmet}) << baseOf({kSword, kHelmet})
            << MergeChoice::Delete << baseOf({kHelmet});
        // As in the row above, where a node holding only the deleted record disappears, a node
        // left with nothing but blank lines also goes.
        QTest::newRow("delete: blank lines do not keep a node")
            << hjt({{u"Стаф"_s, 0, {}}, {u"меч"_s, 1, QStringList{u"  "_s} + kSword}}) << baseOf({})
            << baseOf({kSword}) << MergeChoice::Delete << baseOf({});
        // Notes other than blank lines keep the node, which stays with the notes and the blank
        // lines around the place the record held.
        QTest::newRow("delete: my notes keep the node")
            << hjt({{u"Стаф"_s, 0, {}}, {u"меч"_s, 1, notesAbove + kSword + notesBelow}})
            << baseOf({}) << baseOf({kSword}) << MergeChoice::Delete
            << hjt({{u"Стаф"_s, 0, {}}, {u"меч"_s, 1, notesAbove + notesBelow}});
        // A node that has a child stays even once it is empty, so the child keeps its place in the
        // tree; the node is left with no lines.
        QTest::newRow("delete: a node with a child stays")
            << hjt({{u"Стаф"_s, 0, {}}, {u"меч"_s, 1, kSword}, {u"шлем"_s, 2, kHelmet}})
            << baseOf({kHelmet}) << baseOf({kSword, kHelmet}) << MergeChoice::Delete
            << hjt({{u"Стаф"_s, 0, {}}, {u"меч"_s, 1, {}}, {u"шлем"_s, 2, kHelmet}});
        // The sword is DeletedByThem, while their ring sits under a node titled «длинный меч» and
        // is New with its path ending at that title. Delete is not offered for the ring, so it
        // takes its default; its path matches my sword node, so the ring goes under that node,
        // which therefore stays, and the result equals their text.
        QTest::newRow("delete: a node that gets a new node under it stays")
            << baseOf({kSword})
            << hjt({{u"Стаф"_s, 0, {}}, {u"длинный меч"_s, 1, {}}, {u"ножны"_s, 2, kRing}})
            << baseOf({kSword}) << MergeChoice::Delete
            << hjt({{u"Стаф"_s, 0, {}}, {u"длинный меч"_s, 1, {}}, {u"ножны"_s, 2, kRing}});
        // The root node stays even when deleting its record leaves it with no lines.
        QTest::newRow("delete: the root stays")
            << hjt({{u"Стаф"_s, 0, kSword}}) << baseOf({}) << hjt({{u"Стаф"_s, 0, kSword}})
            << MergeChoice::Delete << hjt({{u"Стаф"_s, 0, {}}});
        // Deleting one of two records removes only its lines; the blank line that separated them
        // stays in front of the ring.
        QTest::newRow("delete: one of two records of a node")
            << hjt({{u"Стаф"_s, 0, {}}, {u"разное"_s, 1, kSword + QStringList{u""_s} + kRing}})
            << baseOf({kRing}) << baseOf({kSword, kRing}) << MergeChoice::Delete
            << hjt({{u"Стаф"_s, 0, {}}, {u"разное"_s, 1, QStringList{u""_s} + kRing}});
        // chopped(2) drops the final CRLF; deleting the last node must still give a text that ends
        // with a break.
        QTest::newRow("delete: the last node, the text without a final break")
            << baseOf({kHelmet, kSword}).chopped(2) << baseOf({kHelmet})
            << baseOf({kHelmet, kSword}) << MergeChoice::Delete << baseOf({kHelmet});

        // New items.
        const QString clan = hjt({{u"База клана"_s, 0, {}},
                                  {u"Оружие"_s, 1, {}},
                                  {u"Мечи"_s, 2, {u"заметка клана"_s}},
                                  {u"длинный меч"_s, 3, QStringList{u"от Ворона"_s} + kSword}});
        // In clan the sword sits under База клана/Оружие/Мечи, with a note line in its own node
        // and a note on Мечи. When my tree has the whole path, the new node goes at the end of the
        // Мечи subtree, after катана and before Броня; its node is copied with its note, while the
        // note on Мечи is not.
        QTest::newRow("new: the whole path there")
            << hjt({{u"База клана"_s, 0, {}},
                    {u"Оружие"_s, 1, {}},
                    {u"Мечи"_s, 2, {}},
                    {u"катана"_s, 3, {}},
                    {u"Броня"_s, 1, {}}})
            << clan << none << MergeChoice::TakeTheirs
            << hjt({{u"База клана"_s, 0, {}},
                    {u"Оружие"_s, 1, {}},
                    {u"Мечи"_s, 2, {}},
                    {u"катана"_s, 3, {}},
                    {u"длинный меч"_s, 3, QStringList{u"от Ворона"_s} + kSword},
                    {u"Броня"_s, 1, {}}});
        // The root is matched whatever its title. Оружие is found under it, and the missing Мечи
        // is created at the end of the Оружие subtree, after Топоры, with the sword node under it.
        QTest::newRow("new: part of the path there, my root called otherwise")
            << hjt({{u"Стаф"_s, 0, {}},
                    {u"Оружие"_s, 1, {}},
                    {u"Топоры"_s, 2, {}},
                    {u"Броня"_s, 1, {}}})
            << clan << none << MergeChoice::TakeTheirs
            << hjt({{u"Стаф"_s, 0, {}},
                    {u"Оружие"_s, 1, {}},
                    {u"Топоры"_s, 2, {}},
                    {u"Мечи"_s, 2, {}},
                    {u"длинный меч"_s, 3, QStringList{u"от Ворона"_s} + kSword},
                    {u"Броня"_s, 1, {}}});
        // With no part of the path in mine, the missing titles are added at the end of the text at
        // levels 1 to 3; sliced drops the header line so these nodes can be appended to my text.
        QTest::newRow("new: no part of the path there")
            << baseOf({kHelmet}) << clan << none << MergeChoice::TakeTheirs
            << baseOf({kHelmet})
                + hjt({{u"Оружие"_s, 1, {}},
                       {u"Мечи"_s, 2, {}},
                       {u"длинный меч"_s, 3, QStringList{u"от Ворона"_s} + kSword}})
                      .sliced(u"<Treepad version 3.0>\r\n"_s.size());
        // Path titles are compared exactly, unlike item names: «оружие» does not match «Оружие»,
        // so a second Оружие is created after it.
        QTest::newRow("new: titles are compared exactly")
            << hjt({{u"Стаф"_s, 0, {}}, {u"оружие"_s, 1, {}}}) << clan << none
            << MergeChoice::TakeTheirs
            << hjt({{u"Стаф"_s, 0, {}},
                    {u"оружие"_s, 1, {}},
                    {u"Оружие"_s, 1, {}},
                    {u"Мечи"_s, 2, {}},
                    {u"длинный меч"_s, 3, QStringList{u"от Ворона"_s} + kSword}});
        // A new node under another new node keeps its nesting, and the result equals their text.
        QTest::newRow("new: a new node under another new node")
            << baseOf({})
            << hjt({{u"Стаф"_s, 0, {}}, {u"меч"_s, 1, kSword}, {u"ножны"_s, 2, kRing}}) << none
            << MergeChoice::TakeTheirs
            << hjt({{u"Стаф"_s, 0, {}}, {u"меч"_s, 1, kSword}, {u"ножны"_s, 2, kRing}});
        // Their node mixes a note, a sword that pairs with mine by name, and a new ring. Taking
        // theirs updates my sword in place and copies their node for the ring with the sword lines
        // removed, keeping the note and the blank line.
        QTest::newRow("new: their node without the records that are not new")
            << baseOf({kSword})
            << hjt({{u"Стаф"_s, 0, {}},
                    {u"разное"_s, 1,
                     QStringList{u"заметка"_s} + kSwordRated + QStringList{u""_s} + kRing}})
            << none << MergeChoice::TakeTheirs
            << hjt({{u"Стаф"_s, 0, {}},
                    {u"длинный меч"_s, 1, kSwordRated},
                    {u"разное"_s, 1, QStringList{u"заметка"_s, u""_s} + kRing}});
        // Two new records from one node of theirs bring that node over only once, holding both
        // records.
        QTest::newRow("new: two new items of one node of theirs, the node once")
            << baseOf({})
            << hjt({{u"Стаф"_s, 0, {}}, {u"разное"_s, 1, kRing + QStringList{u""_s} + kHelmet}})
            << none << MergeChoice::TakeTheirs
            << hjt({{u"Стаф"_s, 0, {}}, {u"разное"_s, 1, kRing + QStringList{u""_s} + kHelmet}});
        // A record in their root does not bring their root along: it gets a new level-1 node
        // titled with the item name, and the root's note is left behind. baseOf titles nodes the
        // same way, so it gives the expected text.
        QTest::newRow("new: a record in their root gets a node of its own")
            << baseOf({}) << hjt({{u"Клан"_s, 0, QStringList{u"о базе"_s} + kSword}}) << none
            << MergeChoice::TakeTheirs << baseOf({kSword});
        // Several records in their root each get such a node, in the order they have there.
        QTest::newRow("new: records in their root, each a node of its own, in their order")
            << baseOf({})
            << hjt({{u"Клан"_s, 0,
                     kSword + QStringList{u""_s} + kRing + QStringList{u""_s} + kHelmet
                         + QStringList{u""_s} + kLantern}})
            << none << MergeChoice::TakeTheirs << baseOf({kSword, kRing, kHelmet, kLantern});
        // My text with the header but no final break and no nodes still takes the new node.
        QTest::newRow("new: my text without nodes")
            << u"<Treepad version 3.0>"_s << baseOf({kSword}) << none << MergeChoice::TakeTheirs
            << baseOf({kSword});
        // My last node, missing its final CRLF, gets it back before the new node is written.
        QTest::newRow("new: my text without a final break")
            << baseOf({kHelmet}).chopped(2) << baseOf({kSword}) << none << MergeChoice::TakeTheirs
            << baseOf({kHelmet, kSword});
        // Мечи, where the path ends, is my last node, so the new node goes under it after its note
        // line and ends the text.
        QTest::newRow("new: the last node of a subtree ends the text")
            << hjt({{u"Стаф"_s, 0, {}}, {u"Оружие"_s, 1, {}}, {u"Мечи"_s, 2, {u"x"_s}}}) << clan
            << none << MergeChoice::TakeTheirs
            << hjt({{u"Стаф"_s, 0, {}},
                    {u"Оружие"_s, 1, {}},
                    {u"Мечи"_s, 2, {u"x"_s}},
                    {u"длинный меч"_s, 3, QStringList{u"от Ворона"_s} + kSword}});
        // Declining a new item leaves my text as it was.
        QTest::newRow("new: declined")
            << baseOf({kHelmet}) << clan << none << MergeChoice::KeepMine << baseOf({kHelmet});

        // Line ends.
        QTest::newRow("LF: a taken record and a new node written with LF")
            << hjt({{u"Стаф"_s, 0, {}}, {u"длинный меч"_s, 1, kSword}}, u"\n"_s)
            << baseOf({kSwordRated, kHelmet}) << none << MergeChoice::TakeTheirs
            << hjt({{u"Стаф"_s, 0, {}},
                    {u"длинный меч"_s, 1, kSwordRated},
                    {u"шлем стража"_s, 1, kHelmet}},
                   u"\n"_s);
        // As in the LF row above, the changed and new nodes use the line break of my text, here CR
        // alone.
        QTest::newRow("CR alone: a taken record and a new node written with CR")
            << hjt({{u"Стаф"_s, 0, {}}, {u"длинный меч"_s, 1, kSword}}, u"\r"_s)
            << baseOf({kSwordRated, kHelmet}) << none << MergeChoice::TakeTheirs
            << hjt({{u"Стаф"_s, 0, {}},
                    {u"длинный меч"_s, 1, kSwordRated},
                    {u"шлем стража"_s, 1, kHelmet}},
                   u"\r"_s);
        // When their record is written into my text, my CRLF is used rather than their LF.
        QTest::newRow("CR LF mine, LF theirs")
            << baseOf({kSword}) << hjt({{u"Стаф"_s, 0, {}}, {u"меч"_s, 1, kSwordRated}}, u"\n"_s)
            << none << MergeChoice::TakeTheirs << baseOf({kSwordRated});
    }
    // merged plans the merge, then picks the row's choice for each item that offers it and the
    // item's default otherwise, so one column can drive items of several groups. The first result
    // must report changesText exactly when its text differs from mine, and must still read as a
    // TreePad text.
    void apply()
    {
        QFETCH(QString, mine);
        QFETCH(QString, theirs);
        QFETCH(QString, stored);
        QFETCH(MergeChoice, choice);
        QFETCH(QString, after);
        const auto merged = [&](const QString &text, const QString &storedCopy) {
            const MergePlan plan = planMerge(text, theirs, storedOf(storedCopy), {});
            QList<MergeChoice> choices;
            for (const MergeItem &item : plan.items)
                choices.append(item.choices.contains(choice) ? choice : item.choice);
            return applyMerge(text, theirs, plan, choices, {});
        };
        const MergeResult result = merged(mine, stored);
        QCOMPARE(result.text, after);
        QCOMPARE(result.changesText, after != mine);
        QVERIFY(isTreePadText(result.text));
        // The same merge again, with the stored copy it leaves (theirs as merged), changes
        // nothing more.
        QCOMPARE(merged(result.text, stored.isNull() ? stored : theirs).text, result.text);
    }

    // Only the sword node may change. The test cuts both texts at the start of that node, compares
    // what comes before byte for byte, and then checks the whole result.
    void untouchedNodesStayByteForByte()
    {
        // Odd bytes everywhere: mixed line ends, trailing blanks, a title with a tab, a depth
        // with a blank, lines outside nodes, an end line with other text after the marker.
        const QString odd = u"<Treepad version 3.0>\r\n"
                            u"dt=Text\r\n<node>\r\nСтаф \r\n0\r\nо базе\n<end node> 5P9i0s8y19Z\r\n"
                            u"строка вне узлов\r\n"
                            u"dt=Text\r\n<node>\r\nщит\t\r\n1 \r\nПредмет 'щит', Тип предмета: "
                            u"Броня  \r\nвес 3\r\r\n<end node> 5P9i0s8y19Z  мусор\r\n"
                            u"dt=Text\r\n<node>\r\nмеч\r\n1\r\n"_s
            + crlfJoined(kSword) + u"<end node> 5P9i0s8y19Z\r\n"_s;
        const QString theirs = baseOf({kSwordRated, kHelmet});
        // Two-way: the sword is a conflict and the helmet is New.
        const MergePlan plan = planMerge(odd, theirs, std::nullopt, {});
        const MergeResult result = applyMerge(
            odd, theirs, plan, choicesOf(plan, {{u"длинный меч"_s, MergeChoice::TakeTheirs}}), {});
        // Start of my sword node, the first part that changes.
        const qsizetype sword = odd.indexOf(u"dt=Text\r\n<node>\r\nмеч"_s);
        QCOMPARE(result.text.first(sword), odd.first(sword));
        // The sword node is written again with CRLF, their record and a plain end line, and the
        // helmet is appended through treePadNodeText with its default line break.
        QCOMPARE(result.text,
                 odd.first(sword) + u"dt=Text\r\n<node>\r\nмеч\r\n1\r\n"_s + crlfJoined(kSwordRated)
                     + u"<end node> 5P9i0s8y19Z\r\n"_s
                     + treePadNodeText(u"шлем стража", u"1", kHelmet));
    }

    // The stored copy holds the sword, helmet, ring and lantern. Mine changed the ring and added
    // the set piece; theirs changed the sword, helmet and ring, dropped the lantern, and added the
    // axe, the bow and the same set piece. So the ring clashes, the set piece is identical, and
    // the sword and helmet are changed by them.
    void outcome()
    {
        // Every kind of item at once: what the result counts and which items moved.
        const QString stored = baseOf({kSword, kHelmet, kRing, kLantern});
        const QString mine = baseOf({kSword, kHelmet, kRingNew, kLantern, kSetPiece});
        const QStringList ringOther = {kRing.first(), u"мин.уровень 21"_s};
        const QStringList axe = {u"Предмет 'топор', Тип предмета: Оружие"_s, u"вес 9"_s};
        const QStringList bow = {u"Предмет 'лук', Тип предмета: Оружие"_s, u"вес 2"_s};
        const QString theirs = baseOf(
            {kSwordRated, kHelmetHeavier, ringOther, axe, bow, kSetPiece});
        const MergePlan plan = planMerge(mine, theirs, stored, {});
        QCOMPARE(shown(plan),
                 (QStringList{u"New лук: TakeTheirs KeepMine в Стаф"_s,
                              u"New топор: TakeTheirs KeepMine в Стаф"_s,
                              u"ChangedByThem длинный меч: TakeTheirs KeepMine"_s,
                              u"ChangedByThem шлем стража: TakeTheirs KeepMine"_s,
                              u"Conflict кольцо ветра: KeepMine TakeTheirs TakeMerged merged"_s,
                              u"DeletedByThem старый фонарь: KeepMine Delete"_s}));
        QCOMPARE(shown(plan.totals),
                 u"added=2 changedByThem=2 conflicts=1 deletedByThem=1 identical=1"_s);
        // Choices pair with the items in the printed order: the bow KeepMine, the axe TakeTheirs,
        // the sword TakeTheirs, the helmet KeepMine, the ring KeepMine and the lantern Delete.
        const QList<MergeChoice> choices{MergeChoice::KeepMine,   MergeChoice::TakeTheirs,
                                         MergeChoice::TakeTheirs, MergeChoice::KeepMine,
                                         MergeChoice::KeepMine,   MergeChoice::Delete};
        const MergeResult result = applyMerge(mine, theirs, plan, choices, {});
        // One item added (the axe), one updated (the sword), one deleted (the lantern) and one
        // conflict kept (the ring); the helmet, kept as mine, is no conflict and is not counted
        // here.
        QCOMPARE(result.added, 1);
        QCOMPARE(result.updated, 1);
        QCOMPARE(result.deleted, 1);
        QCOMPARE(result.keptConflicts, 1);
        QCOMPARE(result.movedNames, (QStringList{u"топор"_s, u"длинный меч"_s, u"вещь набора"_s}));
        // The axe goes at the end of Стаф, after my set piece; the bow is not written and the
        // lantern is gone.
        QCOMPARE(result.text, baseOf({kSwordRated, kHelmet, kRingNew, kSetPiece, axe}));
        // Each of their records that was kept out is recorded: the bow, their heavier helmet and
        // their ring, looked up regardless of case, as «ЛУК» shows. Items that were taken leave no
        // entry.
        QCOMPARE(result.declined.find(u"ЛУК"), std::optional<QStringList>(bow));
        QCOMPARE(result.declined.find(u"шлем стража"), std::optional<QStringList>(kHelmetHeavier));
        QCOMPARE(result.declined.find(u"кольцо ветра"), std::optional<QStringList>(ringOther));
        QCOMPARE(result.declined.find(u"топор"), std::nullopt);
        QCOMPARE(result.declined.find(u"длинный меч"), std::nullopt);
    }

    // Each row runs a two-way merge with at most one earlier declined record for the sword and one
    // choice for every item, then checks the totals and the sword's entry afterwards.
    void declined_data()
    {
        QTest::addColumn<QString>("mine");
        QTest::addColumn<QString>("theirs");
        QTest::addColumn<QStringList>("declinedBefore"); // a record declined before, or none
        QTest::addColumn<MergeChoice>("choice");
        QTest::addColumn<QString>("totals");
        QTest::addColumn<QStringList>("declinedAfter"); // the item's entry after, or none
        const QStringList none;
        // A declined record equal to their current one keeps the item from being offered; it is
        // only counted as declinedBefore, and the entry stays.
        QTest::newRow("declined before and the same: not offered")
            << baseOf({kSword}) << baseOf({kSwordRated}) << kSwordRated << MergeChoice::KeepMine
            << u"declinedBefore=1"_s << kSwordRated;
        // The comparison ignores trailing blanks, and the entry found afterwards has none.
        QTest::newRow("declined before, trailing blanks aside")
            << baseOf({kSword}) << baseOf({kSwordRated})
            << QStringList{kSwordRated.first() + u"  "_s} + kSwordRated.mid(1)
            << MergeChoice::KeepMine << u"declinedBefore=1"_s << kSwordRated;
        // A New item declined before is not offered either, so TakeTheirs finds no item to apply
        // to.
        QTest::newRow("a new item declined before")
            << baseOf({}) << baseOf({kSword}) << kSword << MergeChoice::TakeTheirs
            << u"declinedBefore=1"_s << kSword;
        // Their record has changed since it was declined, so it is offered again; declining it
        // again replaces the entry with their current record.
        QTest::newRow("changed since it was declined: offered, declined again")
            << baseOf({kSword}) << baseOf({kSwordStronger}) << kSwordRated << MergeChoice::KeepMine
            << u"conflicts=1"_s << kSwordStronger;
        // Taking their record drops the entry.
        QTest::newRow("changed since it was declined: taken")
            << baseOf({kSword}) << baseOf({kSwordStronger}) << kSwordRated
            << MergeChoice::TakeTheirs << u"conflicts=1"_s << none;
        // Declining a new item records their record.
        QTest::newRow("a new item declined") << baseOf({}) << baseOf({kSword}) << none
                                             << MergeChoice::KeepMine << u"added=1"_s << kSword;
        // With identical records there is nothing to offer or decline, and the old entry is kept
        // unchanged.
        QTest::newRow("the same records: the entry stays")
            << baseOf({kSword}) << baseOf({kSword}) << kSwordRated << MergeChoice::KeepMine
            << u"identical=1"_s << kSwordRated;
    }
    // The entry is set under «Длинный меч» and read under «длинный меч», which shows that
    // DeclinedRecords matches names regardless of case.
    void declined()
    {
        QFETCH(QString, mine);
        QFETCH(QString, theirs);
        QFETCH(QStringList, declinedBefore);
        QFETCH(MergeChoice, choice);
        QFETCH(QString, totals);
        QFETCH(QStringList, declinedAfter);
        DeclinedRecords before;
        if (!declinedBefore.isEmpty())
            before.set(u"Длинный меч"_s, declinedBefore);
        const MergePlan plan = planMerge(mine, theirs, std::nullopt, before);
        QCOMPARE(shown(plan.totals), totals);
        // When the plan has no items, the choice list is empty.
        const MergeResult result = applyMerge(
            mine, theirs, plan, QList<MergeChoice>(plan.items.size(), choice), before);
        const std::optional<QStringList> after = result.declined.find(u"длинный меч");
        QCOMPARE(after.value_or(QStringList()), declinedAfter);
    }

    // Saves declined records as text and reads them back: the text starts with a fixed comment
    // line, and the helmet record, set with a trailing blank line, appears as its CRLF lines
    // followed by an empty line. Reading that text back gives equal records and finds names
    // regardless of case, and a null text gives an empty set.
    void declinedRecordsFile()
    {
        DeclinedRecords records;
        records.set(u"Длинный меч"_s, kSword);
        records.set(u"шлем стража"_s, kHelmet + QStringList{u"  "_s});
        const QString text = records.text();
        QVERIFY(text.startsWith(u"# Tarnbook"_s));
        QVERIFY(text.contains(crlfJoined(kHelmet) + u"\r\n"_s));
        QCOMPARE(DeclinedRecords::fromText(text), records);
        QCOMPARE(DeclinedRecords::fromText(text).find(u"ДЛИННЫЙ МЕЧ"),
                 std::optional<QStringList>(kSword));
        QVERIFY(DeclinedRecords::fromText(QString()).isEmpty());
        records.remove(u"длинный меч");
        QCOMPARE(records.find(u"длинный меч"), std::nullopt);
        // Setting a record made only of blank lines removes the entry, so with the sword already
        // removed the set is empty.
        records.set(u"шлем стража"_s, {u" "_s});
        QVERIFY(records.isEmpty());
    }

    // Choice lists that give the single conflict no usable choice: an empty list, and Delete,
    // which a conflict does not offer.
    void choicesThatDoNothing_data()
    {
        QTest::addColumn<QList<MergeChoice>>("choices");
        QTest::newRow("none given") << QList<MergeChoice>();
        QTest::newRow("a choice the item does not offer")
            << QList<MergeChoice>{MergeChoice::Delete};
    }
    // Such choices apply nothing, and unlike an explicit KeepMine they do not record their record
    // as declined.
    void choicesThatDoNothing()
    {
        QFETCH(QList<MergeChoice>, choices);
        const QString mine = baseOf({kSword});
        const QString theirs = baseOf({kSwordRated});
        const MergePlan plan = planMerge(mine, theirs, std::nullopt, {});
        QCOMPARE(plan.items.size(), 1);
        const MergeResult result = applyMerge(mine, theirs, plan, choices, {});
        QCOMPARE(result.text, mine);
        QVERIFY(!result.changesText);
        QVERIFY(result.declined.isEmpty());
    }

    // Doubling the plan repeats every item, but each item must be applied once: the sword is
    // updated and the helmet added a single time, so the counts add up to 2.
    void anItemTwiceInAPlanIsAppliedOnce()
    {
        const QString mine = baseOf({kSword});
        const QString theirs = baseOf({kSwordRated, kHelmet});
        MergePlan plan = planMerge(mine, theirs, std::nullopt, {});
        plan.items += plan.items;
        const MergeResult result = applyMerge(
            mine, theirs, plan, QList<MergeChoice>(plan.items.size(), MergeChoice::TakeTheirs), {});
        QCOMPARE(result.text, baseOf({kSwordRated, kHelmet}));
        QCOMPARE(result.added + result.updated, 2);
    }

    // applyMerge checks each item against the text it is given: the sword no longer matches the
    // record the plan saw, and the helmet now exists, so neither is applied.
    void aRecordChangedSinceThePlanIsLeftAlone()
    {
        const QString theirs = baseOf({kSwordRated, kHelmet});
        const MergePlan plan = planMerge(baseOf({kSword}), theirs, std::nullopt, {});
        // The player changed the sword and added the helmet meanwhile.
        const QString now = baseOf({kSwordStronger, kHelmetHeavier});
        const MergeResult result = applyMerge(
            now, theirs, plan, QList<MergeChoice>(plan.items.size(), MergeChoice::TakeTheirs), {});
        QCOMPARE(result.text, now);
        QCOMPARE(result.updated + result.added, 0);
    }

    // Each row names the encoding and the item and character that firstUnwritableCharacter should
    // report. The encoding goes through an int column because TextEncoding has no declared
    // meta-type here.
    void unwritableCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("encoding");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("character"); // empty: every character can be written
        const QString sword = baseOf({kSword});
        // Every one of these characters exists in the ANSI encoding, so nothing is reported.
        QTest::newRow("Windows-1251 has every character")
            << sword + u"№ «ё» €"_s << int(TextEncoding::Ansi) << QString() << QString();
        // A character inside a record is reported under the record's item name.
        QTest::newRow("in a record") << baseOf({kHelmet, QStringList{kSword.first(), u"Вн ✓"_s}})
                                     << int(TextEncoding::Ansi) << u"длинный меч"_s << u"✓"_s;
        // After the blank line the character belongs to a note, so the node's title is reported
        // instead.
        QTest::newRow("in a note under the record: the node's title")
            << hjt({{u"Стаф"_s, 0, {}}, {u"мой меч"_s, 1, kSword + QStringList{u""_s, u"★"_s}}})
            << int(TextEncoding::Ansi) << u"мой меч"_s << u"★"_s;
        // In a title, the title itself is the item reported.
        QTest::newRow("in a title")
            << hjt({{u"Стаф ☺"_s, 0, {}}}) << int(TextEncoding::Ansi) << u"Стаф ☺"_s << u"☺"_s;
        // A character beyond U+FFFF is held as two UTF-16 units, and the report gives the first of
        // them, the high surrogate.
        QTest::newRow("beyond U+FFFF")
            << hjt({{u"Стаф"_s, 0, {u"🗡"_s}}}) << int(TextEncoding::Ansi) << u"Стаф"_s
            << QString(QChar(u"🗡"_s.at(0)));
        QTest::newRow("UTF-8 writes them all")
            << baseOf({QStringList{kSword.first(), u"Вн ✓ 🗡"_s}}) << int(TextEncoding::Utf8)
            << QString() << QString();
        QTest::newRow("UTF-16 writes them all")
            << hjt({{u"☺"_s, 0, {}}}) << int(TextEncoding::Utf16LeBom) << QString() << QString();
        // A lone high surrogate cannot be written in any of these encodings, so even UTF-8 reports
        // it. It follows the record lines with no blank line between, so it counts as part of the
        // sword record.
        QTest::newRow("a surrogate without its partner, in UTF-8 too")
            << hjt({{u"Стаф"_s, 0, {}},
                    {u"меч"_s, 1, kSword + QStringList{QString(QChar(0xD83D))}}})
            << int(TextEncoding::Utf8) << u"длинный меч"_s << QString(QChar(0xD83D));
        // Text outside any node is reported with an empty item name.
        QTest::newRow("outside nodes")
            << u"<Treepad version 3.0> ✓\r\n"_s << int(TextEncoding::Ansi) << QString() << u"✓"_s;
    }
    // The encoding is cast back from the column's int, and found->character is compared as a
    // QString so that it can match the one-unit string in the row.
    void unwritableCharacters()
    {
        QFETCH(QString, text);
        QFETCH(int, encoding);
        QFETCH(QString, item);
        QFETCH(QString, character);
        const std::optional<UnwritableCharacter> found = firstUnwritableCharacter(
            text, TextEncoding(encoding));
        QCOMPARE(found.has_value(), !character.isEmpty());
        if (found) {
            QCOMPARE(found->item, item);
            QCOMPARE(QString(found->character), character);
        }
    }

    // Rows give the expected number of items added or deleted, the node count after the merge, and
    // the depth string of the last node.
    void largeShapes_data()
    {
        // Shapes of bases that a look-up per item over all items would make slow: each
        // merged whole, and merged again with nothing left to do.
        QTest::addColumn<QString>("mine");
        QTest::addColumn<QString>("theirs");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("changed"); // items added or deleted
        QTest::addColumn<int>("nodesAfter");
        QTest::addColumn<QString>("lastDepth");
        // Builds a two-line record whose name carries k, so that every record has a name of its
        // own.
        const auto record = [](int k) {
            return QStringList{u"Предмет 'вещь %1', Тип предмета: Броня"_s.arg(k), u"вес 1"_s};
        };
        const QString none;

        // Their nodes each one level under the one before: paths stop at 256 titles, and
        // what lies deeper goes under the 256th.
        QList<Node> nested{{u"Стаф"_s, 0, {}}};
        // 3000 records, all new, give 3000 added items and, with my root, 3001 nodes.
        for (int k = 1; k <= 3000; ++k)
            nested.append({u"узел %1"_s.arg(k), k, record(k)});
        QTest::newRow("nodes nested without end")
            << baseOf({}) << hjt(nested) << none << 3000 << 3001 << u"256"_s;

        QStringList all;
        // Twenty thousand records, each followed by a blank line, all for one node.
        for (int k = 0; k < 20000; ++k)
            all += record(k) + QStringList{u""_s};
        // All the records come from one node of theirs, which is copied once, so my root and that
        // node make 2 nodes.
        QTest::newRow("one node of theirs holding every record")
            << baseOf({}) << hjt({{u"Стаф"_s, 0, {}}, {u"всё"_s, 1, all}}) << none << 20000 << 2
            << u"1"_s;
        const QString mineAll = hjt({{u"Стаф"_s, 0, {}}, {u"всё"_s, 1, all}});
        // Mine equals the stored copy and theirs is empty, so every record is DeletedByThem;
        // deleting them all empties the node, which goes, leaving only the root at depth 0.
        QTest::newRow("every record of one node of mine deleted by them")
            << mineAll << baseOf({}) << mineAll << 20000 << 1 << u"0"_s;

        QList<Node> mixed{{u"Стаф"_s, 0, {}}};
        // Each round adds a level-1 item node, an empty Оружие folder, and a sword under that
        // folder whose number is offset by 100000 so its name differs from every item name.
        for (int k = 0; k < 20000; ++k) {
            mixed.append({u"вещь %1"_s.arg(k), 1, record(k)});
            mixed.append({u"Оружие"_s, 1, {}});
            mixed.append({u"меч %1"_s.arg(k), 2, record(100000 + k)});
        }
        // All 40000 records are new. The repeated Оружие folders share one title path, so the
        // 40002 nodes are the root, 20000 item nodes, a single folder and 20000 swords.
        QTest::newRow("many new nodes under a folder I lack")
            << baseOf({}) << hjt(mixed) << none << 40000 << 40002 << u"1"_s;
    }
    void largeShapes()
    {
        QFETCH(QString, mine);
        QFETCH(QString, theirs);
        QFETCH(QString, stored);
        QFETCH(int, changed);
        QFETCH(int, nodesAfter);
        QFETCH(QString, lastDepth);
        const MergePlan plan = planMerge(mine, theirs, storedOf(stored), {});
        // TakeTheirs for the two-way rows, Delete for the row that has a stored copy.
        const QList<MergeChoice> choices = QList<MergeChoice>(
            plan.items.size(), stored.isNull() ? MergeChoice::TakeTheirs : MergeChoice::Delete);
        const MergeResult result = applyMerge(mine, theirs, plan, choices, {});
        QCOMPARE(result.added + result.deleted, changed);
        const QList<TreePadNode> nodes = treePadNodes(result.text);
        QCOMPARE(nodes.size(), nodesAfter);
        QCOMPARE(nodes.last().depth, lastDepth);
        // Every path in the plan stays within 256 titles.
        for (const MergeItem &item : plan.items)
            QVERIFY(item.theirPath.size() <= 256);
        // In three-way rows theirs serves as the stored copy for the second plan, since after the
        // merge that is the copy both sides agree on.
        const MergePlan again = planMerge(result.text, theirs, stored.isNull() ? stored : theirs,
                                          {});
        QVERIFY(again.items.isEmpty());
    }

    // A stop requested before the call makes planMerge throw ReadStopped, while the token of a
    // fresh source lets the same 10000-record plan finish with every record identical.
    void stops()
    {
        QList<QStringList> records;
        for (int k = 0; k < 10000; ++k)
            records.append({u"Предмет 'меч %1', Тип предмета: Оружие"_s.arg(k), u"вес 1"_s});
        const QString base = baseOf(records);
        StopSource source;
        source.requestStop();
        QVERIFY_THROWS_EXCEPTION(ReadStopped,
                                 planMerge(base, base, std::nullopt, {}, source.token()));
        QCOMPARE(shown(planMerge(base, base, std::nullopt, {}, StopSource().token()).totals),
                 u"identical=10000"_s);
    }
};

// Runs the slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestBaseMerge)
#include "tst_basemerge.moc"
