// What the window tells the screen reader when a command is done: every command's outcome
// once, in the program's words, and nothing for a command that failed (its error box speaks).
// Whether a real screen reader speaks it: tests/e2e/orca_e2e.py.

#include "app/desktop/announcer.h"
#include "app/form/mainwindow.h"
#include "app/widgets/fittinglabel.h"
#include "app/widgets/itemlistwidget.h"
#include "app/widgets/itemtablewidget.h"
#include "app/widgets/searchcombobox.h"
#include "fakeuiservices.h"
#include "list/outcomewords.h"
#include "text/textfile.h"
#include "windowtest.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

using Command = std::function<void(MainWindow &, FakeUiServices &)>;
// Lets a std::function be stored in a QTest data column and read back with QFETCH.
Q_DECLARE_METATYPE(Command)

namespace {

/// A staff base with two invented items, «ржавый ключ» and «синий плащ».
void writeBase(const QString &path)
{
    // Two records, each from its «Предмет» line to «<end node>», written in UTF-8 with a
    // byte-order mark; loading them announces "2 предмета".
    writeTextFile(path,
                  {u"<node>"_s, u"Предмет 'ржавый ключ', Тип предмета: Обычный"_s, u"Вн Ва"_s,
                   u"Оценка: 1, 2"_s, u"мин.уровень 3"_s, u"<end node>"_s,
                   u"Предмет 'синий плащ', Тип предмета: Обычный"_s, u"Ма Ле"_s, u"Оценка: 4, 5"_s,
                   u"мин.уровень 12"_s, u"<end node>"_s},
                  TextEncoding::Utf8Bom);
}

/// What the accessibility bridge is handed, caught before it.
struct CaughtEvent
{
    // Null when the event carries no interface; role and name are then NoRole and empty.
    QAccessibleInterface *object;
    QAccessible::Event type;
    QAccessible::Role role;
    QString name;
};
// At file scope so the plain function catchEvent can fill it; it outlives each test and is cleared
// where it is used.
QList<CaughtEvent> caught;

void catchEvent(QAccessibleEvent *event)
{
    QAccessibleInterface *object = event->accessibleInterface();
    // The name is read at once, as the object says it when the event is sent.
    QString name = object ? object->text(QAccessible::Name) : QString();
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    // From Qt 6.8 an announcement carries its own message, which replaces the object's name as the
    // recorded name.
    if (event->type() == QAccessible::Announcement)
        name = static_cast<QAccessibleAnnouncementEvent *>(event)->message();
#endif
    caught.append({object, event->type(), object ? object->role() : QAccessible::NoRole, name});
}

} // namespace

// Each test starts from a loaded two-item base and a two-entry list with row 0 current and no
// announcements recorded.
class TestWindowAnnounce : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ScratchWorkingFolder> m_dir;
    FakeUiServices m_services;
    std::unique_ptr<MainWindow> m_form;

