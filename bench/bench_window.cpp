// The window's handlers on a loaded base under the offscreen platform, each timed from the
// user's action until the events it caused (layout, painting) have been processed: the time a
// click takes before the window answers. Also the start-up, from constructing the window to
// its first shown frame.

#include "benchdata.h"
#include "benchregistry.h"

#include "app/desktop/backgroundsaver.h"
#include "app/form/mainwindow.h"
#include "app/form/viewcontents.h"
#include "app/widgets/captureview.h"
#include "app/widgets/itemlistwidget.h"
#include "app/widgets/itemtablewidget.h"
#include "app/widgets/searchcombobox.h"
#include "capture/capturefile.h"
#include "fakeuiservices.h"
#include "list/liststate.h"
#include "list/parser.h"
#include "packets/packets.h"
#include "text/textfile.h"
#include "treepad/treepad.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QInputDevice>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace Qt::StringLiterals;

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

/// Runs everything the last action left queued: layout requests, updates and their painting.
void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

/// A working folder as the program finds it at start: the staff base under its default name
/// and the item list of the last session in list.txt.
class WorkingFolder
{
public:
    WorkingFolder(int items, const QStringList &entries)
    {
        const QString base = QDir(m_dir.path()).filePath(u"staff.hjt"_s);
        QFile::link(QFileInfo(basePath(items)).absoluteFilePath(), base);
        writeTextFile(QDir(m_dir.path()).filePath(u"list.txt"_s), entries, TextEncoding::Ansi);
    }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

/// The window as a user has it: a base loaded, a list of entries, the table built, shown.
class WindowFixture
{
public:
    explicit WindowFixture(int items)
        : m_items(items), m_entries(listEntries(loadedBase(items).index, listEntryCount)),
          m_folder(items, m_entries)
    {
        QDir::setCurrent(m_folder.path());
        m_form = std::make_unique<MainWindow>(&m_services);
        // Until the start-up fills the window itself, load the base and the list here.
        if (m_form->context().base.isEmpty()) {
            m_form->staffBase().basePathEdit->setText(u"staff.hjt"_s);
            m_form->staffBase().loadBase();
        }
        m_form->resize(1100, 800);
        m_form->show();
        if (!QTest::qWaitForWindowExposed(m_form.get()))
            qWarning("The window was not exposed; painting is not measured.");
        resetList();
    }

    MainWindow &form() { return *m_form; }
    FakeUiServices &services() { return m_services; }
    int items() const { return m_items; }
    const QStringList &entries() const { return m_entries; }

    /// The list back to the fixture's entries, unsorted, with the table rebuilt. A save that
    /// the last change started is written here, outside the timed clicks.
    void resetList()
    {
        showEntries(m_entries);
        saver().saveNow();
    }
    BackgroundSaver &saver() { return *m_form->findChild<BackgroundSaver *>(); }

    void showEntries(const QStringList &entries)
    {
        m_form->items().itemList->setState(listStateOf(entries));
        QStringList names;
        for (const QString &entry : entries)
            names.append(ItemKey(entry)); // the plain names, as a paste leaves them
        m_form->items().setListedNames(names);
        m_form->table().RebuildItemTable(m_form->items().itemList->entries());
        settle();
    }

private:
    int m_items;
    QStringList m_entries;
    WorkingFolder m_folder;
    FakeUiServices m_services;
    std::unique_ptr<MainWindow> m_form;
};

std::unique_ptr<WindowFixture> &fixtureSlot()
{
    static std::unique_ptr<WindowFixture> fixture;
    return fixture;
}

/// One window at a time: the 100,000-item base alone holds a few hundred megabytes.
WindowFixture &windowFor(int items)
{
    std::unique_ptr<WindowFixture> &fixture = fixtureSlot();
    if (!fixture || fixture->items() != items) {
        fixture.reset();
        fixture = std::make_unique<WindowFixture>(items);
    }
    return *fixture;
}

/// Times each iteration's action alone (the set-up before it is not counted) and keeps the
/// slowest, since a click must answer within the frame every time, not on average.
class ClickTimer
{
public:
    explicit ClickTimer(benchmark::State &state) : m_state(state) {}
    ~ClickTimer() { m_state.counters["max_ms"] = m_max * 1e3; }

