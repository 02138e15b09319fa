/*
 * The item list's share of the window: the top row of buttons, the list with its context menu,
 * «АвтоСорт», and the commands that change the list. Each command that changes the list runs
 * inside m_history.changeList under a spoken name. It reads a ListState copy from itemList,
 * changes it with free functions, and writes it back with setState; the table part is then rebuilt
 * or shown from the new entries, and the count label follows. ListedNames live in the list's model
 * and are read before, and written back after, each parse, load or search. wireEvents routes every
 * command through the context's guarded call.
 */
#include "app/form/itemlistpart.h"

#include "app/desktop/uiservices.h"
#include "app/form/formcontrols.h"
#include "app/form/itemtablepart.h"
#include "app/form/listhistorypart.h"
#include "app/form/viewcontents.h"
#include "app/form/windowcontext.h"
#include "app/models/itemlistmodel.h"
#include "app/widgets/busycursor.h"
#include "app/widgets/fittinglabel.h"
#include "app/widgets/fonts.h"
#include "app/widgets/itemlistwidget.h"
#include "app/widgets/itemtablewidget.h"
#include "base/lore.h"
#include "list/itemtable.h"
#include "list/parser.h"

#include <QAction>
#include <QCheckBox>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPushButton>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

const QString saveListFilter = u"Text file (*.txt);;All files (*.*)"_s;
const QString loadListFilter = u"Text files (*.txt);;All files (*.*)"_s;

/// "Добавить" and "Заменить": the clipboard text into the paste buffer, through the parser
/// into the list, then the table, sorted by level with "АвтоСорт". The list is shown as soon
/// as each step that changes it is done, so a later step that fails takes nothing back.
void pasteClipboard(ItemListPart &part, ItemTablePart &table, const WindowContext &context,
                    bool replace)
{
    // The busy cursor stays for the whole paste, until the function returns or throws.
    const BusyCursor busy;
    part.pasteLines = splitLines(context.services().clipboardText());
    ListState list = part.itemList->state();
    // Replacing first clears the list and the listed names and shows the emptied list, so a parse
    // that throws afterwards leaves the cleared list on screen.
    if (replace) {
        QStringList names = part.listedNames();
        clearForReplacement(list, names);
        part.setListedNames(names);
        part.itemList->setState(list);
    }
    // Parses pasteLines into the list; the lines the parser leaves over stay in pasteLines.
    part.ParsePastedLines(list);
    part.itemList->setState(list);
    ItemTable rows = itemTableFor(list.entries, context.itemIndex);
    // Without «АвтоСорт» the table shows the rows as built, with row 0 current.
    if (!part.autoSortCheck->isChecked()) {
        table.showTableRows(rows, 0);
        return;
    }
    // sortByLevel reorders the list as well as the rows, so the list is written back again after
    // the table is shown.
    sortByLevel(rows, list);
    table.showTableRows(rows, 0);
    part.itemList->setState(list);
}

/// The copy buffer takes the selected entries; their clipboard text, when any, goes out.
/// Returns how many were copied.
qsizetype copySelected(const WindowContext &context, const ListState &state)
{
    QStringList lines;
    for (qsizetype i = 0; i < state.size(); ++i) {
        if (state.selected[i])
            lines.append(state.entries[i]);
    }
    // The copy buffer is set even when nothing is selected. The clipboard changes only when
    // copySelectedText gives a text.
    setBufferLines(context.copyBuffer(), lines);
    if (const std::optional<QString> text = copySelectedText(state))
        context.services().setClipboardText(*text);
    // The count is the number of selected entries, whether or not the clipboard was set.
    return lines.size();
}

/// Replaces the list and ListedNames by a list file's lines, then rebuilds the table.
void loadList(ItemListPart &part, ItemTablePart &table, const QString &path)
{
    // showListFile replaces the list and the listed names and returns the new list, whose entries
    // then rebuild the table.
    table.RebuildItemTable(part.showListFile(path).entries);
}