private slots:
    void init()
    {
        m_dir = std::make_unique<ScratchWorkingFolder>();
        QVERIFY(m_dir->isValid());
        m_services = FakeUiServices();
        m_form = std::make_unique<MainWindow>(&m_services);
        m_form->items().autoSortCheck->setChecked(false);
        // Written into the scratch folder and loaded by relative path.
        writeBase(u"staff.hjt"_s);
        m_form->staffBase().basePathEdit->setText(u"staff.hjt"_s);
        // The load's own announcement is cleared below with the rest.
        m_form->staffBase().loadBase();
        // The list every command starts from: both items of the base.
        m_services.clipboard = u"синий плащ\r\nржавый ключ\r\n"_s;
        m_form->items().addFromClipboard();
        // Row 0 current means delete and copy act on one entry: delete leaves 1, copy copies 1
        // line.
        m_form->items().itemList->setCurrentRow(0);
        // Cleared so each data row sees only its own command's words.
        m_services.announcements.clear();
    }
    void cleanup()
    {
        m_form.reset();
        m_dir.reset();
    }

    void everyCommandIsToldOnce_data()
    {
        QTest::addColumn<Command>("command");
        QTest::addColumn<QStringList>("told");
        // An empty string means no announcement at all, compared as an empty list rather than a
        // list holding "".
        const auto row = [](const char *name, const Command &command, const QString &told) {
            QTest::newRow(name) << command << (told.isEmpty() ? QStringList() : QStringList{told});
        };
        row(
            "Добавить",
            [](MainWindow &form, FakeUiServices &desk) {
                // Adding «щит» to the two entries gives 3.
                desk.clipboard = u"щит\r\n"_s;
                form.items().addFromClipboard();
            },
            u"Предметов в списке: 3"_s);
        row(
            "Заменить",
            [](MainWindow &form, FakeUiServices &desk) {
                desk.clipboard = u"щит\r\n"_s;
                // Replace leaves only «щит».
                form.items().replaceFromClipboard();
            },
            u"Предметов в списке: 1"_s);
        row(
            "Очистить", [](MainWindow &form, FakeUiServices &) { form.items().clearList(); },
            u"Список пуст"_s);
        row(
            "Удалить", [](MainWindow &form, FakeUiServices &) { form.items().deleteSelection(); },
            u"Предметов в списке: 1"_s);
        row(
            "Вырезать",
            [](MainWindow &form, FakeUiServices &) {
                // The whole list is selected, so the cut empties it.
                form.items().selectWholeList();
                form.items().cutSelection();
            },
            u"Список пуст"_s);
        // Sorting a list of 2 still tells the count, though it stays 2.
        row(
            "Сортировать",
            [](MainWindow &form, FakeUiServices &) { form.items().sortListByName(); },
            u"Предметов в списке: 2"_s);
        row(
            "Сортировка по уровню",
            [](MainWindow &form, FakeUiServices &) { form.table().sortTableByLevel(); },
            u"Предметов в списке: 2"_s);
        row(
            "поиск по имени",
            [](MainWindow &form, FakeUiServices &) {
                form.searches().nameSearch->setText(u"плащ"_s);
                int key = Qt::Key_Return;
                form.searches().nameSearchKeyDown(key, Qt::NoModifier);
            },
            u"Найдено: 1 предмет"_s);
        row(
            "поиск по свойству, ничего",
            [](MainWindow &form, FakeUiServices &) {
                // «удача» is in neither item, so the search tells that nothing was found.
                form.searches().propertySearchBox->setEditText(u"удача"_s);
                int key = Qt::Key_Return;
                form.searches().propertySearchKeyDown(key, Qt::NoModifier);
            },
            u"Ничего не найдено"_s);
        row(
            "фильтр",
            [](MainWindow &form, FakeUiServices &) {
                // Only «синий плащ» has "Ма" among its classes, so the filter leaves 1.
                form.searches().propertyFilterBox->setEditText(u"Ма"_s);
                int key = Qt::Key_Return;
                form.searches().propertyFilterKeyDown(key, Qt::NoModifier);
            },
            u"Предметов в списке: 1"_s);
        row(
            "Отменить",
            [](MainWindow &form, FakeUiServices &desk) {
                form.items().clearList();
                // The clear's own words are dropped so only the undo's words are compared: the
                // step, then the count before and after.
                desk.announcements.clear();
                form.history().undoLastStep();
            },
            u"Отменено: очистка, 0 предметов → 2 предмета"_s);
        row(
            "Вернуть",
            [](MainWindow &form, FakeUiServices &desk) {
                form.items().clearList();
                form.history().undoLastStep();
                // Words from the clear and the undo are dropped; only the redo's are compared.
                desk.announcements.clear();
                form.history().redoLastStep();
            },
            u"Возвращено: очистка, 2 предмета → 0 предметов"_s);
        row(
            "Пакетные", [](MainWindow &form, FakeUiServices &) { form.packets().copyPacket(); },
            u"Пакет в буфере обмена: 2 строки"_s);
        row(
            "Сорт", [](MainWindow &form, FakeUiServices &) { form.packets().copySortPacket(); },
            u"Пакет в буфере обмена: 4 строки"_s);
        // Only the current row is copied: one line.
        row(
            "Копировать", [](MainWindow &form, FakeUiServices &) { form.items().copySelection(); },
            u"Скопировано в буфер обмена: 1 строка"_s);
        row(
            "Копировать все", [](MainWindow &form, FakeUiServices &) { form.items().copyAll(); },
            u"Скопировано в буфер обмена: 2 строки"_s);
        row(
            "Сохранить список",
            [](MainWindow &form, FakeUiServices &desk) {
                // The save dialog's answer; the announcement names this file.
                desk.saveAnswer = u"мой список.txt"_s;
                form.items().saveList();
            },
            u"Список сохранён в файл мой список.txt"_s);
        row(
            "Загрузить список",
            [](MainWindow &form, FakeUiServices &desk) {
                // One entry, so the list ends with 1.
                writeTextFile(u"другой.txt"_s, {u"щит"_s}, TextEncoding::Ansi);
                desk.openAnswer = u"другой.txt"_s;
                form.items().loadListFromFile();
            },
            u"Предметов в списке: 1"_s);
        // The box of the quick save speaks by itself.
        row(
            "быстрое сохранение",
            [](MainWindow &form, FakeUiServices &) { form.quickSlots().quickSave(1); }, QString());
        row(
            "быстрая загрузка",
            [](MainWindow &form, FakeUiServices &desk) {
                // Saved before the clear, then the words of both dropped so only the load is
                // compared.
                form.quickSlots().quickSave(1);
                form.items().clearList();
                desk.announcements.clear();
                form.quickSlots().quickLoad(1);
            },
            u"Предметов в списке: 2"_s);
        // Reloading the same base announces its 2 items.
        row(
            "Загрузить базу",
            [](MainWindow &form, FakeUiServices &) { form.staffBase().loadBase(); },
            u"База стафа загружена: 2 предмета"_s);
        row(
            "Загрузить базу, файла нет",
            [](MainWindow &form, FakeUiServices &) {
                // A missing base file has its own short words.
                form.staffBase().basePathEdit->setText(u"нет такой.hjt"_s);
                form.staffBase().loadBase();
            },
            u"файл базы не найден"_s);
        // A failed command is told by its error box alone.
        row(
            "Загрузить список, не читается",
            [](MainWindow &form, FakeUiServices &desk) {
                // A file that does not exist makes the load fail.
                desk.openAnswer = u"нет такого.txt"_s;
                // guarded() turns the failure into the error box; nothing is announced.
                form.context().guarded([&] { form.items().loadListFromFile(); });
            },
            QString());
    }
    void everyCommandIsToldOnce()
    {
        QFETCH(Command, command);
        QFETCH(QStringList, told);
        // The command runs on the state init() left, then all its words are compared at once.
        command(*m_form, m_services);
        QCOMPARE(m_services.announcements, told);
    }

    /// A failed command's error box is its only word.
    void failedCommandSaysNothingMore()
    {
        m_services.openAnswer = u"нет такого.txt"_s;
        // The failure goes through guarded(), which records one error.
        m_form->context().guarded([this] { m_form->items().loadListFromFile(); });
        QCOMPARE(m_services.errors.size(), 1);
        QVERIFY(m_services.announcements.isEmpty());
    }

    /// The labels keep their own words: the count label shows "N предметов" whatever is told.
    void labelsStayAsTheyWere()
    {
        // Undo after the clear brings the 2 entries back.
        m_form->items().clearList();
        m_form->history().undoLastStep();
        // The visible text keeps the fixed form "предметов" for 2.
        QCOMPARE(m_form->items().countLabel->text(), u"2 предметов"_s);
        // The accessible name is compared with the last announcement, not with the label's text.
        QCOMPARE(m_form->items().countLabel->accessibleName(), m_services.announcements.last());
    }

    /// A cell or entry that shows nothing has words of its own.
    void emptyCellsHaveWords()
    {
        // A header line is kept as an entry that shows no name.
        m_services.clipboard = u"Вы используете:\r\n"_s; // a header line: a blank entry
        m_form->items().addFromClipboard();
        const QAbstractItemModel *list = m_form->items().itemList->model();
        // The blank entry is last, after the two added in init().
        const int blank = list->rowCount() - 1;
        QCOMPARE(listEntry(m_form->items().itemList, blank).trimmed(), QString());
        m_form->items().itemList->setCurrentRow(blank);
        // Made current before its words are read.
        QCOMPARE(list->index(blank, 0).data(Qt::AccessibleTextRole).toString(), u"нет предмета"_s);
        const QAbstractItemModel *table = m_form->table().itemTable->model();
        QCOMPARE(table->index(blank, 0).data(Qt::AccessibleTextRole).toString(), u"нет предмета"_s);
        // Column 2 of the same blank row has words of its own.
        QCOMPARE(table->index(blank, 2).data(Qt::AccessibleTextRole).toString(), u"нет уровня"_s);
        // Every cell needs visible text or accessible words after trimming, so a cell holding only
        // spaces fails.
        for (int row = 0; row < table->rowCount(); ++row) {
            for (int column = 0; column < table->columnCount(); ++column) {
                const QModelIndex cell = table->index(row, column);
                QVERIFY2(!cell.data(Qt::AccessibleTextRole).toString().trimmed().isEmpty()
                             || !cell.data().toString().trimmed().isEmpty(),
                         qPrintable(u"row %1, column %2"_s.arg(row).arg(column)));
            }
        }
    }

    /// What the announcer hands the accessibility bridge: with Qt 6.8 or newer a polite
    /// announcement, before it a note of the notification role, named by the message, that
    /// becomes showing; every message a note of its own until the notes go round.
    void announcerReachesTheBridge()
    {
        // Cleared because caught lives at file scope.
        caught.clear();
        Announcer announcer(m_form.get());
        // From here on, events go to catchEvent and not to the bridge.
        announcer.setSender(catchEvent);
        announcer.announce(u"Список пуст"_s);
        announcer.announce(u"Предметов в списке: 2"_s);
        // One event for each message.
        QCOMPARE(caught.size(), 2);
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        QCOMPARE(caught[0].type, QAccessible::Announcement);
        QCOMPARE(caught[0].name, u"Список пуст"_s);
        QCOMPARE(caught[1].name, u"Предметов в списке: 2"_s);
#else
        // Before Qt 6.8 each message is a show event of an object in the Notification role, named
        // by the message.
        QCOMPARE(caught[0].type, QAccessible::ObjectShow);
        QCOMPARE(caught[0].role, QAccessible::Notification);
        QCOMPARE(caught[0].name, u"Список пуст"_s);
        QCOMPARE(caught[1].role, QAccessible::Notification);
        QCOMPARE(caught[1].name, u"Предметов в списке: 2"_s);
        // The first note still says its own message when a screen reader comes to read it.
        QCOMPARE(caught[0].object->text(QAccessible::Name), u"Список пуст"_s);
#endif
    }
};

QTEST_MAIN(TestWindowAnnounce)
#include "tst_window_announce.moc"