    template<typename Action>
    void time(Action action)
    {
        const auto start = Clock::now();
        action();
        settle();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        m_state.SetIterationTime(seconds);
        m_max = std::max(m_max, seconds);
    }

private:
    benchmark::State &m_state;
    double m_max = 0;
};

void pressEnter(MainWindow &form, void (SearchPart::*keyDown)(int &, Qt::KeyboardModifiers))
{
    int key = Qt::Key_Return;
    (form.searches().*keyDown)(key, Qt::NoModifier);
}

/// Puts text in a search box without running its change handler, as typing up to Enter does
/// for a text that is not a preset.
void setBoxText(QComboBox *box, const QString &text)
{
    const QSignalBlocker blocker(box);
    box->setEditText(text);
}

/// Clicks the list or the table at a row, scrolled into view first (not timed).
void clickListRow(MainWindow &form, int row, ClickTimer &timer)
{
    const QModelIndex entry = form.items().itemList->itemModel()->index(row);
    form.items().itemList->scrollTo(entry);
    settle();
    const QPoint at = form.items().itemList->visualRect(entry).center();
    timer.time(
        [&] { QTest::mouseClick(form.items().itemList->viewport(), Qt::LeftButton, {}, at); });
}

void clickTableRow(MainWindow &form, int row, ClickTimer &timer)
{
    const QModelIndex index = form.table().itemTable->model()->index(row, 0);
    form.table().itemTable->scrollTo(index);
    settle();
    const QPoint at = form.table().itemTable->visualRect(index).center();
    timer.time(
        [&] { QTest::mouseClick(form.table().itemTable->viewport(), Qt::LeftButton, {}, at); });
}

/// A window benchmark: per-click operations report microseconds, heavy ones milliseconds.
void addWindow(const SuiteConfig &config, const QString &name, int items,
               std::function<void(benchmark::State &, WindowFixture &)> body,
               benchmark::TimeUnit unit = benchmark::kMicrosecond)
{
    add(config, name,
        [items, body](benchmark::State &state) {
            WindowFixture &fixture = windowFor(items);
            fixture.resetList();
            body(state, fixture);
            state.counters["items"] = double(fixture.form().context().itemIndex.size());
        })
        ->UseManualTime()
        ->Unit(unit);
}

/// "Добавить" with "АвтоСорт", the clipboard holding what `clipboard` makes from the base's
/// index, into the list of 5,000 entries.
void addPaste(const SuiteConfig &config, const QString &name, int items,
              std::function<QString(const ItemIndex &)> clipboard)
{
    addWindow(
        config, name, items,
        [clipboard](benchmark::State &state, WindowFixture &f) {
            f.services().clipboard = clipboard(f.form().context().itemIndex);
            f.form().items().autoSortCheck->setChecked(true);
            ClickTimer timer(state);
            for (auto _ : state) {
                f.resetList();
                timer.time([&] { f.form().items().addFromClipboard(); });
            }
        },
        benchmark::kMillisecond);
}

void registerClicks(const SuiteConfig &config, int items)
{
    const QString n = QString::number(items);
    addWindow(config, u"window/select_lore/"_s + n, items,
              [](benchmark::State &state, WindowFixture &f) {
                  ClickTimer timer(state);
                  int k = 0;
                  for (auto _ : state)
                      clickListRow(f.form(), (k++ * 997) % int(f.entries().size()), timer);
              });
    addWindow(config, u"window/table_click/"_s + n, items,
              [](benchmark::State &state, WindowFixture &f) {
                  ClickTimer timer(state);
                  int k = 0;
                  for (auto _ : state)
                      clickTableRow(f.form(), (k++ * 991 + 1) % int(f.entries().size()), timer);
              });
    addWindow(config, u"window/filter/"_s + n, items,
              [](benchmark::State &state, WindowFixture &f) {
                  ClickTimer timer(state);
                  for (auto _ : state) {
                      f.resetList();
                      setBoxText(f.form().searches().propertyFilterBox, searchPhrase);
                      timer.time([&] { pressEnter(f.form(), &SearchPart::propertyFilterKeyDown); });
                  }
              });
    addWindow(config, u"window/filter_clear/"_s + n, items,
              [](benchmark::State &state, WindowFixture &f) {
                  ClickTimer timer(state);
                  for (auto _ : state) {
                      setBoxText(f.form().searches().propertyFilterBox, searchPhrase);
                      pressEnter(f.form(), &SearchPart::propertyFilterKeyDown);
                      settle();
                      setBoxText(f.form().searches().propertyFilterBox, QString());
                      timer.time([&] { pressEnter(f.form(), &SearchPart::propertyFilterKeyDown); });
                  }
              });
    addWindow(config, u"window/copy_all/"_s + n, items,
              [](benchmark::State &state, WindowFixture &f) {
                  ClickTimer timer(state);
                  for (auto _ : state)
                      timer.time([&] { f.form().items().copyAll(); });
              });
    addWindow(config, u"window/copy_selected/"_s + n, items,
              [](benchmark::State &state, WindowFixture &f) {
                  f.form().items().selectWholeList(); // every entry selected
                  settle();
                  ClickTimer timer(state);
                  for (auto _ : state)
                      timer.time([&] { f.form().items().copySelection(); });
              });
    addWindow(config, u"window/copy_entry/"_s + n, items,
              [](benchmark::State &state, WindowFixture &f) {
                  ClickTimer timer(state);
                  for (auto _ : state)
                      timer.time([&] { f.form().table().copyTableEntry(); });
              });
    addWindow(config, u"window/delete_entry/"_s + n, items,
              [](benchmark::State &state, WindowFixture &f) {
                  ClickTimer timer(state);
                  int k = 0;
                  for (auto _ : state) {
                      f.resetList();
                      // A row near the top: every row below it moves up.
                      f.form().items().itemList->setCurrentRow(10 + k++ % 50);
                      settle();
                      timer.time([&] { f.form().items().deleteSelection(); });
                  }
              });
    const auto packet = [&](const QString &name, void (PacketPart::*handler)()) {
        addWindow(config, u"window/packet_"_s + name + u'/' + n, items,
                  [handler](benchmark::State &state, WindowFixture &f) {
                      ClickTimer timer(state);
                      for (auto _ : state)
                          timer.time([&] { (f.form().packets().*handler)(); });
                  });
    };
    packet(u"prefix"_s, &PacketPart::copyPacket);
    packet(u"exchange"_s, &PacketPart::copyExchangePacket);
    packet(u"sort"_s, &PacketPart::copySortPacket);
    addWindow(config, u"window/packet_lore_quote/"_s + n, items,
              [](benchmark::State &state, WindowFixture &f) {
                  f.form().items().itemList->setCurrentRow(int(f.entries().size() / 2));
                  f.form().items().ShowItemLore();
                  settle();
                  ClickTimer timer(state);
                  for (auto _ : state)
                      timer.time([&] { f.form().packets().quoteLore(LoreQuoteWord::Gg); });
              });
    addWindow(config, u"window/table_repaint/"_s + n, items,
              [](benchmark::State &state, WindowFixture &f) {
                  ClickTimer timer(state);
                  for (auto _ : state)
                      timer.time([&] { f.form().table().itemTable->viewport()->repaint(); });
              });
    // Whole-base searches: the search, the new list and its table.
    addWindow(
        config, u"window/name_search/"_s + n, items,
        [](benchmark::State &state, WindowFixture &f) {
            ClickTimer timer(state);
            for (auto _ : state) {
                f.resetList();
                f.form().searches().nameSearch->setText(nameQuery);
                timer.time([&] { pressEnter(f.form(), &SearchPart::nameSearchKeyDown); });
            }
        },
        benchmark::kMillisecond);
    addWindow(
        config, u"window/property_search/"_s + n, items,
        [](benchmark::State &state, WindowFixture &f) {
            ClickTimer timer(state);
            for (auto _ : state) {
                f.resetList();
                setBoxText(f.form().searches().propertySearchBox, searchPhrase);
                timer.time([&] { pressEnter(f.form(), &SearchPart::propertySearchKeyDown); });
            }
        },
        benchmark::kMillisecond);
}

/// The item table and the paste, on the largest base.
void registerListWork(const SuiteConfig &config, int items)
{
    for (int count : {1000, listEntryCount}) {
        addWindow(
            config, u"window/rebuild_table/"_s + QString::number(count), items,
            [count](benchmark::State &state, WindowFixture &f) {
                // Two lists that differ in every row, shown in turn.
                const ItemIndex &index = f.form().context().itemIndex;
                const QStringList lists[2] = {listEntries(index, count, 0),
                                              listEntries(index, count, 1)};
                ClickTimer timer(state);
                int k = 0;
                for (auto _ : state) {
                    f.form().items().itemList->setState(listStateOf(lists[k++ % 2]));
                    settle();
                    timer.time([&] {
                        f.form().table().RebuildItemTable(f.form().items().itemList->entries());
                    });
                }
            },
            benchmark::kMillisecond);
    }
    addWindow(
        config, u"window/sort_level/5000"_s, items,
        [](benchmark::State &state, WindowFixture &f) {
            ClickTimer timer(state);
            for (auto _ : state) {
                f.resetList();
                timer.time([&] { f.form().table().sortTableByLevel(); });
            }
        },
        benchmark::kMillisecond);
    addWindow(
        config, u"window/parse_paste/5000"_s, items,
        [](benchmark::State &state, WindowFixture &f) {
            const QStringList paste = pastedLines(f.form().context().itemIndex, listEntryCount,
                                                  listEntryCount);
            ClickTimer timer(state);
            for (auto _ : state) {
                f.resetList();
                f.form().items().pasteLines = paste;
                // The parse with the list's one read before it and one write after it.
                timer.time([&] {
                    ListState list = f.form().items().itemList->state();
                    f.form().items().ParsePastedLines(list);
                    f.form().items().itemList->setState(list);
                });
            }
        },
        benchmark::kMillisecond);
    // A save between closes, on the window's thread: list.txt with the whole list of 5,000
    // entries, after one of them went.
    addWindow(
        config, u"window/background_save/5000"_s, items,
        [](benchmark::State &state, WindowFixture &f) {
            ClickTimer timer(state);
            for (auto _ : state) {
                f.resetList();
                ItemListWidget *list = f.form().items().itemList;
                list->itemModel()->setEntries(list->entries().mid(1));
                timer.time([&] { f.saver().saveNow(); });
            }
        },
        benchmark::kMillisecond);
    // "Отменить" and "Вернуть" of a delete of one entry from the list of 5,000: the list, the
    // table and the count as they were.
    for (const bool redo : {false, true}) {
        addWindow(
            config, redo ? u"window/redo/5000"_s : u"window/undo/5000"_s, items,
            [redo](benchmark::State &state, WindowFixture &f) {
                ClickTimer timer(state);
                for (auto _ : state) {
                    f.resetList();
                    f.form().items().itemList->setCurrentRow(listEntryCount / 2);
                    f.form().items().deleteSelection();
                    if (redo)
                        f.form().history().undoLastStep();
                    settle();
                    timer.time([&] {
                        redo ? f.form().history().redoLastStep()
                             : f.form().history().undoLastStep();
                    });
                }
            },
            benchmark::kMillisecond);
    }
    // "Добавить" as a whole: the parse, the table and, with "АвтоСорт", the level sort.
    const auto listing = [](int lines) {
        return [lines](const ItemIndex &index) {
            return pastedLines(index, lines, listEntryCount).join(u"\r\n"_s) + u"\r\n"_s;
        };
    };
    addPaste(config, u"window/paste_button/5000"_s, items, listing(listEntryCount));
    // Pastes far beyond any listing: one line of 20 MB and 200,000 lines.
    addPaste(config, u"window/paste_one_line/20MB"_s, items,
             [](const ItemIndex &) { return oneLinePaste(20'000'000); });
    addPaste(config, u"window/paste_lines/200000"_s, items, listing(200'000));

    // «В базу» with 2,000 identified items of the staff base on the clipboard, each with a
    // line the staff base lacks: the capture file made, the bases combined again, the change
    // window opened. The capture file is removed between rounds, outside the time.
    addWindow(
        config, u"window/capture/2000"_s, items,
        [](benchmark::State &state, WindowFixture &f) {
            QString paste;
            const StaffBase &staff = f.form().context().base.staff();
            for (const QString &name : spreadNames(f.form().context().itemIndex, 2000, 11)) {
                const QStringList record = staffRecordNamed(staff, name);
                if (!record.isEmpty())
                    paste += record.join(u"\r\n"_s) + u"\r\nзаряды 2\r\n\r\n"_s;
            }
            f.services().clipboard = paste;
            const QString capture = f.form().capture().captureFilePath();
            ClickTimer timer(state);
            for (auto _ : state) {
                QFile::remove(capture);
                QFile::remove(writtenRecordsPath(capture));
                settle();
                timer.time([&] { f.form().capture().captureFromClipboard(); });
                for (QWidget *view : f.form().findChildren<CaptureView *>())
                    view->close();
            }
            QFile::remove(capture);
            QFile::remove(writtenRecordsPath(capture));
        },
        benchmark::kMillisecond);
}

/// Measures how long the window takes to answer a key while something runs: another thread
/// posts a key press to the window every few milliseconds, as a player's keyboard would, and
/// each is timed from its posting to the window's event loop handing it on.
class AnswerProbe : public QObject
{
public:
    explicit AnswerProbe(QWidget *window) : m_window(window)
    {
        // A key event asks for the keyboard device, which is made once, on this thread.
        QInputDevice::primaryKeyboard();
        qApp->installEventFilter(this);
        m_poster = std::thread([this] {
            while (!m_stop.load()) {
                const qint64 posted = nowMicroseconds();
                m_posted.fetch_add(1);
                QCoreApplication::postEvent(m_window,
                                            new QKeyEvent(QEvent::KeyRelease, Qt::Key_F20,
                                                          Qt::NoModifier, QString::number(posted)));
                std::this_thread::sleep_for(std::chrono::milliseconds(4));
            }
        });
    }
    ~AnswerProbe() override
    {
        finish();
        qApp->removeEventFilter(this);
    }
    /// Stops posting and lets the keys still queued arrive.
    void finish()
    {
        if (!m_poster.joinable())
            return;
        m_stop = true;
        m_poster.join();
        settle();
    }
    /// The longest wait of a key, in seconds, and how many keys were answered.
    double longestWait() const { return double(m_longest) / 1e6; }
    int answered() const { return m_answered; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::KeyRelease
            && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F20) {
            const qint64 posted = static_cast<QKeyEvent *>(event)->text().toLongLong();
            m_longest = std::max(m_longest, nowMicroseconds() - posted);
            ++m_answered;
            return true;
        }
        return false;
    }

private:
    static qint64 nowMicroseconds()
    {
        return std::chrono::duration_cast<std::chrono::microseconds>(
                   Clock::now().time_since_epoch())
            .count();
    }

    QWidget *m_window;
    std::thread m_poster;
    std::atomic<bool> m_stop = false;
    std::atomic<int> m_posted = 0;
    qint64 m_longest = 0;
    int m_answered = 0;
};

/// A capture file of about `megabytes` MB: item nodes of ten lines each, as years of «В базу»
/// leave one.
QByteArray largeCaptureFile(int megabytes)
{
    QString text = newTreePadText(u"Опознанные предметы");
    for (int k = 0; text.size() < qsizetype(megabytes) * 1024 * 1024; ++k) {
        const QString name = u"старая вещь %1"_s.arg(k);
        QStringList lines{u"Предмет '%1', Тип предмета: БРОНЯ"_s.arg(name)};
        for (int line = 0; line < 9; ++line)
            lines.append(
                u"Свойство %1: значение, которое игра печатает для вещи %2"_s.arg(line).arg(k));
        text += treePadNodeText(name, u"1", lines);
    }
    return encodeText(text, TextEncoding::Ansi);
}

void registerCaptureAnswer(const SuiteConfig &config, int items)
{
    // «В базу» of 200 items into a capture file of 50 MB (the smoke run: 2 MB): the time
    // reported is the longest a key waited for the window meanwhile; "capture_ms" the capture.
    const int megabytes = config.smoke ? 2 : 50;
    addWindow(
        config, u"window/capture_answer/%1MB"_s.arg(megabytes), items,
        [megabytes](benchmark::State &state, WindowFixture &f) {
            const QByteArray large = largeCaptureFile(megabytes);
            QString paste;
            const StaffBase &staff = f.form().context().base.staff();
            for (const QString &name : spreadNames(f.form().context().itemIndex, 200, 7)) {
                const QStringList record = staffRecordNamed(staff, name);
                if (!record.isEmpty())
                    paste += record.join(u"\r\n"_s) + u"\r\nзаряды 3\r\n\r\n"_s;
            }
            f.services().clipboard = paste;
            const QString capture = f.form().capture().captureFilePath();
            double captureSeconds = 0;
            int answered = 0;
            for (auto _ : state) {
                QFile::remove(writtenRecordsPath(capture));
                QFile file(capture);
                if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
                    || file.write(large) != large.size()) {
                    state.SkipWithError("the capture file could not be written");
                    break;
                }
                file.close();
                f.form().capture().readCaptureFile();
                settle();
                AnswerProbe probe(&f.form());
                const auto start = Clock::now();
                f.form().capture().captureFromClipboard();
                settle();
                captureSeconds = std::chrono::duration<double>(Clock::now() - start).count();
                probe.finish();
                for (QWidget *view : f.form().findChildren<CaptureView *>())
                    view->close();
                state.SetIterationTime(probe.longestWait());
                answered = probe.answered();
            }
            state.counters["capture_ms"] = captureSeconds * 1e3;
            state.counters["keys"] = answered;
            QFile::remove(capture);
            QFile::remove(writtenRecordsPath(capture));
            f.form().capture().readCaptureFile();
        },
        benchmark::kMillisecond);
}

/// From constructing the window (its start-up loads the base and list.txt) to its first
/// shown frame.
void registerStartUp(const SuiteConfig &config, int items)
{
    add(config, u"window/startup/"_s + QString::number(items),
        [items](benchmark::State &state) {
            fixtureSlot().reset();
            const WorkingFolder folder(items, listEntries(loadedBase(items).index, listEntryCount));
            QDir::setCurrent(folder.path());
            FakeUiServices services;
            qsizetype loaded = 0;
            for (auto _ : state) {
                const auto start = Clock::now();
                auto form = std::make_unique<MainWindow>(&services);
                form->show();
                const bool exposed = QTest::qWaitForWindowExposed(form.get());
                settle();
                state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
                loaded = form->context().itemIndex.size();
                form.reset();
                settle();
                if (!exposed) {
                    state.SkipWithError("the window was not exposed");
                    break;
                }
            }
            state.counters["items"] = double(loaded);
        })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

} // namespace

void registerWindowBenchmarks(const SuiteConfig &config)
{
    for (int items : config.sizes)
        registerClicks(config, items);
    if (!config.sizes.isEmpty()) {
        registerListWork(config, config.sizes.last());
        registerCaptureAnswer(config, config.sizes.first());
    }
    // The start-up of the 1,000,000-item base is left to the probe: each of its runs takes
    // seconds.
    for (int items : config.sizes) {
        if ((items >= 10000 && items <= 100000) || config.smoke)
            registerStartUp(config, items);
    }
}

void releaseWindows()
{
    fixtureSlot().reset();
}

} // namespace bench
