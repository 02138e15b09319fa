/*
 * Runs the window's two merge commands. Each reads and compares the staff base with the other file
 * under a progress dialog, then opens a preview and returns; nothing is written until the player
 * accepts that preview. `m_busy` keeps a second read or write from starting while one is running.
 * `m_lastMerge` records the last write that changed the base, so `undoLastMerge` can take it back
 * while the list generation stays the same. The `Host` callbacks give the paths and let the window
 * take up a rewritten base or capture file.
 */
#include "app/form/mergepart.h"

#include "app/desktop/uiservices.h"
#include "app/desktop/workprogress.h"
#include "app/form/windowcontext.h"
#include "app/widgets/mergepreview.h"
#include "app/widgets/windowcommand.h"
#include "merge/mergewords.h"
#include "text/error.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QWidget>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Offers .hjt files first and any file second.
const QString otherBaseFilter = u"hjt treepad (*.hjt);;all files (*.*)"_s;

/// Clears a flag when it goes, however the work it guards ends.
class BusyFlag
{
public:
    // Sets the flag when built and clears it in the destructor, so a `TarnError` thrown out of the
    // guarded work still leaves `m_busy` false. Copying is deleted so that only one object ever
    // clears the flag.
    explicit BusyFlag(bool &flag) : m_flag(flag) { m_flag = true; }
    ~BusyFlag() { m_flag = false; }
    BusyFlag(const BusyFlag &) = delete;
    BusyFlag &operator=(const BusyFlag &) = delete;

private:
    bool &m_flag;
};

} // namespace

MergePart::MergePart(WindowContext &context, Host host, QWidget *window)
    : QObject(window), m_context(context), m_host(std::move(host)), m_window(window),
      m_workingFolder(QDir::currentPath())
{
    setObjectName(u"mergePart"_s);
    // Shift+F6: the F-keys beside it take the clipboard (F2, Shift+F2) and compare (Shift+F3);
    // F6 alone moves between panes in many programs and stays free.
    mergeAction = windowCommand(
        this, u"mergeAction"_s, u"Объединить базы"_s, QKeySequence(Qt::SHIFT | Qt::Key_F6),
        u"Объединить базы: другая база стафа в вашу, с просмотром перед записью"_s);
    moveCapturesAction = new QAction(u"Перенести из staff-new.hjt"_s, this);
    moveCapturesAction->setObjectName(u"moveCapturesAction"_s);
    moveCapturesAction->setStatusTip(
        u"Перенести предметы из staff-new.hjt в базу стафа, с просмотром перед записью"_s);
    moveCapturesAction->setToolTip(moveCapturesAction->statusTip());
    moveCapturesAction->setWhatsThis(moveCapturesAction->statusTip());
    // Only `mergeAction` is added to the window, which makes Shift+F6 work anywhere in it. Both
    // actions run through `guarded`, so a thrown `TarnError` is reported and does not escape the
    // signal.
    window->addAction(mergeAction);
    connect(mergeAction, &QAction::triggered, this,
            [this] { m_context.guarded([this] { mergeChosenBase(); }); });
    connect(moveCapturesAction, &QAction::triggered, this,
            [this] { m_context.guarded([this] { moveCaptures(); }); });
}

void MergePart::mergeChosenBase()
{
    if (m_busy)
        return;
    const QString chosen = m_context.services().openFileName(u"Объединить базы: другая база"_s,
                                                             otherBaseFilter);
    // An empty name means no file was chosen, and the command ends without a merge.
    if (!chosen.isEmpty())
        mergeFrom(chosen, false);
}

void MergePart::moveCaptures()
{
    if (m_busy)
        return;
    mergeFrom(m_host.capturePath(), true);
}

