// «Объединить базы» and «Перенести из staff-new.hjt» in the window: the other base chosen, the
// preview, the staff base written only once it is accepted, taken up at once, and taken back.

#include "app/form/mainwindow.h"
#include "app/widgets/mergepreview.h"
#include "capture/capturefile.h"
#include "cp1251.h"
#include "fakeuiservices.h"
#include "windowtest.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The player's sword. The clan's copy below differs only in the last score, 4 against 5.
const QStringList kSword = {
    u"Предмет 'длинный меч', Тип предмета: Оружие"_s,
    u"Оценка: 9, 8, 4"_s,
    u"мин.уровень 12"_s,
};
const QStringList kSwordTheirs = {
    u"Предмет 'длинный меч', Тип предмета: Оружие"_s,
    u"Оценка: 9, 8, 5"_s,
    u"мин.уровень 12"_s,
};
// The helmet is the same in both bases. The ring is only in the clan's.
const QStringList kHelmet = {
    u"Предмет 'шлем стража', Тип предмета: Броня"_s,
    u"Вы можете одеть это на голову."_s,
    u"мин.уровень 10"_s,
};
const QStringList kRing = {
    u"Предмет 'кольцо ветра', Тип предмета: Броня"_s,
    u"Вы можете одеть это на палец."_s,
    u"мин.уровень 20"_s,
};

// One node with CRLF line ends. An empty record gives no lines between the depth and the end tag,
// which is how the root node is built.
QString node(const QString &title, int depth, const QStringList &lines)
{
    return u"dt=Text\r\n<node>\r\n%1\r\n%2\r\n"_s.arg(title).arg(depth)
        + (lines.isEmpty() ? QString() : lines.join(u"\r\n"_s) + u"\r\n"_s)
        + u"<end node> 5P9i0s8y19Z\r\n"_s;
}

QString base(const QList<QStringList> &records)
{
    // A root node «Стаф» at depth 0, then each record at depth 1. Each record is titled with the
    // text between its first two quotes, so the sword is «длинный меч».
    QString text = u"<Treepad version 3.0>\r\n"_s + node(u"Стаф"_s, 0, {});
    for (const QStringList &record : records)
        text += node(record.first().section(u'\'', 1, 1), 1, record);
    return text;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty bytes.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A failed QVERIFY returns only from this helper; the failure is still recorded for the test.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

/// A window in a fresh working folder, the player's base (a sword with a note, a helmet)
/// loaded, and a clan's base beside it (the sword changed, the helmet, a new ring).
struct Window
{
    ScratchWorkingFolder folder;
    FakeUiServices services;
    std::unique_ptr<MainWindow> form;
    // Declared after `folder`, so the folder exists when these paths are built.
    QString staffPath = folder.filePath(u"staff.hjt"_s);
    QString clanPath = folder.filePath(u"clan.hjt"_s);
    // Kept to compare the staff file byte for byte: unchanged, after undo, and in the backup. Here
    // the sword carries a note that the clan's copy lacks.
    QByteArray staffBytes = cp1251(base({kSword + QStringList{u"МОЯ ЗАМЕТКА"_s}, kHelmet}));

    Window()
    {
        writeFile(staffPath, staffBytes);
        writeFile(clanPath, cp1251(base({kSwordTheirs, kHelmet, kRing})));
        form = std::make_unique<MainWindow>(&services);
        form->staffBase().basePathEdit->setText(staffPath);
        form->staffBase().loadBase();
    }
    // The window goes before the services it was given and before the folder.
    ~Window() { form.reset(); }
    MainWindow *operator->() { return form.get(); }

    /// The preview the last merge opened, while it is open.
    MergePreview *preview() const
    {
        const QList<MergePreview *> previews = form->findChildren<MergePreview *>();
        // A closed preview can stay a child of the window, so only a visible last one counts.
        // After closing, this gives nullptr.
        return previews.isEmpty() || !previews.last()->isVisible() ? nullptr : previews.last();
    }
    /// «Объединить базы» with `other` typed in the file dialog; the preview opens.
    MergePreview *mergeFrom(const QString &other)
    {
        // The fake services answer the file dialog with this path. No preview comes back when the
        // other base is refused before it.
        services.openAnswer = other;
        form->merge().mergeAction->trigger();
        return preview();
    }
    QString lastAnnouncement() const
    {
        return services.announcements.isEmpty() ? QString() : services.announcements.last();
    }
    QStringList backups() const
    {
        // A missing backups folder lists nothing.
        return QDir(folder.filePath(u"backups"_s)).entryList(QDir::Files);
    }
};

} // namespace

