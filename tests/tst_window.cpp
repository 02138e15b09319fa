// The main window under the offscreen platform: its controls, menus, help text, colours,
// layout, and the staff base commands of the window.

#include "app/desktop/keyboardlayout.h"
#include "app/form/mainwindow.h"
#include "app/models/itemindexmodel.h"
#include "app/widgets/colourpicker.h"
#include "app/widgets/fittinglabel.h"
#include "app/widgets/fonts.h"
#include "app/widgets/itemtablewidget.h"
#include "app/widgets/searchcombobox.h"
#include "fakeuiservices.h"
#include "text/textfile.h"
#include "windowtest.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace Qt::StringLiterals;

// Test fixture for the main window. init gives every test a fresh scratch folder, reset fake
// services and a new window built on those services, and cleanup tears them down. Most tests use
// this shared window, but helpText and startUpErrorsComeOverTheShownWindow replace it.
class TestWindow : public QObject
{
    Q_OBJECT

private:
    // Scratch folder for the files a test writes. It is created and checked in init before the
    // window is built, and released in cleanup after the window is gone.
    std::unique_ptr<ScratchWorkingFolder> m_dir;
    // Fake desktop services held by value. The window gets its address, and tests read back what
    // it recorded: open-dialog filters, opened URLs and error texts. They also set openAnswer to
    // script the file dialog.
    FakeUiServices m_services;
    // Window under test. It is rebuilt in init, so no state carries over from one test to the
    // next.
    std::unique_ptr<MainWindow> m_form;

    /// A staff base of two invented items, written as UTF-8 with a mark.
    static void writeBase(const QString &path)
    {
        // Eleven lines in all, so a loaded copy reports lineCount 11, as unreadableBase expects.
        // The second item, 'синий плащ', ends up in index row 1, as chooseBaseReloadsEvenOnCancel
        // checks.
        writeTextFile(path,
                      {u"<node>"_s, u"Предмет 'ржавый ключ', Тип предмета: Обычный"_s, u"Вн Ва"_s,
                       u"Оценка: 1, 2"_s, u"мин.уровень 3"_s, u"<end node>"_s,
                       u"Предмет 'синий плащ', Тип предмета: Обычный"_s, u"Ма Ле"_s,
                       u"Оценка: 4, 5"_s, u"мин.уровень 12"_s, u"<end node>"_s},
                      TextEncoding::Utf8Bom);
    }

    // Looks up a descendant of the window by object name and returns null when the name is missing
    // or the widget is not a W. Callers that dereference the result depend on the name being
    // right.
    template<typename W = QWidget>
    W *control(const QString &name) const
    {
        // findChild searches recursively, so controls nested inside panels and splitters are found
        // too.
        return m_form->findChild<W *>(name);
    }

    // Reads the text a user would see. Combos, which include the colour pickers, give their
    // current entry. Plain-text edits give their contents. Anything else gives its "text"
    // property, which comes back as an empty string on objects that have no such property.
    static QString visibleText(const QObject *object)
    {
        if (auto *combo = qobject_cast<const QComboBox *>(object))
            return combo->currentText();
        if (auto *edit = qobject_cast<const QPlainTextEdit *>(object))
            return edit->toPlainText();
        return object->property("text").toString();
    }

    // Keyboard shortcuts and focus only behave this way in an active window. A failed wait returns
    // from this helper only, so the caller runs on with the failure already recorded.
    void activate()
    {
        m_form->show();
        m_form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    }

private slots:
    // Runs before every test slot, so each test starts from a clean folder, fresh services and a
    // newly built window.
    void init()
    {
        m_dir = std::make_unique<ScratchWorkingFolder>();
        QVERIFY(m_dir->isValid());
        // Assigning a default-built FakeUiServices clears everything the previous test recorded or
        // scripted, while the object keeps the same address.
        m_services = FakeUiServices();
        // The window is built after the scratch folder exists, so whatever it reads at start-up
        // comes from that folder and not from files an earlier test left behind.
        m_form = std::make_unique<MainWindow>(&m_services);
    }
    // Runs after every test slot, even one that failed.
    void cleanup()
    {
        // The window goes first, the reverse of the order init builds things in, so it never
        // outlives the folder.
        m_form.reset();
        m_dir.reset();
    }

