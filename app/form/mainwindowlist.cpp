#include "app/form/mainwindow.h"

#include "app/desktop/uiservices.h"
#include "app/form/viewcontents.h"
#include "app/models/itemcellpainting.h"
#include "app/models/itemlistmodel.h"
#include "app/widgets/busycursor.h"
#include "app/widgets/fittinglabel.h"
#include "app/widgets/itemlistwidget.h"
#include "app/widgets/itemtablewidget.h"
#include "list/itemtable.h"
#include "list/liststate.h"
#include "list/parser.h"

#include <QAction>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

// The item list commands, the item table and the quick slots.

namespace {

/// The table's current row; the table always has one, row 0 before any other was chosen.
int currentTableRow(const MainWindow &form)
{
    return std::max(0, form.itemTable->currentRow());
}

/// "Сортировка": the table sorted by level, highest first, and the list refilled in the
/// table's new order.
void sortByLevel(ItemTable &table, ListState &list)
{
    setEntries(list, SortTableByLevel(table, list.size()));
}

/// "Добавить" and "Заменить": the clipboard text into the paste buffer, through the parser
/// into the list, then the table, sorted by level with "АвтоСорт". The list is shown as soon
/// as each step that changes it is done, so a later step that fails takes nothing back.
void pasteClipboard(MainWindow &form, bool replace)
{
    const BusyCursor busy;
    form.pasteLines = splitLines(form.context().services().clipboardText());
    ListState list = form.itemList->state();
    if (replace) {
        QStringList names = form.listedNames();
        clearForReplacement(list, names);
        form.setListedNames(names);
        form.itemList->setState(list);
    }
    form.ParsePastedLines(list);
    form.itemList->setState(list);
    ItemTable table = itemTableFor(list.entries, form.context().itemIndex);
    if (!form.autoSortCheck->isChecked()) {
        showItemTable(form.itemTable, table, 0);
        return;
    }
    sortByLevel(table, list);
    showItemTable(form.itemTable, table, 0);
    form.itemList->setState(list);
}

/// The copy buffer takes the selected entries; their clipboard text, when any, goes out.
/// Returns how many were copied.
qsizetype copySelected(MainWindow &form, const ListState &state)
{
    QStringList lines;
    for (qsizetype i = 0; i < state.size(); ++i) {
        if (state.selected[i])
            lines.append(state.entries[i]);
    }
    setBufferLines(form.context().copyBuffer(), lines);
    if (const std::optional<QString> text = copySelectedText(state))
        form.context().services().setClipboardText(*text);
    return lines.size();
}

/// Replaces the list and ListedNames by a list file's lines, then rebuilds the table.
void loadList(MainWindow &form, const QString &path)
{
    form.RebuildItemTable(form.showListFile(path).entries);
}

/// "Удалить": the focused entry (fewer than two selected) or every selected entry goes, the
/// table follows, and the focus moves one further unless it is on the last entry.
void deleteFocusedOrSelected(MainWindow &form)
{
    ListState list = form.itemList->state();
    const DeleteOutcome outcome = deleteEntries(list);
    if (!outcome.done)
        return;
    if (outcome.removedTableRow >= 0) {
        ItemTable table = readItemTable(form.itemTable);
        GridDeleteRow(outcome.removedTableRow, table);
        showItemTable(form.itemTable, table, currentTableRow(form));
    }
    form.itemList->setState(list);
    if (outcome.rebuildTable)
        form.RebuildItemTable(list.entries);
    const bool tableClicked = outcome.tableRow >= 0
        && form.setItemTableRowFromCode(int(outcome.tableRow));
    form.showListCount(list.size());
    // A table row that moved has shown the focused entry's lore through its click already.
    if (!tableClicked)
        form.clickItemList();
}

} // namespace

ListState MainWindow::showListFile(const QString &path)
{
    ListState list = itemList->state();
    QStringList names = listedNames();
    listEncoding = loadListFile(list, names, path);
    setListedNames(names);
    itemList->setState(list);
    return list;
}

