/*
 * Drives a whole MainWindow over a small staff base and checks the lore view, the slot label, the
 * item table, the searches and filters, the comparison view and the F1 help. The Window fixture
 * writes the base as CP1251 text with CRLF line ends into a temporary folder that it makes
 * current. It loads that base through the base path edit and goes back to the old folder when it
 * is destroyed. Tests put entries on the list with setEntries, which keeps the list, the listed
 * names and the table in step, and then act through clicks and keys. Tests that rely on focus or
 * key events show and activate the window first.
 */
#include "app/form/mainwindow.h"
#include "app/widgets/comparisonview.h"
#include "app/widgets/fittinglabel.h"
#include "app/widgets/itemtablewidget.h"
#include "app/widgets/searchcombobox.h"
#include "cp1251.h"
#include "fakeuiservices.h"
#include "windowtest.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringEncoder>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

using namespace Qt::StringLiterals;

namespace {

// The lantern's record as the base stores it. The lore view must show exactly these lines joined
// by line breaks, and the colour spans checked below are positions in that joined text.
const QStringList kLantern = {
    u"Предмет 'старый фонарь', Тип предмета: Обычный"_s,
    u"Вн  Ва  Сл"_s,
    u"Оценка: 3, 2, 5"_s,
    u"СВЕТ !ПК"_s,
    u"мин.уровень 5, удача +2"_s,
    u"Модификаторы :"_s,
    u"удача +2"_s,
    u"защита -1"_s,
    u"Места лоада: город"_s,
};

// Wraps a record in the lines of one TreePad node: type, opening tag, title, depth 1, the record,
// end tag. Every node gets the same title «предмет», so finding «шлем» or «амулет» in the tests
// rests on the name in each record's first line.
QStringList node(const QStringList &record)
{
    return QStringList{u"dt=Text"_s, u"<node>"_s, u"предмет"_s, u"1"_s} + record
        + QStringList{u"<end node> 5P9i0s8y19Z"_s};
}

// A plain five-line armour record with two scores under «Вн Ва». `line` is the slot sentence, in
// some records followed by a modifier such as «удача +1» that the property search below looks for.
QStringList simpleRecord(const QString &name, const QString &line)
{
    return {u"Предмет '%1', Тип предмета: Броня"_s.arg(name), u"Вн Ва"_s, u"Оценка: 1, 2"_s, line,
            u"мин.уровень 3"_s};
}

/// The staff base of these tests, as the file's lines.
QStringList baseLines()
{
    QStringList lines{u"<Treepad version 3.0>"_s};
    // The order of the nodes is the base order. The name search for «Л» expects шлем, жилет, плащ,
    // амулет in just this order, and the property search keeps this order in the listed names.
    lines += node(kLantern);
    lines += node(simpleRecord(u"шлем"_s, u"Вы можете одеть это на голову."_s));
    lines += node(simpleRecord(u"жилет"_s, u"Вы можете одеть это на тело. удача +1"_s));
    lines += node(simpleRecord(u"плащ"_s, u"Вы можете одеть это на дополнительный слот."_s));
    lines += node(simpleRecord(u"амулет"_s, u"Вы можете одеть это на шею. удача +3"_s));
    lines += node(simpleRecord(u"Бусы"_s, u"Вы можете одеть это на дополнительный слот."_s));
    return lines;
}

/// The text colour of every character of the view: 0 where no colour was set.
QList<quint32> viewColours(const QPlainTextEdit *view)
{
    // Sized by characterCount, which counts every block separator and the final one, so every
    // document position has a slot, line breaks included. A position in toPlainText is therefore
    // the same position here.
    QList<quint32> colours(view->document()->characterCount(), 0);
    for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            // Fragments with no foreground set are left at 0. rgba() gives 0xAARRGGBB, so an
            // opaque cyan reads 0xFF00FFFF, as in the spans of the first test.
            if (!format.hasProperty(QTextFormat::ForegroundBrush))
                continue;
            for (int p = fragment.position(); p < fragment.position() + fragment.length(); ++p)
                colours[p] = format.foreground().color().rgba();
        }
    }
    return colours;
}

