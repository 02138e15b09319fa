#include "app/form/listhistorypart.h"

#include "app/desktop/uiservices.h"
#include "app/form/formcontrols.h"
#include "app/form/windowcontext.h"

#include <QAction>
#include <QWidget>

using namespace Qt::StringLiterals;

ListHistoryPart::ListHistoryPart(WindowContext &context, Host host, QWidget *window)
    : QObject(window), m_context(context), m_host(std::move(host))
{
    setObjectName(u"listHistoryPart"_s);
    historySeparator = menuSeparator(window, u"historySeparator"_s);
    // Ctrl+letter finds its Latin key only where a Latin layout is installed beside the
    // Russian one; F11 and Shift+F11 work with any layout.
    undoAction = menuAction(window, u"undoAction"_s, u"Отменить"_s);
    undoAction->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence(Qt::Key_F11)});
    redoAction = menuAction(window, u"redoAction"_s, u"Вернуть"_s);
    redoAction->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
                              QKeySequence(Qt::CTRL | Qt::Key_Y),
                              QKeySequence(Qt::SHIFT | Qt::Key_F11)});
    for (QAction *action : {undoAction, redoAction}) {
        action->setShortcutContext(Qt::WindowShortcut);
        action->setEnabled(false);
        window->addAction(action);
    }
    connect(undoAction, &QAction::triggered, this,
            [this] { m_context.guarded([this] { undoLastStep(); }); });
    connect(redoAction, &QAction::triggered, this,
            [this] { m_context.guarded([this] { redoLastStep(); }); });
}

void ListHistoryPart::changeList(const QString &command, const std::function<void()> &change,
                                 QString (*spoken)(qsizetype count))
{
    const ListSnapshot before = m_host.shownList();
    const auto record = [&] {
        const ListSnapshot after = m_host.listAsLeft();
        m_listHistory.record(before, after, command);
        updateHistoryActions();
        return after.list.size();
    };
    try {
        change();
    } catch (...) {
        record(); // what stood before the failure can be taken back too
        throw;
    }
    m_context.services().announce(spoken(record()));
}

void ListHistoryPart::undoLastStep()
{
    // A capture or a merge right before, with no change of the list since, is the last
    // change.
    if (m_host.undoFileStep())
        return;
    if (std::optional<ListHistory::Move> move = m_listHistory.undo(m_host.shownList()))
        applyListMove(*move, u"Отменено"_s);
    updateHistoryActions();
}

void ListHistoryPart::redoLastStep()
{
    // "Вернуть" right after "Отменить" took a capture back makes the capture again.
    if (m_host.redoFileStep())
        return;
    if (std::optional<ListHistory::Move> move = m_listHistory.redo(m_host.shownList()))
        applyListMove(*move, u"Возвращено"_s);
    updateHistoryActions();
}

void ListHistoryPart::applyListMove(const ListHistory::Move &move, const QString &done)
{
    const QString spoken = historyMoveSpoken(done, move.command, move.countBefore, move.countAfter);
    m_listHistory.moveShown(m_host.showList(move.snapshot, spoken));
    m_context.services().announce(spoken);
}

void ListHistoryPart::updateHistoryActions()
{
    undoAction->setEnabled(m_listHistory.canUndo() || m_host.fileStepUndoable());
    redoAction->setEnabled(m_listHistory.canRedo() || m_host.fileStepRedoable());
}
