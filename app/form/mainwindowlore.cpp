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

namespace {

const QString kEdit3Placeholder = u"поиск предмета"_s;

bool isEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

/// True when `text` equals one of the box's preset items, ignoring letter case.
bool isPresetText(const QComboBox *box, const QString &text)
{
    for (int i = 0; i < box->count(); ++i) {
        if (equalsIgnoringCase(box->itemText(i), text))
            return true;
    }
    return false;
}

} // namespace

void MainWindow::attachPresetCompletion()
{
    new PresetCompletion(propertyFilterBox);
    new PresetCompletion(propertySearchBox);
}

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
    if (items.size() != 2)
        return;
    auto *view = new ComparisonView(items[0], items[1], m_lore->loreView->font(),
                                    m_lore->loreView->palette(), this);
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
    if (row < 0 || row >= itemList->count())
        return;
    clickKeyboardLayout();

    const QString key = ItemKey(itemList->entries().at(row));
    m_lore->showRecord(key, CollectLoreLines(key, m_context->base));

    // A table out of step with the list has no such row: there is nothing to move to.
    if (row < itemTable->rowCount())
        setItemTableRowFromCode(row);
}

void MainWindow::nameSearchClicked()
{
    clickKeyboardLayout();
    if (nameSearch->text() == kEdit3Placeholder)
        nameSearch->clear();
}

void MainWindow::nameSearchKeyDown(int &Key, Qt::KeyboardModifiers Shift)
{
    Q_UNUSED(Shift); // Shift+Enter and Ctrl+Enter search too
    if (!isEnter(Key))
        return;
    Key = 0;
    changeList(
        u"поиск по имени"_s,
        [this] { showSearchResult(FindItemsByName(m_context->base, nameSearch->text()), false); },
        foundSpoken);
}

void MainWindow::propertyFilterChanged()
{
    if (isPresetText(propertyFilterBox, propertyFilterBox->currentText()))
        filterListByProperty();
}

void MainWindow::propertyFilterActivated()
{
    clickKeyboardLayout();
}

void MainWindow::propertyFilterClosedUp()
{
    if (isPresetText(propertyFilterBox, propertyFilterBox->currentText()))
        propertyFilterChanged();
}

void MainWindow::propertyFilterKeyDown(int &Key, Qt::KeyboardModifiers Shift)
{
    Q_UNUSED(Shift);
    if (!isEnter(Key))
        return;
    // Taken here, so that the box does not also turn Enter into a choice of an item.
    Key = 0;
    filterListByProperty();
}

void MainWindow::propertySearchChanged()
{
    if (isPresetText(propertySearchBox, propertySearchBox->currentText()))
        searchBaseByProperty();
}

void MainWindow::propertySearchActivated()
{
    clickKeyboardLayout();
}

void MainWindow::propertySearchKeyDown(int &Key, Qt::KeyboardModifiers Shift)
{
    Q_UNUSED(Shift);
    if (!isEnter(Key))
        return;
    Key = 0;
    searchBaseByProperty();
}

void MainWindow::searchBaseByProperty()
{
    changeList(
        u"поиск по свойству"_s,
        [this] {
            showSearchResult(FindItemsByPhrase(m_context->base, propertySearchBox->currentText(),
                                               AllowedNames::everyName()),
                             true);
        },
        foundSpoken);
}

void MainWindow::showSearchResult(const QStringList &names, bool sortList)
{
    ListState list = itemList->state();
    clearEntries(list);
    addEntries(list, names);
    setListedNames(names);
    if (sortList)
        switchSortedOn(list);
    itemList->setState(list);
    showListCount(list.size());
    RebuildItemTable(list.entries);
}

void MainWindow::filterListByProperty()
{
    changeList(u"фильтр по свойству"_s, [this] { showFilteredList(); });
}

void MainWindow::showFilteredList()
{
    ListState list = itemList->state();
    clearEntries(list);
    addEntries(
        list,
        propertyFilter.names(m_context->base, propertyFilterBox->currentText(), listedNames()));
    itemList->setState(list);
    RebuildItemTable(list.entries);
    showListCount(list.size());
}

void MainWindow::showReloadedBase()
{
    const int tableRow = itemTable->currentRow();
    showItemTable(itemTable, itemTableFor(itemList->entries(), m_context->itemIndex), tableRow);
    m_lore->followBase();
}
