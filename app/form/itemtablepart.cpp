/*
 * Builds the item table beside the list, its context menu and its per-cell painting, and carries
 * the table's commands. Each menu command and each user click runs through m_context.guarded.
 * Sorting goes through the host's changeList, so the table's rows and the list are reordered and
 * shown together as one step. User clicks and setItemTableRowFromCode both reach itemTableClicked,
 * which hands the current row's entry to the host's followEntry. buildMenu needs build to have run
 * first, since it adds its actions to itemTable.
 */
#include "app/form/itemtablepart.h"

#include "app/desktop/uiservices.h"
#include "app/form/formcontrols.h"
#include "app/form/viewcontents.h"
#include "app/form/windowcontext.h"
#include "app/models/itemcellpainting.h"
#include "app/widgets/fonts.h"
#include "app/widgets/itemtablewidget.h"
#include "list/outcomewords.h"
#include "list/parser.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

/// Lets the item table paint over its cells after drawing them the ordinary way.
class CellPaintDelegate : public QStyledItemDelegate
{
public:
    CellPaintDelegate(ItemTablePart *part, QObject *parent)
        : QStyledItemDelegate(parent), m_part(part)
    {}

    // `drawn` records whether the ordinary drawing already ran. An exception thrown after it does
    // not draw the cell a second time, while one thrown before it still leaves the ordinary
    // drawing. Only std::exception is caught here.
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        bool drawn = false;
        const auto drawOrdinary = [&] {
            QStyledItemDelegate::paint(painter, option, index);
            drawn = true;
        };
        try {
            m_part->drawItemTableCell(painter, index.column(), index.row(), option.rect,
                                      drawOrdinary);
        } catch (const std::exception &) {
            // Painting cannot stop for an error box; the cell keeps its ordinary drawing.
            if (!drawn)
                drawOrdinary();
        }
    }

private:
    ItemTablePart *m_part;
};

} // namespace

void sortByLevel(ItemTable &table, ListState &list)
{
    // The list's entries are replaced by what SortTableByLevel returns for the sorted table and
    // the list's size, so the list follows the table's new order.
    setEntries(list, SortTableByLevel(table, list.size()));
}

ItemTablePart::ItemTablePart(WindowContext &context, Host host, QWidget *window)
    : QObject(window), m_context(context), m_host(std::move(host)), m_window(window)
{
    setObjectName(u"itemTablePart"_s);
}

void ItemTablePart::build(const FormPlacer &placer)
{
    itemTable = named(new ItemTableWidget(1, placer.client()), u"itemTable"_s);
    itemTable->horizontalHeader()->hide();
    itemTable->verticalHeader()->hide();
    itemTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    itemTable->verticalHeader()->setDefaultSectionSize(24);
    itemTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    itemTable->setSelectionMode(QAbstractItemView::SingleSelection);
    itemTable->setFont(sansFont(12));
    itemTable->setWordWrap(false);
    // One width for each of the four columns; rows are fixed at 24 pixels, since the vertical
    // header's size mode is Fixed.
    const int columnWidths[] = {152, 24, 27, 24};
    for (int column = 0; column < 4; ++column)
        itemTable->setColumnWidth(column, columnWidths[column]);
    setColours(itemTable, m_window->palette().color(QPalette::Button), Qt::black);
    // Anchored top, right and bottom: the table keeps to the window's right edge and stretches
    // with its height.
    placer.place(itemTable, 651, 12, 231, 290,
                 {AnchorLayout::Top, AnchorLayout::Right, AnchorLayout::Bottom});
    // The delegate is parented to itemTable, so it goes with it, and it calls back into this part
    // for every cell painted.
    itemTable->setItemDelegate(new CellPaintDelegate(this, itemTable));
    connect(itemTable, &ItemTableWidget::userClicked, this,
            [this] { m_context.guarded([this] { itemTableClicked(); }); });
}