    // One row per control: object name, expected visible text and expected tooltip. The row's name
    // is the object name, so a failure names the control.
    void controlTexts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hint");
        // The hint defaults to an empty string, so a row that gives none requires the control to
        // have no tooltip at all.
        auto row = [](const QString &name, const QString &text, const QString &hint = {}) {
            QTest::newRow(qPrintable(name)) << name << text << hint;
        };
        row(u"addButton"_s, u"Добавить"_s,
            u"Добавляем в список предметы из буфера (копируем сперва из мада)"_s);
        row(u"replaceButton"_s, u"Заменить"_s,
            u"Заменяем предметы в списке на те что в буфере (копируем сперва из мада)"_s);
        row(u"clearButton"_s, u"Очистить"_s);
        row(u"countLabel"_s, u"0 предметов"_s);
        row(u"nameSearch"_s, u"поиск предмета"_s, u"Поиск предмета по полной базе стафа"_s);
        row(u"propertySearchBox"_s, u"Поиск по свойству"_s);
        row(u"propertyFilterBox"_s,
            u"Поиск свойств по добавленным в список предметам (не по всей базе!)"_s);
        // An empty text row means the combo shows no current entry at start, even though it holds
        // entries.
        row(u"packetPrefixBox"_s, QString(), u"Префикс"_s);
        row(u"packetPostfixBox"_s, QString(), u"Постфикс"_s);
        row(u"packetButton"_s, u"Пакетные"_s);
        row(u"sortPacketButton"_s, u"Сорт"_s,
            u"В первом поле указать отдел в котором будет проводиться сортировка по списку"_s);
        row(u"slot"_s, u"Слот"_s);
        row(u"exchangeOperationBox"_s, QString(), u"Операции над номерами с биржи"_s);
        row(u"exchangePostfixBox"_s, QString(), u"Постфикс"_s);
        row(u"exchangePacketButton"_s, u"Пакетные - Биржа"_s);
        row(u"addAllCheck"_s, u"добавить 'все.'"_s);
        row(u"basePathEdit"_s, u"staff.hjt"_s, u"Путь к базе стафа"_s);
        row(u"loadBaseButton"_s, u"Загрузить"_s);
        row(u"chooseBaseButton"_s, u"Выбрать"_s);
        row(u"openBaseButton"_s, u"Открыть"_s);
        row(u"quoteBoltButton"_s, u"болт"_s);
        row(u"quoteGButton"_s, u"г"_s);
        row(u"quoteGgButton"_s, u"гг"_s);
        row(u"quoteSgButton"_s, u"сг"_s);
        row(u"quoteKgButton"_s, u"кг"_s);
        // Each quick slot has a save and a load button that share one tooltip. For n = 2 this adds
        // quickSave2Button and quickLoad2Button, both captioned "2" with the hint "Список 2
        // (пусто)".
        for (int n = 1; n <= 3; ++n) {
            const QString hint = u"Список %1 (пусто)"_s.arg(n);
            row(u"quickSave%1Button"_s.arg(n), QString::number(n), hint);
            row(u"quickLoad%1Button"_s.arg(n), QString::number(n), hint);
        }
        row(u"autoSortCheck"_s, u"АвтоСорт"_s);
        row(u"communityLink"_s, u"vk.com/tarnbook"_s, u"Группа вконтакте"_s);
        row(u"colourLabel"_s, u"Цвет"_s);
        // The pickers show a colour's name as their current text, so these rows also fix the
        // start-up background and text colours.
        row(u"backgroundColourPicker"_s, u"clBlack"_s);
        row(u"textColourPicker"_s, u"clSilver"_s);
    }
    void controlTexts()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QString, hint);
        const QWidget *widget = control(name);
        // Fails with the missing name before the dereferences below could crash.
        QVERIFY2(widget, qPrintable(name));
        QCOMPARE(visibleText(widget), text);
        QCOMPARE(widget->toolTip(), hint);
    }

    // Checks the window as it is built, with no base file present: title, flags, sizes, check
    // states and how many entries each combo holds.
    void startState()
    {
        m_form->show();
        QCOMPARE(m_form->windowTitle(), u"Велигор лор - Tarnbook by Ольвен v 2.4"_s);
        QVERIFY(m_form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        // 892 by 395 is the client size that anchors measures against: after growing by 100 and 60
        // it expects 992 by 455.
        QCOMPARE(m_form->centralWidget()->size(), QSize(892, 395));
        QVERIFY(!m_form->packets().addAllCheck->isChecked());
        QVERIFY(m_form->items().autoSortCheck->isChecked());
        QCOMPARE(m_form->items().itemList->selectionMode(), QAbstractItemView::ExtendedSelection);
        // The list's own model keeps the entries in the order the commands give them.
        QVERIFY(qobject_cast<const ItemListModel *>(m_form->items().itemList->model()));
        // The list's width is 211 here, and splitterKeepsTheListWidth expects the same 211 after a
        // resize.
        QCOMPARE(m_form->items().itemList->width(), 211);
        QCOMPARE(m_form->table().itemTable->columnCount(), 4);
        QCOMPARE(m_form->table().itemTable->rowCount(), 1);
        QCOMPARE(m_form->table().itemTable->columnWidth(0), 152);
        QCOMPARE(m_form->table().itemTable->rowHeight(0), 24);
        QCOMPARE(m_form->packets().packetPrefixBox->count(), 13);
        QCOMPARE(m_form->packets().exchangeOperationBox->count(), 5);
        QCOMPARE(m_form->packets().packetPostfixBox->count(), 2);
        QCOMPARE(m_form->packets().exchangePostfixBox->count(), 1);
        QCOMPARE(m_form->searches().propertySearchBox->count(), 29);
        // The filter box holds one entry more than the search box (30 against 29) because its
        // first entry is empty, as the next line checks.
        QCOMPARE(m_form->searches().propertyFilterBox->count(), 30);
        QCOMPARE(m_form->searches().propertyFilterBox->itemText(0), QString());
        // The two trailing spaces are part of the entry and are compared exactly.
        QCOMPARE(m_form->searches().propertySearchBox->itemText(25),
                 u"Оружейное умение: Разнообразное  "_s);
        QCOMPARE(m_form->colours().backgroundColourPicker->count(), 50);
        // The hidden stores are no widgets at all (the paste buffer is a list of lines).
        for (const QString &store : {u"copyBuffer"_s, u"copyAllBuffer"_s, u"itemIndexModel"_s,
                                     u"keyboardLayoutAction"_s}) {
            // findChild over QObject finds these by name even though they are not widgets.
            const QObject *object = m_form->findChild<QObject *>(store);
            QVERIFY2(object, qPrintable(store));
            QVERIFY2(!object->isWidgetType(), qPrintable(store));
        }
        // The keyboard layout action is looked up through the window's own member, not by name.
        QCOMPARE(m_form->keyboardLayoutAction->text(), u"Язык"_s);
    }

    // The help text is compared line by line. Empty strings stand for blank lines, and several
    // lines end in a space that must be kept.
    void helpText()
    {
        const QStringList expected = {
            u"реж таймер да - включить чтобы работал лор с"_s,
            u"биржи"_s,
            u""_s,
            u"Пользоваться программой довольно просто:"_s,
            u"копируем строки из мада, целиком списком "_s,
            u"и с помощью кнопок формируем список, кнопки "_s,
            u"добавить и заменить формируют список предметов"_s,
            u"из строк находящихся в буфере обмена"_s,
            u""_s,
            u"к примеру выполним в Велигоре любую из команд:"_s,
            u"кск :нычка все *запяст =27 =лекарь"_s,
            u"би п все *тело =я"_s,
            u"кск * все браслет =я"_s,
            u"экипировка"_s,
            u""_s,
            u"и скопируем результат выполнения в буфер обмена, "_s,
            u"после чего нажмем кнопку добавить чтобы сформировать"_s,
            u"список вещей"_s,
            u""_s,
            u"база стафа должна быть указана и загружена"_s,
            u"(далее настройки сохранятся и будет авто загрузка базы) "_s,
            u""_s,
            u"также есть удобный поиск, вводим название предмета или"_s,
            u"свойство и жмем энтер"_s,
            u""_s,
            u"еще есть возможность формирования пакета действий над"_s,
            u"списком предметов, что удобно для некоторых целей, будь"_s,
            u"то закупка ингров или же пересылка нужных вещей на клан"_s,
            u"отделы, для этого нужно выбрать префикс (к примеру би хар"_s,
            u"даст нам лор предметов с биржи) и нажать кнопку копировать"_s,
            u"пакет, после чего в окне мада нажмите кнопку вставить (Ctrl+V)"_s,
            u""_s,
            u"если не срабатывает определение вещей, укажите путь к базе"_s,
            u"стафа (кнопка выбрать)"_s,
            u""_s,
            u"кнопка открыть дает возможность открыть базу стафа в "_s,
            u"трипаде, если он настроен на открытие *.hjt файлов "_s,
        };
        // With a staff base to load at start the help text stays in the lore view.
        writeBase(u"staff.hjt"_s);
        // The window built in init came up before the base file existed. Assigning a new one
        // destroys that old window and builds another that finds staff.hjt at start-up.
        m_form = std::make_unique<MainWindow>(&m_services);
        const QString shown = m_form->lore().loreView->toPlainText();
        // split keeps empty pieces, so a trailing newline in the view would add an extra empty
        // element and fail the comparison.
        QCOMPARE(shown.split(u'\n'), expected);
    }

    // One row per context menu: the menu's name, the control that owns it, and parallel lists of
    // action names, captions and portable shortcut strings. "added" names actions that must come
    // after those, checked by name only.
    void menus_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QStringList>("shortcuts");
        QTest::addColumn<QStringList>("added"); ///< after the described items
        QTest::newRow("list")
            << u"listMenu"_s << u"itemList"_s
            << QStringList{u"copyAction"_s,      u"copyAllAction"_s,      u"pasteAction"_s,
                           u"cutAction"_s,       u"listMenuSeparator1"_s, u"deleteAction"_s,
                           u"selectAllAction"_s, u"sortListAction"_s,     u"listMenuSeparator2"_s,
                           u"saveListAction"_s,  u"loadListAction"_s}
            << QStringList{u"Копировать"_s,
                           u"Копировать все"_s,
                           u"Вставить"_s,
                           u"Вырезать"_s,
                           QString(),
                           u"Удалить"_s,
                           u"Выделить все"_s,
                           u"Сортировать"_s,
                           QString(),
                           u"Сохранить список"_s,
                           u"Загрузить список"_s}
            << QStringList{u"Ctrl+C"_s, QString(),   u"Ctrl+V"_s, u"Ctrl+X"_s, QString(), u"Del"_s,
                           u"Ctrl+A"_s, u"Ctrl+S"_s, QString(),   QString(),   QString()}
            << QStringList{u"historySeparator"_s,  u"undoAction"_s,    u"redoAction"_s,
                           u"compareAction"_s,     u"captureAction"_s, u"mergeAction"_s,
                           u"moveCapturesAction"_s};
        QTest::newRow("table") << u"tableMenu"_s << u"itemTable"_s
                               << QStringList{u"sortByLevelAction"_s, u"copyRowAction"_s,
                                              u"deleteRowAction"_s}
                               << QStringList{u"Сортировка"_s, u"Копировать"_s, u"Удалить"_s}
                               << QStringList{u"Ctrl+S"_s, u"Ctrl+C"_s, u"Del"_s} << QStringList();
    }
    // Checks the menu's action order, captions, separators and shortcuts, and that each described
    // action also sits on the owning control.
    void menus()
    {
        QFETCH(QString, menu);
        QFETCH(QString, owner);
        QFETCH(QStringList, items);
        QFETCH(QStringList, captions);
        QFETCH(QStringList, shortcuts);
        QFETCH(QStringList, added);
        const auto *popup = m_form->findChild<QMenu *>(menu);
        QVERIFY(popup);
        const QList<QAction *> actions = popup->actions();
        // The size check comes first so the indexing below stays in range: the list menu needs 11
        // plus 7, that is 18 actions.
        QCOMPARE(actions.size(), items.size() + added.size());
        for (qsizetype i = 0; i < added.size(); ++i)
            QCOMPARE(actions[items.size() + i]->objectName(), added[i]);
        for (qsizetype i = 0; i < items.size(); ++i) {
            QCOMPARE(actions[i]->objectName(), items[i]);
            QCOMPARE(actions[i]->text(), captions[i]);
            // An empty caption in the data marks a separator, and a non-empty caption must not be
            // one.
            QCOMPARE(actions[i]->isSeparator(), captions[i].isEmpty());
            QCOMPARE(actions[i]->shortcut().toString(QKeySequence::PortableText), shortcuts[i]);
            // A widget shortcut fires only while its owning control has the focus.
            // shortcutsFollowTheFocus depends on this, because the list and the table both use
            // Ctrl+C, Ctrl+S and Del.
            QCOMPARE(actions[i]->shortcutContext(), Qt::WidgetShortcut);
            // A WidgetShortcut action only fires from a widget it was added to, so it must be on
            // the owner, not just in the menu.
            QVERIFY(control(owner)->actions().contains(actions[i]));
        }
    }

    /// Ctrl+C, Ctrl+S and Del reach the menu of the control with the focus, and no other.
    void shortcutsFollowTheFocus()
    {
        // Key clicks reach the focused control only in an active window.
        activate();
        QMap<QString, int> fired;
        // Every action in the window, not only the menus' actions, counts its triggers by object
        // name. A shortcut that reached the wrong control would therefore show up in the map.
        for (QAction *action : m_form->findChildren<QAction *>()) {
            connect(action, &QAction::triggered, this,
                    [&fired, action] { ++fired[action->objectName()]; });
        }
        // Focuses the target, sends one key and returns the actions that fired during it.
        auto press = [&](QWidget *target, int key,
                         Qt::KeyboardModifiers modifiers) -> QMap<QString, int> {
            fired.clear();
            target->setFocus();
            // A control that cannot take the focus gives a sentinel entry. That makes the expected
            // empty maps below fail, instead of passing because the key went nowhere.
            if (!target->hasFocus())
                return {{u"no focus"_s, 1}};
            QTest::keyClick(target, Qt::Key(key), modifiers);
            return fired;
        };
        using Fired = QMap<QString, int>;
        QCOMPARE(press(m_form->items().itemList, Qt::Key_C, Qt::ControlModifier),
                 (Fired{{u"copyAction"_s, 1}}));
        QCOMPARE(press(m_form->items().itemList, Qt::Key_S, Qt::ControlModifier),
                 (Fired{{u"sortListAction"_s, 1}}));
        QCOMPARE(press(m_form->items().itemList, Qt::Key_Delete, {}),
                 (Fired{{u"deleteAction"_s, 1}}));
        QCOMPARE(press(m_form->items().itemList, Qt::Key_A, Qt::ControlModifier),
                 (Fired{{u"selectAllAction"_s, 1}}));
        QCOMPARE(press(m_form->items().itemList, Qt::Key_V, Qt::ControlModifier),
                 (Fired{{u"pasteAction"_s, 1}}));
        QCOMPARE(press(m_form->items().itemList, Qt::Key_X, Qt::ControlModifier),
                 (Fired{{u"cutAction"_s, 1}}));
        QCOMPARE(press(m_form->table().itemTable, Qt::Key_C, Qt::ControlModifier),
                 (Fired{{u"copyRowAction"_s, 1}}));
        QCOMPARE(press(m_form->table().itemTable, Qt::Key_S, Qt::ControlModifier),
                 (Fired{{u"sortByLevelAction"_s, 1}}));
        QCOMPARE(press(m_form->table().itemTable, Qt::Key_Delete, {}),
                 (Fired{{u"deleteRowAction"_s, 1}}));
        // The search, filter and path controls own none of these actions, so the same keys fire
        // nothing there and are left to the control itself.
        QCOMPARE(press(m_form->searches().nameSearch, Qt::Key_C, Qt::ControlModifier), Fired{});
        QCOMPARE(press(m_form->searches().propertyFilterBox, Qt::Key_S, Qt::ControlModifier),
                 Fired{});
        QCOMPARE(press(m_form->staffBase().basePathEdit, Qt::Key_Delete, {}), Fired{});
    }

    // Each row gives a control and the change in its x, y, width and height when the window grows.
    // Moving by the growth means anchored right or bottom; growing means stretched between both
    // sides.
    void anchors_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>(
            "change"); // of x, y, width, height when the client grows by 100, 60
        QTest::newRow("top left") << u"addButton"_s << QRect(0, 0, 0, 0);
        QTest::newRow("left top right") << u"propertySearchBox"_s << QRect(0, 0, 100, 0);
        // The table moves right by the full 100 and grows 60 taller, so its right and bottom edges
        // follow the window while its top stays put.
        QTest::newRow("top right bottom") << u"itemTable"_s << QRect(100, 0, 0, 60);
        QTest::newRow("all four") << u"listPanel"_s << QRect(0, 0, 100, 60);
        QTest::newRow("left bottom") << u"basePathEdit"_s << QRect(0, 60, 0, 0);
        QTest::newRow("right bottom") << u"textColourPicker"_s << QRect(100, 60, 0, 0);
        QTest::newRow("quote button") << u"quoteBoltButton"_s << QRect(100, 60, 0, 0);
    }
    void anchors()
    {
        QFETCH(QString, name);
        QFETCH(QRect, change);
        m_form->show();
        QWidget *widget = control(name);
        const QRect before = widget->geometry();
        // Growing the whole window by 100 by 60 grows the client area by the same amount, from 892
        // by 395 to the 992 by 455 awaited below.
        m_form->resize(m_form->size() + QSize(100, 60));
        // The layout settles asynchronously after a resize, so the test waits until the client has
        // its final size before measuring.
        QTRY_COMPARE(m_form->centralWidget()->size(), QSize(992, 455));
        const QRect after = widget->geometry();
        // The difference of the two rectangles, field by field, is compared with the row's
        // expected change.
        QCOMPARE(QRect(after.x() - before.x(), after.y() - before.y(),
                       after.width() - before.width(), after.height() - before.height()),
                 change);
    }

    /// The list keeps its width when the window grows; the lore view takes the room.
    void splitterKeepsTheListWidth()
    {
        // Starts from the window's built size, then grows it by 100 in width only.
        m_form->show();
        const int memoWidth = m_form->lore().loreView->width();
        m_form->resize(m_form->size() + QSize(100, 0));
        // All 100 extra pixels go to the lore view, so the list beside it stays 211 wide.
        QTRY_COMPARE(m_form->lore().loreView->width(), memoWidth + 100);
        QCOMPARE(m_form->items().itemList->width(), 211);
        // The filter box spans exactly the splitter's width.
        QCOMPARE(m_form->searches().propertyFilterBox->width(), m_form->loreSplitter->width());
    }

    void colourPickers()
    {
        // The controls that take the chosen background and text colours.
        const QList<QWidget *> dark = {
            m_form->items().itemList, m_form->searches().propertyFilterBox, m_form->lore().loreView,
            m_form->searches().nameSearch, m_form->searches().propertySearchBox};
        // From code: no change event, nothing recoloured.
        m_form->colours().backgroundColourPicker->setSelectedColour(0x0000FFu); // red
        // The bases are still black, so setting a colour from code alone recolours nothing.
        for (QWidget *widget : dark)
            QCOMPARE(widget->palette().color(QPalette::Base), QColor(Qt::black));

        // The user picks the row after clBlack (clMaroon) and after clSilver (clRed).
        m_form->colours().backgroundColourPicker->setSelectedColour(0);
        QTest::keyClick(m_form->colours().backgroundColourPicker, Qt::Key_Down);
        QTest::keyClick(m_form->colours().textColourPicker, Qt::Key_Down);
        // 0x000080 is shown as QColor(0x80, 0, 0) and 0x0000FF as QColor(0xFF, 0, 0): the low byte
        // becomes red.
        QCOMPARE(m_form->colours().backgroundColourPicker->selectedColour(), 0x000080u);
        QCOMPARE(m_form->colours().textColourPicker->selectedColour(), 0x0000FFu);
        // Only the base and text colours change: the drop-down arrows and frames keep theirs.
        const QPalette window = m_form->palette();
        for (QWidget *widget : dark) {
            QCOMPARE(widget->palette().color(QPalette::Base), QColor(0x80, 0, 0));
            QCOMPARE(widget->palette().color(QPalette::Text), QColor(0xFF, 0, 0));
            for (QPalette::ColorRole role :
                 {QPalette::ButtonText, QPalette::Button, QPalette::Window, QPalette::WindowText})
                QCOMPARE(widget->palette().color(role), window.color(role));
        }
    }

    /// Texts laid out for Tahoma stay whole in their places with any font: the count label
    /// before the name search, the link beside the quick-slot buttons.
    void textsStayWholeBesideTheirNeighbours_data()
    {
        // Each row gives a label, the text to put in it and the control it must not overlap.
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("neighbour");
        QTest::newRow("count") << u"countLabel"_s << u"100000 предметов"_s << u"nameSearch"_s;
        // The link's text is the page address without its scheme, the same form communityLink
        // checks against the opened URL.
        const QUrl link(communityPageAddress.toString());
        QTest::newRow("link") << u"communityLink"_s << link.host() + link.path()
                              << u"quickSave3Button"_s;
    }

    void textsStayWholeBesideTheirNeighbours()
    {
        QFETCH(QString, label);
        QFETCH(QString, text);
        QFETCH(QString, neighbour);
        auto *shown = control<QLabel>(label);
        // The text is set before showing, so the first layout already holds it.
        shown->setText(text);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        const QRect place = shown->geometry();
        const QRect other = control(neighbour)->geometry();
        // Only horizontal overlap is checked: the label's right edge must be left of the
        // neighbour, or its left edge right of it.
        QVERIFY(place.right() < other.left() || place.left() > other.right());
        // The font is fitted to the label's content width, and the text must fit in that font.
        const QFont drawn = fontFittingWidth(shown->font(), text, shown->contentsRect().width());
        QVERIFY(QFontMetrics(drawn).horizontalAdvance(text) <= shown->contentsRect().width());
        // The fitted font may be at most 4 pixels smaller than the label's own. For a 13-pixel
        // font, anything under 9 fails.
        QVERIFY(drawn.pixelSize() >= shown->font().pixelSize() - 4);
    }

    /// Every caption is whole at any display scaling (the suite also runs at 150 % and 200 %):
    /// the buttons' and check boxes' texts with their pictures, the labels, and the item
    /// table's class and level columns; the slot buttons' pictures are drawn for the scaling,
    /// not blown up.
    void captionsStayWholeAtThisScaling()
    {
        // A base file is written, an entry goes into the list and the table is rebuilt from the
        // list, so the table is measured with a row in it.
        writeBase(u"staff.hjt"_s);
        appendListEntry(m_form->items().itemList, u"синий плащ"_s);
        m_form->table().RebuildItemTable(m_form->items().itemList->entries());
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        // The device pixel ratio the window is drawn at, used to check the pictures' pixel size.
        const qreal ratio = m_form->devicePixelRatioF();
        // Hidden buttons and buttons without text are skipped.
        for (QAbstractButton *button : m_form->findChildren<QAbstractButton *>()) {
            if (!button->isVisible() || button->text().isEmpty())
                continue;
            // A button with a picture needs the picture's width plus 4 pixels of gap beside its
            // text.
            const int iconWidth = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
            const int textWidth = button->fontMetrics().horizontalAdvance(button->text());
            // Text plus picture must fit in the contents minus 4 pixels. For a 16-pixel icon (20
            // with the gap) and 60 pixels of text, the contents must be at least 84 wide.
            QVERIFY2(textWidth + iconWidth <= button->contentsRect().width() - 4,
                     qPrintable(button->objectName()));
            if (!button->icon().isNull()) {
                const QPixmap picture = button->icon().pixmap(button->iconSize(), ratio);
                // The pixmap is made for the ratio, not scaled afterwards. A 16-pixel icon at
                // ratio 1.5 must come out 24 pixels wide.
                QCOMPARE(picture.width(), qRound(button->iconSize().width() * ratio));
            }
        }
        for (QLabel *label : m_form->findChildren<QLabel *>()) {
            if (!label->isVisible() || label->text().isEmpty())
                continue;
            // A fitting label draws its text in a font that fits; any other in its own.
            const QFont drawn = qobject_cast<FittingLabel *>(label)
                ? fontFittingWidth(label->font(), label->text(), label->contentsRect().width())
                : label->font();
            QVERIFY2(QFontMetrics(drawn).horizontalAdvance(label->text())
                         <= label->contentsRect().width(),
                     qPrintable(label->objectName()));
        }
        const auto *table = m_form->table().itemTable;
        // The widest expected values, "50" for level and "Лк" for class, must measure strictly
        // narrower than their columns in the table's font.
        for (const int column : {int(ClassColumn), int(LevelColumn)}) {
            const QString widest = column == LevelColumn ? u"50"_s : u"Лк"_s;
            QVERIFY(table->fontMetrics().horizontalAdvance(widest) < table->columnWidth(column));
        }
    }

    void pickerKeepsAnUnlistedColour()
    {
        // A colour that matches no entry is still kept and returned, while the combo shows no
        // entry (index -1).
        m_form->colours().backgroundColourPicker->setSelectedColour(0x00123456u);
        QCOMPARE(m_form->colours().backgroundColourPicker->selectedColour(), 0x00123456u);
        QCOMPARE(m_form->colours().backgroundColourPicker->currentIndex(), -1);
        // A value that names a system colour selects the entry with that name.
        m_form->colours().backgroundColourPicker->setSelectedColour(0xFF00000Fu); // clBtnFace
        QCOMPARE(m_form->colours().backgroundColourPicker->currentText(), u"clBtnFace"_s);
        // The system colour is resolved through the given palette, here to the Button role.
        QCOMPARE(displayColour(0xFF00000Fu, m_form->palette()),
                 m_form->palette().color(QPalette::Button));
        // An ordinary value reverses its bytes into red, green and blue: 0x00563412 becomes
        // QColor(0x12, 0x34, 0x56).
        QCOMPARE(displayColour(0x00563412u, QPalette()), QColor(0x12, 0x34, 0x56));
        // For this value displayColour gives no valid colour.
        QVERIFY(!displayColour(0x20000000u, QPalette()).isValid());
    }

    // Cancelling the file dialog still reloads the base from the current path. Choosing a file
    // puts its path in the edit and reloads from it.
    void chooseBaseReloadsEvenOnCancel()
    {
        writeBase(u"staff.hjt"_s);
        // An empty answer makes the fake dialog act as though the user cancelled.
        m_services.openAnswer.clear(); // Cancel
        QTest::mouseClick(m_form->staffBase().chooseBaseButton, Qt::LeftButton);
        // The dialog gets exactly this filter string.
        QCOMPARE(m_services.openFilters, QStringList{u"hjt treepad (*.hjt);;all files (*.*)"_s});
        QCOMPARE(m_form->staffBase().basePathEdit->text(), u"staff.hjt"_s);
        // The reload after the cancel read staff.hjt, which is in the edit from the start, and so
        // found both items.
        QCOMPARE(m_form->context().itemIndex.size(), 2);
        QCOMPARE(m_form->context().itemIndexModel()->rowCount(), 2);
        QCOMPARE(m_form->context().itemIndexModel()->index(1, 0).data().toString(),
                 u"синий плащ"_s);
        QVERIFY(!m_form->context().base.isEmpty());

        // A second base in the scratch folder: two lines in ANSI encoding, one item.
        const QString other = m_dir->filePath(u"other.hjt"_s);
        writeTextFile(other, {u"Предмет 'перо', Тип предмета: Обычный"_s, u"мин.уровень 1"_s},
                      TextEncoding::Ansi);
        m_services.openAnswer = other;
        QTest::mouseClick(m_form->staffBase().chooseBaseButton, Qt::LeftButton);
        QCOMPARE(m_form->staffBase().basePathEdit->text(), other);
        QCOMPARE(m_form->context().itemIndex.size(), 1);
        // The loaded base holds exactly the file's lines, two here, and no error box came.
        QCOMPARE(m_form->context().base.lineCount(), 2);
        QVERIFY(m_services.errors.isEmpty());
    }

    // A path to no file clears the base and the index and writes a message in the lore view
    // instead of raising an error box.
    void missingBase()
    {
        writeBase(u"staff.hjt"_s);
        QTest::mouseClick(m_form->staffBase().loadBaseButton, Qt::LeftButton);
        // The first load succeeds, so the clearing below is visible against a full index.
        QCOMPARE(m_form->context().itemIndex.size(), 2);
        m_form->staffBase().basePathEdit->setText(u"nothere.hjt"_s);
        QTest::mouseClick(m_form->staffBase().loadBaseButton, Qt::LeftButton);
        QCOMPARE(m_form->lore().loreView->toPlainText(), u"файл базы не найден"_s);
        QVERIFY(m_form->context().base.isEmpty());
        QVERIFY(m_form->context().itemIndex.isEmpty());
        QVERIFY(m_services.errors.isEmpty());
    }

    /// A folder as the path: the error box, BaseLines empty, the index keeps its rows, and the
    /// window goes on working.
    void unreadableBase()
    {
        writeBase(u"staff.hjt"_s);
        QTest::mouseClick(m_form->staffBase().loadBaseButton, Qt::LeftButton);
        // The lore text after a good load, compared later to show that the failed load leaves it
        // unchanged.
        const QString lore = m_form->lore().loreView->toPlainText();
        // A folder named like a base file: it exists, but cannot be read as a file.
        QDir().mkdir(u"folder.hjt"_s);
        m_form->staffBase().basePathEdit->setText(u"folder.hjt"_s);
        QTest::mouseClick(m_form->staffBase().loadBaseButton, Qt::LeftButton);
        QCOMPARE(m_services.errors.size(), 1);
        QVERIFY2(m_services.errors[0].startsWith(u"Cannot open file \"folder.hjt\"."_s),
                 qPrintable(m_services.errors[0]));
        QVERIFY(m_form->context().base.isEmpty());
        QCOMPARE(m_form->context().itemIndex.size(), 2);
        QCOMPARE(m_form->lore().loreView->toPlainText(), lore);

        // Loading the good path again works, and no further error is added.
        m_form->staffBase().basePathEdit->setText(u"staff.hjt"_s);
        QTest::mouseClick(m_form->staffBase().loadBaseButton, Qt::LeftButton);
        QCOMPARE(m_services.errors.size(), 1);
        // 11 is the number of lines writeBase writes.
        QCOMPARE(m_form->context().base.lineCount(), 11);
    }

    /// The real desktop's error boxes of the start-up (a bad settings.ini, staff.hjt a folder)
    /// wait for the window: they come once it is on the screen, over it, in their order.
    void startUpErrorsComeOverTheShownWindow()
    {
        // The fixture's window is dropped so only the window built below runs the start-up.
        m_form.reset();
        // The second line of settings is not a number, which should give the first error box.
        writeTextFile(u"settings.ini"_s, {u"staff.hjt"_s, u"ширина"_s}, TextEncoding::Ansi);
        // A folder where the base file should be, which should give the second error box.
        QDir().mkdir(u"staff.hjt"_s);
        // What was recorded for each box: its text, and whether it belonged to the window while
        // the window was shown.
        struct Box
        {
            QString text;
            bool overTheWindow;
        };
        QList<Box> boxes;
        MainWindow *form = nullptr;
        QTimer closer;
        // Polls for a modal message box, records it and rejects it, so no box blocks the test. A
        // modal box runs its own event loop, and this timer fires inside that loop too.
        connect(&closer, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            // form stays null until the window exists, so a box raised while it is still being
            // built counts as not over the window.
            boxes.append({box->text(), form && box->parentWidget() == form && form->isVisible()});
            box->reject();
        });
        closer.start(10);
        MainWindow window; // the real desktop services
        form = &window;
        // No box may come while the window is still hidden.
        QTest::qWait(50);
        QVERIFY(boxes.isEmpty());
        window.show();
        // Both boxes come only after show, in the order settings then base.
        QTRY_COMPARE(boxes.size(), 2);
        QCOMPARE(boxes[0].text, u"'ширина' is not a valid integer value"_s);
        QVERIFY2(boxes[1].text.startsWith(u"Cannot open file \"staff.hjt\"."_s),
                 qPrintable(boxes[1].text));
        QVERIFY(boxes[0].overTheWindow && boxes[1].overTheWindow);

        // Once the window is up, an error box comes at once.
        window.staffBase().basePathEdit->setText(u"staff.hjt"_s);
        // The load's error box opens during the click itself, and the timer closes it from within
        // the box's loop. A plain comparison, without waiting, is therefore enough.
        QTest::mouseClick(window.staffBase().loadBaseButton, Qt::LeftButton);
        QCOMPARE(boxes.size(), 3);
    }

    /// "Открыть" hands the desktop only an existing regular file, by its absolute local path;
    /// anything else is the file's message with the reason, and nothing is opened.
    void openBaseOnlyAsLocalFile_data()
    {
        // Each row gives the path for the edit, plus what to create at that path beforehand.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("make"); // "file", "folder", "pipe" or nothing
        QTest::newRow("relative, existing") << u"staff.hjt"_s << u"file"_s;
        QTest::newRow("relative, missing") << u"staff.hjt"_s << QString();
        // These two rows are strings that do not exist as files, and are treated like any other
        // missing path.
        QTest::newRow("looks like an address") << u"http://example.org/x.hjt"_s << QString();
        QTest::newRow("looks like a command") << u"calc.exe /c del"_s << QString();
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("folder") << u"база"_s << u"folder"_s;
        QTest::newRow("named pipe") << u"staff.hjt"_s << u"pipe"_s;
    }
    void openBaseOnlyAsLocalFile()
    {
        QFETCH(QString, path);
        QFETCH(QString, make);
        if (make == u"file"_s)
            writeBase(path);
        else if (make == u"folder"_s)
            QVERIFY(QDir().mkdir(path));
#ifdef Q_OS_UNIX
        else if (make == u"pipe"_s && ::mkfifo(QFile::encodeName(path).constData(), 0600) != 0)
            QSKIP("cannot make a named pipe here");
#else
        else if (make == u"pipe"_s)
            QSKIP("no named pipes on this system");
#endif
        // With no file at the path, the open button must refuse.
        m_form->staffBase().basePathEdit->setText(path);
        // Only the messages from this click are counted.
        m_services.errors.clear();
        QTest::mouseClick(m_form->staffBase().openBaseButton, Qt::LeftButton);
        if (make == u"file"_s) {
            QCOMPARE(m_services.errors, QStringList());
            // A relative path is resolved against the current folder and handed on as a local file
            // URL.
            QCOMPARE(m_services.openedUrls,
                     QList<QUrl>{QUrl::fromLocalFile(QDir::current().absoluteFilePath(path))});
            QVERIFY(QDir::isAbsolutePath(m_services.openedUrls[0].toLocalFile()));
            QVERIFY(m_services.openedUrls[0].toString().startsWith(u"file:///"_s));
        } else {
            QCOMPARE(m_services.openedUrls, QList<QUrl>());
            QCOMPARE(m_services.errors.size(), 1);
            // The message starts with the path and must go on past this head with a reason.
            const QString head = u"Cannot open file \"%1\". "_s.arg(path);
            QVERIFY2(m_services.errors[0].startsWith(head), qPrintable(m_services.errors[0]));
            QVERIFY2(m_services.errors[0].size() > head.size(), qPrintable(m_services.errors[0]));
        }
    }

    // Clicking the link opens an https address whose host and path are the label's text.
    void communityLink()
    {
        m_form->show();
        QTest::mouseClick(m_form->communityLink, Qt::LeftButton);
        QCOMPARE(m_services.openedUrls.size(), 1);
        const QUrl url = m_services.openedUrls[0];
        QCOMPARE(url.scheme(), u"https"_s);
        QCOMPARE(url.host() + url.path(), m_form->communityLink->text());
        // The pointing hand marks the label as clickable.
        QCOMPARE(m_form->communityLink->cursor().shape(), Qt::PointingHandCursor);
    }

    // Each row gives a language identifier and whether it counts as switched.
    void keyboardLayoutRule_data()
    {
        QTest::addColumn<unsigned>("language");
        QTest::addColumn<bool>("switched");
        // Of these three identifiers, only this one counts as switched.
        QTest::newRow("English (United States)") << 0x0409u << true;
        QTest::newRow("Russian") << 0x0419u << false;
        QTest::newRow("English (United Kingdom)") << 0x0809u << false;
    }
    void keyboardLayoutRule()
    {
        QFETCH(unsigned, language);
        QFETCH(bool, switched);
        QCOMPARE(isSwitchedLanguage(language), switched);
    }
};

// Builds the application object and runs each private slot as a test, with init and cleanup around
// each one and the _data slots feeding their rows.
QTEST_MAIN(TestWindow)
#include "tst_window.moc"
