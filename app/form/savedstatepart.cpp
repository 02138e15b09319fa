#include "app/form/savedstatepart.h"

#include "app/desktop/backgroundsaver.h"
#include "app/desktop/uiservices.h"
#include "app/form/windowcontext.h"
#include "text/error.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

const QString savedSettingsFileName = u"settings.ini"_s;
const QString savedListFileName = u"list.txt"_s;

/// The frame the desktop draws around the window, where it is known before the window is
/// shown: Windows knows it as soon as the native window exists. An X11 window manager adds
/// its frame only when the window appears, and a native window created this early would
/// take the following move() as the place of its client area rather than of its frame (the
/// window would creep up and left by the frame at every start). So elsewhere the frame
/// counts as none until the window is shown, and `OuterSizeFit` then corrects the size.
QMargins windowFrameBeforeShow(QWidget &window)
{
#ifdef Q_OS_WIN
    window.winId();
    return window.windowHandle() ? window.windowHandle()->frameMargins() : QMargins();
#else
    Q_UNUSED(window);
    return {};
#endif
}

/// Gives the window the restored outer size once it is shown and its frame is known: at
/// the first exposure of the native window, the client area becomes the outer size less
/// the frame. Removes itself afterwards.
class OuterSizeFit : public QObject
{
public:
    OuterSizeFit(QWidget &window, QSize outer) : QObject(&window), m_window(window), m_outer(outer)
    {
        window.installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &m_window && event->type() == QEvent::Show && m_window.windowHandle()
            && !m_watchingWindow) {
            m_window.windowHandle()->installEventFilter(this);
            m_watchingWindow = true;
        } else if (watched == m_window.windowHandle() && event->type() == QEvent::Expose
                   && m_window.windowHandle()->isExposed()) {
            fit();
        }
        return false;
    }

private:
    void fit()
    {
        const QMargins frame = m_window.windowHandle()->frameMargins();
        const QSize client(m_outer.width() - frame.left() - frame.right(),
                           m_outer.height() - frame.top() - frame.bottom());
        if (client != m_window.size() && !m_window.isMaximized() && !m_window.isFullScreen())
            m_window.resize(client.expandedTo(m_window.minimumSize()));
        m_window.removeEventFilter(this);
        m_window.windowHandle()->removeEventFilter(this);
        deleteLater();
    }

    QWidget &m_window;
    QSize m_outer;
    bool m_watchingWindow = false;
};

/// The restored outer size and position, each field only when settings.ini got as far as it.
void restoreWindowBounds(QWidget &window, const SettingsRead &read)
{
    if (!read.has(SettingsField::Width))
        return;
    const QMargins frame = windowFrameBeforeShow(window);
    const int frameWidth = frame.left() + frame.right();
    const int frameHeight = frame.top() + frame.bottom();
    WindowBounds wanted{window.x(), window.y(), window.width() + frameWidth,
                        window.height() + frameHeight};
    wanted.width = read.record.width;
    if (read.has(SettingsField::Height))
        wanted.height = read.record.height;
    if (read.has(SettingsField::Top))
        wanted.top = read.record.top;
    if (read.has(SettingsField::Left))
        wanted.left = read.record.left;
    const QScreen *screen = window.screen();
    if (!screen)
        return;
    const QRect desktop = screen->virtualGeometry();
    // The smallest client area the window's layout allows: a smaller restored size would be
    // enlarged by the layout only as the window is shown, and a window resized while the
    // desktop maps it is placed by its client area, its title bar above the wanted place.
    const QSize minimumClient =
        window.minimumSize().expandedTo(window.minimumSizeHint()).expandedTo(QSize(1, 1));
    const QSize minimum(minimumClient.width() + frameWidth, minimumClient.height() + frameHeight);
    const WindowBounds fitted = fitWindowToDesktop(wanted, desktop, minimum);
    window.resize(fitted.width - frameWidth, fitted.height - frameHeight);
    window.move(fitted.left, fitted.top);
    if (frame.isNull())
        new OuterSizeFit(window, QSize(fitted.width, fitted.height));
}

/// Runs one step through the window's guard: a failure is reported and the caller goes on.
/// True when the step succeeded.
bool runReported(const WindowContext &context, const std::function<void()> &step)
{
    bool done = false;
    context.reportErrors([&] {
        step();
        done = true;
    });
    return done;
}

} // namespace

SavedStatePart::SavedStatePart(WindowContext &context, Host host, QWidget *window)
    : QObject(window), m_context(context), m_host(std::move(host)), m_window(window)
{
    setObjectName(u"savedStatePart"_s);
}