/// "Удалить": the focused entry (fewer than two selected) or every selected entry goes, the
/// table follows, and the focus moves one further unless it is on the last entry.
void deleteFocusedOrSelected(ItemListPart &part, ItemTablePart &table)
{
    ListState list = part.itemList->state();
    const DeleteOutcome outcome = deleteEntries(list);
    if (!outcome.done)
        return;
    // When a single table row goes, only that row is dropped and the current table row is kept;
    // otherwise the table may be rebuilt from the entries below.
    if (outcome.removedTableRow >= 0) {
        ItemTable rows = table.tableRows();
        GridDeleteRow(outcome.removedTableRow, rows);
        table.showTableRows(rows, table.currentTableRow());
    }
    part.itemList->setState(list);
    if (outcome.rebuildTable)
        table.RebuildItemTable(list.entries);
    // tableClicked is true only when there is a target row and setItemTableRowFromCode reports
    // that it moved to it.
    const bool tableClicked = outcome.tableRow >= 0
        && table.setItemTableRowFromCode(int(outcome.tableRow));
    part.showListCount(list.size());
    // A table row that moved has shown the focused entry's lore through its click already.
    if (!tableClicked)
        part.ShowItemLore();
}

} // namespace

ItemListPart::ItemListPart(WindowContext &context, ItemTablePart &table, ListHistoryPart &history,
                           Host host, QWidget *window)
    : QObject(window), m_context(context), m_table(table), m_history(history),
      m_host(std::move(host)), m_window(window)
{
    setObjectName(u"itemListPart"_s);
}

void ItemListPart::buildTopRow(const FormPlacer &placer)
{
    QWidget *client = placer.client();
    addButton = pushButton(client, u"addButton"_s, u"Добавить"_s);
    addButton->setToolTip(u"Добавляем в список предметы из буфера (копируем сперва из мада)"_s);
    addButton->setFont(sansFont(12, true));
    placer.place(addButton, 7, 8, 73, 25);
    replaceButton = pushButton(client, u"replaceButton"_s, u"Заменить"_s);
    replaceButton->setToolTip(
        u"Заменяем предметы в списке на те что в буфере (копируем сперва из мада)"_s);
    placer.place(replaceButton, 86, 8, 64, 25);
    clearButton = pushButton(client, u"clearButton"_s, u"Очистить"_s);
    placer.place(clearButton, 155, 8, 69, 25);
    countLabel = named(new StatusLabel(u"0 предметов"_s, QString(), QString(), client),
                       u"countLabel"_s);
    countLabel->setFont(sansFont(13));
    setTextColour(countLabel, navyText);
    // It may widen up to the name search, and must hold «100000 предметов».
    placer.placeText(countLabel, 236, 16, 74, 16, FormPlacer::leftTop, 344 - 4 - 236);
}

ItemListWidget *ItemListPart::buildList(QWidget *parent)
{
    itemList = named(new ItemListWidget(parent), u"itemList"_s);
    itemList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    itemList->setFont(fixedFont(13));
    itemList->setMinimumWidth(30);
    // The same black background and grey text the colour pickers start with.
    setColours(itemList, Qt::black, QColor(0xC0C0C0));
    return itemList;
}

void ItemListPart::buildAutoSort(const FormPlacer &placer)
{
    autoSortCheck = named(new QCheckBox(u"АвтоСорт"_s, placer.client()), u"autoSortCheck"_s);
    // «АвтоСорт» starts on, so pasted lists are sorted by level unless the player turns it off.
    autoSortCheck->setChecked(true);
    placer.placeText(autoSortCheck, 806, 314, 78, 17, FormPlacer::rightBottom);
}

