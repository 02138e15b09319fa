/*
 * Shows an item's lore record in a read-only-style plain text view, colouring it by spans computed
 * from the record's joined text, and sets the slot label from the same text. showRecord is the
 * single path that fills the view. showItem and followBase fetch lines from the context's base and
 * hand them to it, while compareItems builds the same coloured records for a separate window.
 * m_shownKey and m_shownLines remember what the view holds, so followBase can redraw only on a
 * real change and keep the reader's cursor and scroll. showMessage clears the key, so a later
 * followBase leaves the message alone.
 */
#include "app/form/lorepart.h"

#include "app/desktop/uiservices.h"
#include "app/form/formcontrols.h"
#include "app/form/windowcontext.h"
#include "app/widgets/comparisonview.h"
#include "app/widgets/fittinglabel.h"
#include "app/widgets/fonts.h"
#include "app/widgets/loretext.h"
#include "list/itemtable.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

using namespace Qt::StringLiterals;

QList<LoreSpan> recordSpans(const QStringList &lines, const QString &lore)
{
    // The width of the first line is passed along with the text; an empty record gives 0 rather
    // than reading a missing first line.
    return ComputeLoreSpans(lore, lines.isEmpty() ? 0 : lines.first().size());
}

/// Lines 5, 6, 16, 21, 36 and 37 end in one space.
const QStringList &LorePart::startHelpText()
{
    // Built once on first call and returned by reference, so the help window and the view share
    // the same list.
    static const QStringList lines = {
        u"реж таймер да - включить чтобы работал лор с"_s,
        u"биржи"_s,
        QString(),
        u"Пользоваться программой довольно просто:"_s,
        u"копируем строки из мада, целиком списком "_s,
        u"и с помощью кнопок формируем список, кнопки "_s,
        u"добавить и заменить формируют список предметов"_s,
        u"из строк находящихся в буфере обмена"_s,
        QString(),
        u"к примеру выполним в Велигоре любую из команд:"_s,
        u"кск :нычка все *запяст =27 =лекарь"_s,
        u"би п все *тело =я"_s,
        u"кск * все браслет =я"_s,
        u"экипировка"_s,
        QString(),
        u"и скопируем результат выполнения в буфер обмена, "_s,
        u"после чего нажмем кнопку добавить чтобы сформировать"_s,
        u"список вещей"_s,
        QString(),
        u"база стафа должна быть указана и загружена"_s,
        u"(далее настройки сохранятся и будет авто загрузка базы) "_s,
        QString(),
        u"также есть удобный поиск, вводим название предмета или"_s,
        u"свойство и жмем энтер"_s,
        QString(),
        u"еще есть возможность формирования пакета действий над"_s,
        u"списком предметов, что удобно для некоторых целей, будь"_s,
        u"то закупка ингров или же пересылка нужных вещей на клан"_s,
        u"отделы, для этого нужно выбрать префикс (к примеру би хар"_s,
        u"даст нам лор предметов с биржи) и нажать кнопку копировать"_s,
        u"пакет, после чего в окне мада нажмите кнопку вставить (Ctrl+V)"_s,
        QString(),
        u"если не срабатывает определение вещей, укажите путь к базе"_s,
        u"стафа (кнопка выбрать)"_s,
        QString(),
        u"кнопка открыть дает возможность открыть базу стафа в "_s,
        u"трипаде, если он настроен на открытие *.hjt файлов "_s,
    };
    return lines;
}

LorePart::LorePart(WindowContext &context, QObject *parent) : QObject(parent), m_context(context)
{
    setObjectName(u"lorePart"_s);
}

QPlainTextEdit *LorePart::buildView(QWidget *parent)
{
    loreView = named(new QPlainTextEdit(parent), u"loreView"_s);
    loreView->setLineWrapMode(QPlainTextEdit::NoWrap);
    loreView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    loreView->setFont(fixedFont(13));
    loreView->setMinimumWidth(30);
    setColours(loreView, Qt::black, QColor(0xC0C0C0));
    // m_shownKey stays empty here, so followBase ignores the help text until an item is shown.
    loreView->setPlainText(startHelpText().join(u'\n'));
    // A click into the view switches the keyboard layout, as into the search fields.
    loreView->viewport()->installEventFilter(this);
    return loreView;
}

