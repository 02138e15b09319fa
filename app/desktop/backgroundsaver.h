#pragma once

// Saves between closes: settings.ini and list.txt are written shortly after they change, so a
// crash, a killed process or a lost session costs at most the last moment's work.

#include "state/saveplan.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

class ColourPicker;
class QAbstractItemModel;
class QComboBox;
class QLineEdit;
class QWidget;

/// What the saves between closes read and write: the window's saved state as it stands and
/// the close's own writes. Every member is needed.
struct SavedStateSource
{
    /// What settings.ini and list.txt hold after the start-up, as far as the window knows.
    std::function<WrittenState()> filesAsRead;
    /// settings.ini's lines for the settings as they stand.
    std::function<QStringList()> settingsLines;
    /// The list as list.txt would hold it now: its entries and their encoding.
    std::function<SavedList()> list;
    /// False while list.txt, unread at start, still stands: only the close replaces it.
    std::function<bool()> listFileMayBeReplaced;
    /// Writes settings.ini. Throws TarnError.
    std::function<void(const QStringList &lines)> writeSettings;
    /// Writes list.txt in the list's encoding. Throws TarnError.
    std::function<void(const QStringList &entries)> writeList;
    /// The error box, shown for the first failure of a run of them.
    std::function<void(const QString &message)> showError;
};

/// Whose changes the saves between closes follow. Null pointers are left out.
struct SavedStateWatch
{
    /// The window: its moves and resizes change the saved bounds. It is the saver's parent.
    QWidget *window = nullptr;
    /// The item list's model, which every command that changes the list goes through.
    const QAbstractItemModel *listModel = nullptr;
    /// The settings the player types or picks: their text changes.
    QList<QLineEdit *> lineEdits;
    QList<QComboBox *> comboBoxes;
    /// The colour settings.
    QList<ColourPicker *> colourPickers;
};

/// Watches the item list and the settings (base path, prefix, exchange operation, colours,
/// window bounds) for changes. The first change starts a single-shot timer; the changes that
/// follow until it fires are written with it, by the same writes as the close, each file only
/// when its text changed. A change is therefore on disk at most `delay` after it happened,
/// however long a burst of changes goes on, and never written inside the click that made it.
class BackgroundSaver : public QObject
{
    Q_OBJECT
public:
    static constexpr int delayMs = 500;

    /// Made after the start-up, whose restoring is what the files already hold
    /// (`source.filesAsRead`); a child of `watch.window`.
    BackgroundSaver(SavedStateSource source, const SavedStateWatch &watch);

    /// The window closed and wrote its files itself: a pending save is dropped.
    void stop() { m_timer.stop(); }
    /// Whether a save is waiting for its timer.
    bool pending() const { return m_timer.isActive(); }
    /// The timer's work at once: writes what changed since the last save.
    void saveNow();

signals:
    /// After every background save that had something to write, with what it did; `failed`
    /// when a write failed (its box is shown only for the first of a run of failures).
    void saved(const BackgroundSavePlan &plan, bool failed);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void changed();

    SavedStateSource m_source;
    QWidget *m_window;
    QTimer m_timer;
    WrittenState m_written;
    BackgroundSaveFailures m_failures;
    bool m_saving = false;
};
