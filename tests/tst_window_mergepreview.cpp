// «Объединение баз»: the preview of a merge of another base into the player's, on plans made
// here by hand: what it shows and says, the choices the player makes in it, and its keys.

#include "app/widgets/mergepreview.h"
#include "merge/mergewords.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

using namespace Qt::StringLiterals;

// Lets MergeItem travel as a QTest data column in offersOnlyWhatCanBeDone_data.
Q_DECLARE_METATYPE(MergeItem)

namespace {

// The sword before and after the other side changed it. The last score and the попадание line
// differ, and мин.уровень 12 is shared.
const QStringList kOldSword = {
    u"Предмет 'длинный меч', Тип предмета: Оружие"_s,
    u"Оценка: 9, 8, 4"_s,
    u"мин.уровень 12"_s,
    u"попадание +3"_s,
};
const QStringList kNewSword = {
    u"Предмет 'длинный меч', Тип предмета: Оружие"_s,
    u"Оценка: 9, 8, 5"_s,
    u"мин.уровень 12"_s,
    u"попадание +4"_s,
};
const QStringList kRing = {
    u"Предмет 'кольцо ветра', Тип предмета: Броня"_s,
    u"Вы можете одеть это на палец."_s,
    u"мин.уровень 20"_s,
};
// kStoredHelmet is the record set as `stored`. Mine raises the level to 11; theirs raises it to 12
// and the armour to +3. The merged record keeps both level lines and takes the +3 armour.
const QStringList kStoredHelmet = {
    u"Предмет 'шлем стража', Тип предмета: Броня"_s,
    u"мин.уровень 10"_s,
    u"броня +2"_s,
};
const QStringList kMyHelmet = {
    u"Предмет 'шлем стража', Тип предмета: Броня"_s,
    u"мин.уровень 11"_s,
    u"броня +2"_s,
};
const QStringList kTheirHelmet = {
    u"Предмет 'шлем стража', Тип предмета: Броня"_s,
    u"мин.уровень 12"_s,
    u"броня +3"_s,
};
const QStringList kMergedHelmet = {
    u"Предмет 'шлем стража', Тип предмета: Броня"_s,
    u"мин.уровень 11"_s,
    u"мин.уровень 12"_s,
    u"броня +3"_s,
};
// The records for the item deleted by them and for the duplicate, which is the same on both sides.
const QStringList kStaff = {
    u"Предмет 'посох мага', Тип предмета: Посох"_s,
    u"мин.уровень 25"_s,
};
const QStringList kCloak = {
    u"Предмет 'плащ тени', Тип предмета: Броня"_s,
    u"мин.уровень 8"_s,
};

MergeItem mergeItem(const QString &name, MergeGroup group, const QStringList &mine,
                    const QStringList &theirs, const QList<MergeChoice> &choices)
{
    MergeItem item;
    item.name = name;
    item.group = group;
    item.mine = mine;
    item.theirs = theirs;
    item.choices = choices;
    // The default is the first offered choice, or KeepMine when none is given.
    item.choice = choices.value(0, MergeChoice::KeepMine);
    return item;
}

/// A three-way plan with an item of every group but «изменены только у вас», in group order.
MergePlan samplePlan()
{
    MergePlan plan;
    plan.threeWay = true;
    // The new ring has nothing on the player's side. It carries the path of its section on their
    // side, which its lines show as «Стаф / Кольца».
    MergeItem ring = mergeItem(u"кольцо ветра"_s, MergeGroup::New, {}, kRing,
                               {MergeChoice::TakeTheirs, MergeChoice::KeepMine});
    ring.theirPath = QStringList{u"Стаф"_s, u"Кольца"_s};
    MergeItem sword = mergeItem(u"длинный меч"_s, MergeGroup::ChangedByThem, kOldSword, kNewSword,
                                {MergeChoice::TakeTheirs, MergeChoice::KeepMine});
    sword.stored = kOldSword;
    // The conflict offers keeping, taking theirs and taking the merged record. The merged lines
    // are set so that the third choice can be offered.
    MergeItem helmet = mergeItem(
        u"шлем стража"_s, MergeGroup::Conflict, kMyHelmet, kTheirHelmet,
        {MergeChoice::KeepMine, MergeChoice::TakeTheirs, MergeChoice::TakeMerged});
    helmet.stored = kStoredHelmet;
    helmet.merged = kMergedHelmet;
    MergeItem staff = mergeItem(u"посох мага"_s, MergeGroup::DeletedByThem, kStaff, {},
                                {MergeChoice::KeepMine, MergeChoice::Delete});
    staff.stored = kStaff;
    // The duplicate offers only keeping. Its note is shown after the group name in its row.
    MergeItem cloak = mergeItem(u"плащ тени"_s, MergeGroup::Duplicate, kCloak, kCloak,
                                {MergeChoice::KeepMine});
    cloak.duplicateNote = u"у вас 2 раза"_s;
    plan.items = {ring, sword, helmet, staff, cloak};
    // Nine numbers in MergeTotals' member order. The tests compare them only as mergeTotalsText
    // words them.
    plan.totals = {1, 1, 0, 1, 1, 1, 40, 3, 0};
    return plan;
}

// The first choice of each sample item, in plan order: ring, sword, helmet, staff, cloak.
const QList<MergeChoice> kSampleDefaults = {MergeChoice::TakeTheirs, MergeChoice::TakeTheirs,
                                            MergeChoice::KeepMine, MergeChoice::KeepMine,
                                            MergeChoice::KeepMine};

/// The tree's rows as read from the top, each row's cells joined by « | » and an item row
/// indented under its heading.
QStringList treeRows(const QTreeView *view)
{
    const QAbstractItemModel *model = view->model();
    QStringList rows;
    // Empty cells are left out, so a heading row reads as its text alone.
    const auto rowText = [model](int row, const QModelIndex &parent) {
        QStringList cells;
        for (int column = 0; column < model->columnCount(parent); ++column) {
            const QString cell = model->index(row, column, parent).data().toString();
            if (!cell.isEmpty())
                cells.append(cell);
        }
        return cells.join(u" | "_s);
    };
    // Two levels only: headings at the top, items under them.
    for (int heading = 0; heading < model->rowCount(); ++heading) {
        rows.append(rowText(heading, {}));
        const QModelIndex parent = model->index(heading, 0);
        for (int row = 0; row < model->rowCount(parent); ++row)
            rows.append(u"  "_s + rowText(row, parent));
    }
    return rows;
}

/// The row of the item named `name`.
QModelIndex itemRow(const QTreeView *view, const QString &name)
{
    // Searched from the first heading down through the children, by exact display text. Headings
    // carry a count, so they do not equal these item names. The result is an invalid index when no
    // row matches.
    const QModelIndexList found = view->model()->match(view->model()->index(0, 0), Qt::DisplayRole,
                                                       name, 1,
                                                       Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? QModelIndex() : found.first();
}

/// The preview on the screen and active, as the player meets it.
struct ShownPreview
{
    MergePreview preview;
    // Shows the sample plan unless given another. The staff path has a folder in front of it,
    // which the label drops.
    explicit ShownPreview(const MergePlan &plan = samplePlan())
        : preview(plan, u"игра/staff.hjt"_s, u"clan.hjt"_s)
    {
        preview.show();
        preview.activateWindow();
    }
    // Keyboard tests need the preview active; callers QVERIFY the result.
    bool active() { return QTest::qWaitForWindowActive(&preview); }
    QWidget *control(const QString &objectName) { return preview.findChild<QWidget *>(objectName); }
};

} // namespace

class TestWindowMergePreview : public QObject
{
    Q_OBJECT

private slots:
    /// The title, the two files and the totals above; the items under their headings, each
    /// row its name, its group and its choice in words; the groups without items are left out.
    void showsThePlanInWords()
    {
        const MergePlan plan = samplePlan();
        MergePreview preview(plan, u"игра/staff.hjt"_s, u"clan.hjt"_s);
        QCOMPARE(preview.windowTitle(), u"Объединение баз"_s);
        // Only the file name of each path is shown, so «игра/staff.hjt» reads «staff.hjt».
        QCOMPARE(preview.findChild<QLabel *>(u"mergeBaseFile"_s)->text(),
                 u"Ваша база: staff.hjt"_s);
        QCOMPARE(preview.findChild<QLabel *>(u"mergeOtherFile"_s)->text(),
                 u"Другая база: clan.hjt"_s);
        // Read as the window opens, with the dialog's other labels.
        QCOMPARE(preview.totals()->text(), mergeTotalsText(plan.totals));
        // The totals label's accessible name is its text, so a screen reader says it with the
        // other labels.
        QCOMPARE(preview.totals()->accessibleName(), preview.totals()->text());
        // Each heading names its group and its item count. «изменены только у вас» has no item and
        // so no heading. The duplicate's note follows its group name in the second column.
        QCOMPARE(treeRows(preview.items()),
                 (QStringList{
                     u"Новые у них (1 предмет)"_s,
                     u"  кольцо ветра | Новые у них | Взять их"_s,
                     u"Изменены у них (1 предмет)"_s,
                     u"  длинный меч | Изменены у них | Взять их"_s,
                     u"Конфликты (1 предмет)"_s,
                     u"  шлем стража | Конфликты | Оставить мою"_s,
                     u"Удалены у них (1 предмет)"_s,
                     u"  посох мага | Удалены у них | Оставить мою"_s,
                     u"Повторяются (1 предмет)"_s,
                     u"  плащ тени | Повторяются: у вас 2 раза | Оставить мою"_s,
                 }));
        const QAbstractItemModel *model = preview.items()->model();
        // Column 2 holds the choice.
        QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), u"Что сделать"_s);
        // The first item is chosen, and its choices offered.
        QCOMPARE(preview.items()->currentIndex(), itemRow(preview.items(), u"кольцо ветра"_s));
        QCOMPARE(preview.choiceBox()->currentText(), u"Взять их"_s);
        QCOMPARE(preview.choiceBox()->count(), 2);
        // Nothing is chosen yet, so every item has its default.
        QCOMPARE(preview.choices(), kSampleDefaults);
    }

    /// Every control says what it is, to tests by its objectName and to a screen reader by its
    /// name; Tab goes through them in the order they stand.
    void controlsAreNamedAndInTabOrder()
    {
        ShownPreview shown;
        QVERIFY(shown.active());
        const QList<std::pair<QString, QString>> controls = {
            {u"mergeItems"_s, u"Предметы объединения"_s},
            {u"mergeChoiceBox"_s, u"Что сделать"_s},
            {u"mergeLines"_s, u"Строки, которые различаются"_s},
            {u"applyMergeButton"_s, u"Объединить базы"_s},
            {u"cancelMergeButton"_s, u"Отменить объединение"_s},
        };
        // The item tree has focus on opening.
        QCOMPARE(QApplication::focusWidget(), shown.control(u"mergeItems"_s));
        // Each control must have focus when it is reached, and then Tab moves on. After the cancel
        // button, Tab comes back to the tree.
        for (const auto &[objectName, name] : controls) {
            QWidget *control = shown.control(objectName);
            QVERIFY2(control, qPrintable(objectName));
            QCOMPARE(control->accessibleName(), name);
            QCOMPARE(QApplication::focusWidget(), control);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(QApplication::focusWidget(), shown.control(u"mergeItems"_s));
        // The totals label is not in the Tab order but is still named, with the totals text.
        QCOMPARE(shown.control(u"mergeTotals"_s)->accessibleName(),
                 mergeTotalsText(samplePlan().totals));
        QCOMPARE(shown.preview.accessibleName(), u"Объединение баз"_s);
    }

    /// A choice changed from the keyboard shows in the item's row and in choices(); the other
    /// items keep theirs, and going back to the item offers what was chosen.
    void choiceChangesFromTheKeyboard()
    {
        ShownPreview shown;
        QVERIFY(shown.active());
        MergePreview &preview = shown.preview;
        // Counts every change made through the box.
        QSignalSpy changed(&preview, &MergePreview::choiceChanged);
        const QModelIndex helmet = itemRow(preview.items(), u"шлем стража"_s);
        preview.items()->setCurrentIndex(helmet);
        // The helmet's default, the first of its three choices.
        QCOMPARE(preview.choiceBox()->currentText(), u"Оставить мою"_s);

        QTest::keyClick(preview.items(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), preview.choiceBox());
        // Two steps down from «Оставить мою» pass «Взять их» and land on «Взять объединённую».
        // Each step is a change, so two signals come.
        QTest::keyClick(preview.choiceBox(), Qt::Key_Down);
        QTest::keyClick(preview.choiceBox(), Qt::Key_Down);
        QCOMPARE(preview.choiceBox()->currentText(), u"Взять объединённую"_s);
        QCOMPARE(helmet.siblingAtColumn(2).data().toString(), u"Взять объединённую"_s);
        QList<MergeChoice> expected = kSampleDefaults;
        expected[2] = MergeChoice::TakeMerged;
        QCOMPARE(preview.choices(), expected);
        QCOMPARE(changed.size(), 2);
        // The signal carries the item's place in plan.items, 2 for the helmet, and the new choice.
        QCOMPARE(changed.last().at(0).toInt(), 2);
        QCOMPARE(changed.last().at(1).value<MergeChoice>(), MergeChoice::TakeMerged);

        // Another item, then back: each shows its own choice, and showing changes nothing.
        preview.items()->setCurrentIndex(itemRow(preview.items(), u"посох мага"_s));
        QCOMPARE(preview.choiceBox()->currentText(), u"Оставить мою"_s);
        preview.items()->setCurrentIndex(helmet);
        QCOMPARE(preview.choiceBox()->currentText(), u"Взять объединённую"_s);
        QCOMPARE(preview.choices(), expected);
        // Moving between items fills the box without a signal.
        QCOMPARE(changed.size(), 2);
    }

    /// Enter merges from wherever the focus is but the cancel button; Escape closes the preview
    /// unmerged from anywhere; neither changes a choice.
    void enterAcceptsEscapeRejects_data()
    {
        QTest::addColumn<QString>("focused");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result");
        // Each of these four controls gets an Enter row and an Escape row. The cancel button gets
        // Enter alone, which presses it and rejects.
        const QStringList controls = {u"mergeItems"_s, u"mergeChoiceBox"_s, u"mergeLines"_s,
                                      u"applyMergeButton"_s};
        for (const QString &control : controls) {
            QTest::addRow("Enter in %s", qPrintable(control))
                << control << int(Qt::Key_Return) << int(QDialog::Accepted);
            QTest::addRow("Escape in %s", qPrintable(control))
                << control << int(Qt::Key_Escape) << int(QDialog::Rejected);
        }
        QTest::newRow("Enter on cancel")
            << u"cancelMergeButton"_s << int(Qt::Key_Return) << int(QDialog::Rejected);
    }
    void enterAcceptsEscapeRejects()
    {
        QFETCH(QString, focused);
        QFETCH(int, key);
        QFETCH(int, result);
        ShownPreview shown;
        QVERIFY(shown.active());
        QWidget *control = shown.control(focused);
        control->setFocus();
        QCOMPARE(QApplication::focusWidget(), control);
        // The key is stored as an int in the data and cast back.
        QTest::keyClick(control, Qt::Key(key));
        // Either way the preview closes. Its result tells an accept from a reject, and the choices
        // stay the defaults.
        QVERIFY(!shown.preview.isVisible());
        QCOMPARE(shown.preview.result(), result);
        QCOMPARE(shown.preview.choices(), kSampleDefaults);
    }

    /// The lines view shows, in words, the lines of the chosen item that differ between the
    /// two records, and the merged lines where there are some; the lines both share are not
    /// there.
    void linesInWords_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("absent");
        // A new item: the heading line, the section path joined with « / », then each of their
        // lines. There is nothing on the player's side and no merged lines.
        QTest::newRow("new") << u"кольцо ветра"_s
                             << QStringList{u"Предмет «кольцо ветра», Новые у них"_s,
                                            u"Раздел у них: Стаф / Кольца"_s,
                                            u"у них: "_s + kRing[0], u"у них: "_s + kRing[1],
                                            u"у них: "_s + kRing[2]}
                             << QStringList{u"у вас:"_s, u"объединённая:"_s};
        // Changed by them: the differing lines come in pairs, the player's line and then theirs.
        // The shared мин.уровень 12 and the unchanged first line are not shown.
        QTest::newRow("changed by them")
            << u"длинный меч"_s
            << QStringList{u"Предмет «длинный меч», Изменены у них"_s, u"у вас: Оценка: 9, 8, 4"_s,
                           u"у них: Оценка: 9, 8, 5"_s, u"у вас: попадание +3"_s,
                           u"у них: попадание +4"_s}
            << QStringList{u"мин.уровень 12"_s, u"Предмет 'длинный меч'"_s, u"объединённая:"_s};
        // Conflict: after the pairs comes an empty line, and then the merged record is told
        // against the player's. It adds «мин.уровень 12» and «броня +3» and has no «броня +2».
        QTest::newRow("conflict") << u"шлем стража"_s
                                  << QStringList{u"Предмет «шлем стража», Конфликты"_s,
                                                 u"у вас: мин.уровень 11"_s,
                                                 u"у них: мин.уровень 12"_s,
                                                 u"у вас: броня +2"_s,
                                                 u"у них: броня +3"_s,
                                                 QString(),
                                                 u"объединённая, добавлена: мин.уровень 12"_s,
                                                 u"объединённая, добавлена: броня +3"_s,
                                                 u"объединённая: без строки «броня +2»"_s}
                                  << QStringList{u"Предмет 'шлем стража'"_s};
        // Deleted by them: only the player's lines.
        QTest::newRow("deleted by them")
            << u"посох мага"_s
            << QStringList{u"Предмет «посох мага», Удалены у них"_s, u"у вас: "_s + kStaff[0],
                           u"у вас: "_s + kStaff[1]}
            << QStringList{u"у них:"_s};
        // Duplicate: the note, then a line saying both records are equal, without their lines.
        QTest::newRow("duplicate")
            << u"плащ тени"_s
            << QStringList{u"Предмет «плащ тени», Повторяются"_s, u"Повторяется: у вас 2 раза"_s,
                           u"Записи у вас и у них одинаковы"_s}
            << QStringList{u"у вас:"_s, u"у них:"_s};
    }
    void linesInWords()
    {
        QFETCH(QString, item);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, absent);
        // Not shown on the screen: selecting a row fills the lines view all the same.
        MergePreview preview(samplePlan(), u"staff.hjt"_s, u"clan.hjt"_s);
        preview.items()->setCurrentIndex(itemRow(preview.items(), item));
        const QString shown = preview.lines()->toPlainText();
        QCOMPARE(shown, lines.join(u'\n'));
        for (const QString &words : absent)
            QVERIFY2(!shown.contains(words), qPrintable(words));
    }

    /// Only what can be carried out is offered: no merged record without merged lines, and
    /// nothing but keeping for an item that stands twice in a file, whatever the plan says;
    /// a default among the choices is kept, one missing from them is offered first.
    void offersOnlyWhatCanBeDone_data()
    {
        QTest::addColumn<MergeItem>("item");
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<int>("chosen");
        // Builds a helmet item of the given group, offered choices and default, with or without
        // merged lines.
        const auto item = [](MergeGroup group, const QList<MergeChoice> &choices,
                             MergeChoice choice, bool merged) {
            MergeItem made = mergeItem(u"шлем стража"_s, group, kMyHelmet, kTheirHelmet, choices);
            made.choice = choice;
            if (merged)
                made.merged = kMergedHelmet;
            return made;
        };
        const QList<MergeChoice> all = {MergeChoice::KeepMine, MergeChoice::TakeTheirs,
                                        MergeChoice::TakeMerged};
        // With merged lines, every choice is offered and the default is kept.
        QTest::newRow("merged lines there")
            << item(MergeGroup::Conflict, all, MergeChoice::TakeMerged, true)
            << QStringList{u"Оставить мою"_s, u"Взять их"_s, u"Взять объединённую"_s}
            << int(MergeChoice::TakeMerged);
        // TakeMerged is dropped when there are no merged lines, and the default falls back to the
        // first choice left, KeepMine.
        QTest::newRow("no merged lines")
            << item(MergeGroup::Conflict, all, MergeChoice::TakeMerged, false)
            << QStringList{u"Оставить мою"_s, u"Взять их"_s} << int(MergeChoice::KeepMine);
        // Dropping TakeMerged leaves nothing, so KeepMine is offered and chosen.
        QTest::newRow("only merged, without lines")
            << item(MergeGroup::ChangedByThem, {MergeChoice::TakeMerged}, MergeChoice::TakeMerged,
                    false)
            << QStringList{u"Оставить мою"_s} << int(MergeChoice::KeepMine);
        // A duplicate is offered only keeping, even with merged lines and TakeTheirs as its
        // default.
        QTest::newRow("duplicate")
            << item(MergeGroup::Duplicate, all, MergeChoice::TakeTheirs, true)
            << QStringList{u"Оставить мою"_s} << int(MergeChoice::KeepMine);
        // A default missing from the list is put first and stays chosen, so Delete comes before
        // KeepMine.
        QTest::newRow("default not among the choices")
            << item(MergeGroup::DeletedByThem, {MergeChoice::KeepMine}, MergeChoice::Delete, false)
            << QStringList{u"Удалить"_s, u"Оставить мою"_s} << int(MergeChoice::Delete);
        // An empty list offers KeepMine alone.
        QTest::newRow("no choices at all")
            << item(MergeGroup::Conflict, {}, MergeChoice::KeepMine, false)
            << QStringList{u"Оставить мою"_s} << int(MergeChoice::KeepMine);
    }
    void offersOnlyWhatCanBeDone()
    {
        QFETCH(MergeItem, item);
        QFETCH(QStringList, offered);
        QFETCH(int, chosen);
        MergePlan plan;
        // A plan of this one item, so choices() has one entry.
        plan.items = {item};
        MergePreview preview(plan, u"staff.hjt"_s, u"clan.hjt"_s);
        QStringList listed;
        for (int i = 0; i < preview.choiceBox()->count(); ++i)
            listed.append(preview.choiceBox()->itemText(i));
        QCOMPARE(listed, offered);
        // `chosen` is stored as an int and cast back to MergeChoice.
        QCOMPARE(preview.choices(), QList<MergeChoice>{MergeChoice(chosen)});
        QCOMPARE(preview.choiceBox()->currentText(), mergeChoiceText(MergeChoice(chosen)));
    }

    /// A plan with nothing to choose: a refused one says why and cannot be accepted, Enter
    /// doing nothing; one whose items are all counted only can be.
    void plansWithoutItems_data()
    {
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("totals");
        QTest::addColumn<QString>("lines");
        QTest::addColumn<bool>("accepts");
        // Only the identical count is set, so the expected text is the totals text for twelve
        // identical items.
        MergeTotals identical;
        identical.identical = 12;
        // A refused plan shows its refusal in place of the totals, and in the lines view too.
        QTest::newRow("refused") << u"это не файл TreePad"_s
                                 << u"Объединить нельзя: это не файл TreePad"_s
                                 << u"Объединить нельзя: это не файл TreePad"_s << false;
        QTest::newRow("all identical")
            << QString() << mergeTotalsText(identical)
            << u"Выбирать нечего: все предметы посчитаны выше."_s << true;
    }
    void plansWithoutItems()
    {
        QFETCH(QString, refusal);
        QFETCH(QString, totals);
        QFETCH(QString, lines);
        QFETCH(bool, accepts);
        MergePlan plan;
        plan.refusal = refusal;
        // Both rows set twelve identical items, and the refused row must still show the refusal,
        // not these totals.
        plan.totals.identical = 12;
        ShownPreview shown(plan);
        QVERIFY(shown.active());
        MergePreview &preview = shown.preview;
        QCOMPARE(preview.totals()->text(), totals);
        QCOMPARE(preview.lines()->toPlainText(), lines);
        QCOMPARE(preview.items()->model()->rowCount(), 0);
        QVERIFY(!preview.choiceBox()->isEnabled());
        QCOMPARE(preview.applyButton()->isEnabled(), accepts);
        QCOMPARE(preview.choices(), QList<MergeChoice>());
        // On a refused plan, Enter leaves the preview open and its result Rejected, QDialog's
        // starting value. On the other plan, Enter accepts.
        QTest::keyClick(preview.items(), Qt::Key_Return);
        QCOMPARE(preview.isVisible(), !accepts);
        QCOMPARE(preview.result(), accepts ? int(QDialog::Accepted) : int(QDialog::Rejected));
        if (!accepts) {
            // Escape still closes a refused preview.
            QTest::keyClick(preview.items(), Qt::Key_Escape);
            QVERIFY(!preview.isVisible());
        }
    }

    /// Five thousand new items open as rows of one model, not as a widget each; the last of
    /// them is chosen and changed as the first.
    void thousandsOfItems()
    {
        MergePlan plan;
        constexpr int count = 5000;
        for (int i = 0; i < count; ++i) {
            // Four-digit numbers keep the names in number order, so «кольцо 4999» is the last row.
            const QString name = u"кольцо %1"_s.arg(i, 4, 10, QChar(u'0'));
            plan.items.append(mergeItem(name, MergeGroup::New, {},
                                        {u"Предмет '"_s + name + u"', Тип предмета: Броня"_s},
                                        {MergeChoice::TakeTheirs, MergeChoice::KeepMine}));
        }
        plan.totals.added = count;
        QElapsedTimer timer;
        timer.start();
        ShownPreview shown(plan);
        QVERIFY(shown.active());
        // The opening time is logged for reading, not checked.
        qInfo("%d items open in %lld ms", count, static_cast<long long>(timer.elapsed()));
        MergePreview &preview = shown.preview;
        // A bound far below 5000, which one widget per item would break.
        QVERIFY(preview.findChildren<QWidget *>().size() < 100);
        const QAbstractItemModel *model = preview.items()->model();
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(model->index(0, 0).data().toString(), u"Новые у них (5000 предметов)"_s);
        QCOMPARE(model->rowCount(model->index(0, 0)), count);

        // End goes to the last item row under the single heading.
        QTest::keyClick(preview.items(), Qt::Key_End);
        QCOMPARE(preview.items()->currentIndex().data().toString(), u"кольцо 4999"_s);
        // Index 1 is KeepMine, the second of a new item's two choices.
        preview.choiceBox()->setCurrentIndex(1);
        const QList<MergeChoice> choices = preview.choices();
        QCOMPARE(choices.size(), count);
        QCOMPARE(choices.last(), MergeChoice::KeepMine);
        // Only the last item changed; the other 4999 keep TakeTheirs.
        QCOMPARE(choices.count(MergeChoice::TakeTheirs), count - 1);
    }
};

QTEST_MAIN(TestWindowMergePreview)
#include "tst_window_mergepreview.moc"
