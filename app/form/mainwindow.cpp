#include "app/form/mainwindow.h"

#include "app/desktop/backgroundsaver.h"
#include "app/desktop/uiservices.h"
#include "app/form/formcontrols.h"
#include "app/form/viewcontents.h"
#include "app/models/itemlistmodel.h"
#include "app/widgets/accessibleparts.h"
#include "app/widgets/anchorlayout.h"
#include "app/widgets/colourpicker.h"
#include "app/widgets/fittinglabel.h"
#include "app/widgets/fonts.h"
#include "app/widgets/helpview.h"
#include "app/widgets/itemlistwidget.h"
#include "app/widgets/itemtablewidget.h"
#include "app/widgets/searchcombobox.h"
#include "list/itemtable.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

/// The client area as the window was designed; the parts place their controls in it.
constexpr QSize designClientSize(892, 395);

bool isLeftClick(const QEvent *event)
{
    return event->type() == QEvent::MouseButtonRelease
        && static_cast<const QMouseEvent *>(event)->button() == Qt::LeftButton;
}

} // namespace

MainWindow::MainWindow(UiServices *services, BaseLoadAtStart baseLoad, QWidget *parent)
    : QMainWindow(parent), m_baseLoadAtStart(baseLoad)
{
    m_context = new WindowContext(services, this, this);
    // No handler sees a half-loaded base: the start-up's load is finished first.
    m_context->beforeHandler = [this] { m_staffBase->finishBaseLoad(); };
    // Before the first widget: a screen reader that is already listening gets the readings
    // of the window's own widgets from their first event on.
    installAccessibleParts();
    createParts();
    buildForm();
    m_access = new WindowAccess({this, m_context, m_items, m_table, m_history, m_searches, m_lore,
                                 m_packets, m_quickSlots, m_staffBase, m_colours, m_capture,
                                 m_merge, communityLink, helpAction,
                                 communityPageAddress.toString(), [this] { openCommunityPage(); }});
    m_access->makeAccessible();
    m_context->reportErrors([this] { startUp(); });
    // Changes from here on are saved shortly after they happen; the start-up's own restoring
    // is what the files already hold.
    startBackgroundSaves();
}

MainWindow::~MainWindow()
{
    // A load still running has its worker waited for before the window's members go.
    delete m_staffBase;
}

