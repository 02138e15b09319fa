// The form of the main window: every control with its place, anchors, texts, hints, fonts and
// colours at the designed 892 x 395 client area, the two context menus and the help text.

#include "app/form/mainwindow.h"

#include "app/form/formcontrols.h"

#include "app/models/itemindexmodel.h"
#include "app/widgets/anchorlayout.h"
#include "app/widgets/colourpicker.h"
#include "app/widgets/copybuffer.h"
#include "app/widgets/fittinglabel.h"
#include "app/widgets/fonts.h"
#include "app/widgets/itemlistwidget.h"
#include "app/widgets/itemtablewidget.h"
#include "app/widgets/searchcombobox.h"
#include "app/widgets/slotpictures.h"
#include "packets/packets.h"
#include "state/colournames.h"

#include <QAction>
#include <QCheckBox>
#include <QCompleter>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

using A = AnchorLayout::Anchor;
constexpr AnchorLayout::Anchors leftBottom = {A::Left, A::Bottom};
constexpr AnchorLayout::Anchors rightBottom = {A::Right, A::Bottom};

constexpr QSize designClientSize(892, 395);
constexpr QRgb navy = 0x000080;
constexpr QRgb silver = 0xC0C0C0;
constexpr QRgb red = 0xFF0000;

} // namespace

namespace {} // namespace

