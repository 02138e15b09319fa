/*
 * Builds the written forms of keys and the window-wide QAction that shows its key in its tooltip
 * and "What's This?" text. keyLine joins the native names of several keys with «или» before the
 * command, so F3 and Shift+F3 give "F3 или Shift+F3: …".
 */
#include "app/widgets/windowcommand.h"

#include <QAction>

using namespace Qt::StringLiterals;

QString keyPhrase(const QKeySequence &key)
{
    return u"Клавиша "_s + key.toString(QKeySequence::NativeText);
}

QString keyLine(const QList<QKeySequence> &keys, const QString &command)
{
    QStringList written;
    for (const QKeySequence &key : keys)
        written.append(key.toString(QKeySequence::NativeText));
    return written.join(u" или "_s) + u": "_s + command;
}

QAction *windowCommand(QObject *parent, const QString &name, const QString &caption,
                       const QKeySequence &key, const QString &description)
{
    auto *action = new QAction(caption, parent);
    action->setObjectName(name);
    action->setShortcut(key);
    // With WindowShortcut, the key works anywhere in the window that the action has been added to.
    action->setShortcutContext(Qt::WindowShortcut);
    action->setStatusTip(description);
    action->setToolTip(u"%1 (%2)"_s.arg(description, key.toString(QKeySequence::NativeText)));
    action->setWhatsThis(description + u". "_s + keyPhrase(key));
    return action;
}