void MergePart::mergeFrom(const QString &otherPath, bool fromCaptureFile)
{
    // Checked again here because `mergeFrom` is public and can be called directly.
    if (m_busy)
        return;
    const BusyFlag busy(m_busy);
    const QString basePath = m_host.basePath();
    if (basePath.trimmed().isEmpty())
        throw TarnError(u"Объединить базы: не выбрана база стафа, в которую объединять."_s);
    // A missing file is refused up front only for the capture file. A chosen file is left to
    // `prepareMerge`.
    if (fromCaptureFile && !QFileInfo::exists(otherPath))
        throw TarnError(u"Перенести из staff-new.hjt: файла %1 нет, переносить нечего."_s.arg(
            QDir::toNativeSeparators(otherPath)));

    // The `writingFiles` token lives only in this inner block, so it is released once the read
    // ends and is not held while the preview waits for the player.
    std::optional<PreparedMerge> prepared;
    {
        // The player's other commands wait for the read, as for a write.
        const std::shared_ptr<void> reading = m_context.writingFiles();
        prepared = runWithProgress<PreparedMerge>(
            m_window, m_context.services(), u"Объединение баз: чтение и сравнение баз…"_s, true,
            [&](const StopToken &stop) {
                return prepareMerge(basePath, otherPath, m_workingFolder, fromCaptureFile, stop);
            });
    }
    // An empty result is announced as a cancellation. `BusyFlag` still clears `m_busy` on this
    // return.
    if (!prepared) {
        m_context.services().announce(u"Объединение баз отменено"_s);
        return;
    }
    if (!prepared->plan.refusal.isEmpty())
        throw TarnError(u"Объединить базы: "_s + prepared->plan.refusal);

    // The shared copy keeps the prepared merge alive for the accept handler after this method
    // returns and `prepared` is gone.
    auto shared = std::make_shared<const PreparedMerge>(*prepared);
    auto *preview = new MergePreview(shared->plan, basePath, otherPath, m_window);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    connect(preview, &QDialog::accepted, this, [this, preview, shared] {
        const QList<MergeChoice> choices = preview->choices();
        m_context.guarded([&] { writeAccepted(shared, choices); });
    });
    connect(preview, &QDialog::rejected, this, [this] {
        m_context.services().announce(u"Объединение баз отменено, ничего не записано"_s);
    });
    // `open()` returns at once, so `m_busy` is already false while the preview is up;
    // `writeAccepted` sets it again for the write.
    preview->open();
    emit previewOpened(preview);
}

void MergePart::writeAccepted(const std::shared_ptr<const PreparedMerge> &prepared,
                              const QList<MergeChoice> &choices)
{
    // If a read or write is still running, the accept is dropped without a write or a message.
    if (m_busy)
        return;
    const BusyFlag busy(m_busy);
    const std::shared_ptr<void> writing = m_context.writingFiles();
    const std::optional<MergeStep> step = runWithProgress<MergeStep>(
        m_window, m_context.services(), u"Объединение баз: запись…"_s, false,
        [&](const StopToken &) { return writeMerge(*prepared, choices, m_workingFolder); });
    if (!step)
        return;
    // Undo is recorded only for a write that changed the base. It is tagged with the current list
    // generation and a new file step number.
    if (step->baseAfter != step->baseBefore) {
        m_lastMerge = LastMerge{*step, m_host.listGeneration(), m_context.nextFileStep()};
        emit historyChanged();
        m_host.takeUpBase();
    }
    if (!step->capturePath.isEmpty())
        m_host.rereadCaptureFile();
    m_context.services().announce(mergeSummary(step->result));
}

quint64 MergePart::undoableStep() const
{
    // Example: a merge recorded at list generation 4 gives its file step; once the list has moved
    // to generation 5, this gives 0.
    return m_lastMerge && m_lastMerge->listGeneration == m_host.listGeneration()
        ? m_lastMerge->fileStep
        : 0;
}

bool MergePart::undoLastMerge()
{
    // A stale record is dropped here, so `undoLastMerge` never looks at it again.
    if (undoableStep() == 0) {
        m_lastMerge.reset();
        return false;
    }
    const MergeStep step = m_lastMerge->step;
    // Taken back or not, the merge is no longer the last step: a failure is told once.
    m_lastMerge.reset();
    emit historyChanged();
    // If `undoMerge` throws, the take-up, the reread and the announcement below are skipped, and
    // the error goes to the caller.
    undoMerge(step, m_workingFolder);
    m_host.takeUpBase();
    if (!step.capturePath.isEmpty())
        m_host.rereadCaptureFile();
    m_context.services().announce(u"Отменено: объединение баз, база стафа как была до него"_s);
    return true;
}
