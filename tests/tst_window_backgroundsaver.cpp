// The saver on its own, with a stand-in for the window: it follows exactly the objects it is
// handed, saves what the stand-in holds, and writes nothing while its own error box is up.

#include "app/desktop/backgroundsaver.h"
#include "app/widgets/colourpicker.h"
#include "text/error.h"

#include <QComboBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

/// What the window would hold and write, kept in memory; every write is counted.
struct StandIn
{
    QStringList settings = {u"Path=base.hjt"_s};
    SavedList list = {{u"плащ"_s, u"шлем"_s}, TextEncoding::Utf8Bom};
    bool listMayBeReplaced = true;
    bool writesFail = false;
    int settingsAttempts = 0;
    int listAttempts = 0;
    QList<QStringList> settingsWritten;
    QList<QStringList> listWritten;
    QStringList errors;
    /// Runs while the error box is up, inside the box's own event loop.
    std::function<void()> whileBoxIsUp;

    SavedStateSource source()
    {
        SavedStateSource source;
        source.filesAsRead = [this] { return WrittenState{settings, list}; };
        source.settingsLines = [this] { return settings; };
        source.list = [this] { return list; };
        source.listFileMayBeReplaced = [this] { return listMayBeReplaced; };
        source.writeSettings = [this](const QStringList &lines) {
            ++settingsAttempts;
            if (writesFail)
                throw TarnError(u"Cannot create file \"settings.ini\"."_s);
            settingsWritten.append(lines);
        };
        source.writeList = [this](const QStringList &entries) {
            ++listAttempts;
            if (writesFail)
                throw TarnError(u"Cannot create file \"list.txt\"."_s);
            listWritten.append(entries);
        };
        source.showError = [this](const QString &message) {
            errors.append(message);
            // A modal box: events go on while it waits for its button.
            QEventLoop box;
            if (whileBoxIsUp)
                QTimer::singleShot(0, whileBoxIsUp);
            QTimer::singleShot(4 * BackgroundSaver::delayMs, &box, &QEventLoop::quit);
            box.exec();
        };
        return source;
    }
};

enum class Change {
    ListRowInserted,
    ListRowRemoved,
    ListTextChanged,
    ListReset,
    ListSizeHintOnly,
    LineEditText,
    ComboEditText,
    ComboCurrentText,
    Colour,
    WindowResized,
    WindowMoved,
    UnwatchedEdit,
};

/// The objects a window would hand over, and one edit it does not.
struct Watched
{
    QWidget window;
    QStringListModel model{QStringList{u"плащ"_s, u"шлем"_s}};
    QLineEdit *edit = new QLineEdit(&window);
    QComboBox *combo = new QComboBox(&window);
    ColourPicker *picker = new ColourPicker(&window);
    QLineEdit *unwatched = new QLineEdit(&window);

    Watched()
    {
        combo->setEditable(true);
        combo->addItems({u"дать"_s, u"положить"_s});
    }

    SavedStateWatch watch(bool withWindow)
    {
        SavedStateWatch watch;
        watch.window = withWindow ? &window : nullptr;
        watch.listModel = &model;
        // Null pointers stand for controls a window does not have: they are left out.
        watch.lineEdits = {edit, nullptr};
        watch.comboBoxes = {combo};
        watch.colourPickers = {nullptr, picker};
        return watch;
    }
};

} // namespace

class TestBackgroundSaverAlone : public QObject
{
    Q_OBJECT

private slots:
    /// Each object handed over starts a save, and the save writes the stand-in's state as it
    /// is when the timer fires; a size change of the list and an edit not handed over do not.
    void followsWhatItIsHanded_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<bool>("withWindow");
        QTest::addColumn<bool>("startsSave");
        QTest::addColumn<bool>("ofList");

