// The one way of changing a file the player also edits: a step cut off at every point is
// finished or taken back at the next start, a save by another program at every point is never
// overwritten, and the file keeps its permissions.

#include "faultinjection.h"
#include "filestep/filestep.h"
#include "text/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <map>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {

/// Thrown by the hook to cut a step off where a kill would: nothing of the step catches it.
struct Killed
{};

/// Every file of a folder with its bytes, the folder's own subfolders included.
std::map<QString, QByteArray> filesIn(const QString &folder)
{
    std::map<QString, QByteArray> files;
    const QDir dir(folder);
    for (const QFileInfo &info :
         dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (info.isDir()) {
            for (auto &[name, bytes] : filesIn(info.absoluteFilePath()))
                files[info.fileName() + u'/' + name] = bytes;
            continue;
        }
        QFile file(info.absoluteFilePath());
        if (file.open(QIODevice::ReadOnly))
            files[info.fileName()] = file.readAll();
    }
    return files;
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(bytes) == bytes.size();
}

/// Saves as an outliner does: a new file renamed over the old one.
void saveByRename(const QString &path, const QByteArray &bytes)
{
    const QString fresh = path + u".outliner"_s;
    QVERIFY(writeBytes(fresh, bytes));
    QFile::remove(path);
    QVERIFY(QFile::rename(fresh, path));
}

/// What a step changes, in a working folder and a folder of the player's.
class Scenario
{
public:
    enum class Player { Changed, Created, Removed };

    explicit Scenario(Player player) : m_player(player)
    {
        QDir().mkpath(work() + u"/merge"_s);
        QDir().mkpath(playerFolder());
        if (player != Player::Created)
            writeBytes(playerPath(), "player before\r\n");
        writeBytes(ownPath(), "own before");
        writeBytes(goneOwnPath(), "own that goes");
        before = filesIn(m_dir.path());
    }

    QString work() const { return m_dir.filePath(u"work"_s); }
    QString playerFolder() const { return m_dir.filePath(u"bases"_s); }
    QString playerPath() const { return playerFolder() + u"/staff.hjt"_s; }
    QString ownPath() const { return work() + u"/merge/stored.hjt"_s; }
    QString newOwnPath() const { return work() + u"/backups/staff.hjt"_s; }
    QString goneOwnPath() const { return work() + u"/gone.txt"_s; }

    /// The files as the whole step leaves them.
    std::map<QString, QByteArray> afterStep() const
    {
        std::map<QString, QByteArray> after = before;
        if (m_player == Player::Removed)
            after.erase(u"bases/staff.hjt"_s);
        else
            after[u"bases/staff.hjt"_s] = "player after\r\n";
        after[u"work/merge/stored.hjt"_s] = "own after";
        after[u"work/backups/staff.hjt"_s] = "backup";
        after.erase(u"work/gone.txt"_s);
        return after;
    }

    FileStep::Result run()
    {
        const PlayerFileRead read = readPlayerFile(playerPath(), 1 << 20);
        FileStep step(work());
        step.changePlayerFile(read,
                              m_player == Player::Removed
                                  ? std::nullopt
                                  : std::optional<QByteArray>("player after\r\n"));
        step.changeOwnFile(ownPath(), QByteArray("own after"));
        step.changeOwnFile(newOwnPath(), QByteArray("backup"));
        step.changeOwnFile(goneOwnPath(), std::nullopt);
        return step.commit();
    }

    std::map<QString, QByteArray> now() const { return filesIn(m_dir.path()); }
    std::map<QString, QByteArray> before;

private:
    QTemporaryDir m_dir;
    Player m_player;
};

/// The points of a whole step, in order, each with the file it was at.
QList<std::pair<StepPoint, QString>> pointsOfStep(Scenario::Player player)
{
    QList<std::pair<StepPoint, QString>> points;
    Scenario scenario(player);
    setFileStepHook([&](StepPoint point, const QString &path) { points.append({point, path}); });
    scenario.run();
    setFileStepHook({});
    return points;
}

QString describe(const std::map<QString, QByteArray> &files)
{
    QStringList lines;
    for (const auto &[name, bytes] : files)
        lines.append(name + u": "_s + QString::fromUtf8(bytes).trimmed());
    return lines.join(u"; "_s);
}

} // namespace

