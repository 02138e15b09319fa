// The window as a screen reader and a keyboard-only player meet it, under the offscreen
// platform: accessible names, hidden stores, tab order, window keys, context-menu keys,
// announcements, and the words for what colour tells.

#include "app/form/mainwindow.h"
#include "app/form/viewcontents.h"
#include "app/widgets/colourpicker.h"
#include "app/widgets/fittinglabel.h"
#include "app/widgets/itemtablewidget.h"
#include "fakeuiservices.h"
#include "state/colournames.h"
#include "windowtest.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

/// Every accessible object under `root`, the cells of lists and tables left out.
void collect(QAccessibleInterface *root, QList<QAccessibleInterface *> &found)
{
    // Walks depth first: each child is appended before its own children are visited, so the result
    // holds every level of the tree below `root`.
    for (int i = 0; i < root->childCount(); ++i) {
        // A null child is skipped rather than dereferenced.
        QAccessibleInterface *child = root->child(i);
        if (!child)
            continue;
        // Qt's own parts, hidden or not: a combo box's closed drop-down list, scroll bars and
        // their frames, the splitter's first handle.
        const QAccessible::Role role = child->role();
        // An object whose name begins with "qt_" counts as one of Qt's own widgets; an interface
        // with no QObject behind it is never counted as Qt's own.
        const bool qtsOwn = child->object() && child->object()->objectName().startsWith(u"qt_");
        // Combo boxes and scroll bars are dropped with their whole subtree. The colour pickers
        // report the ComboBox role, so they and their lists never reach the result either;
        // pickersAndLinkReadAsWhatTheyAre checks them on their own.
        if (role == QAccessible::ComboBox || role == QAccessible::ScrollBar || qtsOwn)
            continue;
        // A List or Table object itself is kept and must pass the checks; only its rows and cells
        // are not visited.
        found.append(child);
        // Items of lists and tables are left out here; the other tests read their words through
        // Qt::AccessibleTextRole instead.
        if (role != QAccessible::List && role != QAccessible::Table)
            collect(child, found);
    }
}

// Gives the objectName of the widget holding focus, or an empty string when nothing has focus, so
// focus checks compare plain names.
QString focusedName()
{
    QWidget *focus = QApplication::focusWidget();
    // An editable combo box hands focus to an inner line edit with no name of its own; stepping up
    // to the box reports it by its own name, for example "propertySearchBox".
    if (focus && qobject_cast<QComboBox *>(focus->parentWidget()))
        focus = focus->parentWidget(); // an editable box's text field
    return focus ? focus->objectName() : QString();
}

} // namespace

// Each test gets a fresh window from init() over a fresh scratch folder and fresh fake services;
// cleanup() destroys the window first, then the folder.
class TestWindowAccess : public QObject
{
    Q_OBJECT

private:
    // Reset in cleanup() only after the window is gone.
    std::unique_ptr<ScratchWorkingFolder> m_dir;
    // Collects what the window hands to the desktop (clipboard text, messages, announcements,
    // opened URLs), which the tests read back.
    FakeUiServices m_services;
    // Built with a pointer to m_services, so m_services must outlive it; both are renewed in
    // init() before each test.
    std::unique_ptr<MainWindow> m_form;

    // Tests that rely on focus or key presses call this first; focusWidget() and key clicks need
    // the window to be active.
    void activate()
    {
        m_form->show();
        m_form->activateWindow();
        // QVERIFY in a helper returns only from the helper, so the calling test goes on after a
        // failed activation; QTest still records the failure.
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    }