void MainWindow::createParts()
{
    m_staffBase = new StaffBasePart(
        *m_context,
        {[this] { m_capture->readCaptureFile(); },
         [this](const QString &text, const QString &description) {
             m_lore->showMessage(text, description);
         },
         [this] { m_table->RebuildItemTable(m_items->itemList->entries()); },
         [this] { showReloadedBase(); }, [this](bool loading) { showBaseLoading(loading); }},
        this);
    m_lore = new LorePart(*m_context, this);
    m_capture = new CapturePart(
        *m_context,
        {[this] {
             return QStringList{m_staffBase->basePathEdit->text(), m_staffBase->loadedPath()};
         },
         [this] { return m_items->itemList->itemModel()->generation(); },
         [this] { return m_staffBase->baseLoadPending(); }},
        this);
    m_merge = new MergePart(*m_context,
                            {[this] { return m_staffBase->basePathEdit->text(); },
                             [this] { return m_capture->captureFilePath(); },
                             [this] { return m_items->itemList->itemModel()->generation(); },
                             [this] { m_staffBase->takeUpWrittenBase(); },
                             [this] {
                                 m_capture->readCaptureFile();
                                 showReloadedBase();
                             }},
                            this);
    m_table = new ItemTablePart(
        *m_context,
        {[this] { return m_items->itemList->state(); },
         [this](const ListState &list) { m_items->itemList->setState(list); },
         [this](const QString &command, const std::function<void()> &change) {
             m_history->changeList(command, change);
         },
         [this](const QString &entry) { m_items->followTableEntry(entry); },
         [this] { m_items->deleteSelection(); }},
        this);
    m_history = new ListHistoryPart(
        *m_context,
        {[this] { return m_items->shownList(); }, [this] { return m_items->listAsLeft(); },
         [this](const ListSnapshot &snapshot, const QString &spoken) {
             return m_items->showList(snapshot, spoken);
         },
         // A capture or a merge right before, with no change of the list since, is the last
         // change; of the two, the later.
         [this] {
             return m_merge->undoableStep() > m_capture->undoableStep()
                 ? m_merge->undoLastMerge()
                 : m_capture->undoLastCapture();
         },
         [this] { return m_capture->redoLastCapture(); },
         [this] { return m_capture->undoableStep() != 0 || m_merge->undoableStep() != 0; },
         [this] { return m_capture->redoableStep() != 0; }},
        this);
    m_items = new ItemListPart(*m_context, *m_table, *m_history,
                               {[this](const QString &key) { m_lore->showItem(key); },
                                [this](const QString &left, const QString &right) {
                                    m_lore->compareItems(left, right, this);
                                }},
                               this);
    connect(m_capture, &CapturePart::baseChanged, this, [this] { showReloadedBase(); });
    connect(m_capture, &CapturePart::historyChanged, m_history,
            &ListHistoryPart::updateHistoryActions);
    connect(m_merge, &MergePart::historyChanged, m_history, &ListHistoryPart::updateHistoryActions);
    m_searches = new SearchPart(
        *m_context,
        {[this](const QString &command, const std::function<void()> &change,
                QString (*spoken)(qsizetype)) { m_history->changeList(command, change, spoken); },
         [this](const QStringList &names, bool sortList) {
             m_items->showSearchResult(names, sortList);
         },
         [this](const QStringList &names) { m_items->showFilteredList(names); },
         [this] { return m_items->listedNames(); },
         [this] { m_items->itemList->setFocus(Qt::OtherFocusReason); }},
        this);
    m_quickSlots = new QuickSlotsPart(
        *m_context,
        {[this] { return m_items->itemList->entries(); }, [this] { return m_items->listEncoding; },
         [this](const QString &command, const std::function<void()> &change) {
             m_history->changeList(command, change);
         },
         [this](const QString &path) {
             m_table->RebuildItemTable(m_items->showListFile(path).entries);
         }},
        this);
    m_packets = new PacketPart(*m_context,
                               {[this] { return m_items->itemList->entries(); },
                                [this] { return bufferLines(m_lore->loreView); }},
                               this);
    m_colours = new ColoursPart(
        *m_context,
        [this] {
            return QList<QWidget *>{m_items->itemList, m_searches->propertyFilterBox,
                                    m_lore->loreView, m_searches->nameSearch,
                                    m_searches->propertySearchBox};
        },
        this);
    m_savedState = new SavedStatePart(
        *m_context,
        {[this](SettingsRecord &record) {
             record.basePath = m_staffBase->basePathEdit->text();
             record.prefix = m_packets->packetPrefixBox->currentText();
             record.exchangeOperation = m_packets->exchangeOperationBox->currentText();
             record.colours = ColourPair{m_colours->backgroundColourPicker->selectedColour(),
                                         m_colours->textColourPicker->selectedColour()};
         },
         [this](const SettingsRead &read) {
             const SettingsRecord &record = read.record;
             if (read.has(SettingsField::BasePath))
                 m_staffBase->basePathEdit->setText(record.basePath);
             if (read.has(SettingsField::Prefix))
                 m_packets->packetPrefixBox->setEditText(record.prefix);
             if (read.has(SettingsField::ExchangeOperation))
                 m_packets->exchangeOperationBox->setEditText(record.exchangeOperation);
             m_colours->restoreColours(read);
         },
         [this] {
             return SavedList{m_items->itemList->entries(), m_items->listEncoding};
         },
         [this](const QString &path) { m_items->showListFile(path); }},
        this);
}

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
    const FormPlacer placer(client, new AnchorLayout(designClientSize, client));

    // Top row.
    m_items->buildTopRow(placer);
    m_searches->buildSearchFields(placer);

    // The item table and the panel with the list, the lore view and the filter.
    m_table->build(placer);
    listPanel = named(new QFrame(client), u"listPanel"_s);
    listPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    listPanel->setLineWidth(1);
    placer.place(
        listPanel, 8, 39, 639, 263,
        {AnchorLayout::Left, AnchorLayout::Top, AnchorLayout::Right, AnchorLayout::Bottom});
    auto *panelLayout = new QVBoxLayout(listPanel);
    panelLayout->setContentsMargins(1, 1, 1, 1);
    panelLayout->setSpacing(0);
    loreSplitter = named(new QSplitter(Qt::Horizontal, listPanel), u"loreSplitter"_s);
    loreSplitter->setChildrenCollapsible(false);
    loreSplitter->setHandleWidth(3);
    ItemListWidget *itemList = m_items->buildList(loreSplitter);
    QPlainTextEdit *loreView = m_lore->buildView(loreSplitter);
    loreSplitter->addWidget(itemList);
    loreSplitter->addWidget(loreView);
    loreSplitter->setStretchFactor(0, 0);
    loreSplitter->setStretchFactor(1, 1);
    loreSplitter->setSizes({211, 639 - 2 - 211 - 3});
    panelLayout->addWidget(loreSplitter, 1);
    panelLayout->addWidget(m_searches->buildFilterBox(listPanel));

    // Packet rows and the staff base, bottom left; the lore quote buttons, bottom right.
    m_packets->buildPacketRow(placer);
    m_lore->buildSlotLabel(placer);
    m_packets->buildExchangeRow(placer);
    m_staffBase->build(placer);
    m_packets->buildQuoteButtons(placer);

    // Quick slots: the load row above the save row; beside them «АвтоСорт» and the link.
    m_quickSlots->build(placer);
    m_items->buildAutoSort(placer);
    // The link shows the address without its scheme, to fit its place beside the slot buttons.
    const QUrl community(communityPageAddress.toString());
    communityLink = named(new LinkLabel(community.host() + community.path(), client),
                          u"communityLink"_s);
    communityLink->setToolTip(u"Группа вконтакте"_s);
    communityLink->setFont(sansFont(12, true));
    communityLink->setCursor(Qt::PointingHandCursor);
    setTextColour(communityLink, navyText);
    // It may widen to the left, but not up to the quick-save buttons (their right edge 768).
    placer.placeText(communityLink, 811, 349, 73, 14, FormPlacer::rightBottom, 811 + 73 - 768 - 6);
    communityLink->installEventFilter(this);
    m_colours->build(placer);

    // Hidden stores: no widgets at all, so nothing a player cannot see reaches the
    // accessibility tree or the tab order.
    keyboardLayoutAction = named(new QAction(u"Язык"_s, this), u"keyboardLayoutAction"_s);
    connect(keyboardLayoutAction, &QAction::triggered, this, [this] {
        m_context->guarded([this] { m_context->services().switchFromUsEnglishLayout(); });
    });

    m_items->buildMenus(
        {m_capture->captureAction, m_merge->mergeAction, m_merge->moveCapturesAction});
    m_table->buildMenu();
    // F1 is the help key of every Windows program, and the key a screen reader's user presses
    // for help. The help needs no base: it does not wait for one that is still loading.
    helpAction = menuAction(this, u"helpAction"_s, u"Справка"_s, QKeySequence(Qt::Key_F1));
    helpAction->setShortcutContext(Qt::WindowShortcut);
    addAction(helpAction);
    connect(helpAction, &QAction::triggered, this, &MainWindow::showHelp);
    resize(designClientSize);
    move(0, 0);
}