void ItemListPart::buildMenus(const QList<QAction *> &fileCommands)
{
    listMenu = named(new QMenu(m_window), u"listMenu"_s);
    copyAction = menuAction(m_window, u"copyAction"_s, u"Копировать"_s,
                            QKeySequence(Qt::CTRL | Qt::Key_C));
    copyAllAction = menuAction(m_window, u"copyAllAction"_s, u"Копировать все"_s);
    pasteAction = menuAction(m_window, u"pasteAction"_s, u"Вставить"_s,
                             QKeySequence(Qt::CTRL | Qt::Key_V));
    cutAction = menuAction(m_window, u"cutAction"_s, u"Вырезать"_s,
                           QKeySequence(Qt::CTRL | Qt::Key_X));
    listMenuSeparator1 = menuSeparator(m_window, u"listMenuSeparator1"_s);
    deleteAction = menuAction(m_window, u"deleteAction"_s, u"Удалить"_s,
                              QKeySequence(Qt::Key_Delete));
    selectAllAction = menuAction(m_window, u"selectAllAction"_s, u"Выделить все"_s,
                                 QKeySequence(Qt::CTRL | Qt::Key_A));
    sortListAction = menuAction(m_window, u"sortListAction"_s, u"Сортировать"_s,
                                QKeySequence(Qt::CTRL | Qt::Key_S));
    listMenuSeparator2 = menuSeparator(m_window, u"listMenuSeparator2"_s);
    saveListAction = menuAction(m_window, u"saveListAction"_s, u"Сохранить список"_s);
    loadListAction = menuAction(m_window, u"loadListAction"_s, u"Загрузить список"_s);
    const QList<QAction *> listActions = {copyAction,      copyAllAction,      pasteAction,
                                          cutAction,       listMenuSeparator1, deleteAction,
                                          selectAllAction, sortListAction,     listMenuSeparator2,
                                          saveListAction,  loadListAction};
    listMenu->addActions(listActions);
    // The same actions go into the menu and onto the list; menuAction gave each of them
    // WidgetShortcut, so their keys act only inside the list.
    itemList->addActions(listActions); // their shortcuts live while the list has the focus
    // Shift+F3 is free in the window, in its text fields and in the usual screen readers and
    // desktops (Ctrl+F-keys switch workspaces on some Linux desktops, Alt+F-keys belong to
    // window managers, Shift+F1 is "What's This?"), and reaches the program under any
    // keyboard layout.
    compareAction = menuAction(m_window, u"compareAction"_s, u"Сравнить"_s,
                               QKeySequence(Qt::SHIFT | Qt::Key_F3));
    // The window shortcut context overrides the WidgetShortcut that menuAction set, so Shift+F3
    // works from anywhere in the window. The action starts disabled until exactly two entries are
    // selected.
    compareAction->setShortcutContext(Qt::WindowShortcut);
    compareAction->setEnabled(false);
    m_window->addAction(compareAction);
    // «В базу» and the merge stay after the list's own items, whose order players know.
    listMenu->addActions(
        {m_history.historySeparator, m_history.undoAction, m_history.redoAction, compareAction});
    listMenu->addActions(fileCommands);
    // With a custom policy the list emits customContextMenuRequested, which wireEvents answers by
    // showing listMenu.
    itemList->setContextMenuPolicy(Qt::CustomContextMenu);

    // wireEvents connects every action and button made above, so it has to run after all of them
    // exist.
    wireEvents();
}

void ItemListPart::wireEvents()
{
    // run turns a member handler into a slot that calls it inside m_context.guarded.
    const auto run = [this](void (ItemListPart::*handler)()) {
        return [this, handler] { m_context.guarded([this, handler] { (this->*handler)(); }); };
    };
    connect(addButton, &QPushButton::clicked, this, run(&ItemListPart::addFromClipboard));
    connect(replaceButton, &QPushButton::clicked, this, run(&ItemListPart::replaceFromClipboard));
    connect(clearButton, &QPushButton::clicked, this, run(&ItemListPart::clearList));
    connect(itemList, &ItemListWidget::userClicked, this, run(&ItemListPart::ShowItemLore));

    connect(copyAction, &QAction::triggered, this, run(&ItemListPart::copySelection));
    connect(copyAllAction, &QAction::triggered, this, run(&ItemListPart::copyAll));
    // «Вставить» does the same thing as «Добавить».
    connect(pasteAction, &QAction::triggered, this, run(&ItemListPart::addFromClipboard));
    connect(cutAction, &QAction::triggered, this, run(&ItemListPart::cutSelection));
    connect(deleteAction, &QAction::triggered, this, run(&ItemListPart::deleteSelection));
    connect(selectAllAction, &QAction::triggered, this, run(&ItemListPart::selectWholeList));
    connect(sortListAction, &QAction::triggered, this, run(&ItemListPart::sortListByName));
    connect(saveListAction, &QAction::triggered, this, run(&ItemListPart::saveList));
    connect(loadListAction, &QAction::triggered, this, run(&ItemListPart::loadListFromFile));
    connect(compareAction, &QAction::triggered, this, run(&ItemListPart::compareSelected));
    // "Сравнить" is there for exactly two selected entries.
    connect(itemList->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        compareAction->setEnabled(itemList->selectionModel()->selectedRows().size() == 2);
    });

    connect(itemList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { listMenu->popup(itemList->viewport()->mapToGlobal(pos)); });
}

