#pragma once

// The item list: «Добавить», «Заменить», «Очистить» and the count above it, «АвтоСорт», and its
// context menu with the list's commands. Every command that changes the list is a step of the
// list's history (ListHistoryPart), and the item table beside it follows every change. The
// list's entries, ListedNames, the paste buffer and the list file's encoding live here.

#include "list/listhistory.h"
#include "list/liststate.h"
#include "list/outcomewords.h"
#include "text/textfile.h"

#include <QObject>
#include <QStringList>

#include <functional>

class FormPlacer;
class ItemListWidget;
class ItemTablePart;
class ListHistoryPart;
class QAction;
class QCheckBox;
class QMenu;
class QPushButton;
class StatusLabel;
class WindowContext;

class ItemListPart : public QObject
{
    Q_OBJECT
public:
    /// What the list asks of the rest of the window.
    struct Host
    {
        /// The lore view shows the record of the item `key`.
        std::function<void(const QString &key)> showItem;
        /// The two items side by side in a window of their own.
        std::function<void(const QString &leftKey, const QString &rightKey)> compareItems;
    };

    /// `table` is the item table beside the list, which the list's commands keep in step;
    /// `history` the list's history, which records them. `window` holds the comparison's
    /// window-wide key.
    ItemListPart(WindowContext &context, ItemTablePart &table, ListHistoryPart &history, Host host,
                 QWidget *window);

    /// «Добавить», «Заменить», «Очистить» and the count, the top row.
    void buildTopRow(const FormPlacer &placer);
    /// The item list, in `parent` (the splitter in the list panel).
    ItemListWidget *buildList(QWidget *parent);
    /// «АвтоСорт», right of the quick slots.
    void buildAutoSort(const FormPlacer &placer);
    /// The list's context menu; `fileCommands` («В базу» and the merge's) end it.
    void buildMenus(const QList<QAction *> &fileCommands);

    // ---- Controls -------------------------------------------------------------------------
    QPushButton *addButton = nullptr;     ///< "Добавить"
    QPushButton *replaceButton = nullptr; ///< "Заменить"
    QPushButton *clearButton = nullptr;   ///< "Очистить"
    StatusLabel *countLabel = nullptr;    ///< the entry count, "0 предметов"
    QCheckBox *autoSortCheck = nullptr;   ///< "АвтоСорт"
    ItemListWidget *itemList = nullptr; ///< the item list (ExtendedSelection, never widget-sorted)

    /// The item list's context menu: copyAction, copyAllAction, pasteAction, cutAction,
    /// listMenuSeparator1, deleteAction, selectAllAction, sortListAction, listMenuSeparator2,
    /// saveListAction, loadListAction, then historySeparator, undoAction, redoAction,
    /// compareAction and the file commands. Shortcuts work only while `itemList` has the
    /// focus, but for those after historySeparator, which work in the whole window.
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
    QAction *compareAction = nullptr; ///< "Сравнить" (Shift+F3, window-wide): two selected items

    // ---- State ----------------------------------------------------------------------------
    TextEncoding listEncoding = TextEncoding::Ansi; ///< encoding the item list was read in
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
    /// A name or property search's result becomes the list and ListedNames.
    void showSearchResult(const QStringList &names, bool sortList);
    /// The property filter's result becomes the list; ListedNames stay.
    void showFilteredList(const QStringList &names);

    /// The paste buffer `pasteLines` parsed into `list` and ListedNames: the buffer keeps the
    /// trimmed lines and `countLabel` the count. The caller shows the list.
    void ParsePastedLines(ListState &list);
    /// `countLabel` shows the list's count, "N предметов" whatever N is, and tells it to a screen
    /// reader in the form that fits the number.
    void showListCount(qsizetype count);

    /// The list as shown, with ListedNames and the model's generation; the list as a command
    /// left it, read from the model alone; and a snapshot of the history shown again, the
    /// count told in `spoken`, returning the model's generation after it.
    ListSnapshot shownList() const;
    ListSnapshot listAsLeft() const;
    quint64 showList(const ListSnapshot &snapshot, const QString &spoken);

    // ---- Handlers -------------------------------------------------------------------------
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
    /// The focused entry's item in the lore view, the table on its row.
    void ShowItemLore();
    /// A table row chosen: the list's focus goes to its entry, whose lore is shown.
    void followTableEntry(const QString &entry);
    /// "Сравнить": the two selected entries' items side by side; nothing unless exactly two
    /// entries are selected.
    void compareSelected();

    /// The list files' dialogs; each gives the chosen path, or empty when cancelled.
    QString runSaveListDialog(); ///< asks before overwriting
    QString runLoadListDialog(); ///< the file must exist

private:
    void wireEvents();

    WindowContext &m_context;
    ItemTablePart &m_table;
    ListHistoryPart &m_history;
    Host m_host;
    QWidget *m_window;
};
