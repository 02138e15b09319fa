// The packet buttons under the offscreen platform: each one pressed, the clipboard read back.

#include "app/form/mainwindow.h"
#include "app/form/viewcontents.h"
#include "fakeuiservices.h"
#include "list/liststate.h"
#include "text/textfile.h"
#include "windowtest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

// Each test row gets a new window over a fresh folder. It sets the packet boxes and presses a
// button, then compares the clipboard text and the copy buffer.
class TestWindowPackets : public QObject
{
    Q_OBJECT

private:
    // Made new in init and dropped in cleanup, after the window.
    std::unique_ptr<ScratchWorkingFolder> m_dir;
    // The window gets a pointer to this object, so it is declared before m_form and outlives it.
    // Tests read the clipboard and the errors from it.
    FakeUiServices m_services;
    std::unique_ptr<MainWindow> m_form;

    // The button is looked up by object name, which is also the failure message when no button has
    // that name.
    void press(const QString &buttonName)
    {
        auto *button = m_form->findChild<QPushButton *>(buttonName);
        QVERIFY2(button, qPrintable(buttonName));
        button->click();
    }
    // Replaces the whole list state, so no entries from an earlier step stay.
    void showEntries(const QStringList &entries)
    {
        m_form->items().itemList->setState(listStateOf(entries));
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<ScratchWorkingFolder>();
        QVERIFY(m_dir->isValid());
        // A staff base to load at start, so that the lore view keeps its help text.
        writeTextFile(u"staff.hjt"_s,
                      {u"<node>"_s, u"Предмет 'синий плащ', Тип предмета: Обычный"_s,
                       u"мин.уровень 12"_s, u"<end node>"_s},
                      TextEncoding::Utf8Bom);
        // Clears the errors and answers left by the previous row. The old clipboard text shows
        // whether a button wrote anything at all.
        m_services = FakeUiServices();
        m_services.clipboard = u"old clipboard"_s;
        // Built after staff.hjt is written, so the window loads it at start.
        m_form = std::make_unique<MainWindow>(&m_services);
    }
    void cleanup()
    {
        // The window goes before its folder.
        m_form.reset();
        m_dir.reset();
    }