/// A window in a fresh working folder holding the staff base, loaded.
struct Window
{
    QTemporaryDir dir;
    // Taken by the member initializer, before the constructor body makes the temporary folder
    // current, so the destructor can go back to it.
    QString oldFolder = QDir::currentPath();
    // Handed to the window by pointer. The destructor resets the window first, so the window never
    // outlives these services.
    FakeUiServices services;
    std::unique_ptr<MainWindow> form;

    Window()
    {
        // The base path below is the bare name «staff.hjt», so loading reads it relative to this
        // folder.
        QDir::setCurrent(dir.path());
        QFile file(dir.filePath(u"staff.hjt"_s));
        if (file.open(QIODevice::WriteOnly))
            file.write(cp1251(baseLines().join(u"\r\n"_s) + u"\r\n"_s));
        file.close();
        form = std::make_unique<MainWindow>(&services);
        form->staffBase().basePathEdit->setText(u"staff.hjt"_s);
        form->staffBase().loadBase();
    }
    ~Window()
    {
        // The window goes while the temporary folder is still current. `dir`, the first member, is
        // destroyed last, so the folder is removed only after the old folder is current again.
        form.reset();
        QDir::setCurrent(oldFolder);
    }

    // Lets a test reach the window's parts as w->lore(), w->items() and so on.
    MainWindow *operator->() { return form.get(); }

    // The list as shown, which can differ from listedNames after a sort or a filter.
    QStringList entries() const { return listEntries(form->items().itemList); }
    void setEntries(const QStringList &entries)
    {
        // All three are set so that they agree. The listed names are what a cleared filter brings
        // back. The table is rebuilt from the list's entries, so its rows match the list's rows,
        // which the tests check through currentRow.
        fillList(form->items().itemList, entries);
        form->items().setListedNames(entries);
        form->table().RebuildItemTable(form->items().itemList->entries());
    }
    bool showActive()
    {
        // Key clicks and focus checks need an active window. The result is false when the window
        // is not activated in time, and callers QVERIFY it.
        form->show();
        form->activateWindow();
        return QTest::qWaitForWindowActive(form.get());
    }
    void clickEntry(int row) { clickListEntry(form->items().itemList, row); }
};

/// Types `text` into `widget` key by key, as the keyboard would, Cyrillic included.
void typeText(QWidget *widget, const QString &text)
{
    // Each character becomes one key click. The key code is its upper-case code point and the
    // event text is the character itself, so «н» and «Н» press the same key but type different
    // letters.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(c.toUpper().unicode()), QString(c),
                            Qt::NoModifier);
}

} // namespace

class TestWindowLore : public QObject
{
    Q_OBJECT

private slots:
    // Set once before the first test, so every window is built under a Russian default locale.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }

