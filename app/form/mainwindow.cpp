#include "app/form/mainwindow.h"

#include "app/form/viewcontents.h"
#include "app/form/windowcontext.h"

#include "app/desktop/backgroundsaver.h"
#include "app/desktop/basefilewatch.h"
#include "app/desktop/uiservices.h"
#include "app/models/itemindexmodel.h"
#include "app/widgets/accessibleparts.h"
#include "app/widgets/colourpicker.h"
#include "app/widgets/itemlistwidget.h"
#include "app/widgets/itemtablewidget.h"
#include "app/widgets/searchcombobox.h"
#include "text/error.h"
#include "text/textfile.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

/// Lets the item table paint over its cells after drawing them the ordinary way.
class CellPaintDelegate : public QStyledItemDelegate
{
public:
    CellPaintDelegate(MainWindow *form, QObject *parent) : QStyledItemDelegate(parent), m_form(form)
    {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        bool drawn = false;
        const auto drawOrdinary = [&] {
            QStyledItemDelegate::paint(painter, option, index);
            drawn = true;
        };
        try {
            m_form->drawItemTableCell(painter, index.column(), index.row(), option.rect,
                                      drawOrdinary);
        } catch (const std::exception &) {
            // Painting cannot stop for an error box; the cell keeps its ordinary drawing.
            if (!drawn)
                drawOrdinary();
        }
    }

private:
    MainWindow *m_form;
};

const QString saveListFilter = u"Text file (*.txt);;All files (*.*)"_s;
const QString loadListFilter = u"Text files (*.txt);;All files (*.*)"_s;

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
    wireEvents();
    makeAccessible();
    m_context->reportErrors([this] { startUp(); });
    // Changes from here on are saved shortly after they happen; the start-up's own restoring
    // is what the files already hold.
    startBackgroundSaves();
}

void MainWindow::createParts()
{
    m_staffBase = new StaffBasePart(*m_context,
                                    {[this] { m_capture->readCaptureFile(); },
                                     [this](const QString &text, const QString &description) {
                                         m_lore->showMessage(text, description);
                                     },
                                     [this] { RebuildItemTable(); }, [this] { showReloadedBase(); },
                                     [this](bool loading) { showBaseLoading(loading); }},
                                    this);
    m_searches = new SearchPart(
        *m_context,
        {[this](const QString &command, const std::function<void()> &change,
                QString (*spoken)(qsizetype)) { changeList(command, change, spoken); },
         [this](const QStringList &names, bool sortList) { showSearchResult(names, sortList); },
         [this](const QStringList &names) { showFilteredList(names); },
         [this] { return listedNames(); }, [this] { itemList->setFocus(Qt::OtherFocusReason); }},
        this);
    m_lore = new LorePart(*m_context, this);
    m_capture = new CapturePart(
        *m_context,
        {[this] {
             return QStringList{m_staffBase->basePathEdit->text(), m_staffBase->loadedPath()};
         },
         [this] { return itemList->itemModel()->generation(); },
         [this] { return m_staffBase->baseLoadPending(); }},
        this);
    m_quickSlots = new QuickSlotsPart(
        *m_context,
        {[this] { return itemList->entries(); }, [this] { return listEncoding; },
         [this](const QString &command, const std::function<void()> &change) {
             changeList(command, change);
         },
         [this](const QString &path) { RebuildItemTable(showListFile(path).entries); }},
        this);
    connect(m_capture, &CapturePart::baseChanged, this, [this] { showReloadedBase(); });
    connect(m_capture, &CapturePart::historyChanged, this, [this] { updateHistoryActions(); });
    m_merge = new MergePart(*m_context,
                            {[this] { return m_staffBase->basePathEdit->text(); },
                             [this] { return m_capture->captureFilePath(); },
                             [this] { return itemList->itemModel()->generation(); },
                             [this] { m_staffBase->takeUpWrittenBase(); },
                             [this] {
                                 m_capture->readCaptureFile();
                                 showReloadedBase();
                             }},
                            this);
    connect(m_merge, &MergePart::historyChanged, this, [this] { updateHistoryActions(); });
    m_packets = new PacketPart(
        *m_context,
        {[this] { return itemList->entries(); }, [this] { return bufferLines(m_lore->loreView); }},
        this);
    m_colours = new ColoursPart(
        *m_context,
        [this] {
            return QList<QWidget *>{itemList, m_searches->propertyFilterBox, m_lore->loreView,
                                    m_searches->nameSearch, m_searches->propertySearchBox};
        },
        this);
}

