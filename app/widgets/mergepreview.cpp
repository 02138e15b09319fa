/*
 * Shows a merge plan before anything is written and lets the player change what is done with each
 * item. offeredChoices decides which choices an item may have, and mergeItemLines turns an item
 * into lines of difference. MergeItemModel lays the items out as a two-level tree of group
 * headings and items, and it reads the dialog's own plan copy and choice list by reference. When
 * the current row changes, showCurrent refills the choice box and the text. choosePicked writes a
 * pick into m_choices, refreshes that row and emits choiceChanged.
 */
#include "app/widgets/mergepreview.h"

#include "base/recorddiff.h"
#include "merge/mergewords.h"
#include "text/plural.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// The result keeps the order of item.choices, without repeats and without TakeMerged when there
// are no merged lines. The default is put in front only when that list did not already hold it.
// For example, choices {TakeMerged, KeepMine} with no merged lines and default KeepMine give
// [KeepMine].
QList<MergeChoice> offeredChoices(const MergeItem &item)
{
    // An item that stands more than once in a file has no one node to take into or from.
    if (item.group == MergeGroup::Duplicate)
        return {MergeChoice::KeepMine};
    // Only TakeMerged depends on the item; every other choice can always be carried out.
    const auto canDo = [&item](MergeChoice choice) {
        return choice != MergeChoice::TakeMerged || item.merged.has_value();
    };
    QList<MergeChoice> offered;
    for (MergeChoice choice : item.choices) {
        if (canDo(choice) && !offered.contains(choice))
            offered.append(choice);
    }
    // A default that cannot be carried out, such as TakeMerged without merged lines, is left out
    // rather than put in front.
    if (canDo(item.choice) && !offered.contains(item.choice))
        offered.prepend(item.choice);
    // The list is never empty, so the constructor's offered.first() and the choice box always have
    // an entry.
    if (offered.isEmpty())
        offered.append(MergeChoice::KeepMine);
    return offered;
}

// The lines come in this order: the duplicate note, their section path, and the
// mine-against-theirs lines (or a single "одинаковы" line when nothing differs). When the item has
// merged lines, a blank line and the merged block follow.
QStringList mergeItemLines(const MergeItem &item)
{
    QStringList lines;
    if (!item.duplicateNote.isEmpty())
        lines.append(u"Повторяется: "_s + item.duplicateNote);
    if (!item.theirPath.isEmpty())
        lines.append(u"Раздел у них: "_s + item.theirPath.join(u" / "_s));
    bool differs = false;
    for (const RecordLineChange &line : diffRecords(item.mine, item.theirs).lines) {
        switch (line.kind) {
        case RecordLineChange::Kind::Same: continue;
        case RecordLineChange::Kind::Removed: lines.append(u"у вас: "_s + line.before); break;
        case RecordLineChange::Kind::Added: lines.append(u"у них: "_s + line.after); break;
        case RecordLineChange::Kind::Changed:
            lines.append(u"у вас: "_s + line.before);
            lines.append(u"у них: "_s + line.after);
            break;
        }
        // Same lines `continue` past this, so only a real difference sets the flag.
        differs = true;
    }
    if (!differs)
        lines.append(u"Записи у вас и у них одинаковы"_s);
    if (item.merged) {
        // The merged record against mine line by line, not paired by property: a merged
        // record that keeps my «мин.уровень 11» and adds their «мин.уровень 12» must not read
        // as if theirs replaced mine.
        QHash<QString, int> mineLeft;
        // A count of each of my lines, so that repeated lines are matched copy for copy and not
        // just by presence.
        for (const QString &line : item.mine)
            ++mineLeft[line];
        QStringList merged;
        // Each merged line uses up one unmatched copy of the same line of mine; a line with no
        // copy left is new. Example: mine [a, b, b] and merged [b, c] leave a:1 and b:1, and c
        // reads as added.
        for (const QString &line : *item.merged) {
            if (mineLeft.value(line) > 0)
                --mineLeft[line];
            else
                merged.append(u"объединённая, добавлена: "_s + line);
        }
        // Whatever copies are still left are mine but not in the merged record, and each is
        // reported once per copy. In the example above this gives «без строки a» and «без строки
        // b», once each.
        for (const QString &line : item.mine) {
            if (mineLeft.value(line) > 0) {
                --mineLeft[line];
                merged.append(u"объединённая: без строки «"_s + line + u"»"_s);
            }
        }
        // Merged lines that match mine copy for copy, in any order, read as one line.
        if (merged.isEmpty())
            merged.append(u"объединённая: как у вас"_s);
        lines.append(QString());
        lines.append(merged);
    }
    return lines;
}