ListState ItemListPart::showListFile(const QString &path)
{
    ListState list = itemList->state();
    QStringList names = listedNames();
    // The encoding the file was read in is kept, and saveList writes with it.
    listEncoding = loadListFile(list, names, path);
    setListedNames(names);
    itemList->setState(list);
    return list;
}

void ItemListPart::ParsePastedLines(ListState &list)
{
    QStringList names = listedNames();
    PasteOutcome outcome = pasteLinesIntoList(list, names, pasteLines);
    setListedNames(names);
    // The lines the parse did not take become the new paste buffer.
    pasteLines = std::move(outcome.bufferLines);
    showListCount(list.size());
}

void ItemListPart::showListCount(qsizetype count)
{
    // The label gets the shown count text and, separately, its spoken form.
    countLabel->setText(countText(count), itemCountText(count));
}

void ItemListPart::addFromClipboard()
{
    m_history.changeList(u"добавление"_s,
                         [this] { pasteClipboard(*this, m_table, m_context, false); });
}

void ItemListPart::replaceFromClipboard()
{
    m_history.changeList(u"замена"_s, [this] { pasteClipboard(*this, m_table, m_context, true); });
}

void ItemListPart::clearList()
{
    m_history.changeList(u"очистка"_s, [this] {
        // The leftover paste lines go too, so the next paste starts from the clipboard alone.
        pasteLines.clear();
        ListState list = itemList->state();
        clearEntries(list);
        itemList->setState(list);
        m_table.RebuildItemTable(list.entries);
        showListCount(0);
    });
}

void ItemListPart::copySelection()
{
    m_context.services().switchFromUsEnglishLayout();
    // The announcement gives the number of selected entries copied.
    m_context.services().announce(copiedSpoken(copySelected(m_context, itemList->state())));
}

void ItemListPart::copyAll()
{
    m_context.services().switchFromUsEnglishLayout();
    const ListState list = itemList->state();
    setBufferLines(m_context.copyAllBuffer(), list.entries);
    if (const std::optional<QString> text = copyAllText(list))
        m_context.services().setClipboardText(*text);
    m_context.services().announce(copiedSpoken(list.size()));
}

void ItemListPart::cutSelection()
{
    m_context.services().switchFromUsEnglishLayout();
    m_history.changeList(u"вырезание"_s, [this] {
        ListState list = itemList->state();
        // The copy reads the selection before removeSelectedEntries clears those entries out.
        copySelected(m_context, list);
        removeSelectedEntries(list);
        itemList->setState(list);
        m_table.RebuildItemTable(list.entries);
    });
}

void ItemListPart::deleteSelection()
{
    m_history.changeList(u"удаление"_s, [this] { deleteFocusedOrSelected(*this, m_table); });
}

void ItemListPart::selectWholeList()
{
    // Selecting everything changes no entries, so it is not a history step.
    ListState list = itemList->state();
    selectAllEntries(list);
    itemList->setState(list);
}

void ItemListPart::sortListByName()
{
    m_history.changeList(u"сортировка"_s, [this] {
        ListState list = itemList->state();
        switchSortedOn(list);
        itemList->setState(list);
        m_table.RebuildItemTable(list.entries);
    });
}

void ItemListPart::saveList()
{
    const QString chosen = runSaveListDialog();
    // An empty name means the dialog was closed without choosing a file.
    if (chosen.isEmpty())
        return;
    // The dialog asked about the name as typed; when ".txt" is added, an existing file of
    // that other name would be replaced without a question, so ask it here.
    const QString target = listFileName(chosen);
    // For example, typing «loot» makes the dialog ask about «loot» only; if listFileName turns it
    // into «loot.txt» and that file exists, the question is asked here.
    if (target != chosen && fileExists(target)
        && !m_context.services().askYesNo(
            QStringLiteral("Файл %1 уже существует. Заменить его?").arg(target)))
        return;
    // Written in the encoding the last loaded list file had, as showListFile kept it in
    // listEncoding.
    saveListFile(itemList->state(), target, listEncoding);
    m_context.services().announce(listSavedSpoken(target));
}

