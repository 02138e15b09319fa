/*
 * Small helpers the window's parts use to make their controls: each control gets its objectName
 * through named, and the palette setters change only the colour roles they name, leaving the rest
 * of the widget's palette as it was.
 */
#include "app/form/formcontrols.h"

#include <QAction>
#include <QComboBox>
#include <QCompleter>
#include <QLabel>
#include <QPushButton>

QPushButton *pushButton(QWidget *parent, const QString &name, const QString &caption)
{
    return named(new QPushButton(caption, parent), name);
}

QComboBox *freeTextCombo(QComboBox *combo, const QString &name, const QStringList &presets)
{
    combo->setObjectName(name);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert); // Enter must not add the text as an item
    combo->addItems(presets);
    // The combo box was made editable just above, which is what gives it a completer; these two
    // calls need that order.
    combo->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    combo->completer()->setCompletionMode(QCompleter::InlineCompletion);
    // With no current index and an empty edit text, the box shows nothing even though the presets
    // are in its list.
    combo->setCurrentIndex(-1);
    combo->setEditText(QString());
    return combo;
}

void setColours(QWidget *widget, const QColor &background, const QColor &text)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, background);
    palette.setColor(QPalette::Text, text);
    widget->setPalette(palette);
}

void setTextColour(QLabel *label, QRgb rgb)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(rgb));
    label->setPalette(palette);
}

QAction *menuAction(QObject *parent, const QString &name, const QString &caption,
                    const QKeySequence &shortcut)
{
    auto *action = named(new QAction(caption, parent), name);
    action->setShortcut(shortcut);
    // The action's key works only while the widget the action is added to has the focus.
    action->setShortcutContext(Qt::WidgetShortcut);
    return action;
}

QAction *menuSeparator(QObject *parent, const QString &name)
{
    auto *action = named(new QAction(parent), name);
    action->setSeparator(true);
    action->setShortcutContext(Qt::WidgetShortcut);
    return action;
}
