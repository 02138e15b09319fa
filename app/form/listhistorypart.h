#pragma once

// The item list's history: every command that changes the list is one step, which «Отменить»
// (Ctrl+Z, F11) takes back and «Вернуть» (Ctrl+Shift+Z, Ctrl+Y, Shift+F11) makes again, in the
// whole window. A capture or a merge made right before is offered the two commands first.

#include "list/listhistory.h"
#include "list/outcomewords.h"

#include <QObject>

#include <functional>

class QAction;
class WindowContext;

class ListHistoryPart : public QObject
{
    Q_OBJECT
public:
    /// What the history asks of the list and of the steps that change files.
    struct Host
    {
        /// The list as shown, with ListedNames and the list model's generation.
        std::function<ListSnapshot()> shownList;
        /// What a command left, read from the list's model alone (no view read back).
        std::function<ListSnapshot()> listAsLeft;
        /// Shows `snapshot` (the list, ListedNames, the table) with `spoken` as the count's
        /// spoken text; returns the model's generation after it.
        std::function<quint64(const ListSnapshot &snapshot, const QString &spoken)> showList;
        /// «Отменить» and «Вернуть» first offered to a step that changed a file right before
        /// (a capture, a merge): true when it took the step back or made it again.
        std::function<bool()> undoFileStep;
        std::function<bool()> redoFileStep;
        /// Whether such a step can be taken back, or made again.
        std::function<bool()> fileStepUndoable;
        std::function<bool()> fileStepRedoable;
    };

    /// The commands' keys work in the whole `window`.
    ListHistoryPart(WindowContext &context, Host host, QWidget *window);

    QAction *historySeparator = nullptr; ///< separator before the history's two items
    QAction *undoAction = nullptr; ///< "Отменить" (Ctrl+Z or F11, in the whole window)
    QAction *redoAction = nullptr; ///< "Вернуть" (Ctrl+Shift+Z, Ctrl+Y or Shift+F11, ditto)

    /// Runs `change`, a command that may change the list, as one step of the history named
    /// `command`; the step is recorded even when the command fails after a change stood. A
    /// command that succeeds is told to the screen reader in the words `spoken` gives for the
    /// list's new count.
    void changeList(const QString &command, const std::function<void()> &change,
                    QString (*spoken)(qsizetype count) = listCountSpoken);
    /// "Отменить" and "Вернуть": the list and ListedNames as they were before the last command
    /// that changed them, or as that command left them.
    void undoLastStep();
    void redoLastStep();
    /// «Отменить» and «Вернуть» are there while there is something to take back or make again.
    void updateHistoryActions();

private:
    void applyListMove(const ListHistory::Move &move, const QString &done);

    WindowContext &m_context;
    Host m_host;
    ListHistory m_listHistory;
};