class TestWindowMerge : public QObject
{
    Q_OBJECT

private slots:
    void acceptedMergeIsWrittenTakenUpAndTakenBack()
    {
        Window w;
        MergePreview *preview = w.mergeFrom(w.clanPath);
        QVERIFY(preview);
        QCOMPARE(preview->windowTitle(), u"Объединение баз"_s);
        // Building the plan raised no error.
        QVERIFY(w.services.errors.isEmpty());
        // A screen reader reads the totals with the preview as it opens, a label of it: an
        // announcement of them besides would have them said twice.
        QVERIFY(!preview->totals()->text().isEmpty());
        for (const QString &said : std::as_const(w.services.announcements))
            QVERIFY2(!said.contains(preview->totals()->text()), qPrintable(said));
        // Nothing is written while the preview is open.
        QCOMPARE(fileBytes(w.staffPath), w.staffBytes);
        QVERIFY(w.backups().isEmpty());

        // Return accepts the preview, and writing happens only from here on.
        QTest::keyClick(preview, Qt::Key_Return);
        QTRY_VERIFY(!w.preview());
        QVERIFY2(w.services.errors.isEmpty(), qPrintable(w.services.errors.join(u'\n')));
        QVERIFY(fileBytes(w.staffPath) != w.staffBytes);
        QVERIFY(fileBytes(w.staffPath).contains(cp1251(u"кольцо ветра"_s)));
        // The first merge keeps the player's record where it differs, and the note with it.
        QVERIFY(fileBytes(w.staffPath)
                    .contains(cp1251(u"Оценка: 9, 8, 4\r\nмин.уровень 12\r\n"
                                     u"МОЯ ЗАМЕТКА"_s)));
        // One backup, holding the staff file as it was before the merge.
        QCOMPARE(w.backups().size(), 1);
        QCOMPARE(fileBytes(w.folder.filePath(u"backups/"_s + w.backups().first())), w.staffBytes);
        QVERIFY2(w.lastAnnouncement().startsWith(u"Объединено: 1 новый"_s),
                 qPrintable(w.lastAnnouncement()));
        // Taken up without waiting for the file watch.
        QTRY_VERIFY(w->context().itemIndex.find(u"кольцо ветра") >= 0);

        // The merge is one undoable step. Undo puts back the very bytes and drops the ring from
        // the index.
        QVERIFY(w->history().undoAction->isEnabled());
        w->history().undoAction->trigger();
        QVERIFY2(w.services.errors.isEmpty(), qPrintable(w.services.errors.join(u'\n')));
        QCOMPARE(fileBytes(w.staffPath), w.staffBytes);
        QVERIFY(w.lastAnnouncement().startsWith(u"Отменено: объединение баз"_s));
        QTRY_VERIFY(w->context().itemIndex.find(u"кольцо ветра") < 0);
    }

    void cancelledPreviewWritesNothing()
    {
        Window w;
        MergePreview *preview = w.mergeFrom(w.clanPath);
        QVERIFY(preview);
        QTest::keyClick(preview, Qt::Key_Escape);
        QTRY_VERIFY(!w.preview());
        QCOMPARE(fileBytes(w.staffPath), w.staffBytes);
        QVERIFY(w.backups().isEmpty());
        // Cancelling leaves no working files: the merge folder is absent or empty.
        QVERIFY(!QDir(w.folder.filePath(u"merge"_s)).exists()
                || QDir(w.folder.filePath(u"merge"_s)).isEmpty());
        QVERIFY(w.lastAnnouncement().contains(u"ничего не записано"_s));
    }