MainWindow::~MainWindow()
{
    // A load still running has its worker waited for before the window's members go.
    delete m_staffBase;
}

bool MainWindow::setItemTableRowFromCode(int row)
{
    if (row == itemTable->currentRow())
        return false;
    const int column = std::max(0, itemTable->currentColumn());
    itemTable->setCurrentCell(row, column);
    itemTableClicked();
    return true;
}

QString MainWindow::runSaveDialog1()
{
    return m_context->services().saveFileName(QString(), saveListFilter);
}

QString MainWindow::runOpenDialog2()
{
    return m_context->services().openFileName(QString(), loadListFilter);
}

void MainWindow::onClick(QPushButton *button, void (MainWindow::*handler)())
{
    connect(button, &QPushButton::clicked, this,
            [this, handler] { m_context->guarded([this, handler] { (this->*handler)(); }); });
}

void MainWindow::wireEvents()
{
    auto run = [this](void (MainWindow::*handler)()) {
        return [this, handler] { m_context->guarded([this, handler] { (this->*handler)(); }); };
    };

    onClick(addButton, &MainWindow::addFromClipboard);
    onClick(replaceButton, &MainWindow::replaceFromClipboard);
    onClick(clearButton, &MainWindow::clearList);
    connect(keyboardLayoutAction, &QAction::triggered, this,
            run(&MainWindow::switchKeyboardLayout));

    connect(itemList, &ItemListWidget::userClicked, this, run(&MainWindow::itemListClicked));
    connect(itemTable, &ItemTableWidget::userClicked, this, run(&MainWindow::itemTableClicked));
    itemTable->setItemDelegate(new CellPaintDelegate(this, itemTable));

    // A click on the link label opens the community page.
    communityLink->installEventFilter(this);

    connect(copyAction, &QAction::triggered, this, run(&MainWindow::copySelection));
    connect(copyAllAction, &QAction::triggered, this, run(&MainWindow::copyAll));
    connect(pasteAction, &QAction::triggered, this, run(&MainWindow::addFromClipboard));
    connect(cutAction, &QAction::triggered, this, run(&MainWindow::cutSelection));
    connect(deleteAction, &QAction::triggered, this, run(&MainWindow::deleteSelection));
    connect(selectAllAction, &QAction::triggered, this, run(&MainWindow::selectWholeList));
    connect(sortListAction, &QAction::triggered, this, run(&MainWindow::sortListByName));
    connect(saveListAction, &QAction::triggered, this, run(&MainWindow::saveList));
    connect(loadListAction, &QAction::triggered, this, run(&MainWindow::loadListFromFile));
    connect(sortByLevelAction, &QAction::triggered, this, run(&MainWindow::sortTableByLevel));
    connect(copyRowAction, &QAction::triggered, this, run(&MainWindow::copyTableEntry));
    connect(deleteRowAction, &QAction::triggered, this, run(&MainWindow::deleteSelection));
    connect(undoAction, &QAction::triggered, this, run(&MainWindow::undoLastStep));
    connect(redoAction, &QAction::triggered, this, run(&MainWindow::redoLastStep));
    connect(compareAction, &QAction::triggered, this, run(&MainWindow::compareSelected));
    // The help needs no base: it does not wait for one that is still loading.
    connect(helpAction, &QAction::triggered, this, &MainWindow::showHelp);
    // "Сравнить" is there for exactly two selected entries.
    connect(itemList->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        compareAction->setEnabled(itemList->selectionModel()->selectedRows().size() == 2);
    });

    connect(itemList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { listMenu->popup(itemList->viewport()->mapToGlobal(pos)); });
    connect(itemTable, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        tableMenu->popup(itemTable->viewport()->mapToGlobal(pos));
    });
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (accessibilityEvent(watched, event))
        return true;
    if (isLeftClick(event)) {
        if (watched == communityLink)
            m_context->guarded([this] { openCommunityPage(); });
        return false;
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // The close saves the list and the settings, which do not need the base: a base still
    // loading does not hold it up.
    bool close = false;
    m_context->reportErrors([&] { close = closeWithSaves(); });
    if (close) {
        m_backgroundSaver->stop();
        event->accept();
    } else {
        event->ignore();
    }
}

// ---- Handlers ------------------------------------------------------------------------------

void MainWindow::SwitchKeyboardLayout()
{
    m_context->services().switchFromUsEnglishLayout();
}

void MainWindow::switchKeyboardLayout()
{
    SwitchKeyboardLayout();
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

void MainWindow::openCommunityPage()
{
    m_context->services().openUrl(QUrl(communityPageAddress.toString()));
}