    void selectingAnEntryShowsItsColouredRecord()
    {
        // A fresh window with the base loaded; nothing is on the list until setEntries.
        Window w;
        QCOMPARE(w->context().base.headerLines().size(), 6);
        // Three entries: a base name, the lantern under a «3. » prefix, and «кольцо», which the
        // base does not hold. Selecting row 1 must still find the lantern.
        w.setEntries({u"шлем"_s, u"3. старый фонарь"_s, u"кольцо"_s});
        QVERIFY(w.showActive());
        w.clickEntry(1);

        QCOMPARE(w->lore().loreView->toPlainText(), kLantern.join(u'\n'));
        QCOMPARE(w->lore().slot->text(), u"В левую руку"_s);
        QCOMPARE(w->table().itemTable->currentRow(), 1);
        // After the record is put in, the cursor is at the start and nothing is selected.
        QCOMPARE(w->lore().loreView->textCursor().position(), 0);
        QVERIFY(!w->lore().loreView->textCursor().hasSelection());

        // The spans of the record, applied in order: a later one wins where they overlap.
        struct Span
        {
            int start, length;
            quint32 colour;
        };
        // Positions count in the plain text, one character per line break. For example, {9, 13}
        // starts after «Предмет '» (eight characters and the quote) and covers the thirteen
        // characters of «старый фонарь». The grey span 121–140 covers both modifier lines, and the
        // green span at 128 and the red span at 138 come later, so they overwrite it on «+2» and
        // «-1».
        const Span spans[] = {
            {9, 13, 0xFF00FFFF},  {141, 12, 0xFFFFFF00}, {107, 14, 0xFF00FF00},
            {79, 3, 0xFF008080},  {74, 5, 0xFFFFFF00},   {121, 20, 0xFF808080},
            {104, 3, 0xFF00FF00}, {128, 3, 0xFF00FF00},  {138, 3, 0xFFFF0000},
        };
        // Same size and same meaning of zero as viewColours, so the two lists compare position by
        // position.
        QList<quint32> expected(w->lore().loreView->document()->characterCount(), 0);
        for (const Span &s : spans) {
            for (int p = s.start; p < s.start + s.length; ++p)
                expected[p] = s.colour;
        }
        const QList<quint32> shown = viewColours(w->lore().loreView);
        const QString text = w->lore().loreView->toPlainText();
        // Spans such as 104–106 and 128–130 run over a break, but viewColours never colours one,
        // so breaks are not compared.
        for (int p = 0; p < text.size(); ++p) {
            if (text[p] != u'\n') // a line break shows no colour
                QVERIFY2(shown[p] == expected[p], qPrintable(u"position %1"_s.arg(p)));
        }

        // Another entry: the view starts over, with no colour left from the record before.
        w.clickEntry(0);
        // The helmet's record replaces the whole text of the lantern's.
        QCOMPARE(w->lore().loreView->toPlainText(),
                 simpleRecord(u"шлем"_s, u"Вы можете одеть это на голову."_s).join(u'\n'));
        QCOMPARE(w->lore().slot->text(), u"Голова"_s);
        QCOMPARE(w->table().itemTable->currentRow(), 0);
        // Only the first nine positions, «Предмет '», are checked for having no colour.
        QCOMPARE(viewColours(w->lore().loreView).mid(0, 9), QList<quint32>(9, 0));

        // An item the base does not hold: empty view and label; the table still follows.
        w.clickEntry(2);
        // «кольцо» has no record, so the view and the label are cleared rather than left on the
        // helmet's.
        QVERIFY(w->lore().loreView->toPlainText().isEmpty());
        QVERIFY(w->lore().slot->text().isEmpty());
        QCOMPARE(w->table().itemTable->currentRow(), 2);
    }

    void emptyListChangesNothing()
    {
        Window w;
        w.setEntries({});
        // This is whatever the view holds before any entry is selected. The slot label is then set
        // by hand, so a clear would show as a change.
        const QString help = w->lore().loreView->toPlainText();
        w->lore().slot->setText(u"Шея"_s);
        // With nothing on the list there is no current entry, and both the view and the label must
        // stay as they were.
        w->items().ShowItemLore();
        QCOMPARE(w->lore().loreView->toPlainText(), help);
        QCOMPARE(w->lore().slot->text(), u"Шея"_s);
    }