    void refusedBeforeThePreview_data()
    {
        QTest::addColumn<QByteArray>("other");
        QTest::addColumn<QString>("reason");
        // Both a non-TreePad text and an empty file are refused with the same reason, before any
        // preview.
        QTest::newRow("plain text")
            << QByteArray("just a list of items\r\n") << u"не файл TreePad"_s;
        QTest::newRow("empty") << QByteArray() << u"не файл TreePad"_s;
    }
    void refusedBeforeThePreview()
    {
        QFETCH(QByteArray, other);
        QFETCH(QString, reason);
        Window w;
        const QString path = w.folder.filePath(u"other.hjt"_s);
        writeFile(path, other);
        // No preview, one error naming the reason, and the staff file untouched.
        QVERIFY(!w.mergeFrom(path));
        QCOMPARE(w.services.errors.size(), 1);
        QVERIFY2(w.services.errors.first().contains(reason), qPrintable(w.services.errors.first()));
        QCOMPARE(fileBytes(w.staffPath), w.staffBytes);
    }

    void undoAfterAnOutsideEditIsRefusedAndNamesTheBackup()
    {
        Window w;
        MergePreview *preview = w.mergeFrom(w.clanPath);
        QVERIFY(preview);
        QTest::keyClick(preview, Qt::Key_Return);
        QTRY_VERIFY(!w.preview());
        // An edit made outside the window after the merge.
        const QByteArray edited = fileBytes(w.staffPath) + cp1251(u"правка в редакторе\r\n"_s);
        writeFile(w.staffPath, edited);
        // Undo is refused because of that edit. The one error names the backup, and the file keeps
        // the edit.
        w->history().undoAction->trigger();
        QCOMPARE(w.services.errors.size(), 1);
        QVERIFY2(w.services.errors.first().contains(w.backups().first()),
                 qPrintable(w.services.errors.first()));
        QCOMPARE(fileBytes(w.staffPath), edited);
    }

    void movedCapturesLeaveTheCaptureFile()
    {
        Window w;
        // The capture file, named by captureFileName, lies in the working folder beside the staff
        // base.
        const QString capturePath = w.folder.filePath(captureFileName.toString());
        writeFile(capturePath, cp1251(base({kRing})));
        // The window reads the capture file first, so the move has captures to take. Errors go to
        // the fake services.
        w->context().reportErrors([&] { w->capture().readCaptureFile(); });
        // Cleared so that a file dialog would get no answer. The move must not ask at all, as the
        // empty openFilters show.
        w.services.openAnswer.clear();
        w->merge().moveCapturesAction->trigger();
        MergePreview *preview = w.preview();
        QVERIFY(preview);
        QVERIFY(w.services.openFilters.isEmpty()); // no file dialog
        QTest::keyClick(preview, Qt::Key_Return);
        QTRY_VERIFY(!w.preview());
        QVERIFY2(w.services.errors.isEmpty(), qPrintable(w.services.errors.join(u'\n')));
        QVERIFY(fileBytes(w.staffPath).contains(cp1251(u"кольцо ветра"_s)));
        // Once moved, the ring is gone from the capture file.
        QVERIFY(!fileBytes(capturePath).contains(cp1251(u"кольцо ветра"_s)));
    }

    void commandIsInTheMenuWithItsKey()
    {
        Window w;
        QAction *merge = w->merge().mergeAction;
        // Shift+F6 works anywhere in the window.
        QCOMPARE(merge->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F6));
        QCOMPARE(merge->shortcutContext(), Qt::WindowShortcut);
        const QList<QAction *> menu = w->items().listMenu->actions();
        const qsizetype capture = menu.indexOf(w->capture().captureAction);
        // In the list menu the merge comes right after the capture command, and the move from
        // captures right after the merge.
        QCOMPARE(menu.indexOf(merge), capture + 1);
        QCOMPARE(menu.indexOf(w->merge().moveCapturesAction), capture + 2);
        // The key help names the shortcut too.
        QVERIFY(w->access().keysHelp().join(u'\n').contains(u"Shift+F6"_s));
    }
};

QTEST_MAIN(TestWindowMerge)
#include "tst_window_merge.moc"
