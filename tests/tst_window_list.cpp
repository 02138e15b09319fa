/*
 * Tests how the main window's item list, the item table beside it, the clipboard commands, list
 * files, quick slots and the undo/redo history behave together. Each test builds a `Window`
 * fixture: a fresh temporary working folder, fake desktop services that record questions, messages
 * and errors instead of showing them, and a three-item index. A test puts text on the fake
 * clipboard, drives the window through buttons, actions or keys, and then compares the list
 * entries, the table's columns, the remembered names, the count label and the fake services'
 * records. Files the window writes by relative path, such as list.txt and the saveN.txt slot
 * files, land in the temporary folder.
 */
#include "app/form/mainwindow.h"
#include "app/form/viewcontents.h"
#include "app/widgets/fittinglabel.h"
#include "app/widgets/itemtablewidget.h"
#include "fakeuiservices.h"
#include "list/parser.h"
#include "text/textfile.h"
#include "windowtest.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Returns an empty array when the file cannot be opened, so a missing file and an empty file read
// the same.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// On a failed open, QVERIFY records the failure and returns from this helper only; the calling
// test keeps running.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

/// A window in a fresh working folder, with desktop services that never block.
struct Window
{
    // Declared first, so it is destroyed last, after the window is gone and the destructor has
    // restored the working folder.
    QTemporaryDir dir;
    // Captured during member initialisation, before the constructor body moves the process into
    // `dir`.
    QString oldFolder = QDir::currentPath();
    // Declared before `form` so it outlives the window, which is handed its address.
    FakeUiServices services;
    std::unique_ptr<MainWindow> form;

    // The folder changes before the window is built, so any relative file the window opens at
    // start resolves inside the temporary folder.
    Window()
    {
        QDir::setCurrent(dir.path());
        form = std::make_unique<MainWindow>(&services);
        // Auto-sort starts off, so the list keeps paste order unless a test switches it on.
        form->items().autoSortCheck->setChecked(false);
        // Each index row gives a name and three values; pasteFillsListAndTable shows that the
        // second value lands in table column 2, the third in column 1 and the fourth in column 3.
        form->context().setItemIndex({{u"шлем"_s, u"10"_s, u"Вн Ма"_s, u"5 3"_s},
                                      {u"амулет"_s, u"20"_s, u"Сет Ма"_s, u"1 2"_s},
                                      {u"кольцо"_s, u"5"_s, u"Вн Ва Сл"_s, u"3 2 5"_s}});
    }
    // The window is destroyed while the temporary folder is still current, and only then is the
    // old folder restored, before `dir` removes the temporary one.
    ~Window()
    {
        form.reset();
        QDir::setCurrent(oldFolder);
    }

    // With these two operators, `w->items()` reads as if the fixture were the window itself.
    MainWindow &operator*() { return *form; }
    MainWindow *operator->() { return form.get(); }

    QStringList entries() const { return listEntries(form->items().itemList); }
    // Reads column `c` from every table row. Because the table keeps one blank row when the list
    // is empty, an empty list yields a single empty string here.
    QStringList column(int c) const
    {
        QStringList cells;
        for (int r = 0; r < form->table().itemTable->rowCount(); ++r)
            cells.append(readItemTableRow(form->table().itemTable, r)[c]);
        return cells;
    }
    // Indices of the selected list entries, in ascending order.
    QList<int> selectedRows() const
    {
        QList<int> rows;
        for (int i = 0; i < form->items().itemList->count(); ++i) {
            if (isEntrySelected(form->items().itemList, i))
                rows.append(i);
        }
        return rows;
    }
    /// Pastes `text` with "Добавить".
    void paste(const QString &text)
    {
        // The add button reads the clipboard through the fake services, so the text must be set
        // before the click.
        services.clipboard = text;
        QTest::mouseClick(form->items().addButton, Qt::LeftButton);
    }
    /// Shows the window and makes it the active one, so that context-menu shortcuts work.
    bool showActive()
    {
        form->show();
        form->activateWindow();
        // Returns false if the window does not become active within QTest's default wait; callers
        // wrap this in QVERIFY.
        return QTest::qWaitForWindowActive(form.get());
    }
    /// A user's click on entry `row` of the list (the table follows, as the lore view does).
    void clickEntry(int row)
    {
        // A click on the list alone does not move the table; the following call moves the table's
        // row the way the lore view would.
        clickListEntry(form->items().itemList, row);
        form->table().setItemTableRowFromCode(row);
    }
};

} // namespace

// Each private slot is one QtTest case; a slot ending in `_data` supplies the rows for the slot of
// the same name.
class TestWindowList : public QObject
{
    Q_OBJECT

private slots:
    // Sets a fixed default locale before any window exists, so locale-formatted texts come out the
    // same on every machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }

    // Covers the parse of a pasted block, Replace with auto-sort, and an empty clipboard for both
    // Add and Replace.
    void pasteFillsListAndTable()
    {
        Window w;
        // Expected parse: the leading number stays in the entry, the parenthesised and bracketed
        // parts, the text after "..." and the "<...>" prefix are dropped, and "КОЛЬЦО" is skipped
        // because "кольцо" is already listed, ignoring case.
        w.paste(u"  12. (5 д.) шлем [3]\r\nкольцо ...светится\r\n<на шее> амулет\r\nКОЛЬЦО\r\n"_s);
        QCOMPARE(w.entries(), (QStringList{u"12. шлем"_s, u"кольцо"_s, u"амулет"_s}));
        QCOMPARE(w->items().listedNames(), (QStringList{u"шлем"_s, u"кольцо"_s, u"амулет"_s}));
        QCOMPARE(w->items().countLabel->text(), u"3 предметов"_s);
        // The table's first column mirrors the list entries, numbers included, while `listedNames`
        // keeps only the bare names.
        QCOMPARE(w.column(0), w.entries());
        QCOMPARE(w.column(1), (QStringList{u"Вн Ма"_s, u"Вн Ва Сл"_s, u"Сет Ма"_s}));
        QCOMPARE(w.column(2), (QStringList{u"10"_s, u"5"_s, u"20"_s}));
        QCOMPARE(w.column(3), (QStringList{u"5 3"_s, u"3 2 5"_s, u"1 2"_s}));
        // `pasteLines` keeps every pasted line, including the duplicate, trimmed and without its
        // CR LF.
        QCOMPARE(w->items().pasteLines,
                 (QStringList{u"12. (5 д.) шлем [3]"_s, u"кольцо ...светится"_s,
                              u"<на шее> амулет"_s, u"КОЛЬЦО"_s}));

        // "Заменить" with "АвтоСорт": the list comes back in the table's level order.
        w->items().autoSortCheck->setChecked(true);
        // Replace with auto-sort: the table orders rows by level, 20, 10, 5, and the unknown "меч"
        // comes last.
        w.services.clipboard = u"кольцо\nмеч\nамулет\n12. шлем"_s;
        QTest::mouseClick(w->items().replaceButton, Qt::LeftButton);
        QCOMPARE(w.entries(), (QStringList{u"амулет"_s, u"12. шлем"_s, u"кольцо"_s, u"меч"_s}));
        QCOMPARE(w.column(0), w.entries());
        // A name that is not in the index gets a single space as its level.
        QCOMPARE(w.column(2), (QStringList{u"20"_s, u"10"_s, u"5"_s, u" "_s}));
        // `listedNames` keeps the pasted order even though the entries were sorted.
        QCOMPARE(w->items().listedNames(),
                 (QStringList{u"кольцо"_s, u"меч"_s, u"амулет"_s, u"шлем"_s}));
        QCOMPARE(w->items().countLabel->text(), u"4 предметов"_s);

        // An empty clipboard: "Добавить" adds nothing, "Заменить" empties the list.
        w.services.clipboard.clear();
        QTest::mouseClick(w->items().addButton, Qt::LeftButton);
        QCOMPARE(w.entries().size(), 4);
        QTest::mouseClick(w->items().replaceButton, Qt::LeftButton);
        QVERIFY(w.entries().isEmpty());
        QVERIFY(w->items().listedNames().isEmpty());
        // The table keeps one blank row when the list is empty.
        QCOMPARE(w.column(0), QStringList{QString()});
        QCOMPARE(w->items().countLabel->text(), u"0 предметов"_s);
    }

    // Only CR and LF break lines. U+2029 and U+2028 stay inside an entry, even at its ends. A
    // blank line in the middle gives an empty entry, and a final break adds no entry.
    void pasteBreaksLinesOnlyAtCrAndLf_data()
    {
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("paragraph separator inside a line")
            << u"кольцо\u2029хранителя\r\nщит\r\n"_s
            << QStringList{u"кольцо\u2029хранителя"_s, u"щит"_s};
        QTest::newRow("line separator inside a line")
            << u"кольцо\u2028хранителя\nщит"_s << QStringList{u"кольцо\u2028хранителя"_s, u"щит"_s};
        QTest::newRow("separators at both ends")
            << u"\u2029меч\u2028\rщит\u2029"_s << QStringList{u"\u2029меч\u2028"_s, u"щит\u2029"_s};
        QTest::newRow("CR, LF and CR LF") << u"меч\rщит\nлук\r\nкинжал"_s
                                          << QStringList{u"меч"_s, u"щит"_s, u"лук"_s, u"кинжал"_s};
        QTest::newRow("blank line kept, last break adds none")
            << u"меч\r\n\r\nщит\r\n"_s << QStringList{u"меч"_s, QString(), u"щит"_s};
    }

    void pasteBreaksLinesOnlyAtCrAndLf()
    {
        QFETCH(QString, clipboard);
        QFETCH(QStringList, entries);
        Window w;
        // Gives Replace something to replace, so each row checks that the old entry is gone.
        w.paste(u"старый"_s);
        w.services.clipboard = clipboard;
        QTest::mouseClick(w->items().replaceButton, Qt::LeftButton);
        QCOMPARE(w.entries(), entries);
        QCOMPARE(w->items().pasteLines, entries); // the trimmed lines as the parser read them
        // `countText` comes from the test helpers and formats the label for the given count.
        QCOMPARE(w->items().countLabel->text(), countText(entries.size()));
    }

    // Clear empties the entries and `pasteLines` but keeps `listedNames`, and the table falls back
    // to one blank row.
    void clearKeepsNamesAndLeavesOneRow()
    {
        Window w;
        w.paste(u"меч\nщит"_s);
        QTest::mouseClick(w->items().clearButton, Qt::LeftButton);
        QVERIFY(w.entries().isEmpty());
        QCOMPARE(w->table().itemTable->rowCount(), 1);
        QCOMPARE(w->items().countLabel->text(), u"0 предметов"_s);
        QCOMPARE(w->items().listedNames(), (QStringList{u"меч"_s, u"щит"_s}));
        QVERIFY(w->items().pasteLines.isEmpty());
    }