void LorePart::buildSlotLabel(const FormPlacer &placer)
{
    slot = named(new StatusLabel(u"Слот"_s, u"Слот: "_s, u"Слот не определён"_s, placer.client()),
                 u"slot"_s);
    slot->setFont(sansFont(12, true));
    setTextColour(slot, 0xFF0000);
    placer.placeText(slot, 362, 319, 31, 14, FormPlacer::leftBottom);
}

bool LorePart::eventFilter(QObject *watched, QEvent *event)
{
    // Only a left-button release triggers the switch; the base handler's result is returned, so
    // the click still reaches the view.
    if (watched == loreView->viewport() && event->type() == QEvent::MouseButtonRelease
        && static_cast<const QMouseEvent *>(event)->button() == Qt::LeftButton)
        m_context.guarded([this] { m_context.services().switchFromUsEnglishLayout(); });
    return QObject::eventFilter(watched, event);
}

void LorePart::showItem(const QString &key)
{
    showRecord(key, CollectLoreLines(key, m_context.base));
}

void LorePart::compareItems(const QString &leftKey, const QString &rightKey, QWidget *window) const
{
    // Each side is looked up and coloured exactly as showRecord does it for the main view.
    const auto compared = [this](const QString &key) {
        ComparedItem item;
        item.name = key;
        item.loreLines = CollectLoreLines(key, m_context.base);
        item.spans = recordSpans(item.loreLines, loreText(item.loreLines));
        return item;
    };
    // The view's font and palette are passed so both records look as they do in the lore view;
    // WA_DeleteOnClose frees the window when it is closed.
    auto *view = new ComparisonView(compared(leftKey), compared(rightKey), loreView->font(),
                                    loreView->palette(), window);
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->show();
}

void LorePart::showRecord(const QString &key, const QStringList &lines)
{
    // The text is joined once and used for both the slot label and the spans.
    const QString lore = loreText(lines);
    slot->setText(SlotLabelFor(lore));
    showLoreText(loreView, lines, recordSpans(lines, lore));
    // Key and lines are kept so followBase can compare a fresh lookup against what is on screen.
    m_shownKey = key;
    m_shownLines = lines;
    // An empty view says nothing by itself: the description tells whose lore is shown.
    loreView->setAccessibleDescription(lines.isEmpty() ? missingItemText(key)
                                                       : u"Предмет «%1»"_s.arg(key));
}

void LorePart::showMessage(const QString &text, const QString &description)
{
    // With the key empty, followBase skips the view; the stale m_shownLines is not consulted while
    // the key is empty.
    m_shownKey.clear();
    loreView->setPlainText(text);
    loreView->setAccessibleDescription(description);
}

void LorePart::followBase()
{
    if (m_shownKey.isEmpty())
        return; // the view shows the help or a message, not a record
    const QStringList lines = CollectLoreLines(m_shownKey, m_context.base);
    // An identical record is left untouched, so the cursor and scroll do not move.
    if (lines == m_shownLines)
        return;
    // The player may be reading further down: the view stays where it was, as far as the new
    // record reaches.
    // Plain numbers: a cursor would follow the old text out as the new one goes in.
    const int anchor = loreView->textCursor().anchor();
    const int position = loreView->textCursor().position();
    const int vertical = loreView->verticalScrollBar()->value();
    const int horizontal = loreView->horizontalScrollBar()->value();
    showRecord(m_shownKey, lines);
    // characterCount counts the final paragraph separator, so the last valid position is one less:
    // new text of 10 characters gives 11, end 10, and an old position of 40 becomes 10.
    const int end = loreView->document()->characterCount() - 1;
    QTextCursor after(loreView->document());
    // Anchor first, then position with KeepAnchor, so a selection returns with its original
    // direction.
    after.setPosition(std::min(anchor, end));
    after.setPosition(std::min(position, end), QTextCursor::KeepAnchor);
    loreView->setTextCursor(after);
    // Scroll values are set after the cursor, overriding any scrolling the cursor change caused;
    // the scroll bars clamp a value that lies beyond a shorter record.
    loreView->verticalScrollBar()->setValue(vertical);
    loreView->horizontalScrollBar()->setValue(horizontal);
}
