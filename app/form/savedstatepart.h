#pragma once

// The saved state: settings.ini and list.txt read at start, written shortly after every change
// (the background saver), at the close and at the end of a session; and the window's outer
// bounds as settings.ini keeps them.

#include "state/saveplan.h"
#include "state/settings.h"
#include "text/textfile.h"

#include <QObject>
#include <QStringList>

#include <functional>

class BackgroundSaver;
class WindowContext;
struct SavedStateWatch;

class SavedStatePart : public QObject
{
    Q_OBJECT
public:
    /// What the saved state asks of the rest of the window.
    struct Host
    {
        /// The settings the parts' controls hold: the base path, the prefix, the exchange
        /// operation, the colours.
        std::function<void(SettingsRecord &record)> readControls;
        /// Gives the parts' controls the fields settings.ini held up to its first bad line.
        std::function<void(const SettingsRead &read)> applyToControls;
        /// The item list as it stands, and the encoding its file was read in.
        std::function<SavedList()> list;
        /// list.txt becomes the item list and, unchanged, ListedNames.
        std::function<void(const QString &path)> showListFile;
    };

    /// `window` is the window whose bounds are saved and restored.
    SavedStatePart(WindowContext &context, Host host, QWidget *window);

    TextEncoding settingsEncoding = TextEncoding::Ansi; ///< encoding settings.ini was read in

    /// settings.ini's fields applied to the window, up to its first bad line, which is then
    /// reported. Nothing when there is no settings.ini.
    void restoreSettings();
    /// list.txt becomes the item list; an unreadable list.txt is reported and kept from being
    /// replaced unasked.
    void restoreList();

    /// settings.ini's lines for the window as it stands: its controls and outer bounds.
    QStringList savedSettingsLines() const;
    /// Writes `lines` to settings.ini. Throws TarnError "Cannot create file ...".
    void writeSettingsFile(const QStringList &lines);
    /// Writes `entries` to list.txt in the list's remembered encoding. Throws TarnError.
    void writeListFile(const QStringList &entries);
    /// False while list.txt, unread at start, still stands in the folder: only the close
    /// replaces it, and only after asking.
    bool listFileMayBeReplaced() const;
    /// What settings.ini and list.txt hold after the start-up, as far as the window knows.
    WrittenState filesAsRead() const;

    /// From the end of the start-up: the saves between closes, watching `watch`.
    void startBackgroundSaves(const SavedStateWatch &watch);
    /// The close's writes without its questions or boxes, for the end of a session or a
    /// signal: settings.ini, then list.txt unless it is held back. Returns the messages of
    /// the writes that failed.
    QStringList saveForShutdown();
    /// The close's writes. Returns false to keep the window open (the player chose to stay).
    bool closeWithSaves();
    /// The window closes: no save after this one.
    void stopBackgroundSaves();

private:
    WindowContext &m_context;
    Host m_host;
    QWidget *m_window;
    /// list.txt stood in the folder at start but could not be read: closing must not replace
    /// it unasked.
    bool m_listFileUnread = false;
    /// Writes settings.ini and list.txt shortly after they change.
    BackgroundSaver *m_backgroundSaver = nullptr;
};
