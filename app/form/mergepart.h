#pragma once

// «Объединить базы»: another base (a clan's, or any TreePad file) merged into the staff base
// in the path field, and «Перенести из staff-new.hjt», the capture file merged the same way,
// its moved items leaving it. Both read and compare off the window's thread, show the preview,
// and write only what the player accepts there; «Отменить» right after takes the merge back.

#include "merge/mergefiles.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QWidget;
class WindowContext;

class MergePart : public QObject
{
    Q_OBJECT
public:
    /// What the merge asks of the rest of the window.
    struct Host
    {
        std::function<QString()> basePath;       ///< the staff base in the path field
        std::function<QString()> capturePath;    ///< the capture file
        std::function<quint64()> listGeneration; ///< a merge is undone only while the list stays
        /// The staff base at `basePath` was written: the window takes it up now.
        std::function<void()> takeUpBase;
        /// The capture file was written: the window reads it again.
        std::function<void()> rereadCaptureFile;
    };

    /// The working folder at the time keeps the stored copies and the backups. `window` holds
    /// the commands' keys and is the parent of the preview.
    MergePart(WindowContext &context, Host host, QWidget *window);

    /// «Объединить базы» (Shift+F6, window-wide): a file dialog, then the merge.
    QAction *mergeAction = nullptr;
    /// «Перенести из staff-new.hjt»: the capture file merged, with no dialog.
    QAction *moveCapturesAction = nullptr;

    void mergeChosenBase();
    void moveCaptures();
    /// Reads both bases, works the merge out and opens the preview; the merge is written when
    /// the player accepts it there.
    void mergeFrom(const QString &otherPath, bool fromCaptureFile);

    /// The number (WindowContext::nextFileStep) of the merge «Отменить» can take back; 0 when
    /// none.
    quint64 undoableStep() const;
    /// «Отменить» right after a merge: the staff base (and the capture file) as they were.
    bool undoLastMerge();
    const QString &workingFolder() const { return m_workingFolder; }

signals:
    /// What «Отменить» can do changed.
    void historyChanged();
    /// The preview is open (for the tests and the screen-reader test: it is window-modal).
    void previewOpened(QWidget *preview);

private:
    void writeAccepted(const std::shared_ptr<const PreparedMerge> &prepared,
                       const QList<MergeChoice> &choices);

    struct LastMerge
    {
        MergeStep step;
        quint64 listGeneration = 0;
        quint64 fileStep = 0;
    };

    WindowContext &m_context;
    Host m_host;
    QWidget *m_window;
    QString m_workingFolder;
    bool m_busy = false;
    std::optional<LastMerge> m_lastMerge;
};