class TestFileStep : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { setFileStepHook({}); }

    void wholeStep_data()
    {
        QTest::addColumn<int>("player");
        QTest::newRow("the player's file changed") << int(Scenario::Player::Changed);
        QTest::newRow("the player's file created") << int(Scenario::Player::Created);
        QTest::newRow("the player's file removed") << int(Scenario::Player::Removed);
    }
    void wholeStep()
    {
        QFETCH(int, player);
        Scenario scenario{Scenario::Player(player)};
        QCOMPARE(scenario.run(), FileStep::Result::Done);
        QCOMPARE(describe(scenario.now()), describe(scenario.afterStep()));
    }

    // A kill at every point of the step: the next start finds the whole step or none of it,
    // in every file, and nothing of the step's own left behind.
    void killedAtEveryPoint_data() { wholeStep_data(); }
    void killedAtEveryPoint()
    {
        QFETCH(int, player);
        const auto points = pointsOfStep(Scenario::Player(player));
        QVERIFY(points.size() >= 8);
        for (qsizetype kill = 0; kill < points.size(); ++kill) {
            Scenario scenario{Scenario::Player(player)};
            qsizetype seen = 0;
            setFileStepHook([&](StepPoint, const QString &) {
                if (seen++ == kill)
                    throw Killed();
            });
            bool killed = false;
            try {
                scenario.run();
            } catch (const Killed &) {
                killed = true;
            }
            setFileStepHook({});
            QVERIFY(killed);
            recoverFileSteps(scenario.work());
            const std::map<QString, QByteArray> now = scenario.now();
            const QString at = u"killed at point %1 (%2)"_s.arg(kill).arg(
                int(points.at(kill).first));
            const bool none = now == scenario.before;
            const bool whole = now == scenario.afterStep();
            QVERIFY2(none || whole, qPrintable(at + u": "_s + describe(now)));
            // Once the journal says the step happened, it stays happened.
            if (points.at(kill).first >= StepPoint::Done)
                QVERIFY2(whole, qPrintable(at));
        }
    }

    // An outliner's save at every point between the read and the end: it is never
    // overwritten; the step gives way and says the file moved, or (a save after the step's
    // last look) the save stays in place or beside the file.
    void outlinerSaveAtEveryPoint_data()
    {
        QTest::addColumn<bool>("inPlace");
        QTest::newRow("a new file renamed over the old") << false;
        QTest::newRow("written into the old file") << true;
    }
    void outlinerSaveAtEveryPoint()
    {
        QFETCH(bool, inPlace);
        for (qsizetype at = -1;; ++at) {
            Scenario scenario{Scenario::Player::Changed};
            const QByteArray saved = "the player's own save\r\n";
            auto save = [&] {
                // An outliner that holds the old file open writes into it wherever it went.
                const QString aside = scenario.playerPath() + u".tarnbook-old"_s;
                if (!inPlace)
                    saveByRename(scenario.playerPath(), saved);
                else
                    writeBytes(QFileInfo::exists(aside) ? aside : scenario.playerPath(), saved);
            };
            qsizetype seen = 0;
            if (at >= 0)
                setFileStepHook([&](StepPoint, const QString &) {
                    if (seen++ == at)
                        save();
                });
            FileStep::Result result = FileStep::Result::Done;
            {
                const PlayerFileRead read = readPlayerFile(scenario.playerPath(), 1 << 20);
                if (at < 0)
                    save(); // right after the read
                FileStep step(scenario.work());
                step.changePlayerFile(read, QByteArray("player after\r\n"));
                step.changeOwnFile(scenario.ownPath(), QByteArray("own after"));
                result = step.commit();
            }
            setFileStepHook({});
            if (at >= 0 && seen <= at)
                break; // the step had no point left to save at
            const std::map<QString, QByteArray> now = scenario.now();
            const QString where = u"saved at point %1: "_s.arg(at) + describe(now);
            bool kept = false;
            for (const auto &[name, bytes] : now)
                kept = kept || (name.startsWith(u"bases/"_s) && bytes == saved);
            QVERIFY2(kept, qPrintable(where));
            for (const auto &[name, bytes] : now)
                QVERIFY2(!name.contains(u".tarnbook-"_s) && !name.contains(u"tarnbook-step"_s),
                         qPrintable(where));
            if (result == FileStep::Result::FileMoved) {
                QVERIFY2(now.count(u"bases/staff.hjt"_s) && now.at(u"bases/staff.hjt"_s) == saved,
                         qPrintable(where));
                QVERIFY2(now.count(u"work/merge/stored.hjt"_s)
                             && now.at(u"work/merge/stored.hjt"_s) == "own before",
                         qPrintable(where));
            }
        }
    }