void MainWindow::ParsePastedLines(ListState &list)
{
    QStringList names = listedNames();
    PasteOutcome outcome = pasteLinesIntoList(list, names, pasteLines);
    setListedNames(names);
    pasteLines = std::move(outcome.bufferLines);
    showListCount(list.size());
}

void MainWindow::showListCount(qsizetype count)
{
    countLabel->setText(countText(count), itemCountText(count));
}

void MainWindow::RebuildItemTable(const QStringList &entries)
{
    // The table is cleared to one row first, which puts its current row on 0.
    showItemTable(itemTable, itemTableFor(entries, m_context->itemIndex), 0);
}

void MainWindow::RebuildItemTable()
{
    RebuildItemTable(itemList->entries());
}

void MainWindow::addFromClipboard()
{
    changeList(u"добавление"_s, [this] { pasteClipboard(*this, false); });
}

void MainWindow::replaceFromClipboard()
{
    changeList(u"замена"_s, [this] { pasteClipboard(*this, true); });
}

void MainWindow::clearList()
{
    changeList(u"очистка"_s, [this] {
        pasteLines.clear();
        ListState list = itemList->state();
        clearEntries(list);
        itemList->setState(list);
        RebuildItemTable(list.entries);
        showListCount(0);
    });
}

void MainWindow::copySelection()
{
    clickKeyboardLayout();
    m_context->services().announce(copiedSpoken(copySelected(*this, itemList->state())));
}

void MainWindow::copyAll()
{
    clickKeyboardLayout();
    const ListState list = itemList->state();
    setBufferLines(m_context->copyAllBuffer(), list.entries);
    if (const std::optional<QString> text = copyAllText(list))
        m_context->services().setClipboardText(*text);
    m_context->services().announce(copiedSpoken(list.size()));
}

void MainWindow::cutSelection()
{
    clickKeyboardLayout();
    changeList(u"вырезание"_s, [this] {
        ListState list = itemList->state();
        copySelected(*this, list);
        removeSelectedEntries(list);
        itemList->setState(list);
        RebuildItemTable(list.entries);
    });
}

void MainWindow::deleteSelection()
{
    changeList(u"удаление"_s, [this] { deleteFocusedOrSelected(*this); });
}

void MainWindow::selectWholeList()
{
    ListState list = itemList->state();
    selectAllEntries(list);
    itemList->setState(list);
}

void MainWindow::sortListByName()
{
    changeList(u"сортировка"_s, [this] {
        ListState list = itemList->state();
        switchSortedOn(list);
        itemList->setState(list);
        RebuildItemTable(list.entries);
    });
}

void MainWindow::saveList()
{
    const QString chosen = runSaveDialog1();
    if (chosen.isEmpty())
        return;
    // The dialog asked about the name as typed; when ".txt" is added, an existing file of
    // that other name would be replaced without a question, so ask it here.
    const QString target = listFileName(chosen);
    if (target != chosen && fileExists(target)
        && !m_context->services().askYesNo(
            QStringLiteral("Файл %1 уже существует. Заменить его?").arg(target)))
        return;
    saveListFile(itemList->state(), target, listEncoding);
    m_context->services().announce(listSavedSpoken(target));
}

void MainWindow::loadListFromFile()
{
    const QString chosen = runOpenDialog2();
    if (!chosen.isEmpty())
        changeList(u"загрузка списка"_s, [&] { loadList(*this, chosen); });
}

void MainWindow::sortTableByLevel()
{
    changeList(u"сортировка по уровню"_s, [this] {
        ItemTable table = readItemTable(itemTable);
        ListState list = itemList->state();
        sortByLevel(table, list);
        showItemTable(itemTable, table, currentTableRow(*this));
        itemList->setState(list);
    });
}