/// The offered items under their group headings: a heading row per group that has items (in
/// the order of MergeGroup), the group's items below it in the plan's order. Three columns of
/// words: the item, its group and what is to be done with it. A heading's internal id is 0, an
/// item's the heading's row + 1.
class MergeItemModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    // ColumnCount is not a column: it is the number of columns and the bound that index() checks.
    enum Column { NameColumn, GroupColumn, ChoiceColumn, ColumnCount };

    MergeItemModel(const MergePlan &plan, const QList<MergeChoice> &choices, QObject *parent)
        : QAbstractItemModel(parent), m_plan(plan), m_choices(choices)
    {
        // One bucket per group value from 0 up to Duplicate; an item whose group lies outside that
        // range gets no bucket.
        constexpr int groupCount = static_cast<int>(MergeGroup::Duplicate) + 1;
        QList<QList<int>> byGroup(groupCount);
        for (int i = 0; i < plan.items.size(); ++i) {
            const int group = static_cast<int>(plan.items[i].group);
            if (group >= 0 && group < groupCount)
                byGroup[group].append(i);
        }
        m_positions.resize(plan.items.size());
        // Headings are made only for groups with items, so a heading's row is not its group
        // number. For example, items only in groups 0 and 2 give heading rows 0 and 1, and a
        // group-2 item gets internal id 2.
        for (int group = 0; group < groupCount; ++group) {
            if (byGroup[group].isEmpty())
                continue;
            const int heading = static_cast<int>(m_headings.size());
            for (int row = 0; row < byGroup[group].size(); ++row)
                m_positions[byGroup[group][row]] = {heading, row};
            m_headings.append({static_cast<MergeGroup>(group), byGroup[group]});
        }
    }

    /// The plan's item at `index`; -1 for a heading.
    int itemAt(const QModelIndex &index) const
    {
        // Internal id 0 marks a heading; an item's id minus 1 is its heading's row, and its own
        // row is its place in that heading's list.
        if (!index.isValid() || index.internalId() == 0)
            return -1;
        return m_headings[static_cast<int>(index.internalId() - 1)].items[index.row()];
    }
    QModelIndex indexOfItem(int item, int column = NameColumn) const
    {
        // The reverse of itemAt, through the positions filled in the constructor.
        const auto [heading, row] = m_positions[item];
        return createIndex(row, column, quintptr(heading + 1));
    }
    /// The choice of plan item `item` changed: its row says so.
    void choiceChanged(int item)
    {
        const QModelIndex cell = indexOfItem(item, ChoiceColumn);
        // Only the choice cell of that one item is refreshed; the name and group do not change.
        emit dataChanged(cell, cell, {Qt::DisplayRole});
    }
    /// The heading's words: the group and how many items it has.
    QString headingText(const QModelIndex &index) const
    {
        // `index` must be a heading's index: its row is used as the heading's row.
        const Heading &heading = m_headings[index.row()];
        return mergeGroupTitle(heading.group) + u" ("_s
            + countedText(heading.items.size(), u"предмет", u"предмета", u"предметов") + u")"_s;
    }

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override
    {
        if (row < 0 || column < 0 || column >= ColumnCount)
            return {};
        // Top-level rows are headings, with id 0, and there is one per non-empty group.
        if (!parent.isValid())
            return row < m_headings.size() ? createIndex(row, column, quintptr(0)) : QModelIndex();
        // Children exist only under a heading, so an item (whose id is not 0) has none and the
        // tree stays two levels deep.
        if (parent.internalId() != 0 || row >= m_headings[parent.row()].items.size())
            return {};
        return createIndex(row, column, quintptr(parent.row() + 1));
    }
    QModelIndex parent(const QModelIndex &child) const override
    {
        if (!child.isValid() || child.internalId() == 0)
            return {};
        // A heading's parent index is always built in column 0, as Qt's tree view expects of a
        // parent.
        return createIndex(static_cast<int>(child.internalId() - 1), 0, quintptr(0));
    }
    int rowCount(const QModelIndex &parent = {}) const override
    {
        if (!parent.isValid())
            return static_cast<int>(m_headings.size());
        // Only column 0 of a heading has children; its other columns report none.
        if (parent.internalId() != 0 || parent.column() != 0)
            return 0;
        return static_cast<int>(m_headings[parent.row()].items.size());
    }
    int columnCount(const QModelIndex & = {}) const override { return ColumnCount; }
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override
    {
        // The tooltip gives the same words as the cell, so a name cut off by the column width can
        // still be read in full.
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
            return {};
        const int item = itemAt(index);
        // A heading shows its words only in the name column; its other cells are empty.
        if (item < 0)
            return index.column() == NameColumn ? headingText(index) : QString();
        const MergeItem &shown = m_plan.items[item];
        switch (index.column()) {
        case NameColumn: return shown.name;
        case GroupColumn:
            return shown.duplicateNote.isEmpty()
                ? mergeGroupTitle(shown.group)
                : mergeGroupTitle(shown.group) + u": "_s + shown.duplicateNote;
        // The choice shown is the player's current one from the dialog's list, not the plan's
        // default.
        case ChoiceColumn: return mergeChoiceText(m_choices[item]);
        }
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        switch (section) {
        case NameColumn: return u"Предмет"_s;
        case GroupColumn: return u"Группа"_s;
        case ChoiceColumn: return u"Что сделать"_s;
        }
        return {};
    }

