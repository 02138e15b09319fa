// The window's parts built alone, each in a bare window with only the parts it works with and
// callbacks for the rest: what a part's own test can drive without the whole window.

#include "app/form/formcontrols.h"
#include "app/form/itemlistpart.h"
#include "app/form/itemtablepart.h"
#include "app/form/listhistorypart.h"
#include "app/form/packetpart.h"
#include "app/form/windowcontext.h"
#include "app/widgets/anchorlayout.h"
#include "app/widgets/fittinglabel.h"
#include "app/widgets/itemlistwidget.h"
#include "app/widgets/itemtablewidget.h"
#include "fakeuiservices.h"
#include "windowtest.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

/// A bare window and its client area, laid out as the main window's.
struct BareWindow
{
    FakeUiServices services;
    QWidget window;
    WindowContext context{&services, &window, &window};
    QWidget *client = new QWidget(&window);
    FormPlacer placer{client, new AnchorLayout(QSize(892, 395), client)};
};

/// The item list with the table and the history it keeps in step, and nothing else: the lore
/// shown is recorded, no file step is ever offered «Отменить».
struct ListAlone : BareWindow
{
    QStringList shownItems;
    ItemTablePart *table = nullptr;
    ListHistoryPart *history = nullptr;
    ItemListPart *items = nullptr;

    ListAlone()
    {
        table = new ItemTablePart(
            context,
            {[this] { return items->itemList->state(); },
             [this](const ListState &list) { items->itemList->setState(list); },
             [this](const QString &command, const std::function<void()> &change) {
                 history->changeList(command, change);
             },
             [this](const QString &entry) { items->followTableEntry(entry); },
             [this] { items->deleteSelection(); }},
            &window);
        const auto never = [] { return false; };
        history = new ListHistoryPart(context,
                                      {[this] { return items->shownList(); },
                                       [this] { return items->listAsLeft(); },
                                       [this](const ListSnapshot &snapshot, const QString &spoken) {
                                           return items->showList(snapshot, spoken);
                                       },
                                       never, never, never, never},
                                      &window);
        items = new ItemListPart(context, *table, *history,
                                 {[this](const QString &key) { shownItems.append(key); },
                                  [](const QString &, const QString &) {}},
                                 &window);
        items->buildTopRow(placer);
        table->build(placer);
        items->buildList(client);
        items->buildAutoSort(placer);
        items->buildMenus({});
        table->buildMenu();
    }

    QStringList tableEntries() const
    {
        QStringList entries;
        for (const ItemTableRow &row : table->tableRows())
            entries.append(row[EntryColumn]);
        return entries;
    }
};

} // namespace

class TestWindowParts : public QObject
{
    Q_OBJECT

private slots:
    /// A paste, its undo and redo, and a table click, with no main window around the list.
    void itemListWorksAlone()
    {
        ListAlone w;
        w.items->autoSortCheck->setChecked(false);
        w.services.clipboard = u"кольцо\nмеч\n12. шлем"_s;
        QTest::mouseClick(w.items->addButton, Qt::LeftButton);
        const QStringList pasted = {u"кольцо"_s, u"меч"_s, u"12. шлем"_s};
        QCOMPARE(w.items->itemList->entries(), pasted);
        QCOMPARE(w.tableEntries(), pasted);
        QCOMPARE(w.items->countLabel->text(), u"3 предметов"_s);
        QVERIFY(w.history->undoAction->isEnabled());

        w.history->undoAction->trigger();
        QVERIFY(w.items->itemList->entries().isEmpty());
        QCOMPARE(w.items->countLabel->text(), u"0 предметов"_s);
        QVERIFY(w.history->redoAction->isEnabled());
        w.history->redoAction->trigger();
        QCOMPARE(w.items->itemList->entries(), pasted);
        QCOMPARE(w.tableEntries(), pasted);

        // A row chosen in the table: the list follows to its entry, whose lore is asked for.
        QVERIFY(w.table->setItemTableRowFromCode(2));
        QCOMPARE(w.items->itemList->currentRow(), 2);
        QCOMPARE(w.shownItems.last(), u"шлем"_s);
        QVERIFY(w.services.errors.isEmpty());
    }

    /// The packet buttons need only the list's entries: a part given a fixed list makes its
    /// packet.
    void packetPartWorksAlone()
    {
        BareWindow w;
        PacketPart packets(w.context,
                           {[] {
                                return QStringList{u"меч"_s, u"щит"_s};
                            },
                            [] { return QStringList(); }},
                           &w.window);
        packets.buildPacketRow(w.placer);
        packets.buildExchangeRow(w.placer);
        packets.buildQuoteButtons(w.placer);
        packets.packetPrefixBox->setEditText(u"дать"_s);
        QTest::mouseClick(packets.packetButton, Qt::LeftButton);
        QCOMPARE(w.services.clipboard, u"дать меч\r\nдать щит\r\n\r\n"_s);
    }
};

QTEST_MAIN(TestWindowParts)
#include "tst_window_parts.moc"