void SavedStatePart::restoreSettings()
{
    // A bad number or colour line is reported after the fields before it have been applied.
    runReported(m_context, [this] {
        if (!fileExists(savedSettingsFileName))
            return;
        const TextFileLines file = readTextFile(savedSettingsFileName);
        settingsEncoding = file.encoding;
        const SettingsRead read = readSettings(file.lines);
        m_host.applyToControls(read);
        restoreWindowBounds(*m_window, read);
        if (!read.error.isEmpty())
            throw TarnError(read.error);
    });
}

void SavedStatePart::restoreList()
{
    m_listFileUnread = !runReported(m_context, [this] {
        if (fileExists(savedListFileName))
            m_host.showListFile(savedListFileName);
    });
}

QStringList SavedStatePart::savedSettingsLines() const
{
    const QRect outer = m_window->frameGeometry();
    SettingsRecord record;
    record.width = outer.width();
    record.height = outer.height();
    record.top = outer.y();
    record.left = outer.x();
    m_host.readControls(record);
    return settingsLines(record);
}

void SavedStatePart::writeSettingsFile(const QStringList &lines)
{
    settingsEncoding = writeStateFile(savedSettingsFileName, lines, settingsEncoding);
}

void SavedStatePart::writeListFile(const QStringList &entries)
{
    writeStateFile(savedListFileName, entries, m_host.list().encoding);
}

bool SavedStatePart::listFileMayBeReplaced() const
{
    return listFileMayBeReplacedUnasked(m_listFileUnread, fileExists(savedListFileName));
}

WrittenState SavedStatePart::filesAsRead() const
{
    // What start-up read is what the files hold. A settings.ini with a bad line counts as
    // read too: it is rewritten at the next change of a setting, or at the close.
    WrittenState written;
    if (fileExists(savedSettingsFileName))
        written.settingsLines = savedSettingsLines();
    if (!m_listFileUnread && fileExists(savedListFileName))
        written.list = m_host.list();
    return written;
}

void SavedStatePart::startBackgroundSaves(const SavedStateWatch &watch)
{
    SavedStateSource source;
    source.filesAsRead = [this] { return filesAsRead(); };
    source.settingsLines = [this] { return savedSettingsLines(); };
    source.list = [this] { return m_host.list(); };
    source.listFileMayBeReplaced = [this] { return listFileMayBeReplaced(); };
    source.writeSettings = [this](const QStringList &lines) { writeSettingsFile(lines); };
    source.writeList = [this](const QStringList &entries) { writeListFile(entries); };
    // The services in place when the box is shown: a test may have put in its own since.
    source.showError = [this](const QString &message) { m_context.services().showError(message); };
    m_backgroundSaver = new BackgroundSaver(std::move(source), watch);
}

void SavedStatePart::stopBackgroundSaves()
{
    if (m_backgroundSaver)
        m_backgroundSaver->stop();
}

QStringList SavedStatePart::saveForShutdown()
{
    // The close's two writes, each on its own; what the close would ask is answered the
    // careful way: an unread list.txt stays as it is.
    QStringList failures;
    const auto attempt = [&failures](const std::function<void()> &write) {
        try {
            write();
        } catch (const TarnError &error) {
            failures.append(error.message());
        }
    };
    attempt([this] { writeSettingsFile(savedSettingsLines()); });
    if (listFileMayBeReplaced())
        attempt([this] { writeListFile(m_host.list().entries); });
    return failures;
}

bool SavedStatePart::closeWithSaves()
{
    // Each file is written on its own, atomically, and each failure is reported: settings
    // that cannot be saved do not cost the list.
    runReported(m_context, [this] { writeSettingsFile(savedSettingsLines()); });

    const QStringList list = m_host.list().entries;
    if (!listFileMayBeReplaced()) {
        // list.txt could not be read at start: it may still hold a list the user wants.
        if (list.isEmpty()
            || !m_context.services().askYesNo(u"Файл list.txt не удалось прочитать при запуске. "
                                              "Заменить его текущим списком?"_s))
            return true;
    }
    const bool listSaved = runReported(m_context, [&] { writeListFile(list); });
    if (listSaved) {
        m_listFileUnread = false;
        return true;
    }
    // The window stays open on "No", so the list can still be saved elsewhere: into a list
    // file ("Сохранить список") or a quick slot.
    return m_context.services().askYesNo(u"Список не сохранён в list.txt. Закрыть программу "
                                         "без сохранения списка?"_s);
}
