#pragma once

#include "merge/basemerge.h"

#include <QDialog>
#include <QList>
#include <QStringList>

class MergeItemModel;
class QComboBox;
class QLabel;
class QModelIndex;
class QPlainTextEdit;
class QPushButton;
class QTreeView;

/// What the preview offers for `item`: its choices, the default first. A choice that cannot be
/// carried out is not offered: «Взять объединённую» without merged lines, and anything but
/// «Оставить мою» for an item that stands more than once in a file; the default is offered
/// whatever the list says.
QList<MergeChoice> offeredChoices(const MergeItem &item);

/// The lines of `item` that differ, in words: mine against theirs («у вас: …», «у них: …»),
/// then the merged lines where they differ from mine («объединённая: …»). Lines both records
/// share are left out.
QStringList mergeItemLines(const MergeItem &item);

/// «Объединение баз»: what a merge of another base into the player's would change, before
/// anything is written. Above, the two files and the totals, which are read as the window
/// opens; then the offered items under their group headings, each row the item, its group and
/// what is to be done, in words; for the item chosen there, «Что сделать» and the lines that
/// differ. «Объединить» (Enter) accepts, «Отмена» (Escape) rejects; the dialog itself writes
/// nothing, its owner reads choices() once it is accepted.
///
/// The items are rows of one model over the plan, so that thousands of them open at once.
class MergePreview : public QDialog
{
    Q_OBJECT
public:
    /// `baseFile` and `otherFile`: the player's base and the other base, paths or bare names;
    /// the window shows their file names.
    MergePreview(const MergePlan &plan, const QString &baseFile, const QString &otherFile,
                 QWidget *parent = nullptr);
    ~MergePreview() override;

    /// One choice per plan.items, in order: the defaults, as the player changed them.
    QList<MergeChoice> choices() const { return m_choices; }

    QLabel *totals() const { return m_totals; }
    QTreeView *items() const { return m_items; }
    QComboBox *choiceBox() const { return m_choiceBox; }
    QPlainTextEdit *lines() const { return m_lines; }
    QPushButton *applyButton() const { return m_apply; }
    QPushButton *cancelButton() const { return m_cancel; }

signals:
    /// The player changed what is done with plan.items[item].
    void choiceChanged(int item, MergeChoice choice);

private:
    void showCurrent(const QModelIndex &current);
    void choosePicked(int pickedIndex);

    MergePlan m_plan;
    QList<MergeChoice> m_choices;
    int m_shownItem = -1; ///< the item «Что сделать» is for; -1 on a heading or none
    MergeItemModel *m_model;
    QLabel *m_totals;
    QTreeView *m_items;
    QComboBox *m_choiceBox;
    QPlainTextEdit *m_lines;
    QPushButton *m_apply;
    QPushButton *m_cancel;
};