void MainWindow::buildForm()
{
    setObjectName(u"mainWindow"_s);
    setWindowTitle(u"Велигор лор - Tarnbook by Ольвен v 2.4"_s);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    addWineTahoma();
    setFont(sansFont(12));

    auto *client = new QWidget(this);
    client->setObjectName(u"clientArea"_s);
    setCentralWidget(client);
    auto *layout = new AnchorLayout(designClientSize, client);
    auto place = [layout](QWidget *widget, int x, int y, int w, int h,
                          AnchorLayout::Anchors anchors = {A::Left, A::Top}) {
        layout->addAnchored(widget, QRect(x, y, w, h), anchors);
    };
    auto placeText = [layout](QWidget *widget, int x, int y, int w, int h,
                              AnchorLayout::Anchors anchors = {A::Left, A::Top},
                              int maxWidth = QWIDGETSIZE_MAX) {
        layout->addFittingText(widget, QRect(x, y, w, h), anchors, maxWidth);
    };

    // Top row.
    addButton = pushButton(client, u"addButton"_s, u"Добавить"_s);
    addButton->setToolTip(u"Добавляем в список предметы из буфера (копируем сперва из мада)"_s);
    addButton->setFont(sansFont(12, true));
    place(addButton, 7, 8, 73, 25);
    replaceButton = pushButton(client, u"replaceButton"_s, u"Заменить"_s);
    replaceButton->setToolTip(
        u"Заменяем предметы в списке на те что в буфере (копируем сперва из мада)"_s);
    place(replaceButton, 86, 8, 64, 25);
    clearButton = pushButton(client, u"clearButton"_s, u"Очистить"_s);
    place(clearButton, 155, 8, 69, 25);
    countLabel = named(new StatusLabel(u"0 предметов"_s, QString(), QString(), client),
                       u"countLabel"_s);
    countLabel->setFont(sansFont(13));
    setTextColour(countLabel, navy);
    // It may widen up to the name search, and must hold «100000 предметов».
    placeText(countLabel, 236, 16, 74, 16, {A::Left, A::Top}, 344 - 4 - 236);
    m_searches->buildSearchFields(FormPlacer(client, layout));

    // The item table and the panel with the list, the lore view and the filter.
    itemTable = named(new ItemTableWidget(1, client), u"itemTable"_s);
    itemTable->horizontalHeader()->hide();
    itemTable->verticalHeader()->hide();
    itemTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    itemTable->verticalHeader()->setDefaultSectionSize(24);
    itemTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    itemTable->setSelectionMode(QAbstractItemView::SingleSelection);
    itemTable->setFont(sansFont(12));
    itemTable->setWordWrap(false);
    const int gridColumnWidths[] = {152, 24, 27, 24};
    for (int column = 0; column < 4; ++column)
        itemTable->setColumnWidth(column, gridColumnWidths[column]);
    setColours(itemTable, palette().color(QPalette::Button), Qt::black);
    place(itemTable, 651, 12, 231, 290, {A::Top, A::Right, A::Bottom});

    listPanel = named(new QFrame(client), u"listPanel"_s);
    listPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    listPanel->setLineWidth(1);
    place(listPanel, 8, 39, 639, 263, {A::Left, A::Top, A::Right, A::Bottom});
    auto *panelLayout = new QVBoxLayout(listPanel);
    panelLayout->setContentsMargins(1, 1, 1, 1);
    panelLayout->setSpacing(0);
    loreSplitter = named(new QSplitter(Qt::Horizontal, listPanel), u"loreSplitter"_s);
    loreSplitter->setChildrenCollapsible(false);
    loreSplitter->setHandleWidth(3);
    itemList = named(new ItemListWidget(loreSplitter), u"itemList"_s);
    itemList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    itemList->setFont(fixedFont(13));
    itemList->setMinimumWidth(30);
    setColours(itemList, Qt::black, QColor(silver));
    QPlainTextEdit *loreView = m_lore->buildView(loreSplitter);
    loreSplitter->addWidget(itemList);
    loreSplitter->addWidget(loreView);
    loreSplitter->setStretchFactor(0, 0);
    loreSplitter->setStretchFactor(1, 1);
    loreSplitter->setSizes({211, 639 - 2 - 211 - 3});
    panelLayout->addWidget(loreSplitter, 1);
    panelLayout->addWidget(m_searches->buildFilterBox(listPanel));

    // Packet rows, bottom left.
    const FormPlacer placer(client, layout);
    m_packets->buildPacketRow(placer);
    m_lore->buildSlotLabel(placer);
    m_packets->buildExchangeRow(placer);
    m_staffBase->build(placer);

    // Lore quote buttons, bottom right.
    m_packets->buildQuoteButtons(placer);

    // Quick slots: the load row above the save row.
    m_quickSlots->build(placer);

    autoSortCheck = named(new QCheckBox(u"АвтоСорт"_s, client), u"autoSortCheck"_s);
    autoSortCheck->setChecked(true);
    placeText(autoSortCheck, 806, 314, 78, 17, rightBottom);
    // The link shows the address without its scheme, to fit its place beside the slot buttons.
    const QUrl community(communityPageAddress.toString());
    communityLink = named(new LinkLabel(community.host() + community.path(), client),
                          u"communityLink"_s);
    communityLink->setToolTip(u"Группа вконтакте"_s);
    communityLink->setFont(sansFont(12, true));
    communityLink->setCursor(Qt::PointingHandCursor);
    setTextColour(communityLink, navy);
    // It may widen to the left, but not up to the quick-save buttons (their right edge 768).
    placeText(communityLink, 811, 349, 73, 14, rightBottom, 811 + 73 - 768 - 6);
    m_colours->build(placer);

    // Hidden stores and buffers: no widgets at all, so nothing a player cannot see reaches the accessibility tree or the tab order.
    keyboardLayoutAction = named(new QAction(u"Язык"_s, this), u"keyboardLayoutAction"_s);

    buildMenus();
    resize(designClientSize);
    move(0, 0);
}