void ItemListPart::loadListFromFile()
{
    const QString chosen = runLoadListDialog();
    if (!chosen.isEmpty())
        m_history.changeList(u"загрузка списка"_s, [&] { loadList(*this, m_table, chosen); });
}

const QStringList &ItemListPart::listedNames() const
{
    // ListedNames are held by the list's model, not by this part.
    return itemList->itemModel()->listedNames();
}

void ItemListPart::setListedNames(const QStringList &names)
{
    itemList->itemModel()->setListedNames(names);
}

ListSnapshot ItemListPart::shownList() const
{
    // Reads the list back from the view's state, whereas listAsLeft reads the model directly.
    return {itemList->state(), listedNames(), itemList->itemModel()->generation()};
}

ListSnapshot ItemListPart::listAsLeft() const
{
    // The entries the model holds (shared, not copied), the sorted mode, the names and the
    // generation; the views are not read back.
    const ItemListModel &model = *itemList->itemModel();
    ListSnapshot left;
    left.list.entries = model.entries();
    left.list.sorted = model.isSorted();
    left.listedNames = model.listedNames();
    left.generation = model.generation();
    return left;
}

quint64 ItemListPart::showList(const ListSnapshot &snapshot, const QString &spoken)
{
    const ListState &list = snapshot.list;
    itemList->setState(list);
    setListedNames(snapshot.listedNames);
    // The generation is read after the new state and names are set, and is returned so the caller
    // can tell whether the list has moved on since.
    const quint64 generation = itemList->itemModel()->generation();
    m_table.RebuildItemTable(list.entries);
    // The spoken text is the one passed in, not the count's own spoken form.
    countLabel->setText(countText(list.size()), spoken);
    return generation;
}

void ItemListPart::followTableEntry(const QString &entry)
{
    ListState list = itemList->state();
    // followTableRow moves the list's focus to the entry the table chose; the lore then follows
    // that focus.
    followTableRow(list, entry);
    itemList->setState(list);
    ShowItemLore();
}

QString ItemListPart::runSaveListDialog()
{
    return m_context.services().saveFileName(QString(), saveListFilter);
}

QString ItemListPart::runLoadListDialog()
{
    return m_context.services().openFileName(QString(), loadListFilter);
}

void ItemListPart::compareSelected()
{
    const ListState list = itemList->state();
    QStringList keys;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.selected[i])
            keys.append(ItemKey(list.entries[i]));
    }
    // Compares only when exactly two entries are selected; any other count does nothing.
    if (keys.size() == 2)
        m_host.compareItems(keys[0], keys[1]);
}

void ItemListPart::ShowItemLore()
{
    const int row = itemList->currentRow();
    // With no current row, nothing is shown.
    if (row < 0 || row >= itemList->count())
        return;
    m_context.services().switchFromUsEnglishLayout();
    m_host.showItem(ItemKey(itemList->entries().at(row)));
    // A table out of step with the list has no such row: there is nothing to move to.
    if (row < m_table.tableRowCount())
        m_table.setItemTableRowFromCode(row);
}

void ItemListPart::showSearchResult(const QStringList &names, bool sortList)
{
    ListState list = itemList->state();
    // A search result replaces the entries and the listed names, and is sorted when asked.
    clearEntries(list);
    addEntries(list, names);
    setListedNames(names);
    if (sortList)
        switchSortedOn(list);
    itemList->setState(list);
    showListCount(list.size());
    m_table.RebuildItemTable(list.entries);
}

void ItemListPart::showFilteredList(const QStringList &names)
{
    // A filtered list replaces only the entries; the listed names and the sorted mode stay as they
    // were.
    ListState list = itemList->state();
    clearEntries(list);
    addEntries(list, names);
    itemList->setState(list);
    m_table.RebuildItemTable(list.entries);
    showListCount(list.size());
}