    void enterInEdit3SearchesNames()
    {
        Window w;
        w.setEntries({u"старое"_s});
        w->searches().nameSearchClicked();
        QVERIFY(w->searches().nameSearch->text().isEmpty()); // the placeholder goes on a click
        w->searches().nameSearch->setText(u"Л"_s);
        // Shift+Return searches just as Return does. «Л» matches, regardless of case, the names
        // that hold «л»: four of the six, in base order. «старый фонарь» and «Бусы» hold none.
        QTest::keyClick(w->searches().nameSearch, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(w.entries(), (QStringList{u"шлем"_s, u"жилет"_s, u"плащ"_s, u"амулет"_s}));
        // A search replaces the listed names as well, so a later filter works on its hits.
        QCOMPARE(w->items().listedNames(), w.entries());
        QCOMPARE(w->items().countLabel->text(), u"4 предметов"_s);
        QCOMPARE(w->table().itemTable->rowCount(), 4);

        w->searches().nameSearch->clear();
        // Enter on an empty field still searches, and the search lists nothing rather than the
        // whole base.
        QTest::keyClick(w->searches().nameSearch, Qt::Key_Enter);
        QVERIFY(w.entries().isEmpty());
        QVERIFY(w->items().listedNames().isEmpty());
        QCOMPARE(w->items().countLabel->text(), u"0 предметов"_s);
    }

    void enterInComboBox6SearchesPropertiesAndSorts()
    {
        Window w;
        w->searches().propertySearchBox->setEditText(u"УДАЧА"_s); // not a preset: no search yet
        QVERIFY(w.entries().isEmpty());
        // Return searches the records for «удача» without regard to case. The lantern, the vest
        // and the amulet hold it.
        QTest::keyClick(w->searches().propertySearchBox, Qt::Key_Return);
        QCOMPARE(w.entries(), (QStringList{u"амулет"_s, u"жилет"_s, u"старый фонарь"_s}));
        // The list shows the hits sorted, while the listed names keep base order.
        QCOMPARE(w->items().listedNames(),
                 (QStringList{u"старый фонарь"_s, u"жилет"_s, u"амулет"_s}));
        QVERIFY(w->items().itemList->itemModel()->isSorted());
        QCOMPARE(w->items().countLabel->text(), u"3 предметов"_s);
        // The search leaves its text in the box.
        QCOMPARE(w->searches().propertySearchBox->currentText(), u"УДАЧА"_s);
    }

    void enterInComboBox5FiltersAndEmptyTextRestores()
    {
        Window w;
        // Filtering starts from these three listed names, not from the base.
        w.setEntries({u"плащ"_s, u"шлем"_s, u"Бусы"_s});
        w->searches().propertyFilterBox->setEditText(u"дополнительный"_s);
        // Of these three, only the records of плащ and Бусы hold «дополнительный». шлем drops out
        // of the list but stays in the listed names.
        QTest::keyClick(w->searches().propertyFilterBox, Qt::Key_Return);
        QCOMPARE(w.entries(), (QStringList{u"плащ"_s, u"Бусы"_s}));
        QCOMPARE(w->items().listedNames(), (QStringList{u"плащ"_s, u"шлем"_s, u"Бусы"_s}));
        QCOMPARE(w->items().countLabel->text(), u"2 предметов"_s);

        // A filter that matches nothing empties the list, and the listed names stay.
        w->searches().propertyFilterBox->setEditText(u"ничего такого"_s);
        QTest::keyClick(w->searches().propertyFilterBox, Qt::Key_Return);
        QVERIFY(w.entries().isEmpty());

        // Choosing the empty item (a preset) puts ListedNames back at once.
        w->searches().propertyFilterBox->setCurrentIndex(0);
        w->searches().propertyFilterBox->setEditText(QString());
        QCOMPARE(w.entries(), (QStringList{u"плащ"_s, u"шлем"_s, u"Бусы"_s}));
        QCOMPARE(w->items().countLabel->text(), u"3 предметов"_s);
    }

    void typingCompletesAndSearches()
    {
        Window w;
        // Completion needs the window active and the box focused.
        QVERIFY(w.showActive());
        QComboBox *box = w->searches().propertySearchBox;
        box->setEditText(QString());
        box->setFocus();
        // The completion counts as choosing the item: one click, then one change.
        QList<QString> events;
        // Records the order of events: each activation as «click» with its index, each text change
        // as the text.
        connect(box, &QComboBox::activated, this,
                [&](int i) { events.append(u"click %1"_s.arg(i)); });
        connect(box, &QComboBox::editTextChanged, this,
                [&](const QString &t) { events.append(t); });
        typeText(box, u"н"_s);
        // «н» completes to the first preset that starts with it. The rest of the preset is
        // selected, so the next key replaces it.
        QCOMPARE(box->currentText(), u"на дополнительный слот"_s);
        QCOMPARE(box->lineEdit()->selectedText(), u"а дополнительный слот"_s);
        // The completed preset searches at once and lists the two records holding it, sorted.
        QCOMPARE(w.entries(), (QStringList{u"Бусы"_s, u"плащ"_s}));
        QCOMPARE(events, (QStringList{u"click 0"_s, u"на дополнительный слот"_s}));

        // Backspace deletes the completion; "н" is no preset, so the list stays.
        events.clear();
        QTest::keyClick(box, Qt::Key_Backspace);
        QCOMPARE(box->currentText(), u"н"_s);
        QCOMPARE(w.entries(), (QStringList{u"Бусы"_s, u"плащ"_s}));
        // Only a text change comes, with no activation, since «н» chooses no preset.
        QCOMPARE(events, QStringList{u"н"_s});

        // "а" lands on the first phrase again, the blank stays on it, "т" moves to "на тело".
        events.clear();
        // The blank adds no event, because «на » still leads to the phrase already completed.
        typeText(box, u"а т"_s);
        QCOMPARE(box->currentText(), u"на тело"_s);
        // Only the part not typed, «ело», is selected.
        QCOMPARE(box->lineEdit()->selectedText(), u"ело"_s);
        QCOMPARE(w.entries(), QStringList{u"жилет"_s});
        QCOMPARE(
            events,
            (QStringList{u"click 0"_s, u"на дополнительный слот"_s, u"click 3"_s, u"на тело"_s}));

        // Typing that begins no preset is an ordinary edit.
        box->setEditText(QString());
        typeText(box, u"щ"_s);
        QCOMPARE(box->currentText(), u"щ"_s);
    }

    void typingIntoComboBox5Filters()
    {
        Window w;
        QVERIFY(w.showActive());
        w.setEntries({u"плащ"_s, u"шлем"_s, u"жилет"_s});
        QComboBox *box = w->searches().propertyFilterBox;
        box->setEditText(QString());
        box->setFocus();
        // Matching ignores case. The typed letters stay as typed, and the rest, «олову», comes
        // from the preset.
        typeText(box, u"НА Г"_s);
        QCOMPARE(box->currentText(), u"НА Голову"_s);
        // The filter narrows the list to the helmet but leaves the three listed names.
        QCOMPARE(w.entries(), QStringList{u"шлем"_s});
        QCOMPARE(w->items().listedNames(), (QStringList{u"плащ"_s, u"шлем"_s, u"жилет"_s}));
    }

    /// «Сравнить» with exactly two entries selected: both lores in colour below the table of
    /// their numbers, each value cell named for the screen reader; an item not in the base
    /// says so; Shift+F3 opens it and Escape closes it. A modifier shows its sign, and the
    /// better item's tinted cell sets its text colour too.
    void compareTwoItems()
    {
        Window w;
        w.setEntries({u"амулет"_s, u"старый фонарь"_s, u"кольцо"_s});
        QVERIFY(w.showActive());
        // The action stays disabled until two entries are selected. A click and then a Ctrl-click
        // make two.
        QVERIFY(!w->items().compareAction->isEnabled());
        w.clickEntry(0);
        clickListEntry(w->items().itemList, 1, Qt::ControlModifier);
        QVERIFY(w->items().compareAction->isEnabled());
        // Shift+F3 goes to whichever widget has focus, as a user's key would.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3, Qt::ShiftModifier);
        auto *view = w->findChild<ComparisonView *>();
        QVERIFY(view);
        QVERIFY(QTest::qWaitForWindowExposed(view));
        // Left and right follow the list rows, with амулет at row 0 on the left.
        QCOMPARE(view->windowTitle(), u"Сравнение: «амулет» и «старый фонарь»"_s);
        QVERIFY(view->leftLore()->toPlainText().startsWith(u"Предмет 'амулет'"_s));
        QVERIFY(view->rightLore()->toPlainText().startsWith(u"Предмет 'старый фонарь'"_s));
        // Cyan, the colour of the lantern's name span in the lore test, shows in the right lore.
        QVERIFY(viewColours(view->rightLore()).contains(0xFF00FFFFu));

        const QAbstractItemModel *table = view->table()->model();
        QStringList rows;
        for (int r = 0; r < table->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < table->columnCount(); ++c)
                cells.append(table->index(r, c).data().toString());
            rows.append(cells.join(u" | "_s));
        }
        // Scores pair with the names on the line above them. «Вн Ва» over «1, 2» gives the amulet
        // Вн 1, so the lantern's Вн 3 is better by 2. For мин.уровень the lower value wins, so 3
        // against 5 is better at the amulet by 2. A value that only one side has shows «—» on the
        // other side.
        QCOMPARE(rows,
                 (QStringList{u"оценка Вн | 1 | 3 | лучше у «старый фонарь» на 2"_s,
                              u"оценка Ва | 2 | 2 | поровну"_s,
                              u"удача | +3 | +2 | лучше у «амулет» на 1"_s,
                              u"мин.уровень | 3 | 5 | лучше у «амулет» на 2"_s,
                              u"оценка Сл | — | 5 | только у «старый фонарь»"_s,
                              u"защита | — | -1 | только у «старый фонарь»"_s}));
        QCOMPARE(table->index(2, 1).data(Qt::AccessibleTextRole).toString(),
                 u"удача у «амулет»: +3, лучше у «амулет» на 1"_s);
        // Only the better value's cell is tinted, and it gets a text colour with the tint. The
        // lantern's +2 has neither.
        QVERIFY(table->index(2, 1).data(Qt::BackgroundRole).isValid());
        QVERIFY(table->index(2, 1).data(Qt::ForegroundRole).isValid());
        QVERIFY(!table->index(2, 2).data(Qt::BackgroundRole).isValid());
        QVERIFY(!table->index(2, 2).data(Qt::ForegroundRole).isValid());
        QTest::keyClick(view->table(), Qt::Key_Escape);
        // Once closed, the view is no longer found. QTRY waits for that.
        QTRY_VERIFY(!w->findChild<ComparisonView *>());

        // An item that the base lacks says so, and the table holds the other's numbers.
        w.clickEntry(2);
        // This time the item that is not in the base is clicked first, and the amulet still comes
        // out on the left.
        clickListEntry(w->items().itemList, 0, Qt::ControlModifier);
        w->items().compareAction->trigger();
        view = w->findChild<ComparisonView *>();
        QVERIFY(view);
        QCOMPARE(view->leftLore()->toPlainText(),
                 u"Предмет 'амулет', Тип предмета: Броня\n"
                 "Вн Ва\nОценка: 1, 2\n"
                 "Вы можете одеть это на шею. удача +3\n"
                 "мин.уровень 3"_s);
        // In place of a lore, the right side names the missing item.
        QCOMPARE(view->rightLore()->toPlainText(), u"Предмета «кольцо» нет в базе стафа"_s);
        view->close();
    }