void MainWindow::startUp()
{
    // Every step runs even when one before it failed: a bad settings.ini or an unreadable
    // file is reported, and the list, the table and the hints are still set up, so that the
    // next close does not replace list.txt with an empty list.
    m_context->services().switchFromUsEnglishLayout();
    m_savedState->restoreSettings();
    if (m_baseLoadAtStart == BaseLoadAtStart::InBackground)
        m_context->reportErrors([this] { m_staffBase->startBaseLoad(); });
    else
        m_context->reportErrors([this] { m_staffBase->loadBase(); });
    m_items->setListedNames({});
    m_savedState->restoreList();
    m_items->showListCount(m_items->itemList->count());
    m_table->itemTable->setColumnHidden(RatingsColumn, true);
    // A base still loading rebuilds the table when it is done.
    if (!baseLoadPending())
        m_context->reportErrors(
            [this] { m_table->RebuildItemTable(m_items->itemList->entries()); });
    m_quickSlots->restoreHints();
}

void MainWindow::startBackgroundSaves()
{
    SavedStateWatch watch;
    watch.window = this;
    watch.listModel = m_items->itemList->itemModel();
    watch.lineEdits = {m_staffBase->basePathEdit};
    watch.comboBoxes = {m_packets->packetPrefixBox, m_packets->exchangeOperationBox};
    watch.colourPickers = {m_colours->backgroundColourPicker, m_colours->textColourPicker};
    m_savedState->startBackgroundSaves(watch);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // A click on the link label opens the community page.
    if (watched == communityLink && isLeftClick(event))
        m_context->guarded([this] { openCommunityPage(); });
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // The close saves the list and the settings, which do not need the base: a base still
    // loading does not hold it up.
    bool close = false;
    m_context->reportErrors([&] { close = m_savedState->closeWithSaves(); });
    if (close) {
        m_savedState->stopBackgroundSaves();
        event->accept();
    } else {
        event->ignore();
    }
}

bool MainWindow::baseLoadPending() const
{
    return m_staffBase->baseLoadPending();
}

void MainWindow::showBaseLoading(bool loading)
{
    static const QString remark = u" — загрузка базы стафа…"_s;
    const QString title = windowTitle();
    if (loading && !title.endsWith(remark)) {
        setWindowTitle(title + remark);
        setCursor(Qt::BusyCursor);
    } else if (!loading && title.endsWith(remark)) {
        setWindowTitle(title.chopped(remark.size()));
        unsetCursor();
    }
}

void MainWindow::showReloadedBase()
{
    m_table->followBase(m_items->itemList->entries());
    m_lore->followBase();
}

void MainWindow::openCommunityPage()
{
    m_context->services().openUrl(QUrl(communityPageAddress.toString()));
}

void MainWindow::showHelp()
{
    if (auto *shown = findChild<HelpView *>(); shown && shown->isVisible()) {
        shown->raise();
        shown->activateWindow();
        return;
    }
    QStringList lines = m_access->keysHelp();
    lines.append(QString());
    lines.append(LorePart::startHelpText());
    auto *view = new HelpView(lines, this);
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->show();
}
