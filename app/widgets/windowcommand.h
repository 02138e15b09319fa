#pragma once

// A command of the window reached by a key wherever the focus is, and from the item list's
// menu: a QAction that says what it does in its status tip, its tooltip (with the key) and its
// "What's This?" text, which screen readers read as its description.

#include <QKeySequence>
#include <QList>
#include <QString>

class QAction;
class QObject;

/// "Клавиша F2" for a key sequence, in the words a Russian keyboard shows.
QString keyPhrase(const QKeySequence &key);
/// "Shift+F3: Сравнить…", one line of the help's list of keys.
QString keyLine(const QList<QKeySequence> &keys, const QString &command);

/// A window-wide command named `name` (also its objectName), shown as `caption`, run by
/// `key`, described by `description`. The caller adds it to the window (QWidget::addAction)
/// so that its key works there.
QAction *windowCommand(QObject *parent, const QString &name, const QString &caption,
                       const QKeySequence &key, const QString &description);