#ifdef Q_OS_UNIX
    // The file keeps its permissions: a read-only base written by an administrator stays
    // read-only, a file of the player's group stays so.
    void keepsPermissions_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("read-only") << 0444;
        QTest::newRow("group writable") << 0664;
        QTest::newRow("private") << 0600;
    }
    void keepsPermissions()
    {
        QFETCH(int, mode);
        if (mode == 0444 && ::geteuid() != 0)
            QSKIP("only an administrator writes a read-only file");
        Scenario scenario{Scenario::Player::Changed};
        QCOMPARE(::chmod(QFile::encodeName(scenario.playerPath()).constData(), mode_t(mode)), 0);
        QCOMPARE(scenario.run(), FileStep::Result::Done);
        struct stat info;
        QCOMPARE(::stat(QFile::encodeName(scenario.playerPath()).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 07777), mode);
    }

    // A full disk: the step is refused before anything is written, or taken back; every file
    // is as it was and nothing of the step's own is left.
    void fullDisk()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(u"small"_s);
        QDir().mkpath(folder);
        faults::ScratchMount mount(folder, u"size=64k"_s);
        if (!mount.mounted())
            QSKIP("no tmpfs can be mounted here");
        const QString path = folder + u"/staff.hjt"_s;
        QVERIFY(writeBytes(path, "small base"));
        const auto before = filesIn(folder);
        const PlayerFileRead read = readPlayerFile(path, 1 << 20);
        FileStep step(folder);
        step.changePlayerFile(read, QByteArray(200 * 1024, 'x'));
        step.changeOwnFile(folder + u"/own.txt"_s, QByteArray("own"));
        QVERIFY_THROWS_EXCEPTION(TarnError, step.commit());
        QCOMPARE(describe(filesIn(folder)), describe(before));
    }
#endif

    // A change that would make the file larger than it may be to be read again is refused
    // before anything is written.
    void tooLargeRefused()
    {
        Scenario scenario{Scenario::Player::Changed};
        const PlayerFileRead read = readPlayerFile(scenario.playerPath(), 64);
        FileStep step(scenario.work());
        QVERIFY_THROWS_EXCEPTION(TarnError, step.changePlayerFile(read, QByteArray(65, 'x')));
        QCOMPARE(describe(scenario.now()), describe(scenario.before));
    }

    // A journal from a step cut off is taken up before the next step begins.
    void nextStepFinishesTheLast()
    {
        Scenario scenario{Scenario::Player::Changed};
        setFileStepHook([](StepPoint point, const QString &) {
            if (point == StepPoint::PutIn)
                throw Killed();
        });
        QVERIFY_THROWS_EXCEPTION(Killed, scenario.run());
        setFileStepHook({});
        QCOMPARE(scenario.run(), FileStep::Result::FileMoved);
        QCOMPARE(describe(scenario.now()), describe(scenario.before));
        QCOMPARE(scenario.run(), FileStep::Result::Done);
        QCOMPARE(describe(scenario.now()), describe(scenario.afterStep()));
    }

    void lineBreakOfText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("lineBreak");
        QTest::newRow("CR LF") << u"a\r\nb\n"_s << u"\r\n"_s;
        QTest::newRow("LF") << u"a\nb\r\n"_s << u"\n"_s;
        QTest::newRow("CR") << u"a\rb"_s << u"\r"_s;
        QTest::newRow("CR at the end") << u"a\r"_s << u"\r"_s;
        QTest::newRow("none") << u"a"_s << u"\r\n"_s;
    }
    void lineBreakOfText()
    {
        QFETCH(QString, text);
        QFETCH(QString, lineBreak);
        QCOMPARE(lineBreakOf(text), lineBreak);
    }
};

QTEST_GUILESS_MAIN(TestFileStep)
#include "tst_filestep.moc"