private:
    struct Heading
    {
        MergeGroup group;
        QList<int> items; ///< indices into the plan's items
    };
    // Both references are to MergePreview's members, so the model must not be asked anything once
    // they are gone.
    const MergePlan &m_plan;
    const QList<MergeChoice> &m_choices;
    QList<Heading> m_headings;
    QList<std::pair<int, int>> m_positions; ///< each plan item's heading and row under it
};

MergePreview::MergePreview(const MergePlan &plan, const QString &baseFile, const QString &otherFile,
                           QWidget *parent)
    : QDialog(parent), m_plan(plan)
{
    setObjectName(u"mergePreview"_s);
    setWindowTitle(u"Объединение баз"_s);
    setAccessibleName(windowTitle());

    // Each item starts with its default when that is offered, or else with the first offered
    // choice. m_choices therefore always holds a choice that offeredChoices gives for the item.
    m_choices.reserve(m_plan.items.size());
    for (const MergeItem &item : std::as_const(m_plan.items)) {
        const QList<MergeChoice> offered = offeredChoices(item);
        m_choices.append(offered.contains(item.choice) ? item.choice : offered.first());
    }

    // The label shows only the file name; the full path is in its tooltip.
    const auto fileLabel = [this](const QString &words, const QString &file,
                                  const QString &objectName) {
        auto *label = new QLabel(words + QFileInfo(file).fileName(), this);
        label->setObjectName(objectName);
        label->setAccessibleName(label->text());
        label->setToolTip(file);
        return label;
    };
    QLabel *baseLabel = fileLabel(u"Ваша база: "_s, baseFile, u"mergeBaseFile"_s);
    QLabel *otherLabel = fileLabel(u"Другая база: "_s, otherFile, u"mergeOtherFile"_s);

    // The totals are read with the window as it opens, as a label of the dialog: they are not
    // announced a second time.
    const bool refused = !m_plan.refusal.isEmpty();
    // A refusal takes the place of the totals, and the apply button is then disabled below.
    m_totals = new QLabel(
        refused ? u"Объединить нельзя: "_s + m_plan.refusal : mergeTotalsText(m_plan.totals), this);
    m_totals->setObjectName(u"mergeTotals"_s);
    m_totals->setAccessibleName(m_totals->text());
    m_totals->setWordWrap(true);

    m_model = new MergeItemModel(m_plan, m_choices, this);
    m_items = new QTreeView(this);
    m_items->setObjectName(u"mergeItems"_s);
    m_items->setModel(m_model);
    m_items->setAccessibleName(u"Предметы объединения"_s);
    m_items->setAccessibleDescription(
        u"Предмет, его группа и что с ним сделать. Tab ведёт к выбору «Что сделать». Enter "
        u"объединяет, Escape закрывает, ничего не записав."_s);
    m_items->setUniformRowHeights(true);
    m_items->setAllColumnsShowFocus(true);
    // Choices are changed only through the «Что сделать» box, never by editing a cell in the tree.
    m_items->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_items->setSelectionMode(QAbstractItemView::SingleSelection);
    m_items->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_items->header()->setStretchLastSection(true);
    m_items->header()->resizeSection(MergeItemModel::NameColumn, 320);
    m_items->header()->resizeSection(MergeItemModel::GroupColumn, 240);
    // Every heading opens expanded, so all items are visible from the start.
    m_items->expandAll();

    auto *choiceLabel = new QLabel(u"&Что сделать:"_s, this);
    choiceLabel->setObjectName(u"mergeChoiceLabel"_s);
    m_choiceBox = new QComboBox(this);
    m_choiceBox->setObjectName(u"mergeChoiceBox"_s);
    m_choiceBox->setAccessibleName(u"Что сделать"_s);
    m_choiceBox->setAccessibleDescription(u"Что сделать с выбранным предметом"_s);
    // The & in the label makes its letter a mnemonic that moves the focus to the box.
    choiceLabel->setBuddy(m_choiceBox);

    m_lines = new QPlainTextEdit(this);
    m_lines->setObjectName(u"mergeLines"_s);
    m_lines->setReadOnly(true);
    // Read-only text keeps a caret, so the arrow keys move through it line by line.
    m_lines->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    m_lines->setTabChangesFocus(true);
    m_lines->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_lines->setAccessibleName(u"Строки, которые различаются"_s);
    m_lines->setAccessibleDescription(
        u"Строки выбранного предмета: у вас, у них и объединённая. Только для чтения."_s);

    auto *buttons = new QDialogButtonBox(this);
    m_apply = buttons->addButton(u"Объединить"_s, QDialogButtonBox::AcceptRole);
    m_apply->setObjectName(u"applyMergeButton"_s);
    m_apply->setAccessibleName(u"Объединить базы"_s);
    m_apply->setAccessibleDescription(u"Записать выбранное в вашу базу. Клавиша Enter"_s);
    m_cancel = buttons->addButton(u"Отмена"_s, QDialogButtonBox::RejectRole);
    m_cancel->setObjectName(u"cancelMergeButton"_s);
    m_cancel->setAccessibleName(u"Отменить объединение"_s);
    m_cancel->setAccessibleDescription(u"Закрыть, ничего не записав. Клавиша Escape"_s);
    // A plan that cannot be carried out is never accepted: Enter does nothing then.
    m_apply->setEnabled(!refused);
    m_apply->setDefault(!refused);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *choiceRow = new QHBoxLayout;
    choiceRow->addWidget(choiceLabel);
    choiceRow->addWidget(m_choiceBox, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(baseLabel);
    layout->addWidget(otherLabel);
    layout->addWidget(m_totals);
    layout->addWidget(m_items, 3);
    layout->addLayout(choiceRow);
    layout->addWidget(m_lines, 2);
    layout->addWidget(buttons);
    // Tab goes from the list to its choice, then to the lines, then to the buttons, as the tree's
    // description says.
    setTabOrder(m_items, m_choiceBox);
    setTabOrder(m_choiceBox, m_lines);
    setTabOrder(m_lines, m_apply);
    setTabOrder(m_apply, m_cancel);

    // Moving through the list, by keyboard or mouse, refreshes the choice box and the lines for
    // the new row.
    connect(m_items->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { showCurrent(current); });
    // Only a pick by the player reaches choosePicked, because showCurrent blocks the box's signals
    // while it refills it.
    connect(m_choiceBox, &QComboBox::currentIndexChanged, this,
            [this](int picked) { choosePicked(picked); });

    // The first item is chosen; with no items, the first heading, or nothing.
    QModelIndex first = m_model->index(0, 0);
    // If the first heading has items, its first item becomes current rather than the heading
    // itself.
    if (m_model->rowCount(first) > 0)
        first = m_model->index(0, 0, first);
    if (first.isValid())
        m_items->setCurrentIndex(first);
    else
        showCurrent({});
    resize(900, 640);
    m_items->setFocus();
}

MergePreview::~MergePreview()
{
    // The model reads the plan and the choices, members that go before the dialog's children:
    // the view that asks it goes first.
    delete m_items;
}

void MergePreview::showCurrent(const QModelIndex &current)
{
    // On a heading or an invalid index this is -1, and choosePicked then ignores the box.
    m_shownItem = m_model->itemAt(current);
    // The blocker stops clear() and addItem() from reaching choosePicked as if the player had
    // picked.
    const QSignalBlocker blocker(m_choiceBox);
    m_choiceBox->clear();
    if (m_shownItem < 0) {
        m_choiceBox->setEnabled(false);
        if (current.isValid())
            m_lines->setPlainText(m_model->headingText(current.siblingAtColumn(0))
                                  + u". Предметы группы ниже, стрелка вниз ведёт к ним."_s);
        else
            m_lines->setPlainText(m_plan.refusal.isEmpty()
                                      ? u"Выбирать нечего: все предметы посчитаны выше."_s
                                      : u"Объединить нельзя: "_s + m_plan.refusal);
        return;
    }
    const MergeItem &item = m_plan.items[m_shownItem];
    const QList<MergeChoice> offered = offeredChoices(item);
    for (MergeChoice choice : offered)
        m_choiceBox->addItem(mergeChoiceText(choice));
    // The saved choice is always one of the offered ones, so indexOf does not return -1 here.
    m_choiceBox->setCurrentIndex(static_cast<int>(offered.indexOf(m_choices[m_shownItem])));
    m_choiceBox->setEnabled(true);
    m_lines->setPlainText(u"Предмет «"_s + item.name + u"», "_s + mergeGroupTitle(item.group)
                          + u"\n"_s + mergeItemLines(item).join(u'\n'));
}

void MergePreview::choosePicked(int pickedIndex)
{
    if (m_shownItem < 0 || pickedIndex < 0)
        return;
    // The offered list is rebuilt the same way as in showCurrent, so the box's index maps to the
    // same choice.
    const QList<MergeChoice> offered = offeredChoices(m_plan.items[m_shownItem]);
    // Picking the choice the item already has changes nothing and emits nothing.
    if (pickedIndex >= offered.size() || offered[pickedIndex] == m_choices[m_shownItem])
        return;
    m_choices[m_shownItem] = offered[pickedIndex];
    m_model->choiceChanged(m_shownItem);
    emit choiceChanged(m_shownItem, m_choices[m_shownItem]);
}

#include "mergepreview.moc"