    void listPackets_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<bool>("addAll");
        QTest::addColumn<QString>("clipboard");
        // Every row runs with packetPrefixBox «кзабр», packetPostfixBox «5000», exchangeOperationBox «биржа хар»,
        // exchangePostfixBox «;», so a packet reading the wrong box shows it.
        const QStringList items{u"длинный меч [2]"_s, u"щит <хорошее>"_s, QString(), u"12. меч"_s};
        // Traced: «длинный меч [2]» loses its bracket and its spaces become dots, giving
        // «все.длинный.меч». «щит <хорошее>» keeps only «щит». The empty entry gives no line. «12.
        // меч» becomes «все.12..меч». Each line ends with a space and the postfix, and the packet
        // ends with one empty line.
        QTest::newRow("Пакетные, 'все.' ticked")
            << u"packetButton"_s << items << true
            << u"кзабр все.длинный.меч 5000\r\nкзабр все.щит 5000\r\nкзабр все.12..меч 5000\r\n"
               "\r\n"_s;
        QTest::newRow("Пакетные, 'все.' clear")
            << u"packetButton"_s << items.mid(1, 1) << false << u"кзабр щит 5000\r\n\r\n"_s;
        // Only «12. меч» has a number before its dot, so it makes the only exchange line:
        // operation, number, postfix.
        QTest::newRow("Пакетные - Биржа")
            << u"exchangePacketButton"_s << items << false << u"биржа хар 12 ;\r\n\r\n"_s;
        // Entries go last to first, two lines each. The postfix box is not used.
        QTest::newRow("Сорт, last entry first")
            << u"sortPacketButton"_s << QStringList{u"меч"_s, u"щит"_s} << true
            << u"кзаб :кзабр все.щит\r\nксдать :кзабр все.щит\r\nкзаб :кзабр все.меч\r\n"
               "ксдать :кзабр все.меч\r\n\r\n"_s;
        // An empty list still gives the closing empty line, which overwrites «old clipboard».
        for (const QString &button :
             {u"packetButton"_s, u"exchangePacketButton"_s, u"sortPacketButton"_s})
            QTest::newRow(qPrintable(button + u", empty list"_s))
                << button << QStringList() << false << u"\r\n"_s;
    }
    void listPackets()
    {
        QFETCH(QString, button);
        QFETCH(QStringList, entries);
        QFETCH(bool, addAll);
        QFETCH(QString, clipboard);
        showEntries(entries);
        m_form->packets().packetPrefixBox->setEditText(u"кзабр"_s);
        m_form->packets().packetPostfixBox->setEditText(u"5000"_s);
        m_form->packets().exchangeOperationBox->setEditText(u"биржа хар"_s);
        m_form->packets().exchangePostfixBox->setEditText(u";"_s);
        m_form->packets().addAllCheck->setChecked(addAll);
        press(button);
        QCOMPARE(m_services.clipboard, clipboard);
        QCOMPARE(m_services.errors, QStringList());
        // The packet buffer holds the packet's lines and one empty line.
        QStringList bufferWanted = clipboard.split(u"\r\n"_s);
        // Splitting on CRLF leaves an empty string after the last break. For «кзабр щит
        // 5000\r\n\r\n» the split is ["кзабр щит 5000", "", ""], and after removeLast it is
        // ["кзабр щит 5000", ""].
        bufferWanted.removeLast();
        QCOMPARE(bufferLines(m_form->context().copyBuffer()), bufferWanted);
    }

    void packetCoversEveryEntrySelectedOrNot()
    {
        showEntries({u"меч"_s, u"щит"_s, u"шлем"_s});
        // A current row does not narrow the packet. addAll is left as the window starts, so no
        // «все.» appears.
        m_form->items().itemList->setCurrentRow(1);
        m_form->packets().packetPrefixBox->setEditText(u"дать"_s);
        press(u"packetButton"_s);
        QCOMPARE(m_services.clipboard, u"дать меч\r\nдать щит\r\nдать шлем\r\n\r\n"_s);
    }

    void loreQuotesOfTheHelpText_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("word");
        QTest::newRow("гг") << u"quoteGgButton"_s << u"гг"_s;
        QTest::newRow("сг") << u"quoteSgButton"_s << u"сг"_s;
        QTest::newRow("г") << u"quoteGButton"_s << u"г"_s;
        QTest::newRow("кг") << u"quoteKgButton"_s << u"кг"_s;
        QTest::newRow("болт") << u"quoteBoltButton"_s << u"болт"_s;
    }
    void loreQuotesOfTheHelpText()
    {
        QFETCH(QString, button);
        QFETCH(QString, word);
        press(button);
        const QString text = m_services.clipboard;
        QVERIFY(text.endsWith(u"\r\n\r\n"_s));
        // chopped(4) removes the final line break and the trailing empty line, so only the quoted
        // lines are split.
        const QStringList lines = text.chopped(4).split(u"\r\n"_s);
        // 37 help lines, 8 of them empty; the blanks at some line ends stay.
        QCOMPARE(lines.size(), 29);
        QCOMPARE(lines.first(), word + u" реж таймер да - включить чтобы работал лор с"_s);
        QCOMPARE(lines.at(3), word + u" копируем строки из мада, целиком списком "_s);
        QCOMPARE(lines.last(), word + u" трипаде, если он настроен на открытие *.hjt файлов "_s);
    }

    void loreQuoteKeepsBlankLines()
    {
        // The empty line gives no quote. The line of three spaces is kept as «кг» plus a space
        // plus the three spaces. Leading blanks in «  вес 3» are kept.
        m_form->lore().loreView->setPlainText(u"Предмет 'синий плащ'\n\n   \n  вес 3\n"_s);
        press(u"quoteKgButton"_s);
        QCOMPARE(m_services.clipboard,
                 u"кг Предмет 'синий плащ'\r\nкг    \r\nкг   вес 3\r\n\r\n"_s);
        m_form->lore().loreView->clear();
        press(u"quoteBoltButton"_s);
        // An empty view leaves only the closing line break.
        QCOMPARE(m_services.clipboard, u"\r\n"_s);
    }

    void tenThousandEntries()
    {
        QStringList entries;
        for (int i = 1; i <= 10000; ++i)
            entries.append(QString::number(i) + u". кольцо [отл]"_s);
        showEntries(entries);
        m_form->packets().exchangeOperationBox->setEditText(u"биржа куп"_s);
        // With an empty postfix there is no space after the number, as «биржа куп 1\r\n» shows.
        m_form->packets().exchangePostfixBox->clearEditText();
        press(u"exchangePacketButton"_s);
        QVERIFY(m_services.clipboard.startsWith(u"биржа куп 1\r\nбиржа куп 2\r\n"_s));
        QVERIFY(m_services.clipboard.endsWith(u"биржа куп 10000\r\n\r\n"_s));
        press(u"sortPacketButton"_s);
        // 10000 entries at two lines each make 20000 breaks. The closing empty line adds one more,
        // 20001.
        QCOMPARE(m_services.clipboard.count(u"\r\n"_s), 20001);
    }
};

QTEST_MAIN(TestWindowPackets)
#include "tst_window_packets.moc"