void MainWindow::buildMenus()
{
    listMenu = named(new QMenu(this), u"listMenu"_s);
    copyAction = menuAction(this, u"copyAction"_s, u"Копировать"_s,
                            QKeySequence(Qt::CTRL | Qt::Key_C));
    copyAllAction = menuAction(this, u"copyAllAction"_s, u"Копировать все"_s);
    pasteAction = menuAction(this, u"pasteAction"_s, u"Вставить"_s,
                             QKeySequence(Qt::CTRL | Qt::Key_V));
    cutAction = menuAction(this, u"cutAction"_s, u"Вырезать"_s, QKeySequence(Qt::CTRL | Qt::Key_X));
    listMenuSeparator1 = menuSeparator(this, u"listMenuSeparator1"_s);
    deleteAction = menuAction(this, u"deleteAction"_s, u"Удалить"_s, QKeySequence(Qt::Key_Delete));
    selectAllAction = menuAction(this, u"selectAllAction"_s, u"Выделить все"_s,
                                 QKeySequence(Qt::CTRL | Qt::Key_A));
    sortListAction = menuAction(this, u"sortListAction"_s, u"Сортировать"_s,
                                QKeySequence(Qt::CTRL | Qt::Key_S));
    listMenuSeparator2 = menuSeparator(this, u"listMenuSeparator2"_s);
    saveListAction = menuAction(this, u"saveListAction"_s, u"Сохранить список"_s);
    loadListAction = menuAction(this, u"loadListAction"_s, u"Загрузить список"_s);
    const QList<QAction *> listActions = {copyAction,      copyAllAction,      pasteAction,
                                          cutAction,       listMenuSeparator1, deleteAction,
                                          selectAllAction, sortListAction,     listMenuSeparator2,
                                          saveListAction,  loadListAction};
    listMenu->addActions(listActions);
    itemList->addActions(listActions); // their shortcuts live while the list has the focus
    // The list's history, after the list's own commands: its keys work in the whole window.
    historySeparator = menuSeparator(this, u"historySeparator"_s);
    // Ctrl+letter finds its Latin key only where a Latin layout is installed beside the
    // Russian one; F11 and Shift+F11 work with any layout.
    undoAction = menuAction(this, u"undoAction"_s, u"Отменить"_s);
    undoAction->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence(Qt::Key_F11)});
    redoAction = menuAction(this, u"redoAction"_s, u"Вернуть"_s);
    redoAction->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
                              QKeySequence(Qt::CTRL | Qt::Key_Y),
                              QKeySequence(Qt::SHIFT | Qt::Key_F11)});
    for (QAction *action : {undoAction, redoAction}) {
        action->setShortcutContext(Qt::WindowShortcut);
        action->setEnabled(false);
        addAction(action);
    }
    // F1 is the help key of every Windows program, and the key a screen reader's user presses
    // for help. Shift+F3 is free in the window, in its text fields and in the usual screen
    // readers and desktops (Ctrl+F-keys switch workspaces on some Linux desktops, Alt+F-keys
    // belong to window managers, Shift+F1 is "What's This?"), and reaches the program under
    // any keyboard layout.
    compareAction = menuAction(this, u"compareAction"_s, u"Сравнить"_s,
                               QKeySequence(Qt::SHIFT | Qt::Key_F3));
    compareAction->setShortcutContext(Qt::WindowShortcut);
    compareAction->setEnabled(false);
    addAction(compareAction);
    helpAction = menuAction(this, u"helpAction"_s, u"Справка"_s, QKeySequence(Qt::Key_F1));
    helpAction->setShortcutContext(Qt::WindowShortcut);
    addAction(helpAction);
    // «В базу» stays after the list's own items, whose order players know.
    listMenu->addActions({historySeparator, undoAction, redoAction, compareAction,
                          m_capture->captureAction, m_merge->mergeAction,
                          m_merge->moveCapturesAction});
    itemList->setContextMenuPolicy(Qt::CustomContextMenu);

    tableMenu = named(new QMenu(this), u"tableMenu"_s);
    sortByLevelAction = menuAction(this, u"sortByLevelAction"_s, u"Сортировка"_s,
                                   QKeySequence(Qt::CTRL | Qt::Key_S));
    copyRowAction = menuAction(this, u"copyRowAction"_s, u"Копировать"_s,
                               QKeySequence(Qt::CTRL | Qt::Key_C));
    deleteRowAction = menuAction(this, u"deleteRowAction"_s, u"Удалить"_s,
                                 QKeySequence(Qt::Key_Delete));
    const QList<QAction *> tableActions = {sortByLevelAction, copyRowAction, deleteRowAction};
    tableMenu->addActions(tableActions);
    itemTable->addActions(tableActions);
    itemTable->setContextMenuPolicy(Qt::CustomContextMenu);
}