    // The texts of the item list's entries, in row order.
    QStringList entries() const { return listEntries(m_form->items().itemList); }

private slots:
    void init()
    {
        // Each test runs in its own scratch working folder, so files the window reads or writes do
        // not carry over from one test to the next.
        m_dir = std::make_unique<ScratchWorkingFolder>();
        QVERIFY(m_dir->isValid());
        // Assigning a fresh object clears clipboard, messages and announcements left by the
        // previous test.
        m_services = FakeUiServices();
        m_form = std::make_unique<MainWindow>(&m_services);
        // Auto-sort is turned off so added entries keep clipboard order, which every comparison of
        // entries below depends on.
        m_form->items().autoSortCheck->setChecked(false);
        // Two items are indexed, «шлем» and «кольцо»; changesAreAnnounced sets its own index with
        // «шлем» alone, and «щит» in entryNotInTheBaseSaysSo is in neither.
        m_form->context().setItemIndex({{u"шлем"_s, u"10"_s, u"Вн Ма"_s, u"5 3"_s},
                                        {u"кольцо"_s, u"5"_s, u"Вн Ва Сл"_s, u"3 2 5"_s}});
    }
    void cleanup()
    {
        m_form.reset();
        m_dir.reset();
    }

    // Each row pairs a control's objectName with the exact accessible name a screen reader must
    // read for it.
    void namesOfTheIssue_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        // The count label reads "0 предметов" here because no entry has been added yet.
        const QList<QPair<QString, QString>> rows = {
            {u"quickSave1Button"_s, u"Сохранить список в ячейку 1"_s},
            {u"quickLoad3Button"_s, u"Загрузить список из ячейки 3"_s},
            {u"itemList"_s, u"Список предметов"_s},
            {u"loreView"_s, u"Описание предмета"_s},
            {u"itemTable"_s, u"Таблица предметов"_s},
            {u"nameSearch"_s, u"Поиск предмета по всей базе"_s},
            {u"basePathEdit"_s, u"Путь к базе стафа"_s},
            {u"packetPrefixBox"_s, u"Префикс команды или отдел хранилища"_s},
            {u"packetPostfixBox"_s, u"Постфикс команды"_s},
            {u"exchangeOperationBox"_s, u"Операция биржи"_s},
            {u"countLabel"_s, u"0 предметов"_s},
            {u"slot"_s, u"Слот"_s},
        };
        // The objectName doubles as the row's tag, so a failure names the control.
        for (const auto &[control, name] : rows)
            QTest::newRow(qPrintable(control)) << control << name;
    }
    void namesOfTheIssue()
    {
        QFETCH(QString, control);
        QFETCH(QString, name);
        // findChild searches all descendants by objectName; a missing control fails at the QVERIFY
        // below instead of crashing on a null pointer.
        auto *widget = m_form->findChild<QWidget *>(control);
        QVERIFY(widget);
        // The name is read through the accessible interface, so it is whatever the interface
        // reports, not only a set accessibleName.
        QCOMPARE(QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name), name);
    }

    /// Every control a player can reach has a name; buttons are told apart by their names;
    /// nothing hidden is in the tree; captions and hints stay as they were.
    void accessibilityTree()
    {
        // The window is shown first; the invisible flag of every object is checked below.
        activate();
        QList<QAccessibleInterface *> all;
        // collect() has already dropped Qt's own parts, combo boxes, scroll bars and list or table
        // items.
        collect(QAccessible::queryAccessibleInterface(m_form.get()), all);
        QStringList buttonNames;
        for (QAccessibleInterface *object : all) {
            const QString what = object->object() ? object->object()->objectName() : QString();
            const QAccessible::State state = object->state();
            // Any remaining invisible object fails the test, named by its objectName.
            QVERIFY2(!state.invisible, qPrintable(what));
            // Only focusable objects must have a name; labels and frames may stay nameless.
            if (state.focusable)
                QVERIFY2(!object->text(QAccessible::Name).isEmpty(), qPrintable(what));
            if (object->role() == QAccessible::Button)
                buttonNames.append(object->text(QAccessible::Name));
        }
        // Twenty matches the buttons named in tabOrderRowByRow: six quick-slot buttons and
        // fourteen others. The community link reports the Link role and is not counted.
        QCOMPARE(buttonNames.size(), 20);
        // A set drops duplicates, so equal sizes mean each button name is distinct; the three save
        // buttons, captioned "1" to "3", cannot share a name.
        QCOMPARE(QSet<QString>(buttonNames.begin(), buttonNames.end()).size(), buttonNames.size());
        // The visible caption and the tooltip keep their short wording; the longer wording is only
        // in the accessible name.
        QCOMPARE(m_form->quickSlots().saveButton(1)->text(), u"1"_s);
        QCOMPARE(m_form->quickSlots().saveButton(1)->toolTip(), u"Список 1 (пусто)"_s);
    }

    void tabOrderRowByRow()
    {
        activate();
        // After activation the focus starts on addButton.
        QCOMPARE(focusedName(), u"addButton"_s);
        // One full lap of 36 stops that ends back on addButton, which proves the chain closes on
        // itself.
        const QStringList order = {
            u"replaceButton"_s,      u"clearButton"_s,
            u"nameSearch"_s,         u"propertySearchBox"_s,
            u"itemList"_s,           u"loreView"_s,
            u"itemTable"_s,          u"propertyFilterBox"_s,
            u"packetPrefixBox"_s,    u"packetPostfixBox"_s,
            u"packetButton"_s,       u"sortPacketButton"_s,
            u"quoteBoltButton"_s,    u"quoteGButton"_s,
            u"quoteGgButton"_s,      u"quoteSgButton"_s,
            u"quoteKgButton"_s,      u"quickLoad1Button"_s,
            u"quickLoad2Button"_s,   u"quickLoad3Button"_s,
            u"autoSortCheck"_s,      u"exchangeOperationBox"_s,
            u"exchangePostfixBox"_s, u"exchangePacketButton"_s,
            u"addAllCheck"_s,        u"quickSave1Button"_s,
            u"quickSave2Button"_s,   u"quickSave3Button"_s,
            u"communityLink"_s,      u"basePathEdit"_s,
            u"loadBaseButton"_s,     u"chooseBaseButton"_s,
            u"openBaseButton"_s,     u"backgroundColourPicker"_s,
            u"textColourPicker"_s,   u"addButton"_s,
        };
        QStringList visited;
        // One Tab per expected stop; a chain that closes too early starts repeating and shows up
        // as a mismatch.
        for (qsizetype i = 0; i < order.size(); ++i) {
            // The key goes to whatever holds focus, as a real keypress would.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited.append(focusedName());
        }
        QCOMPARE(visited, order);
    }

    void windowKeysCollideWithNoMenuKey()
    {
        // Shortcuts of every action in both context menus; an action with no shortcut adds an
        // empty sequence.
        QList<QKeySequence> menuKeys;
        for (const QMenu *menu : {m_form->items().listMenu, m_form->table().tableMenu}) {
            for (const QAction *action : menu->actions())
                menuKeys.append(action->shortcut());
        }
        QSet<QString> seen;
        for (const WindowAccess::WindowKey &key : m_form->access().windowKeys()) {
            // A window key equal to a menu shortcut would clash whenever the list or table has
            // focus.
            QVERIFY2(!menuKeys.contains(key.key), qPrintable(key.key.toString()));
            // Compared by text, so two window keys with the same sequence are caught even when
            // they belong to different controls.
            QVERIFY2(!seen.contains(key.key.toString()), qPrintable(key.key.toString()));
            seen.insert(key.key.toString());
            // Each key is said in its control's description.
            QVERIFY2(key.control->accessibleDescription().contains(
                         key.key.toString(QKeySequence::NativeText)),
                     qPrintable(key.control->objectName()));
        }
    }

    /// Each window key runs its command from wherever the focus is, and the focus stays.
    void windowKeysRunTheirCommands()
    {
        activate();
        m_form->items().itemList->setFocus();
        // Clipboard lines end in CRLF.
        m_services.clipboard = u"шлем\r\nкольцо\r\n"_s;
        // F2 is sent to the list, not to the Add button, so it proves the key works away from its
        // control.
        QTest::keyClick(m_form->items().itemList, Qt::Key_F2); // Добавить
        QCOMPARE(entries(), (QStringList{u"шлем"_s, u"кольцо"_s}));
        QCOMPARE(focusedName(), u"itemList"_s);
        QTest::keyClick(m_form->items().itemList, Qt::Key_F5); // Пакетные
        // F5 puts the packet on the clipboard in place of the pasted text.
        QCOMPARE(m_services.clipboard, u" шлем\r\n кольцо\r\n\r\n"_s);
        // Alt+Shift+1 saves the list to slot 1; the save shows one message, counted below.
        QTest::keyClick(m_form->items().itemList, Qt::Key_1, Qt::AltModifier | Qt::ShiftModifier);
        QCOMPARE(m_services.messages.size(), 1);                                  // slot 1 saved
        // Shift+F4 clears; the list must be empty so the load below is seen to bring the entries
        // back.
        QTest::keyClick(m_form->items().itemList, Qt::Key_F4, Qt::ShiftModifier); // Очистить
        QVERIFY(entries().isEmpty());
        // Alt+1 without Shift loads slot 1, restoring both entries.
        QTest::keyClick(m_form->items().itemList, Qt::Key_1, Qt::AltModifier); // load slot 1
        QCOMPARE(entries(), (QStringList{u"шлем"_s, u"кольцо"_s}));
        m_services.clipboard = u"шлем\r\n"_s;
        // F3 replaces the whole list with the clipboard, leaving one entry.
        QTest::keyClick(m_form->items().itemList, Qt::Key_F3); // Заменить
        QCOMPARE(entries(), QStringList{u"шлем"_s});
        QCOMPARE(focusedName(), u"itemList"_s);

        // Unlike the keys above, F8 moves the focus, here into the name search.
        QTest::keyClick(m_form->items().itemList, Qt::Key_F8);
        QCOMPARE(focusedName(), u"nameSearch"_s);
        // Equal selected and full text means the whole field is selected, so typing replaces the
        // old query.
        QCOMPARE(m_form->searches().nameSearch->selectedText(),
                 m_form->searches().nameSearch->text());
        QTest::keyClick(m_form->searches().nameSearch, Qt::Key_F9);
        QCOMPARE(focusedName(), u"propertySearchBox"_s);
        // Sent to the focused widget, the property box's inner field; focusedName() reports the
        // box.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F12);
        QCOMPARE(focusedName(), u"propertyFilterBox"_s);
    }

    void searchLeavesTheFocusInTheList()
    {
        activate();
        m_form->searches().nameSearch->setFocus();
        m_form->searches().nameSearch->setText(u"кольцо"_s);
        // Return runs the search, and the focus then moves to the list.
        QTest::keyClick(m_form->searches().nameSearch, Qt::Key_Return);
        QCOMPARE(focusedName(), u"itemList"_s);
    }

    void enterPressesAButton()
    {
        activate();
        m_services.clipboard = u"шлем\r\n"_s;
        m_form->items().addButton->setFocus();
        // Return on a focused push button presses it, adding the clipboard line.
        QTest::keyClick(m_form->items().addButton, Qt::Key_Return);
        QCOMPARE(entries(), QStringList{u"шлем"_s});
        // Pressing the button leaves the focus where it was.
        QCOMPARE(focusedName(), u"addButton"_s);
    }

    void contextMenuKeys_data()
    {
        // Key and modifiers are stored as int and cast back in the test.
        QTest::addColumn<bool>("onTable");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        // Each view opens its menu with either the Menu key alone or Shift+F10.
        QTest::newRow("list, Menu") << false << int(Qt::Key_Menu) << int(Qt::NoModifier);
        QTest::newRow("list, Shift+F10") << false << int(Qt::Key_F10) << int(Qt::ShiftModifier);
        QTest::newRow("table, Menu") << true << int(Qt::Key_Menu) << int(Qt::NoModifier);
        QTest::newRow("table, Shift+F10") << true << int(Qt::Key_F10) << int(Qt::ShiftModifier);
    }
    void contextMenuKeys()
    {
        QFETCH(bool, onTable);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        activate();
        // Both views are cast to QWidget so the conditional has one type.
        QWidget *view = onTable ? static_cast<QWidget *>(m_form->table().itemTable)
                                : static_cast<QWidget *>(m_form->items().itemList);
        QMenu *menu = onTable ? m_form->table().tableMenu : m_form->items().listMenu;
        view->setFocus();
        QTest::keyClick(view, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // Polls until the menu is shown, within QTest's default timeout.
        QTRY_VERIFY(menu->isVisible());
        // The first action is active at once, so Enter runs it without an arrow key first.
        QCOMPARE(menu->activeAction(), menu->actions().first());
        // Only the focused view's menu opens, not the other one.
        QVERIFY(!(onTable ? m_form->items().listMenu : m_form->table().tableMenu)->isVisible());
        // Closed so the next data row starts with no popup open.
        menu->close();
    }

    /// What the count, the slot and the list tell assistive technology follows them. (The
    /// change events themselves reach the real accessibility bus: tests/e2e/atspi_e2e.py.)
    void changesAreAnnounced()
    {
        // Only «шлем» is indexed here, so «кольцо» is missing from the base.
        m_form->context().setItemIndex({{u"шлем"_s, u"10"_s, u"Вн Ма"_s, u"5 3"_s}});
        m_services.clipboard = u"шлем\r\nкольцо\r\n"_s;
        m_services.announcements.clear(); // the start-up's word on the base
        m_form->items().addFromClipboard();
        // The visible text keeps the fixed form "предметов", while the accessible name below uses
        // the form that agrees with 2, "предмета".
        QCOMPARE(m_form->items().countLabel->text(), u"2 предметов"_s);
        QCOMPARE(m_form->items().countLabel->accessibleName(), u"2 предмета"_s);
        // One announcement, with the new count.
        QCOMPARE(m_services.announcements, QStringList{u"Предметов в списке: 2"_s});
        // The list's description leaves the count to the announcement and to the screen
        // reader's own count of the list: said there too, it would be said twice.
        QCOMPARE(m_form->items().itemList->accessibleDescription(),
                 u"Контекстное меню: клавиша Menu или Shift+F10."_s);

        // Row 1 is «кольцо», absent from the index set above.
        m_form->items().itemList->setCurrentRow(1);
        m_form->items().ShowItemLore(); // «кольцо» is not in the base
        // The slot's name says it is undefined for an item missing from the base.
        QCOMPARE(m_form->lore().slot->accessibleName(), u"Слот не определён"_s);
        QCOMPARE(m_form->lore().loreView->accessibleDescription(),
                 u"Предмета «кольцо» нет в базе стафа"_s);
    }

    void entryNotInTheBaseSaysSo()
    {
        // «щит» is in neither indexed item, «шлем» is.
        m_services.clipboard = u"шлем\r\nщит\r\n"_s;
        m_form->items().addFromClipboard();
        m_form->items().itemList->setCurrentRow(1);
        const QAbstractItemModel *list = m_form->items().itemList->model();
        // The words are read while row 1 is current.
        QCOMPARE(list->index(1, 0).data(Qt::AccessibleTextRole).toString(), u"щит, нет в базе"_s);
        m_form->items().itemList->setCurrentRow(0);
        // A found item gives no accessible text of its own, so its plain display text is what is
        // read.
        QVERIFY(!list->index(0, 0).data(Qt::AccessibleTextRole).isValid());
        // The table says the same, and tells the best class in words.
        const QAbstractItemModel *table = m_form->table().itemTable->model();
        QCOMPARE(table->index(1, 0).data(Qt::AccessibleTextRole).toString(), u"щит, нет в базе"_s);
        // Column 1 of row 0, «шлем»: the cell keeps its text and adds the best class in words.
        QCOMPARE(table->index(0, 1).data(Qt::AccessibleTextRole).toString(),
                 u"Вн, лучший класс: воины"_s);
    }

    /// The quick-slot descriptions follow their hints.
    void slotDescriptionFollowsItsHint()
    {
        m_services.clipboard = u"шлем\r\n"_s;
        m_form->items().addFromClipboard();
        // Saving to slot 2 changes its load button's tooltip away from the empty form checked
        // below.
        m_form->quickSlots().quickSave(2);
        // The description begins with the tooltip, so a screen reader says the same as the hint,
        // with more after it.
        QVERIFY2(m_form->quickSlots().loadButton(2)->accessibleDescription().startsWith(
                     m_form->quickSlots().loadButton(2)->toolTip()),
                 qPrintable(m_form->quickSlots().loadButton(2)->accessibleDescription()));
        QVERIFY(m_form->quickSlots().loadButton(2)->toolTip() != u"Список 2 (пусто)"_s);
    }

    /// The colour pickers say their purpose and their colour, the colour anew when it
    /// changes, and keep their drop-down list of colour names as their child; the community
    /// link reads as a link, and pressing it opens the page.
    void pickersAndLinkReadAsWhatTheyAre()
    {
        QAccessibleInterface *background = QAccessible::queryAccessibleInterface(
            m_form->colours().backgroundColourPicker);
        QAccessibleInterface *text = QAccessible::queryAccessibleInterface(
            m_form->colours().textColourPicker);
        QCOMPARE(background->role(), QAccessible::ComboBox);
        // The name joins the picker's purpose and the identifier of its colour.
        QCOMPARE(background->text(QAccessible::Name),
                 u"Цвет фона списка, описания и полей поиска: clBlack"_s);
        // The value is the identifier alone.
        QCOMPARE(background->text(QAccessible::Value), u"clBlack"_s);
        QCOMPARE(text->text(QAccessible::Name),
                 u"Цвет текста списка, описания и полей поиска: clSilver"_s);
        m_form->colours().textColourPicker->setSelectedColour(0x0000FFu);
        // The same interface pointer is read again after the change, so its name must follow the
        // current colour.
        QCOMPARE(text->text(QAccessible::Name),
                 u"Цвет текста списка, описания и полей поиска: clRed"_s);

        QStringList colourNames;
        for (const NamedColour &colour : pickerColours())
            colourNames.append(colour.identifier);
        // Fifty named colours; each picker's list must read them all, in this order.
        QCOMPARE(colourNames.size(), 50);
        for (ColourPicker *picker :
             {m_form->colours().backgroundColourPicker, m_form->colours().textColourPicker}) {
            QAccessibleInterface *box = QAccessible::queryAccessibleInterface(picker);
            // The drop-down list is the picker's only child; collect() skips ComboBox roles, so
            // the list is checked here.
            QCOMPARE(box->childCount(), 1);
            QAccessibleInterface *list = box->child(0);
            QVERIFY(list);
            QCOMPARE(list->role(), QAccessible::List);
            // The list interface belongs to the picker's own view.
            QCOMPARE(list->object(), picker->view());
            QCOMPARE(box->indexOfChild(list), 0);
            // Parent and child links agree both ways, so the tree can be walked up and down.
            QCOMPARE(list->parent(), box);
            QStringList read;
            for (int i = 0; i < list->childCount(); ++i)
                read.append(list->child(i)->text(QAccessible::Name));
            QCOMPARE(read, colourNames);
        }

        QAccessibleInterface *link = QAccessible::queryAccessibleInterface(m_form->communityLink);
        QCOMPARE(link->role(), QAccessible::Link);
        QCOMPARE(link->text(QAccessible::Name), u"Открыть группу вконтакте"_s);
        // The link exposes an action interface, so it can be pressed without a mouse.
        QVERIFY(link->actionInterface());
        // Cleared first so only the press below is counted.
        m_services.openedUrls.clear();
        link->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(m_services.openedUrls.size(), 1);
    }
};

QTEST_MAIN(TestWindowAccess)
#include "tst_window_access.moc"
