#include "app/desktop/backgroundsaver.h"

#include "app/widgets/colourpicker.h"
#include "text/error.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QWidget>

#include <utility>

BackgroundSaver::BackgroundSaver(SavedStateSource source, const SavedStateWatch &watch)
    : QObject(watch.window), m_source(std::move(source)), m_window(watch.window)
{
    m_written = m_source.filesAsRead();
    m_timer.setSingleShot(true);
    m_timer.setInterval(delayMs);
    connect(&m_timer, &QTimer::timeout, this, &BackgroundSaver::saveNow);

    // Every change of the entries reaches the list's model, whichever command made it.
    if (const QAbstractItemModel *model = watch.listModel) {
        connect(model, &QAbstractItemModel::rowsInserted, this, &BackgroundSaver::changed);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &BackgroundSaver::changed);
        connect(model, &QAbstractItemModel::rowsMoved, this, &BackgroundSaver::changed);
        connect(model, &QAbstractItemModel::modelReset, this, &BackgroundSaver::changed);
        connect(model, &QAbstractItemModel::layoutChanged, this, &BackgroundSaver::changed);
        connect(model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex &, const QModelIndex &, const QList<int> &roles) {
                    // Sizes and the like change no text.
                    if (roles.isEmpty() || roles.contains(Qt::DisplayRole)
                        || roles.contains(Qt::EditRole))
                        changed();
                });
    }

    for (QLineEdit *edit : watch.lineEdits)
        if (edit)
            connect(edit, &QLineEdit::textChanged, this, &BackgroundSaver::changed);
    for (QComboBox *box : watch.comboBoxes) {
        if (!box)
            continue;
        connect(box, &QComboBox::editTextChanged, this, &BackgroundSaver::changed);
        connect(box, &QComboBox::currentTextChanged, this, &BackgroundSaver::changed);
    }
    for (ColourPicker *picker : watch.colourPickers)
        if (picker)
            connect(picker, &ColourPicker::colourChanged, this, &BackgroundSaver::changed);
    // The window's bounds: moves and resizes of the window itself.
    if (m_window)
        m_window->installEventFilter(this);
}

bool BackgroundSaver::eventFilter(QObject *watched, QEvent *event)
{
    if (m_window && watched == m_window
        && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        changed();
    return QObject::eventFilter(watched, event);
}

void BackgroundSaver::changed()
{
    // Not restarted by later changes: a long burst is still saved every `delayMs`.
    if (!m_timer.isActive())
        m_timer.start();
}

void BackgroundSaver::saveNow()
{
    // An error box runs its own event loop, in which the timer may fire again.
    if (m_saving) {
        m_timer.start();
        return;
    }
    m_timer.stop();
    const QStringList settings = m_source.settingsLines();
    const SavedList list = m_source.list();
    const BackgroundSavePlan plan = planBackgroundSave(m_written, settings, list,
                                                       m_source.listFileMayBeReplaced());
    if (!plan.writeSettings && !plan.writeList && !plan.listHeldBack)
        return;

    QString failure;
    const auto attempt = [&failure](const std::function<void()> &write) {
        try {
            write();
            return true;
        } catch (const TarnError &error) {
            if (failure.isEmpty())
                failure = error.message();
            return false;
        }
    };
    // Each file on its own, as at the close: settings that cannot be saved do not cost the
    // list. What failed stays unwritten here and is tried again at the next change.
    if (plan.writeSettings && attempt([&] { m_source.writeSettings(settings); }))
        m_written.settingsLines = settings;
    if (plan.writeList && attempt([&] { m_source.writeList(list.entries); }))
        m_written.list = list;

    const bool failed = !failure.isEmpty();
    if (!failed) {
        if (plan.writeSettings || plan.writeList)
            m_failures.succeeded();
    } else if (m_failures.failed()) {
        m_saving = true;
        m_source.showError(failure);
        m_saving = false;
    }
    emit saved(plan, failed);
}
