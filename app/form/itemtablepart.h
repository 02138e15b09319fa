#pragma once

// The item table right of the list: a row for every entry of the list with the item's best
// class, level and ratings from the item index, painted by class group; its context menu
// («Сортировка», «Копировать», «Удалить»); and a click on a row, which the list follows.

#include "list/itemtable.h"
#include "list/liststate.h"

#include <QObject>
#include <QStringList>

#include <functional>

class FormPlacer;
class ItemTableWidget;
class QAction;
class QMenu;
class QPainter;
class WindowContext;

/// "Сортировка": `table` sorted by level, highest first, and `list` refilled in the table's new
/// order.
void sortByLevel(ItemTable &table, ListState &list);

class ItemTablePart : public QObject
{
    Q_OBJECT
public:
    /// What the table asks of the item list.
    struct Host
    {
        /// The list as shown, and a changed list shown.
        std::function<ListState()> listState;
        std::function<void(const ListState &list)> showList;
        /// Runs a command that may change the list as one step of the list's history.
        std::function<void(const QString &command, const std::function<void()> &change)> changeList;
        /// A row chosen: the list's focus goes to the row's entry and its lore is shown.
        std::function<void(const QString &entry)> followEntry;
        /// The list's «Удалить».
        std::function<void()> deleteSelection;
    };

    /// `window` is the parent of the table's menu and its commands.
    ItemTablePart(WindowContext &context, Host host, QWidget *window);

    /// The table, right of the list panel.
    void build(const FormPlacer &placer);
    /// The table's context menu, its keys working while the table has the focus.
    void buildMenu();

    ItemTableWidget *itemTable = nullptr; ///< 4 columns, column 3 the ratings
    /// The table's context menu: sortByLevelAction, copyRowAction, deleteRowAction.
    QMenu *tableMenu = nullptr;
    QAction *sortByLevelAction = nullptr; ///< "Сортировка" (Ctrl+S): by level, the list follows
    QAction *copyRowAction = nullptr;   ///< "Копировать" (Ctrl+C): the row's entry
    QAction *deleteRowAction = nullptr; ///< "Удалить" (Del): as the list's "Удалить"

    /// The item table rebuilt from `entries` (the list as the caller holds it) and ItemIndex.
    void RebuildItemTable(const QStringList &entries);
    /// After the base changed: the cells of `entries` from the new base, the current row kept.
    void followBase(const QStringList &entries);
    /// The table's cells, and the table showing `rows` with `currentRow` (kept inside the
    /// table) its current row; no handler runs.
    ItemTable tableRows() const;
    void showTableRows(const ItemTable &rows, int currentRow);
    /// The current row; the table always has one, row 0 before any other was chosen.
    int currentTableRow() const;
    int tableRowCount() const;
    /// Sets the current row as a click on it would: when `row` differs from the current row,
    /// the row moves and `itemTableClicked` runs; the same row does nothing. Rebuilding or
    /// resizing the table in code runs no handler. True when the click ran.
    bool setItemTableRowFromCode(int row);

    // ---- Handlers -------------------------------------------------------------------------
    void sortTableByLevel();
    void copyTableEntry();
    void itemTableClicked();
    /// Paints one cell, `rect` being the cell rectangle: the table's ordinary drawing through
    /// `drawOrdinary`, then the cell's own painting over it; a cell whose own painting covers
    /// all of it skips the ordinary drawing. Runs inside painting, where no error box can be
    /// shown: an error leaves the ordinary drawing.
    void drawItemTableCell(QPainter *painter, int column, int row, const QRect &rect,
                           const std::function<void()> &drawOrdinary);

private:
    WindowContext &m_context;
    Host m_host;
    QWidget *m_window;
};
