/*
 * Shows the chosen list entry's lore, compares two selected items, and puts search or filter
 * results into the list. Each method reads the list's state, changes a copy, writes it back with
 * `setState`, and then rebuilds the item table from the new entries. The table stays in step with
 * the list. On a reload of the base, the table is refilled from the list and the lore part follows
 * the new base.
 */
#include "app/form/mainwindow.h"

#include "app/form/lorepart.h"

#include "app/form/viewcontents.h"
#include "app/widgets/comparisonview.h"
#include "app/widgets/fittinglabel.h"
#include "app/widgets/itemlistwidget.h"
#include "app/widgets/itemtablewidget.h"
#include "app/widgets/loretext.h"
#include "app/widgets/presetcompletion.h"
#include "app/widgets/searchcombobox.h"
#include "base/lore.h"
#include "base/search.h"
#include "list/itemtable.h"
#include "list/liststate.h"
#include "list/parser.h"
#include "text/strops.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

using namespace Qt::StringLiterals;

// The item chosen in the list shown in the lore view, two compared, and the searches over the
// staff base.

void MainWindow::compareSelected()
{
    const ListState list = itemList->state();
    QList<ComparedItem> items;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (!list.selected[i])
            continue;
        ComparedItem item;
        item.name = ItemKey(list.entries[i]);
        item.loreLines = CollectLoreLines(item.name, m_context->base);
        item.spans = recordSpans(item.loreLines, loreText(item.loreLines));
        items.append(item);
    }
    // Only exactly two selected entries open a comparison; one, three or more do nothing.
    if (items.size() != 2)
        return;
    auto *view = new ComparisonView(items[0], items[1], m_lore->loreView->font(),
                                    m_lore->loreView->palette(), this);
    // The view is parented to the window but deletes itself when closed, so each comparison is its
    // own window.
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->show();
}

void MainWindow::itemListClicked()
{
    ShowItemLore();
}

void MainWindow::ShowItemLore()
{
    const int row = itemList->currentRow();
    // With no current row (-1) or a row past the entries, nothing is shown and the keyboard-layout
    // step is skipped.
    if (row < 0 || row >= itemList->count())
        return;
    clickKeyboardLayout();

    const QString key = ItemKey(itemList->entries().at(row));
    m_lore->showRecord(key, CollectLoreLines(key, m_context->base));

    // A table out of step with the list has no such row: there is nothing to move to.
    if (row < itemTable->rowCount())
        setItemTableRowFromCode(row);
}

void MainWindow::showSearchResult(const QStringList &names, bool sortList)
{
    ListState list = itemList->state();
    clearEntries(list);
    addEntries(list, names);
    // The search results become ListedNames, while `showFilteredList` keeps the existing names.
    setListedNames(names);
    if (sortList)
        switchSortedOn(list);
    itemList->setState(list);
    showListCount(list.size());
    RebuildItemTable(list.entries);
}

void MainWindow::showFilteredList(const QStringList &names)
{
    ListState list = itemList->state();
    clearEntries(list);
    addEntries(list, names);
    itemList->setState(list);
    RebuildItemTable(list.entries);
    showListCount(list.size());
}

void MainWindow::showReloadedBase()
{
    // The current row is read before the refill, so the same row is passed back as the one to
    // keep.
    const int tableRow = itemTable->currentRow();
    showItemTable(itemTable, itemTableFor(itemList->entries(), m_context->itemIndex), tableRow);
    m_lore->followBase();
}
