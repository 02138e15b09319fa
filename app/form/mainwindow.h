#pragma once

#include "app/form/capturepart.h"
#include "app/form/colourspart.h"
#include "app/form/lorepart.h"
#include "app/form/mergepart.h"
#include "app/form/packetpart.h"
#include "app/form/quickslotspart.h"
#include "app/form/searchpart.h"
#include "app/form/staffbasepart.h"
#include "app/form/windowcontext.h"
#include "base/capturefile.h"
#include "base/combinedbase.h"
#include "base/itemindex.h"
#include "base/search.h"
#include "base/staffbase.h"
#include "list/listhistory.h"
#include "list/liststate.h"
#include "list/outcomewords.h"
#include "state/saveplan.h"
#include "text/textfile.h"

#include <QHash>
#include <QKeySequence>
#include <QMainWindow>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <memory>
#include <optional>

class BackgroundSaver;
class ColourPicker;
class CopyBuffer;
class ItemIndexModel;
class ItemListWidget;
class ItemTableWidget;
class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPainter;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class SearchComboBox;
class StatusLabel;
class UiServices;

/// The address of the program's community page: what a click on `communityLink` opens; the label
/// shows it without the "https://".
inline constexpr QStringView communityPageAddress = u"https://vk.com/tarnbook";

/// The program's one window. Every control is a public member under its form name (also its
/// objectName); every handler is a public method without the sender. Handlers run from the
/// event wiring through `guarded`; a handler that runs another one (the programmatic clicks
/// below) calls it directly, so an error ends the whole chain and is reported once.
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
    /// True from the start of a background base load at start-up until the window has taken
    /// up its result.
    bool baseLoadPending() const;

    // ---- Controls -------------------------------------------------------------------------
    QPushButton *addButton = nullptr;     ///< "Добавить"
    QPushButton *replaceButton = nullptr; ///< "Заменить"
    QPushButton *clearButton = nullptr;   ///< "Очистить"
    StatusLabel *countLabel = nullptr;    ///< the entry count, "0 предметов"
    QLabel *communityLink = nullptr;      ///< the community page link
    QCheckBox *autoSortCheck = nullptr;   ///< "АвтоСорт"
    QFrame *listPanel = nullptr;
    ItemListWidget *itemList = nullptr; ///< the item list (ExtendedSelection, never widget-sorted)
    QSplitter *loreSplitter = nullptr;
    ItemTableWidget *itemTable = nullptr; ///< the item table, 4 columns, column 3 the ratings
    // ---- Hidden stores: no widgets, so never shown, focused or in the accessibility tree ----
    /// "Язык": triggering it runs the keyboard-layout step (`switchKeyboardLayout`).
    QAction *keyboardLayoutAction = nullptr;

    /// The item list's context menu: copyAction, copyAllAction, pasteAction, cutAction, listMenuSeparator1 (separator), deleteAction, selectAllAction, sortListAction, listMenuSeparator2
    /// (separator), saveListAction, loadListAction, then historySeparator (separator), undoAction, redoAction, compareAction, captureAction. Shortcuts
    /// work only while `itemList` has the focus, but for those after historySeparator, which work in the
    /// whole window.
    QMenu *listMenu = nullptr;
    QAction *copyAction = nullptr;         ///< "Копировать" (Ctrl+C)
    QAction *copyAllAction = nullptr;      ///< "Копировать все"
    QAction *pasteAction = nullptr;        ///< "Вставить" (Ctrl+V), as "Добавить"
    QAction *cutAction = nullptr;          ///< "Вырезать" (Ctrl+X)
    QAction *listMenuSeparator1 = nullptr; ///< separator
    QAction *deleteAction = nullptr;       ///< "Удалить" (Del)
    QAction *selectAllAction = nullptr;    ///< "Выделить все" (Ctrl+A)
    QAction *sortListAction = nullptr; ///< "Сортировать" (Ctrl+S): the list's sorted mode
    QAction *listMenuSeparator2 = nullptr; ///< separator
    QAction *saveListAction = nullptr;     ///< "Сохранить список"
    QAction *loadListAction = nullptr;     ///< "Загрузить список"
    QAction *historySeparator = nullptr;   ///< separator before the history's two items
    QAction *undoAction = nullptr; ///< "Отменить" (Ctrl+Z or F11, in the whole window)
    QAction *redoAction = nullptr; ///< "Вернуть" (Ctrl+Shift+Z, Ctrl+Y or Shift+F11, ditto)
    QAction *compareAction = nullptr; ///< "Сравнить" (Shift+F3, window-wide): two selected items
    QAction *helpAction = nullptr; ///< "Справка" (F1, window-wide), in no menu
    /// The item table's context menu: sortByLevelAction, copyRowAction, deleteRowAction. Shortcuts work only while `itemTable`
    /// has the focus.
    QMenu *tableMenu = nullptr;
    QAction *sortByLevelAction = nullptr; ///< "Сортировка" (Ctrl+S): by level, the list follows
    QAction *copyRowAction = nullptr;   ///< "Копировать" (Ctrl+C): the row's entry
    QAction *deleteRowAction = nullptr; ///< "Удалить" (Del): as the list's "Удалить"

    // ---- Shared state ---------------------------------------------------------------------
    TextEncoding listEncoding = TextEncoding::Ansi;     ///< encoding the item list was read in
    TextEncoding settingsEncoding = TextEncoding::Ansi; ///< encoding settings.ini was read in
    /// The paste buffer: the clipboard text's lines, cut only at CR LF, LF and CR; the parser
    /// leaves them trimmed. A plain store, not a text document, which would also break lines
    /// at U+2028 and U+2029 and lay out every pasted character.
    QStringList pasteLines;

    /// ListedNames, the plain names of the captured entries. The list's model keeps them beside
    /// the entries, so that every change of them counts as a change of the list.
    const QStringList &listedNames() const;
    void setListedNames(const QStringList &names);

    /// Replaces the list and ListedNames by a list file's lines and shows the list; the list
    /// as shown. Throws TarnError "Cannot open file ..." before changing anything.
    ListState showListFile(const QString &path);

    // ---- Programmatic clicks: run the clicked control's handler at once ---------------------
    void clickKeyboardLayout() { switchKeyboardLayout(); }
    void clickSortByLevel() { sortTableByLevel(); }
    void clickItemList() { itemListClicked(); }
    /// Sets the item table's current row as a click on it would: when `row` differs from the
    /// current row, the row moves and `itemTableClicked` runs; the same row does nothing.
    /// Rebuilding or resizing the table in code runs no handler. True when the click ran.
    bool setItemTableRowFromCode(int row);

    // ---- The three file dialogs; each gives the chosen path, or empty when cancelled --------
    QString runSaveDialog1(); ///< save the list (asks before overwriting)
    QString runOpenDialog2(); ///< load a list (file must exist)

    // ---- Saved state: the close's writes, also made by the saves between closes ------------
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
    /// The close's writes without its questions or boxes, for the end of a session or a
    /// signal: settings.ini, then list.txt unless it is held back. Returns the messages of
    /// the writes that failed.
    QStringList saveForShutdown();

    // ---- Handlers: the window, its keyboard layout, the staff base, colours ----------------
    void startUp();
    /// Runs the shutdown. Returns false to keep the window open (the user chose to stay).
    /// An error escaping it is shown and also keeps the window open.
    bool closeWithSaves();
    void SwitchKeyboardLayout();
    void switchKeyboardLayout();
    void openCommunityPage();

    // ---- Handlers: the item list and the item table ----------------------------------------
    /// The paste buffer `pasteLines` parsed into `list` and ListedNames: the buffer keeps the
    /// trimmed lines and `countLabel` the count. The caller shows the list.
    void ParsePastedLines(ListState &list);
    /// `countLabel` shows the list's count, "N предметов" whatever N is, and tells it to a screen
    /// reader in the form that fits the number.
    void showListCount(qsizetype count);
    /// The item table rebuilt from `entries` (the list as the caller holds it) and ItemIndex.
    void RebuildItemTable(const QStringList &entries);
    /// The item table rebuilt from the list as it is shown.
    void RebuildItemTable();
    void addFromClipboard();
    void replaceFromClipboard();
    void clearList();
    void copySelection();
    void copyAll();
    void cutSelection();
    void deleteSelection();
    void selectWholeList();
    void sortListByName();
    void saveList();
    void loadListFromFile();
    void sortTableByLevel();
    void copyTableEntry();
    void itemTableClicked();
    /// "Отменить" and "Вернуть": the list and ListedNames as they were before the last command
    /// that changed them, or as that command left them.
    void undoLastStep();
    void redoLastStep();
    /// "Сравнить": the two selected entries' items side by side; nothing unless exactly two
    /// entries are selected.
    void compareSelected();
    /// "Справка": the keys and the help text in a window of their own (one at a time).
    void showHelp();
    /// Paints one cell of the item table, `Rect` being the cell rectangle: the table's
    /// ordinary drawing through `drawOrdinary`, then the cell's own painting over it; a cell
    /// whose own painting covers all of it skips the ordinary drawing. Runs inside painting,
    /// where no error box can be shown: an error leaves the ordinary drawing.
    void drawItemTableCell(QPainter *painter, int ACol, int ARow, const QRect &Rect,
                           const std::function<void()> &drawOrdinary);

    // ---- Handlers: the item chosen ---------------------------------------------------------
    void itemListClicked();
    void ShowItemLore();

    /// A window-wide key: a main button's command, or the focus to a search field.
    struct WindowKey
    {
        QWidget *control;
        QKeySequence key;
    };
    /// The window-wide keys, none of them one that a context menu binds to its own control.
    QList<WindowKey> windowKeys() const;
    /// The help window's list of the keys, made from the keys that are bound.
    QStringList keysHelp() const;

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
    void buildMenus();
    void wireEvents();
    /// Runs `handler` for every click on `button`, through the guard.
    void onClick(QPushButton *button, void (MainWindow::*handler)());

    WindowContext *m_context = nullptr;
    CapturePart *m_capture = nullptr;
    MergePart *m_merge = nullptr;
    PacketPart *m_packets = nullptr;
    QuickSlotsPart *m_quickSlots = nullptr;
    ColoursPart *m_colours = nullptr;
    LorePart *m_lore = nullptr;
    SearchPart *m_searches = nullptr;
    StaffBasePart *m_staffBase = nullptr;

    // ---- Screen reader and keyboard (mainwindowaccess.cpp) ----
    void makeAccessible();
    void nameControls();
    void setKeyboardOrder();
    void bindWindowKeys();
    void bindContextMenuKeys();
    /// Gives `control` its accessible name and a description made of its hint (when the hint
    /// says more than the name), `more`, and its window-wide key.
    void speak(QWidget *control, const QString &name, const QString &more = {},
               bool hintSaysMore = false);
    void describe(QWidget *control);
    /// Enter on a button, Enter or Space on the link, a changed hint; true when taken.
    bool accessibilityEvent(QObject *watched, QEvent *event);
    struct SpokenMore
    {
        QString more;
        bool hintSaysMore = false;
    };
    QHash<const QWidget *, SpokenMore> m_spoken;

    // ---- The list's history (mainwindowlist.cpp) ----
    /// Runs `change`, a command that may change the list, as one step of the history named
    /// `command`; the step is recorded even when the command fails after a change stood. A
    /// command that succeeds is told to the screen reader in the words `spoken` gives for the
    /// list's new count.
    void changeList(const QString &command, const std::function<void()> &change,
                    QString (*spoken)(qsizetype count) = listCountSpoken);
    void applyListMove(const ListHistory::Move &move, const QString &done);
    void updateHistoryActions();
    ListSnapshot listSnapshot() const;
    ListHistory m_listHistory;

    // ---- Lore view and searches (mainwindowlore.cpp) ----
    /// A name or property search's result becomes the list and ListedNames.
    void showSearchResult(const QStringList &names, bool sortList);
    /// The property filter's result becomes the list; ListedNames stay.
    void showFilteredList(const QStringList &names);

    BaseLoadAtStart m_baseLoadAtStart = BaseLoadAtStart::Waited;

    // ---- Saved state (mainwindowstate.cpp) ----
    /// list.txt stood in the folder at start but could not be read: closing must not replace
    /// it unasked.
    bool m_listFileUnread = false;
    /// From the end of the start-up: the saves between closes, handed what they read, write
    /// and watch.
    void startBackgroundSaves();
    /// Writes settings.ini and list.txt shortly after they change (app/desktop/backgroundsaver.cpp).
    BackgroundSaver *m_backgroundSaver = nullptr;
};
