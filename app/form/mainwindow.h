#pragma once

#include "app/form/capturepart.h"
#include "app/form/colourspart.h"
#include "app/form/itemlistpart.h"
#include "app/form/itemtablepart.h"
#include "app/form/listhistorypart.h"
#include "app/form/lorepart.h"
#include "app/form/mergepart.h"
#include "app/form/packetpart.h"
#include "app/form/quickslotspart.h"
#include "app/form/savedstatepart.h"
#include "app/form/searchpart.h"
#include "app/form/staffbasepart.h"
#include "app/form/windowaccess.h"
#include "app/form/windowcontext.h"

#include <QMainWindow>
#include <QStringView>

class QAction;
class QFrame;
class QLabel;
class QSplitter;
class UiServices;

/// The address of the program's community page: what a click on `communityLink` opens; the label
/// shows it without the "https://".
inline constexpr QStringView communityPageAddress = u"https://vk.com/tarnbook";

/// The program's one window. It makes the parts, each owning its controls and its slice of the
/// state, lays their controls out, binds the window-wide keys and runs the start-up and the
/// close. Handlers run from the event wiring through the context's guard; a handler that runs
/// another one calls it directly, so an error ends the whole chain and is reported once.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    /// How the start-up loads the staff base.
    enum class BaseLoadAtStart {
        /// Before the constructor returns: the window is whole from the start.
        Waited,
        /// On a worker thread, so that the window can be shown at once with the restored
        /// list. The table fills when the load is done; any handler run from the window
        /// before that first waits for the load (`guarded`). A missing file is told at once.
        InBackground,
    };

    /// `services` is not owned and must outlive the window; nullptr uses the real desktop.
    /// The constructor builds the form and then runs `startUp`, as the window's creation.
    explicit MainWindow(UiServices *services = nullptr,
                        BaseLoadAtStart baseLoad = BaseLoadAtStart::Waited,
                        QWidget *parent = nullptr);
    ~MainWindow() override;

    /// What the parts share: the services, the handlers' guard, the base and its index.
    WindowContext &context() const { return *m_context; }
    /// The item list, its menu and its history.
    ItemListPart &items() const { return *m_items; }
    /// The item table beside the list, and its menu.
    ItemTablePart &table() const { return *m_table; }
    /// The list's history: «Отменить» and «Вернуть».
    ListHistoryPart &history() const { return *m_history; }
    /// «В базу» and the capture file.
    CapturePart &capture() const { return *m_capture; }
    /// «Объединить базы» and «Перенести из staff-new.hjt».
    MergePart &merge() const { return *m_merge; }
    /// The command packets and the lore quotes.
    PacketPart &packets() const { return *m_packets; }
    /// The three quick slots.
    QuickSlotsPart &quickSlots() const { return *m_quickSlots; }
    /// The colours of the dark controls.
    ColoursPart &colours() const { return *m_colours; }
    /// The lore view and the slot label.
    LorePart &lore() const { return *m_lore; }
    /// The name search, the property search and the property filter.
    SearchPart &searches() const { return *m_searches; }
    /// The staff base: its path, load, watch and reload.
    StaffBasePart &staffBase() const { return *m_staffBase; }
    /// settings.ini, list.txt, the saves between closes and at the end of a session.
    SavedStatePart &savedState() const { return *m_savedState; }
    /// The accessible names, the tab order and the window-wide keys.
    WindowAccess &access() const { return *m_access; }

    /// True from the start of a background base load at start-up until the window has taken
    /// up its result.
    bool baseLoadPending() const;

    // ---- The window's own controls --------------------------------------------------------
    QFrame *listPanel = nullptr;       ///< the sunken panel: the list, the lore view, the filter
    QSplitter *loreSplitter = nullptr; ///< between the list and the lore view
    QLabel *communityLink = nullptr;   ///< the community page link
    /// "Язык", a hidden store with no widget: triggering it runs the keyboard-layout step.
    QAction *keyboardLayoutAction = nullptr;
    QAction *helpAction = nullptr; ///< "Справка" (F1, window-wide), in no menu

    /// The start-up, in its fixed order: the settings, the staff base, the saved list, the
    /// table, the quick slots' hints.
    void startUp();
    void openCommunityPage();
    /// "Справка": the keys and the help text in a window of their own (one at a time).
    void showHelp();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    /// The parts that own their controls, each given the context and what it asks of the rest
    /// of the window; their controls are made as the form is built.
    void createParts();
    void buildForm();
    /// The window tells, in its title and its cursor, that the base is still loading.
    void showBaseLoading(bool loading);
    /// After a reload: the table's cells from the new base, its current row kept, and the
    /// lore shown (if any) replaced only when its record changed.
    void showReloadedBase();
    /// From the end of the start-up: the saves between closes, watching the settings' controls.
    void startBackgroundSaves();

    WindowContext *m_context = nullptr;
    ItemListPart *m_items = nullptr;
    ItemTablePart *m_table = nullptr;
    ListHistoryPart *m_history = nullptr;
    CapturePart *m_capture = nullptr;
    MergePart *m_merge = nullptr;
    PacketPart *m_packets = nullptr;
    QuickSlotsPart *m_quickSlots = nullptr;
    ColoursPart *m_colours = nullptr;
    LorePart *m_lore = nullptr;
    SearchPart *m_searches = nullptr;
    StaffBasePart *m_staffBase = nullptr;
    SavedStatePart *m_savedState = nullptr;
    WindowAccess *m_access = nullptr;
    BaseLoadAtStart m_baseLoadAtStart = BaseLoadAtStart::Waited;
};