    /// F1 shows the help in a window of its own: a read-only text with a name, holding every
    /// key of the window and the help text of the start, with the focus in it; Escape closes
    /// it. «Сравнить» names its own key in its hint.
    void helpOnF1()
    {
        Window w;
        w.setEntries({u"амулет"_s, u"старый фонарь"_s});
        QVERIFY(w.showActive());
        w.clickEntry(0);
        clickListEntry(w->items().itemList, 1, Qt::ControlModifier);
        // F1 with two entries selected opens the help, not the comparison.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
        QVERIFY(!w->findChild<ComparisonView *>());
        auto *help = w->findChild<QDialog *>(u"Help"_s);
        QVERIFY(help);
        QVERIFY(QTest::qWaitForWindowExposed(help));
        auto *text = help->findChild<QPlainTextEdit *>();
        QVERIFY(text);
        QVERIFY(text->isReadOnly());
        QVERIFY(text->textInteractionFlags().testFlag(Qt::TextSelectableByKeyboard));
        QVERIFY(!text->accessibleName().isEmpty());
        // Focus moves into the text once the dialog shows, so QTRY waits for it.
        QTRY_COMPARE(QApplication::focusWidget(), text);
        const QString shown = text->toPlainText();
        QVERIFY(shown.contains(u"\nShift+F3: Сравнить два выделенных предмета\n"_s));
        QVERIFY(shown.contains(u"\nF2: Добавить предметы из буфера обмена\n"_s));
        QVERIFY(shown.contains(u"\nF8: к полю «Поиск предмета по всей базе»\n"_s));
        QVERIFY(shown.contains(u"\nCtrl+Z или F11: "_s));
        // Each window key, written as the platform shows it, starts a line and is followed by «:
        // ».
        for (const WindowAccess::WindowKey &key : w->access().windowKeys()) {
            const QString written = key.key.toString(QKeySequence::NativeText);
            QVERIFY2(shown.contains(u'\n' + written + u": "_s), qPrintable(written));
        }
        // The start help text closes the help.
        QVERIFY(shown.endsWith(LorePart::startHelpText().join(u'\n')));
        QTest::keyClick(text, Qt::Key_Escape);
        QTRY_VERIFY(!w->findChild<QDialog *>(u"Help"_s));

        QCOMPARE(w->items().compareAction->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F3));
        QVERIFY(w->items().compareAction->toolTip().contains(u"Shift+F3"_s));
        QVERIFY(w->items().compareAction->whatsThis().contains(u"Клавиша Shift+F3"_s));
    }
};

QTEST_MAIN(TestWindowLore)
#include "tst_window_lore.moc"