void ItemTablePart::buildMenu()
{
    tableMenu = named(new QMenu(m_window), u"tableMenu"_s);
    sortByLevelAction = menuAction(m_window, u"sortByLevelAction"_s, u"Сортировка"_s,
                                   QKeySequence(Qt::CTRL | Qt::Key_S));
    copyRowAction = menuAction(m_window, u"copyRowAction"_s, u"Копировать"_s,
                               QKeySequence(Qt::CTRL | Qt::Key_C));
    deleteRowAction = menuAction(m_window, u"deleteRowAction"_s, u"Удалить"_s,
                                 QKeySequence(Qt::Key_Delete));
    const QList<QAction *> tableActions = {sortByLevelAction, copyRowAction, deleteRowAction};
    tableMenu->addActions(tableActions);
    // The actions are added to itemTable as well as to the menu, so their shortcuts reach them
    // from the table and not only from the open menu.
    itemTable->addActions(tableActions);
    itemTable->setContextMenuPolicy(Qt::CustomContextMenu);

    // Wraps a handler, copied into the returned lambda, so that an error it throws goes through
    // m_context.guarded.
    const auto run = [this](const std::function<void()> &handler) {
        return [this, handler] { m_context.guarded(handler); };
    };
    connect(sortByLevelAction, &QAction::triggered, this, run([this] { sortTableByLevel(); }));
    connect(copyRowAction, &QAction::triggered, this, run([this] { copyTableEntry(); }));
    connect(deleteRowAction, &QAction::triggered, this, run([this] { m_host.deleteSelection(); }));
    connect(itemTable, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // For an item view, customContextMenuRequested gives `pos` in viewport coordinates, so it
        // is mapped from the viewport and not from the table.
        tableMenu->popup(itemTable->viewport()->mapToGlobal(pos));
    });
}

void ItemTablePart::RebuildItemTable(const QStringList &entries)
{
    // The table is cleared to one row first, which puts its current row on 0.
    showItemTable(itemTable, itemTableFor(entries, m_context.itemIndex), 0);
}

void ItemTablePart::followBase(const QStringList &entries)
{
    // Unlike RebuildItemTable, this passes the present current row, so the table keeps its place
    // after the base changes.
    showItemTable(itemTable, itemTableFor(entries, m_context.itemIndex), itemTable->currentRow());
}

ItemTable ItemTablePart::tableRows() const
{
    return readItemTable(itemTable);
}

void ItemTablePart::showTableRows(const ItemTable &rows, int currentRow)
{
    showItemTable(itemTable, rows, currentRow);
}

int ItemTablePart::currentTableRow() const
{
    // currentRow is -1 when the table has no current row; it is clamped to 0, so callers always
    // get a valid row index.
    return std::max(0, itemTable->currentRow());
}

int ItemTablePart::tableRowCount() const
{
    return itemTable->rowCount();
}

bool ItemTablePart::setItemTableRowFromCode(int row)
{
    // Choosing the row that is already current returns false without running the click handler.
    if (row == itemTable->currentRow())
        return false;
    // The current column is kept, with -1 (no current column) taken as column 0.
    const int column = std::max(0, itemTable->currentColumn());
    itemTable->setCurrentCell(row, column);
    itemTableClicked();
    return true;
}

void ItemTablePart::sortTableByLevel()
{
    // The whole change runs inside changeList, so the history records it as one step. The table is
    // shown with its current row kept, then the refilled list is shown.
    m_host.changeList(u"сортировка по уровню"_s, [this] {
        ItemTable table = tableRows();
        ListState list = m_host.listState();
        sortByLevel(table, list);
        showItemTable(itemTable, table, currentTableRow());
        m_host.showList(list);
    });
}

void ItemTablePart::copyTableEntry()
{
    m_context.services().switchFromUsEnglishLayout();
    const QString entry = readItemTableRow(itemTable, currentTableRow())[EntryColumn];
    // The entry goes both into the window's copy buffer and onto the clipboard, and one copied
    // item is announced.
    setBufferLines(m_context.copyBuffer(), {entry});
    m_context.services().setClipboardText(copyEntryText(entry));
    m_context.services().announce(copiedSpoken(1));
}

void ItemTablePart::itemTableClicked()
{
    m_host.followEntry(readItemTableRow(itemTable, currentTableRow())[EntryColumn]);
}

void ItemTablePart::drawItemTableCell(QPainter *painter, int column, int row, const QRect &rect,
                                      const std::function<void()> &drawOrdinary)
{
    // The painting is chosen from the column and all of the row's cells, read afresh for every
    // cell painted.
    const ItemCellPaint paint = itemCellPaint(column, readItemTableRow(itemTable, row));
    // An overpainted cell is filled whole (its text, selection and focus included), so its
    // ordinary drawing, which lays out the cell's whole text, would never be seen.
    if (!paint.overpaint)
        drawOrdinary();
    const QPalette &palette = itemTable->palette();
    paintItemTableCell(painter, rect, paint, itemTable->font(), palette.color(QPalette::Base),
                       palette.color(QPalette::Text));
}