void MainWindow::undoLastStep()
{
    // A capture or a merge right before, with no change of the list since, is the last
    // change; of the two, the later.
    if (m_merge->undoableStep() > m_capture->undoableStep()) {
        if (m_merge->undoLastMerge())
            return;
    } else if (m_capture->undoLastCapture()) {
        return;
    }
    if (std::optional<ListHistory::Move> move = m_listHistory.undo(listSnapshot()))
        applyListMove(*move, u"Отменено"_s);
    updateHistoryActions();
}

void MainWindow::redoLastStep()
{
    // "Вернуть" right after "Отменить" took a capture back makes the capture again.
    if (m_capture->redoLastCapture())
        return;
    if (std::optional<ListHistory::Move> move = m_listHistory.redo(listSnapshot()))
        applyListMove(*move, u"Возвращено"_s);
    updateHistoryActions();
}

const QStringList &MainWindow::listedNames() const
{
    return itemList->itemModel()->listedNames();
}

void MainWindow::setListedNames(const QStringList &names)
{
    itemList->itemModel()->setListedNames(names);
}

ListSnapshot MainWindow::listSnapshot() const
{
    return {itemList->state(), listedNames(), itemList->itemModel()->generation()};
}

void MainWindow::changeList(const QString &command, const std::function<void()> &change,
                            QString (*spoken)(qsizetype count))
{
    const ListSnapshot before = listSnapshot();
    const auto record = [&] {
        // What the command left, from the model itself: the entries it holds (shared, not
        // copied), the sorted mode, the names and the generation. The views are not read back.
        const ItemListModel &model = *itemList->itemModel();
        ListSnapshot after;
        after.list.entries = model.entries();
        after.list.sorted = model.isSorted();
        after.listedNames = model.listedNames();
        after.generation = model.generation();
        m_listHistory.record(before, after, command);
        updateHistoryActions();
    };
    try {
        change();
    } catch (...) {
        record(); // what stood before the failure can be taken back too
        throw;
    }
    record();
    m_context->services().announce(spoken(itemList->count()));
}

void MainWindow::applyListMove(const ListHistory::Move &move, const QString &done)
{
    const ListState &list = move.snapshot.list;
    itemList->setState(list);
    setListedNames(move.snapshot.listedNames);
    m_listHistory.moveShown(itemList->itemModel()->generation());
    RebuildItemTable(list.entries);
    const QString spoken = historyMoveSpoken(done, move.command, move.countBefore, move.countAfter);
    countLabel->setText(countText(list.size()), spoken);
    m_context->services().announce(spoken);
}

void MainWindow::updateHistoryActions()
{
    undoAction->setEnabled(m_listHistory.canUndo() || m_capture->undoableStep() != 0
                           || m_merge->undoableStep() != 0);
    redoAction->setEnabled(m_listHistory.canRedo() || m_capture->redoableStep() != 0);
}

void MainWindow::copyTableEntry()
{
    clickKeyboardLayout();
    const QString entry = readItemTableRow(itemTable, currentTableRow(*this))[EntryColumn];
    setBufferLines(m_context->copyBuffer(), {entry});
    m_context->services().setClipboardText(copyEntryText(entry));
    m_context->services().announce(copiedSpoken(1));
}

void MainWindow::itemTableClicked()
{
    ListState list = itemList->state();
    followTableRow(list, readItemTableRow(itemTable, currentTableRow(*this))[EntryColumn]);
    itemList->setState(list);
    clickItemList();
}

void MainWindow::drawItemTableCell(QPainter *painter, int ACol, int ARow, const QRect &Rect,
                                   const std::function<void()> &drawOrdinary)
{
    const ItemCellPaint paint = itemCellPaint(ACol, readItemTableRow(itemTable, ARow));
    // An overpainted cell is filled whole (its text, selection and focus included), so its
    // ordinary drawing, which lays out the cell's whole text, would never be seen.
    if (!paint.overpaint)
        drawOrdinary();
    const QPalette &palette = itemTable->palette();
    paintItemTableCell(painter, Rect, paint, itemTable->font(), palette.color(QPalette::Base),
                       palette.color(QPalette::Text));
}
