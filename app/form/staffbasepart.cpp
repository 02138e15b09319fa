#include "app/form/staffbasepart.h"

#include "app/desktop/basefilewatch.h"
#include "app/desktop/basereader.h"
#include "app/desktop/basereload.h"
#include "app/desktop/uiservices.h"
#include "app/form/formcontrols.h"
#include "app/form/windowcontext.h"
#include "list/outcomewords.h"
#include "text/textfile.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>

#include <utility>

using namespace Qt::StringLiterals;

StaffBasePart::StaffBasePart(WindowContext &context, Host host, QObject *parent)
    : QObject(parent), m_context(context), m_host(std::move(host))
{
    setObjectName(u"staffBasePart"_s);
    // The base follows its file: a change saved by another program is read again.
    m_baseWatch = new BaseFileWatch(this);
    connect(m_baseWatch, &BaseFileWatch::settledChange, this,
            [this] { m_context.reportErrors([this] { reloadChangedBase(); }); });
    m_baseReload = new BaseReload(this);
    m_baseReload->onLoaded = [this](const QString &path, StaffBaseLoad load) {
        m_context.reportErrors([&] { takeUpBaseReload(path, std::move(load)); });
    };
    m_baseReload->onFailed = [this](const QString &path, const QString &message) {
        tellFailedReload(path, message);
    };
}

StaffBasePart::~StaffBasePart()
{
    m_baseReader.reset();
    delete m_baseReload;
}

void StaffBasePart::build(const FormPlacer &placer)
{
    QWidget *client = placer.client();
    basePathEdit = named(new QLineEdit(u"staff.hjt"_s, client), u"basePathEdit"_s);
    basePathEdit->setToolTip(u"Путь к базе стафа"_s);
    placer.place(basePathEdit, 8, 370, 208, 22, FormPlacer::leftBottom);
    loadBaseButton = pushButton(client, u"loadBaseButton"_s, u"Загрузить"_s);
    placer.place(loadBaseButton, 222, 370, 66, 22, FormPlacer::leftBottom);
    chooseBaseButton = pushButton(client, u"chooseBaseButton"_s, u"Выбрать"_s);
    placer.place(chooseBaseButton, 292, 370, 61, 22, FormPlacer::leftBottom);
    openBaseButton = pushButton(client, u"openBaseButton"_s, u"Открыть"_s);
    placer.place(openBaseButton, 359, 371, 61, 22, FormPlacer::leftBottom);
    connect(loadBaseButton, &QPushButton::clicked, this,
            [this] { m_context.guarded([this] { loadBase(); }); });
    connect(chooseBaseButton, &QPushButton::clicked, this,
            [this] { m_context.guarded([this] { chooseBase(); }); });
    connect(openBaseButton, &QPushButton::clicked, this,
            [this] { m_context.guarded([this] { openBaseInOutliner(); }); });
}

QString StaffBasePart::loadedPath() const
{
    return m_baseWatch->path();
}

QString StaffBasePart::runChooseDialog()
{
    return m_context.services().openFileName(QString(), u"hjt treepad (*.hjt);;all files (*.*)"_s);
}

void StaffBasePart::loadBase()
{
    // The old lines go first: a file that cannot be read leaves m_context.base empty, while the
    // index keeps its rows.
    supersedeBaseReload();
    m_context.base.setStaffBase(StaffBase(), ItemIndex());
    m_baseWatch->watch(basePathEdit->text());
    takeUpBaseLoad(LoadStaffBase(basePathEdit->text()));
}

void StaffBasePart::takeUpWrittenBase()
{
    // The base loaded is read again off the window's thread, the table and the lore following
    // without moving; a base in the field other than the one loaded is loaded as «Загрузить»
    // loads it.
    if (!m_baseReader && m_baseWatch->path() == basePathEdit->text())
        reloadChangedBase();
    else
        loadBase();
}

void StaffBasePart::takeUpBaseLoad(StaffBaseLoad load)
{
    if (load.fileMissing)
        m_host.showMessage(baseMissingMessage(), u"Сообщение загрузки базы стафа"_s);
    m_context.base.setStaffBase(std::move(load.lines), std::move(load.index));
    m_host.readCaptureFile();
    m_context.services().announce(load.fileMissing
                                      ? baseMissingMessage()
                                      : baseLoadedSpoken(m_context.base.itemCount(), false));
}

void StaffBasePart::startBaseLoad()
{
    const QString path = basePathEdit->text();
    if (staffBaseMissing(path)) {
        loadBase();
        return;
    }
    // What would stop the load before its first byte is told now, in its place among the
    // start-up's messages; only a failure while reading comes when the load ends.
    checkStaffBaseOpens(path);
    supersedeBaseReload();
    m_context.base.setStaffBase(StaffBase(), ItemIndex());
    m_baseWatch->watch(path);
    m_baseReader = std::make_unique<BaseReader>(path, this, [this] { finishBaseLoad(); });
    m_host.showLoading(true);
}

void StaffBasePart::reloadChangedBase()
{
    if (m_baseReader) {
        m_reloadAfterStartLoad = true; // the start-up may have read the file before the change
        return;
    }
    m_baseReload->start(m_baseWatch->path());
    m_host.showLoading(true);
}

void StaffBasePart::takeUpBaseReload(const QString &path, StaffBaseLoad load)
{
    if (path != m_baseWatch->path())
        return; // read from a file that is no longer the base
    m_host.showLoading(false);
    m_context.base.setStaffBase(std::move(load.lines), std::move(load.index));
    m_host.readCaptureFile();
    m_context.services().announce(baseLoadedSpoken(m_context.base.itemCount(), true));
    m_baseReloadFailed = false;
    m_host.reloadTakenUp();
}

void StaffBasePart::tellFailedReload(const QString &path, const QString &message)
{
    if (path != m_baseWatch->path())
        return;
    m_host.showLoading(false);
    // The base in memory stays; the next change of the file is tried again.
    if (!std::exchange(m_baseReloadFailed, true))
        m_context.services().showError(message);
}

void StaffBasePart::supersedeBaseReload()
{
    m_baseReload->cancel();
    m_reloadAfterStartLoad = false;
    m_baseReloadFailed = false;
    if (!m_baseReader)
        m_host.showLoading(false);
}

void StaffBasePart::finishBaseLoad()
{
    if (!m_baseReader)
        return;
    // Taken out first: what runs below never finds the load pending again.
    const std::unique_ptr<BaseReader> reader = std::move(m_baseReader);
    const bool waiting = !reader->isReady();
    if (waiting)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    m_context.reportErrors([&] { takeUpBaseLoad(reader->take()); });
    if (waiting)
        QApplication::restoreOverrideCursor();
    // The start-up's table step, which waited for the index.
    m_context.reportErrors([this] { m_host.startLoadTakenUp(); });
    m_host.showLoading(false);
    if (std::exchange(m_reloadAfterStartLoad, false))
        m_context.reportErrors([this] { reloadChangedBase(); });
}

void StaffBasePart::openBaseInOutliner()
{
    // Only ever an existing local file, by its absolute path: a path is never read as an
    // address or a command line, and a relative one never reaches the desktop as "file:x",
    // which some desktops hand to the web browser.
    m_context.services().openUrl(QUrl::fromLocalFile(existingFilePath(basePathEdit->text())));
}

void StaffBasePart::chooseBase()
{
    const QString chosen = runChooseDialog();
    if (!chosen.isEmpty())
        basePathEdit->setText(chosen);
    loadBase();
}