        QTest::newRow("row inserted") << Change::ListRowInserted << true << true << true;
        QTest::newRow("row removed") << Change::ListRowRemoved << true << true << true;
        QTest::newRow("entry's text") << Change::ListTextChanged << true << true << true;
        QTest::newRow("list reset") << Change::ListReset << true << true << true;
        QTest::newRow("row inserted, no window")
            << Change::ListRowInserted << false << true << true;
        QTest::newRow("size hint only") << Change::ListSizeHintOnly << true << false << true;
        QTest::newRow("line edit") << Change::LineEditText << true << true << false;
        QTest::newRow("combo edit text") << Change::ComboEditText << true << true << false;
        QTest::newRow("combo current text") << Change::ComboCurrentText << true << true << false;
        QTest::newRow("colour") << Change::Colour << true << true << false;
        QTest::newRow("window resized") << Change::WindowResized << true << true << false;
        QTest::newRow("window moved") << Change::WindowMoved << true << true << false;
        QTest::newRow("line edit, no window") << Change::LineEditText << false << true << false;
        QTest::newRow("edit not handed over") << Change::UnwatchedEdit << true << false << false;
    }

    void followsWhatItIsHanded()
    {
        QFETCH(Change, change);
        QFETCH(bool, withWindow);
        QFETCH(bool, startsSave);
        QFETCH(bool, ofList);

        StandIn standIn;
        Watched watched;
        auto saver = std::make_unique<BackgroundSaver>(standIn.source(), watched.watch(withWindow));
        QCOMPARE(saver->parent(), withWindow ? static_cast<QObject *>(&watched.window) : nullptr);
        watched.window.resize(300, 200);
        watched.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&watched.window));
        QTest::qWait(50);
        // Showing is no change of the saved state.
        saver->saveNow();
        QVERIFY(standIn.settingsWritten.isEmpty());
        QVERIFY(standIn.listWritten.isEmpty());
        QVERIFY(!saver->pending());

        switch (change) {
        case Change::ListRowInserted: watched.model.insertRows(1, 1); break;
        case Change::ListRowRemoved: watched.model.removeRows(0, 1); break;
        case Change::ListTextChanged:
            watched.model.setData(watched.model.index(0), u"кольцо"_s);
            break;
        case Change::ListReset: watched.model.setStringList({u"кольцо"_s}); break;
        case Change::ListSizeHintOnly:
            emit watched.model.dataChanged(watched.model.index(0), watched.model.index(0),
                                           {Qt::SizeHintRole});
            break;
        case Change::LineEditText: watched.edit->setText(u"other.hjt"_s); break;
        case Change::ComboEditText: watched.combo->setEditText(u"взять"_s); break;
        case Change::ComboCurrentText: watched.combo->setCurrentIndex(1); break;
        case Change::Colour: emit watched.picker->colourChanged(); break;
        case Change::WindowResized: watched.window.resize(400, 300); break;
        case Change::WindowMoved: watched.window.move(watched.window.pos() + QPoint(30, 20)); break;
        case Change::UnwatchedEdit: watched.unwatched->setText(u"ничего"_s); break;
        }
        QCOMPARE(saver->pending(), startsSave);
        if (!startsSave)
            return;

        // Written as the stand-in holds it when the timer fires, not at the change.
        if (ofList)
            standIn.list.entries = watched.model.stringList();
        else
            standIn.settings.append(u"Changed=1"_s);
        QSignalSpy saves(saver.get(), &BackgroundSaver::saved);
        QVERIFY(saves.wait(4 * BackgroundSaver::delayMs));
        QCOMPARE(standIn.listWritten,
                 ofList ? QList<QStringList>{standIn.list.entries} : QList<QStringList>{});
        QCOMPARE(standIn.settingsWritten,
                 ofList ? QList<QStringList>{} : QList<QStringList>{standIn.settings});
        QVERIFY(standIn.errors.isEmpty());
    }

    /// The error box runs its own event loop, in which the timer may fire again: no save runs
    /// inside the box, and the change made while it was up is saved once it is gone.
    void nothingIsWrittenWhileItsBoxIsUp()
    {
        StandIn standIn;
        Watched watched;
        BackgroundSaver saver(standIn.source(), watched.watch(true));
        QSignalSpy saves(&saver, &BackgroundSaver::saved);

        int attemptsWhileBoxIsUp = -1;
        standIn.writesFail = true;
        standIn.whileBoxIsUp = [&] {
            const int attempts = standIn.listAttempts;
            // Room on the disk again, and a further change of the list.
            standIn.writesFail = false;
            watched.model.insertRows(0, 1);
            standIn.list.entries = watched.model.stringList();
            QTest::qWait(2 * BackgroundSaver::delayMs);
            attemptsWhileBoxIsUp = standIn.listAttempts - attempts;
        };
        watched.model.removeRows(0, 1);
        standIn.list.entries = watched.model.stringList();
        QTRY_COMPARE(standIn.errors.size(), 1);
        QTRY_COMPARE(saves.size(), 1);
        QCOMPARE(attemptsWhileBoxIsUp, 0);
        QVERIFY(saves.first().at(1).toBool()); // failed

        QTRY_COMPARE(saves.size(), 2);
        QVERIFY(!saves.last().at(1).toBool());
        QCOMPARE(standIn.listWritten, QList<QStringList>{standIn.list.entries});
        QCOMPARE(standIn.errors.size(), 1);
    }
};

QTEST_MAIN(TestBackgroundSaverAlone)
#include "tst_window_backgroundsaver.moc"
