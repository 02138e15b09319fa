/*
 * Turns a record diff into lines of text and shows them, under a summary, in a read-only dialog.
 * captureChangeLines skips unchanged lines and writes a changed line as two lines, the old one and
 * then the new one. Only when the diff has number changes does it add a blank line, a heading and
 * one line per number with both values and its trend. CaptureView joins those lines with newlines
 * into its text box and gives that box the focus.
 */
#include "app/widgets/captureview.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A number missing on one side reads as «нет», so a number that appeared or vanished still prints
// as "нет → 5".
QString numberText(const std::optional<LoreNumber> &number)
{
    return number ? loreNumberText(*number) : u"нет"_s;
}

// Neither, and any value outside the three named ones, falls through to the same «изменилось».
QString trendText(NumberTrend trend)
{
    switch (trend) {
    case NumberTrend::Better: return u"лучше"_s;
    case NumberTrend::Worse: return u"хуже"_s;
    case NumberTrend::Neither: break;
    }
    return u"изменилось"_s;
}

} // namespace

QStringList captureChangeLines(const RecordDiff &diff)
{
    QStringList lines;
    for (const RecordLineChange &line : diff.lines) {
        switch (line.kind) {
        case RecordLineChange::Kind::Same: break;
        // The two added and removed kinds give one line each; only Changed gives two, the before
        // line first.
        case RecordLineChange::Kind::Added: lines.append(u"+ добавлена: "_s + line.after); break;
        case RecordLineChange::Kind::Removed: lines.append(u"− удалена: "_s + line.before); break;
        case RecordLineChange::Kind::Changed:
            lines.append(u"~ было: "_s + line.before);
            lines.append(u"~ стало: "_s + line.after);
            break;
        }
    }
    if (!diff.numbers.isEmpty()) {
        lines.append(QString());
        lines.append(u"Числа:"_s);
        for (const NumberChange &change : diff.numbers)
            lines.append(
                u"%1: %2 → %3, %4"_s.arg(change.number.property, numberText(change.number.left),
                                         numberText(change.number.right), trendText(change.trend)));
    }
    return lines;
}

CaptureView::CaptureView(const QString &summary, const QStringList &changes, QWidget *parent)
    : QDialog(parent), m_summary(new QLabel(summary, this)), m_changes(new QPlainTextEdit(this))
{
    setObjectName(u"CaptureView"_s);
    setWindowTitle(u"В базу: что изменилось"_s);
    setAccessibleName(windowTitle());
    m_summary->setObjectName(u"CaptureSummary"_s);
    m_summary->setAccessibleName(summary);
    m_summary->setWordWrap(true);
    m_changes->setObjectName(u"CaptureChanges"_s);
    m_changes->setReadOnly(true);
    // Read-only text keeps a caret, so the arrow keys move through it line by line.
    m_changes->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    m_changes->setTabChangesFocus(true);
    m_changes->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_changes->setAccessibleName(u"Изменения записи предмета"_s);
    // The summary above is read with the window as it opens: not a second time here.
    m_changes->setAccessibleDescription(u"Только для чтения. Escape закрывает."_s);
    // `changes` is shown as given: one entry per line, with an empty entry giving a blank line.
    m_changes->setPlainText(changes.join(u'\n'));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_summary);
    layout->addWidget(m_changes);
    resize(560, 360);
    // The focus starts in the change text, not on the summary, so the arrow keys read the changes
    // at once.
    m_changes->setFocus();
}
