#pragma once

// The lore view and the slot label: the record of the item chosen in the list or the table,
// coloured, with its wear slot beside the packet buttons; the help text until an item is
// chosen, and the base's messages.

#include "base/lore.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class FormPlacer;
class QPlainTextEdit;
class StatusLabel;
class WindowContext;

/// The colour spans of a record's `lines`, whose text is `lore` (loreText).
QList<LoreSpan> recordSpans(const QStringList &lines, const QString &lore);

class LorePart : public QObject
{
    Q_OBJECT
public:
    LorePart(WindowContext &context, QObject *parent);

    /// The lore view, in `parent` (the splitter beside the list), showing the help text.
    QPlainTextEdit *buildView(QWidget *parent);
    /// The slot label, bottom left between the packet rows.
    void buildSlotLabel(const FormPlacer &placer);

    /// The lore view (no wrap; its palette's Text is the default colour).
    QPlainTextEdit *loreView = nullptr;
    StatusLabel *slot = nullptr; ///< the wear slot of the shown item

    /// The view shows the record `lines` of the item `key`, the slot label its slot.
    void showRecord(const QString &key, const QStringList &lines);
    /// The view shows the record the base holds for the item `key`.
    void showItem(const QString &key);
    /// The records of two items side by side, coloured as in the view, in a window of their
    /// own over `window`.
    void compareItems(const QString &leftKey, const QString &rightKey, QWidget *window) const;
    /// The view shows a message of the base instead of a record.
    void showMessage(const QString &text, const QString &description);
    /// After the base changed: the record shown, if any, is looked up again and replaced only
    /// when it changed, the view staying where the player was reading.
    void followBase();
    /// The item whose record is shown; empty when the view shows the help or a message.
    const QString &shownKey() const { return m_shownKey; }

    /// The text the lore view shows until an item is chosen.
    static const QStringList &startHelpText();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    WindowContext &m_context;
    QStringList m_shownLines; ///< the record in the view
    QString m_shownKey;
};