    // Five entries a to e. `clicked` is the clicked row, and `ctrlClicked` is a row Ctrl+clicked
    // as well, or -1 for none. `focused` is the list's current row after Del, which per the data
    // is row 2 in the first and third rows and the last row in the second.
    void deleteFromTheList_data()
    {
        QTest::addColumn<int>("clicked");
        QTest::addColumn<int>("ctrlClicked");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("focused");
        QTest::addColumn<QString>("count");
        QTest::newRow("middle entry")
            << 1 << -1 << QStringList{u"a"_s, u"c"_s, u"d"_s, u"e"_s} << 2 << u"4 предметов"_s;
        QTest::newRow("last entry")
            << 4 << -1 << QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s} << 3 << u"4 предметов"_s;
        QTest::newRow("two selected")
            << 1 << 2 << QStringList{u"a"_s, u"d"_s, u"e"_s} << 2 << u"3 предметов"_s;
    }
    void deleteFromTheList()
    {
        QFETCH(int, clicked);
        QFETCH(int, ctrlClicked);
        QFETCH(QStringList, after);
        QFETCH(int, focused);
        QFETCH(QString, count);
        Window w;
        w.paste(u"a\nb\nc\nd\ne"_s);
        QVERIFY(w.showActive());
        w.clickEntry(clicked);
        if (ctrlClicked >= 0) {
            clickListEntry(w->items().itemList, ctrlClicked, Qt::ControlModifier);
        }
        // Del is sent to the list, so the list must have keyboard focus.
        w->items().itemList->setFocus();
        // The focused entry's lore is shown once, whether or not the table's row moved: the
        // lore view changes as often as in one showing.
        int loreChanges = 0;
        connect(w->lore().loreView, &QPlainTextEdit::textChanged, this,
                [&loreChanges] { ++loreChanges; });
        // Shows the lore once by hand to measure how many `textChanged` signals a single showing
        // emits.
        w->items().ShowItemLore();
        // `std::exchange` returns the signal count and resets it to zero, so the count after Del
        // is measured on its own.
        const int oneShowing = std::exchange(loreChanges, 0);
        QVERIFY(oneShowing > 0);
        QTest::keyClick(w->items().itemList, Qt::Key_Delete);
        // The lore view must change exactly as often as in one showing, so Del shows the lore
        // once.
        QCOMPARE(loreChanges, oneShowing);
        QCOMPARE(w.entries(), after);
        QCOMPARE(w.column(0), after);
        QCOMPARE(w->items().itemList->currentRow(), focused);
        // The focused row is either selected or is the last row, which covers the "last entry"
        // row, where focus falls back to row 3.
        QVERIFY(w.selectedRows().contains(focused) || after.size() - 1 == focused);
        QCOMPARE(w->items().countLabel->text(), count);
    }

    // The table's current row is moved away from the list's focused entry, so Del in the table is
    // shown to act on the list's focus rather than the table's current cell.
    void deleteFromTheTableRemovesTheListsFocusedEntry()
    {
        Window w;
        w.paste(u"a\nb\nc\nd\ne"_s);
        QVERIFY(w.showActive());
        w.clickEntry(1);
        // The table's current row elsewhere: Del still removes list entry 1 and table row 1.
        w->table().itemTable->setCurrentCell(3, 0);
        w->table().itemTable->setFocus();
        QTest::keyClick(w->table().itemTable, Qt::Key_Delete);
        QCOMPARE(w.entries(), (QStringList{u"a"_s, u"c"_s, u"d"_s, u"e"_s}));
        QCOMPARE(w.column(0), w.entries());
        QCOMPARE(w->items().itemList->currentRow(), 2);
        QCOMPARE(w.selectedRows(), QList<int>{2});
        QCOMPARE(w->items().countLabel->text(), u"4 предметов"_s);
    }

    // Deleting the only entry leaves the single blank table row. Setting the label to "x" then
    // shows whether the second delete, on an empty list, touched anything.
    void deleteOfTheOnlyEntryAndOfNothing()
    {
        Window w;
        w.paste(u"меч"_s);
        w->items().deleteAction->trigger();
        QVERIFY(w.entries().isEmpty());
        QCOMPARE(w->table().itemTable->rowCount(), 1);
        QCOMPARE(w.column(0), QStringList{QString()});
        QCOMPARE(w->items().countLabel->text(), u"0 предметов"_s);
        w->items().countLabel->setText(u"x"_s);
        w->items().deleteAction->trigger(); // an empty list: nothing happens
        QCOMPARE(w->items().countLabel->text(), u"x"_s);
        QVERIFY(w.services.errors.isEmpty());
    }

    // "b" matches "B" ignoring case, so the second paste adds nothing; setting the table row from
    // code moves and selects the list's row.
    void tableRowSetFromCodeMovesTheList()
    {
        Window w;
        w.paste(u"a\nB\nc"_s);
        w.clickEntry(0);
        w.paste(u"b"_s); // already listed ignoring case: nothing added
        QCOMPARE(w.entries().size(), 3);
        w->table().setItemTableRowFromCode(1);
        QCOMPARE(w->items().itemList->currentRow(), 1);
        QVERIFY(w.selectedRows().contains(1));

        // A numbered entry pasted twice: its second row leads the list to the first one.
        w.paste(u"5. шлем\n5. шлем"_s);
        // Both copies of the numbered entry appear in the table, as rows 3 and 4, each with the
        // index level of "шлем".
        QCOMPARE(w.column(0).mid(3), (QStringList{u"5. шлем"_s, u"5. шлем"_s}));
        QCOMPARE(w.column(2).mid(3), (QStringList{u"10"_s, u"10"_s}));
        w->table().setItemTableRowFromCode(4);
        // Table row 4, the second copy, leads the list to row 3.
        QCOMPARE(w->items().itemList->currentRow(), 3);
        QCOMPARE(w.selectedRows(), QList<int>{3}); // «B», focused before, was deselected
    }

    // Checks the clipboard texts of copy, copy all, copy row and cut, and that copy with nothing
    // selected leaves the clipboard alone.
    void copyTextsOnTheClipboard()
    {
        Window w;
        w.paste(u"меч\nкинжал\nщит"_s);
        // A known value on the clipboard shows whether copy wrote anything.
        w.services.clipboard = u"sentinel"_s;
        w->items().copyAction->trigger(); // nothing selected: the clipboard stays
        QCOMPARE(w.services.clipboard, u"sentinel"_s);

        QVERIFY(w.showActive());
        w.clickEntry(0);
        clickListEntry(w->items().itemList, 2, Qt::ControlModifier);
        w->items().copyAction->trigger();
        // Copying the selection joins lines with CR LF and ends the last line with a lone CR.
        QCOMPARE(w.services.clipboard, u"меч\r\nщит\r"_s);
        w->items().copyAllAction->trigger();
        // Copy all ends every line, the last included, with CR LF.
        QCOMPARE(w.services.clipboard, u"меч\r\nкинжал\r\nщит\r\n"_s);

        w->table().itemTable->setCurrentCell(1, 0);
        w->table().copyRowAction->trigger();
        // A table row copies as its entry followed by a lone CR.
        QCOMPARE(w.services.clipboard, u"кинжал\r"_s);

        w->items().cutAction->trigger(); // cut: the two selected go, the count stays
        QCOMPARE(w.services.clipboard, u"меч\r\nщит\r"_s);
        QCOMPARE(w.entries(), QStringList{u"кинжал"_s});
        QCOMPARE(w.column(0), QStringList{u"кинжал"_s});
        // Cut takes the same text as copy, but the count label keeps the count from before the
        // cut.
        QCOMPARE(w->items().countLabel->text(), u"3 предметов"_s);
    }

    // Ctrl+S, Ctrl+C and Ctrl+V act on whichever control has focus; the window must be active for
    // these shortcuts to fire.
    void shortcutsBelongToTheirControl()
    {
        Window w;
        w.paste(u"кольцо\nамулет\nЩит\nбусы"_s);
        QVERIFY(w.showActive());

        // Ctrl+S in the table sorts the table by level; the list follows it.
        w->table().itemTable->setFocus();
        QTest::keyClick(w->table().itemTable, Qt::Key_S, Qt::ControlModifier);
        // Sort by level: "амулет" at 20, "кольцо" at 5, then the two names missing from the index.
        QCOMPARE(w.column(0), (QStringList{u"амулет"_s, u"кольцо"_s, u"бусы"_s, u"Щит"_s}));
        QCOMPARE(w.entries(), w.column(0));
        // The level sort does not turn on the list's own sorted mode.
        QVERIFY(!w->items().itemList->itemModel()->isSorted());

        // Ctrl+C in the table copies its current row.
        w->table().itemTable->setCurrentCell(3, 0);
        QTest::keyClick(w->table().itemTable, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(w.services.clipboard, u"Щит\r"_s);

        // Ctrl+S in the list switches its sorted mode on.
        w->items().itemList->setFocus();
        QTest::keyClick(w->items().itemList, Qt::Key_S, Qt::ControlModifier);
        QVERIFY(w->items().itemList->itemModel()->isSorted());
        // Sorted mode orders the entries alphabetically, with the capitalised "Щит" placed by its
        // letter rather than first.
        QCOMPARE(w.entries(), (QStringList{u"амулет"_s, u"бусы"_s, u"кольцо"_s, u"Щит"_s}));
        QCOMPARE(w.column(0), w.entries());

        // Ctrl+A then Ctrl+C in the list copy every entry the list's way.
        QTest::keyClick(w->items().itemList, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(w->items().itemList, Qt::Key_C, Qt::ControlModifier);
        // Copy in the list ends the last line with a lone CR, as the list's copy does elsewhere in
        // these tests.
        QCOMPARE(w.services.clipboard, u"амулет\r\nбусы\r\nкольцо\r\nЩит\r"_s);

        // Ctrl+V in the list pastes; in another field it does not reach the list.
        w.services.clipboard = u"ведро"_s;
        QTest::keyClick(w->items().itemList, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(w.entries().size(), 5);
        // In sorted mode the new entry goes to index 2, between "бусы" and "кольцо".
        QCOMPARE(w.entries()[2], u"ведро"_s); // sorted mode places it
        w.services.clipboard = u"топор"_s;
        w->searches().nameSearch->setFocus();
        QTest::keyClick(w->searches().nameSearch, Qt::Key_V, Qt::ControlModifier);
        // The paste and Del sent to the search field must not reach the list, so its count stays
        // 5.
        QTest::keyClick(w->searches().nameSearch, Qt::Key_Delete);
        QCOMPARE(w.entries().size(), 5);
    }

    // With both sorted mode and auto-sort on, the list sorts alphabetically, so "12. шлем" with
    // its leading digit comes first, while the table keeps level order 20, 10, 5.
    void sortedModeWithAutoSort()
    {
        Window w;
        w->items().sortListAction->trigger();
        w->items().autoSortCheck->setChecked(true);
        w.paste(u"кольцо\nамулет\n12. шлем"_s);
        // The list is alphabetical while the table keeps the level order.
        QCOMPARE(w.entries(), (QStringList{u"12. шлем"_s, u"амулет"_s, u"кольцо"_s}));
        QCOMPARE(w.column(0), (QStringList{u"амулет"_s, u"12. шлем"_s, u"кольцо"_s}));
    }

    void listFilesThroughTheDialogs()
    {
        Window w;
        w.paste(u"меч\nщит"_s);
        // The answer has no extension; the file is expected as "spisok.txt", so the save adds
        // ".txt".
        w.services.saveAnswer = w.dir.filePath(u"spisok"_s);
        w->items().saveListAction->trigger();
        QCOMPARE(readBytes(w.dir.filePath(u"spisok.txt"_s)),
                 QByteArray("\xEC\xE5\xF7\r\n\xF9\xE8\xF2\r\n"));
        // "spisok.txt" now exists: saving as "spisok" again asks before replacing it.
        w.paste(u"лук"_s);
        // The file now exists, so saving asks first; a "no" answer must leave the file byte for
        // byte as it was.
        w.services.questionAnswer = false;
        w->items().saveListAction->trigger();
        QCOMPARE(w.services.questions.size(), 1);
        QCOMPARE(readBytes(w.dir.filePath(u"spisok.txt"_s)),
                 QByteArray("\xEC\xE5\xF7\r\n\xF9\xE8\xF2\r\n"));
        w.services.questionAnswer = true;
        w->items().saveListAction->trigger();
        QCOMPARE(w.services.questions.size(), 2);
        // After a "yes", the file holds three lines: the two saved before plus "лук".
        QCOMPARE(readBytes(w.dir.filePath(u"spisok.txt"_s)).count("\r\n"), 3);
        w.services.saveAnswer.clear();
        w->items().saveListAction->trigger(); // cancelled
        // Four save triggers in all, the cancelled one included, each recorded one save dialog.
        QCOMPARE(w.services.saveFilters.size(), 4);

        const QString utf16 = w.dir.filePath(u"u16.txt"_s);
        // The length is passed explicitly because the byte string contains zero bytes, where a
        // plain C string would end.
        writeBytes(utf16, QByteArray("\xFF\xFE\x31\x00\x2E\x00\x20\x00\x30\x04\r\x00\n\x00", 14));
        w.services.openAnswer = utf16;
        // The label is set to "x" to show that loading a list does not rewrite the count label.
        w->items().countLabel->setText(u"x"_s);
        w->items().loadListAction->trigger();
        QCOMPARE(w.entries(), QStringList{u"1. а"_s});
        QCOMPARE(w->items().listedNames(), QStringList{u"1. а"_s});
        QCOMPARE(w.column(0), QStringList{u"1. а"_s});
        // The loader remembers the file's encoding, and the save that follows reuses it.
        QCOMPARE(w->items().listEncoding, TextEncoding::Utf16LeBom);
        QCOMPARE(w->items().countLabel->text(), u"x"_s);

        // The remembered encoding is used for the next save.
        w.services.saveAnswer = w.dir.filePath(u"back.txt"_s);
        w->items().saveListAction->trigger();
        // Saving with the remembered encoding reproduces the loaded file exactly.
        QCOMPARE(readBytes(w.dir.filePath(u"back.txt"_s)), readBytes(utf16));

        w.services.openAnswer = w.dir.filePath(u"missing.txt"_s);
        w->items().loadListAction->trigger();
        // A missing file gives one error and leaves the loaded list as it was.
        QCOMPARE(w.services.errors.size(), 1);
        QVERIFY(w.services.errors[0].startsWith(u"Cannot open file \""_s));
        QCOMPARE(w.entries(), QStringList{u"1. а"_s});
    }

    // Quick slots write saveN.txt in the working folder and show the entry count in both slot
    // buttons' tooltips.
    void quickSlots()
    {
        Window w;
        w.paste(u"меч\nщит"_s);
        QTest::mouseClick(w->quickSlots().saveButton(2), Qt::LeftButton);
        QCOMPARE(w.services.messages, QStringList{u"Перезаписан 2 список предметов."_s});
        QCOMPARE(w->quickSlots().saveButton(2)->toolTip(), u"Список 2 (2 записи)"_s);
        QCOMPARE(w->quickSlots().loadButton(2)->toolTip(), u"Список 2 (2 записи)"_s);
        QCOMPARE(w->quickSlots().saveButton(1)->toolTip(), u"Список 1 (пусто)"_s);
        QCOMPARE(readBytes(u"save2.txt"_s), QByteArray("\xEC\xE5\xF7\r\n\xF9\xE8\xF2\r\n"));

        // A slot whose file cannot be written: the error, no message, the hints unchanged.
        QVERIFY(QDir().mkdir(u"save1.txt"_s));
        QTest::mouseClick(w->quickSlots().saveButton(1), Qt::LeftButton);
        QCOMPARE(w.services.errors.size(), 1);
        QVERIFY(w.services.errors[0].startsWith(u"Cannot create file \"save1.txt\". "_s));
        QCOMPARE(w.services.messages.size(), 1);
        QCOMPARE(w->quickSlots().saveButton(1)->toolTip(), u"Список 1 (пусто)"_s);
        QCOMPARE(w->quickSlots().loadButton(1)->toolTip(), u"Список 1 (пусто)"_s);

        // Loading: a missing slot does nothing; slot 2 brings its lines back.
        QTest::mouseClick(w->items().clearButton, Qt::LeftButton);
        w->items().setListedNames({u"x"_s});
        QTest::mouseClick(w->quickSlots().loadButton(3), Qt::LeftButton);
        QVERIFY(w.entries().isEmpty());
        QTest::mouseClick(w->quickSlots().loadButton(2), Qt::LeftButton);
        QCOMPARE(w.entries(), (QStringList{u"меч"_s, u"щит"_s}));
        QCOMPARE(w->items().listedNames(), w.entries());
        QCOMPARE(w.column(0), w.entries());
        // As with list files, loading a slot leaves the count label as it was.
        QCOMPARE(w->items().countLabel->text(), u"0 предметов"_s);
        QCOMPARE(w->quickSlots().loadButton(2)->toolTip(), u"Список 2 (2 записи)"_s);

        QTest::mouseClick(w->items().clearButton, Qt::LeftButton);
        QTest::mouseClick(w->quickSlots().saveButton(3),
                          Qt::LeftButton); // an empty list writes an empty file
        QCOMPARE(readBytes(u"save3.txt"_s), QByteArray());
        // An empty slot file gives "(0 записи)", unlike "(пусто)" for a slot with no file.
        QCOMPARE(w->quickSlots().loadButton(3)->toolTip(), u"Список 3 (0 записи)"_s);
    }

    void tablePaintsClassGroupsAndSets()
    {
        Window w;
        w.paste(u"кольцо\nамулет\nшлем"_s);
        // A fixed size makes the layout, and so the sampled pixel positions, the same on each run.
        w->table().itemTable->resize(231, 290);
        const QImage image = w->table().itemTable->viewport()->grab().toImage();
        const auto pixel = [&image](int x, int row) {
            // Samples 2 pixels below the top of row `row`, taking rows as 24 pixels high, and
            // masks off alpha so only RGB is compared.
            return image.pixelColor(x, row * 24 + 2).rgb() & 0xFFFFFF;
        };
        QCOMPARE(pixel(172, 0), QRgb(0xFDCEDE)); // «кольцо»: the first group rates higher
        QCOMPARE(pixel(172, 1), QRgb(0xCAFFCA)); // «амулет»: the second group
        QCOMPARE(pixel(140, 1), QRgb(0xFFFF00)); // and a set item
        QCOMPARE(pixel(140, 0) == 0xFFFF00, false);
    }

    // A six-million-character line must stay one entry through paste, sort, the table, list.txt
    // and a restart, with the wait cursor set whenever rows reach the list model.
    void hugePasteIsKeptWholeUnderTheBusyCursor()
    {
        QList<Qt::CursorShape> cursors;
        Window w;
        // Records the override cursor at each row insertion; the arrow stands in when no override
        // is set.
        const auto watchCursor = [&] {
            const QCursor *cursor = QGuiApplication::overrideCursor();
            cursors.append(cursor ? cursor->shape() : Qt::ArrowCursor);
        };
        connect(w->items().itemList->itemModel(), &QAbstractItemModel::rowsInserted, this,
                watchCursor);
        // 3,000,000 + 1 + 3,000,000 = 6,000,001 characters, with the separator in the middle,
        // which must not split the entry.
        const QString huge = QString(3'000'000, u'ж') + u"\u2029"_s + QString(3'000'000, u'з');
        w->items().autoSortCheck->setChecked(true);
        w.paste(u"щит\r\n"_s + huge + u"\r\n"_s);
        QCOMPARE(w.entries(), (QStringList{u"щит"_s, huge}));
        QCOMPARE(w->items().listedNames(), (QStringList{u"щит"_s, huge}));
        QCOMPARE(w.column(0), w.entries());
        QCOMPARE(w->items().pasteLines.value(1), huge);
        QVERIFY(!cursors.isEmpty());
        QVERIFY(std::all_of(cursors.cbegin(), cursors.cend(),
                            [](Qt::CursorShape shape) { return shape == Qt::WaitCursor; }));
        // The wait cursor must be removed once the paste is done.
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);

        // list.txt keeps the entry whole, and the next start restores it whole.
        QVERIFY(w->savedState().closeWithSaves());
        FakeUiServices services;
        MainWindow next(&services);
        QCOMPARE(next.items().itemList->count(), 2);
        QCOMPARE(listEntry(next.items().itemList, 1), huge);
        QVERIFY(services.errors.isEmpty());
    }

    // Large and odd pastes: 100,000 identical lines, a 100,000-character line, control characters
    // and no-break space.
    void hostilePastes()
    {
        Window w;
        QString many;
        for (int i = 0; i < 100000; ++i)
            many += u"меч\r\n"_s;
        w.paste(many);
        // Duplicates are dropped, so 100,000 copies of "меч" leave one entry.
        QCOMPARE(w.entries(), QStringList{u"меч"_s});
        w.paste(QString(100000, u'ж') + u"\n\x01\x02\t\n"_s);
        QCOMPARE(w.entries().size(), 3);
        QCOMPARE(w.entries()[1], QString(100000, u'ж'));
        // Per the expected values, the line holding only control characters and a tab ends up as
        // an empty entry.
        QCOMPARE(w.entries()[2], QString());
        w.paste(u"меч\u00a0стальной\u2028"_s); // kept as pasted through the paste buffer
        QCOMPARE(w.entries()[3], u"меч\u00a0стальной\u2028"_s);
        QVERIFY(w.services.errors.isEmpty());
    }

    /// Every command that changes the list is one step back and forth: the entries,
    /// ListedNames, the count and the table as before the command, then as after it.
    void historyOfEachCommand_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("spoken");
        const QStringList before{u"кольцо"_s, u"шлем"_s, u"меч"_s};
        QTest::newRow("add") << u"addButton"_s << (before + QStringList{u"амулет"_s})
                             << u"Отменено: добавление, 4 предмета → 3 предмета"_s;
        QTest::newRow("replace") << u"replaceButton"_s << QStringList{u"амулет"_s}
                                 << u"Отменено: замена, 1 предмет → 3 предмета"_s;
        QTest::newRow("clear") << u"clearButton"_s << QStringList()
                               << u"Отменено: очистка, 0 предметов → 3 предмета"_s;
        QTest::newRow("delete") << u"deleteAction"_s << QStringList{u"кольцо"_s, u"меч"_s}
                                << u"Отменено: удаление, 2 предмета → 3 предмета"_s;
        QTest::newRow("cut") << u"cutAction"_s << QStringList{u"кольцо"_s, u"меч"_s}
                             << u"Отменено: вырезание, 2 предмета → 3 предмета"_s;
        QTest::newRow("sorted mode")
            << u"sortListAction"_s << QStringList{u"кольцо"_s, u"меч"_s, u"шлем"_s}
            << u"Отменено: сортировка, 3 предмета → 3 предмета"_s;
        // Level order puts "шлем" at 10 before "кольцо" at 5, then "меч", which is not in the
        // index.
        QTest::newRow("sort by level")
            << u"sortByLevelAction"_s << QStringList{u"шлем"_s, u"кольцо"_s, u"меч"_s}
            << u"Отменено: сортировка по уровню, "
               "3 предмета → 3 предмета"_s;
        // With no staff base the searches and the filter find nothing: the list empties.
        QTest::newRow("name search") << u"nameSearch"_s << QStringList()
                                     << u"Отменено: поиск по имени, 0 предметов → 3 предмета"_s;
        QTest::newRow("property search")
            << u"propertySearchBox"_s << QStringList()
            << u"Отменено: поиск по свойству, 0 предметов → 3 предмета"_s;
        QTest::newRow("property filter")
            << u"propertyFilterBox"_s << QStringList()
            << u"Отменено: фильтр по свойству, 0 предметов → 3 предмета"_s;
        // The slot file is written by the test itself, holding only "лук".
        QTest::newRow("quick slot") << u"quickLoad1Button"_s << QStringList{u"лук"_s}
                                    << u"Отменено: загрузка ячейки 1, 1 предмет → 3 предмета"_s;
    }
    void historyOfEachCommand()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, after);
        QFETCH(QString, spoken);
        Window w;
        // The starting list is three entries, with row 1 clicked, so undo is checked to restore
        // both the contents and the selection.
        w.paste(u"кольцо\nшлем\nмеч"_s);
        QVERIFY(w.showActive());
        w.clickEntry(1);
        const QStringList before = w.entries();
        const QStringList namesBefore = w->items().listedNames();
        const QStringList levelsBefore = w.column(LevelColumn);
        QVERIFY(!w->history().redoAction->isEnabled());

        w.services.clipboard = u"амулет"_s;
        // Written before the command runs, so the quick-slot row has something to load.
        writeTextFile(u"save1.txt"_s, {u"лук"_s}, TextEncoding::Ansi);
        // The command is looked up by object name: first as a button, then as an action, otherwise
        // as a search or filter field.
        if (auto *button = w->findChild<QPushButton *>(command)) {
            QTest::mouseClick(button, Qt::LeftButton);
        } else if (auto *action = w->findChild<QAction *>(command)) {
            action->trigger();
        } else {
            // A search or the filter: a phrase typed, then Enter.
            auto *field = w->findChild<QWidget *>(command);
            // The filter and property search are combo boxes; the name search is a line edit.
            if (auto *box = qobject_cast<QComboBox *>(field))
                box->setEditText(u"меч"_s);
            else
                qobject_cast<QLineEdit *>(field)->setText(u"меч"_s);
            field->setFocus();
            QTest::keyClick(field, Qt::Key_Return);
        }
        QCOMPARE(w.entries(), after);
        const QStringList namesAfter = w->items().listedNames();
        QVERIFY(w->history().undoAction->isEnabled());

        w->history().undoAction->trigger();
        QCOMPARE(w.entries(), before);
        QCOMPARE(w->items().listedNames(), namesBefore);
        QCOMPARE(w.column(LevelColumn), levelsBefore);
        // Undo restores the current row and a single selection on row 1, as they were before the
        // command.
        QCOMPARE(w->items().itemList->currentRow(), 1);
        QCOMPARE(w.selectedRows(), QList<int>{1});
        // The visible label shows the plain count form, while the accessible name checked below
        // carries the spoken step.
        QCOMPARE(w->items().countLabel->text(), u"3 предметов"_s);
        QCOMPARE(w->items().countLabel->accessibleName(), spoken);
        QVERIFY(w->history().redoAction->isEnabled());

        w->history().redoAction->trigger();
        QCOMPARE(w.entries(), after);
        QCOMPARE(w->items().listedNames(), namesAfter);
        // The table is rebuilt from the list, as after any change of it.
        QCOMPARE(w.column(EntryColumn), after.isEmpty() ? QStringList{QString()} : after);
        QVERIFY(w->items().countLabel->accessibleName().startsWith(u"Возвращено: "_s));
        QVERIFY(!w->history().redoAction->isEnabled());
    }

    /// A change of the same length made outside the history (any write of the list that is
    /// not a recorded step) is never spliced into: the step is refused and the history
    /// dropped, the list left as it was written.
    void aListWrittenOutsideTheHistoryIsNotSplicedInto_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("names");
        // A delete keeps the captured names: three of them stand beside the two entries.
        QTest::newRow("entries reordered")
            << QStringList{u"меч"_s, u"кольцо"_s} << QStringList{u"кольцо"_s, u"шлем"_s, u"меч"_s};
        QTest::newRow("names replaced")
            << QStringList{u"кольцо"_s, u"меч"_s} << QStringList{u"лук"_s, u"посох"_s, u"плащ"_s};
    }
    // Deletes "шлем" as a recorded step, then writes a two-entry list directly. Undo must refuse,
    // leave that list untouched and disable both undo and redo.
    void aListWrittenOutsideTheHistoryIsNotSplicedInto()
    {
        QFETCH(QStringList, entries);
        QFETCH(QStringList, names);
        Window w;
        w.paste(u"кольцо\nшлем\nмеч"_s);
        w.clickEntry(1);
        w->items().deleteAction->trigger();
        QCOMPARE(w.entries(), (QStringList{u"кольцо"_s, u"меч"_s}));
        // Delete keeps the names taken before it, so three names stand beside two entries.
        QCOMPARE(w->items().listedNames(), (QStringList{u"кольцо"_s, u"шлем"_s, u"меч"_s}));
        QVERIFY(w->history().undoAction->isEnabled());

        w->items().itemList->setState(listStateOf(entries));
        w->items().setListedNames(names);
        w->history().undoAction->trigger();
        QCOMPARE(w.entries(), entries);
        QCOMPARE(w->items().listedNames(), names);
        QVERIFY(!w->history().undoAction->isEnabled());
        QVERIFY(!w->history().redoAction->isEnabled());
    }

    /// The keys work in the whole window; an undone paste with "АвтоСорт" is one step, and
    /// the list file follows the restored list.
    void historyKeysAndSaves()
    {
        Window w;
        w->items().autoSortCheck->setChecked(true);
        w.paste(u"кольцо\nшлем"_s);
        w.paste(u"амулет"_s);
        QCOMPARE(w.entries(), (QStringList{u"амулет"_s, u"шлем"_s, u"кольцо"_s}));
        QVERIFY(w.showActive());
        w->table().itemTable->setFocus();
        // Sends keys to whatever widget has focus, so the window's shortcut handling, not a
        // specific widget, decides what runs.
        const auto press = [](int key, Qt::KeyboardModifiers modifiers) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
        };
        press(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(w.entries(), (QStringList{u"шлем"_s, u"кольцо"_s}));
        press(Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(w.entries(), (QStringList{u"амулет"_s, u"шлем"_s, u"кольцо"_s}));
        press(Qt::Key_Z, Qt::ControlModifier);
        // Ctrl+Shift+Z redoes just as Ctrl+Y does.
        press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(w.entries(), (QStringList{u"амулет"_s, u"шлем"_s, u"кольцо"_s}));
        press(Qt::Key_Z, Qt::ControlModifier);
        press(Qt::Key_Z, Qt::ControlModifier);
        // Two undos take back both pastes, leaving an empty list and nothing left to undo.
        QVERIFY(w.entries().isEmpty());
        QVERIFY(!w->history().undoAction->isEnabled());
        const auto savedList = [] {
            // A marker that stands for a missing file, so a missing list.txt cannot pass as an
            // empty one.
            return fileExists(u"list.txt"_s) ? readTextFile(u"list.txt"_s).lines
                                             : QStringList{u"(no file)"_s};
        };
        // QTRY_COMPARE keeps processing events until list.txt matches, so a save that runs after a
        // delay still passes.
        QTRY_COMPARE(savedList(), QStringList());
        // In a search field Ctrl+Z is the field's own: the list stays as it is.
        w->history().redoAction->trigger();
        w->searches().nameSearch->setFocus();
        press(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(w.entries(), (QStringList{u"шлем"_s, u"кольцо"_s}));
    }
};

// QTEST_MAIN supplies `main`, which creates the application object and runs the slots. The moc
// include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestWindowList)
#include "tst_window_list.moc"
