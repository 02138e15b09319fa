// The window for players who use a screen reader and the keyboard alone: the Russian accessible
// names and descriptions of the controls, the tab order, the window-wide keys of the main
// commands, and the keys of the context menus.

#include "app/form/windowaccess.h"

#include "app/form/capturepart.h"
#include "app/form/colourspart.h"
#include "app/form/itemlistpart.h"
#include "app/form/itemtablepart.h"
#include "app/form/listhistorypart.h"
#include "app/form/lorepart.h"
#include "app/form/mergepart.h"
#include "app/form/packetpart.h"
#include "app/form/quickslotspart.h"
#include "app/form/searchpart.h"
#include "app/form/staffbasepart.h"
#include "app/form/windowcontext.h"

#include "app/widgets/colourpicker.h"
#include "app/widgets/fittinglabel.h"
#include "app/widgets/helpview.h"
#include "app/widgets/itemlistwidget.h"
#include "app/widgets/itemtablewidget.h"
#include "app/widgets/searchcombobox.h"
#include "app/widgets/windowcommand.h"
#include "base/itemindex.h"
#include "list/parser.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>

using namespace Qt::StringLiterals;

namespace {

bool isPlainEnter(const QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && modifiers == Qt::NoModifier;
}

} // namespace

WindowAccess::WindowAccess(Parts parts) : QObject(parts.window), m_parts(std::move(parts))
{
    setObjectName(u"windowAccess"_s);
}

QList<WindowAccess::WindowKey> WindowAccess::windowKeys() const
{
    // Function keys and Alt+digit reach the program under any keyboard layout, where
    // Ctrl+letter does not always. F4 alone opens a drop-down box and F10 a menu bar, so
    // neither is taken; clearing the list, which cannot be undone, takes Shift.
    const auto alt = [](int digit) { return QKeySequence(Qt::ALT | (Qt::Key_0 + digit)); };
    const auto altShift = [](int digit) {
        return QKeySequence(Qt::ALT | Qt::SHIFT | (Qt::Key_0 + digit));
    };
    return {
        {m_parts.items->addButton, QKeySequence(Qt::Key_F2)},
        {m_parts.items->replaceButton, QKeySequence(Qt::Key_F3)},
        {m_parts.items->clearButton, QKeySequence(Qt::SHIFT | Qt::Key_F4)},
        {m_parts.packets->packetButton, QKeySequence(Qt::Key_F5)},
        {m_parts.packets->exchangePacketButton, QKeySequence(Qt::Key_F6)},
        {m_parts.packets->sortPacketButton, QKeySequence(Qt::Key_F7)},
        {m_parts.searches->nameSearch, QKeySequence(Qt::Key_F8)},
        {m_parts.searches->propertySearchBox, QKeySequence(Qt::Key_F9)},
        {m_parts.searches->propertyFilterBox, QKeySequence(Qt::Key_F12)},
        {m_parts.quickSlots->loadButton(1), alt(1)},
        {m_parts.quickSlots->loadButton(2), alt(2)},
        {m_parts.quickSlots->loadButton(3), alt(3)},
        {m_parts.quickSlots->saveButton(1), altShift(1)},
        {m_parts.quickSlots->saveButton(2), altShift(2)},
        {m_parts.quickSlots->saveButton(3), altShift(3)},
    };
}

QStringList WindowAccess::keysHelp() const
{
    QStringList lines = {u"Клавиши работают во всём окне при любой раскладке клавиатуры."_s,
                         keyLine(m_parts.helpAction->shortcuts(), u"эта справка"_s)};
    for (const WindowKey &key : windowKeys()) {
        const QString name = key.control->accessibleName();
        lines.append(
            keyLine({key.key},
                    qobject_cast<QPushButton *>(key.control) ? name : u"к полю «%1»"_s.arg(name)));
    }
    lines.append(keyLine(m_parts.items->compareAction->shortcuts(),
                         m_parts.items->compareAction->statusTip()));
    lines.append(keyLine(m_parts.capture->captureAction->shortcuts(),
                         m_parts.capture->captureAction->statusTip()));
    lines.append(
        keyLine(m_parts.merge->mergeAction->shortcuts(), m_parts.merge->mergeAction->statusTip()));
    lines.append(
        keyLine(m_parts.history->undoAction->shortcuts(),
                u"Отменить последнее изменение списка или только что сделанные «В базу» или "
                u"объединение баз"_s));
    lines.append(keyLine(m_parts.history->redoAction->shortcuts(),
                         u"Вернуть отменённое изменение списка"_s));
    lines.append(u"Menu или Shift+F10: контекстное меню списка или таблицы"_s);
    lines.append(u"Tab, Shift+Tab: следующий, предыдущий элемент окна"_s);
    lines.append(u"Escape: закрыть справку или сравнение"_s);
    return lines;
}

void WindowAccess::makeAccessible()
{
    nameControls();
    setKeyboardOrder();
    bindWindowKeys();
    bindContextMenuKeys();
    // A list entry whose item the base does not know says so when it becomes the focused one;
    // while the base is still loading, nothing is known yet.
    m_parts.items->itemList->setEntryRemark([this](const QString &entry) {
        if (m_parts.staffBase->baseLoadPending() || ItemKey(entry).isEmpty())
            return QString(); // a blank entry says so by itself
        return m_parts.context->itemIndex.find(ItemKey(entry)) < 0 ? u"нет в базе"_s : QString();
    });
}

void WindowAccess::speak(QWidget *control, const QString &name, const QString &more,
                         bool hintSaysMore)
{
    control->setAccessibleName(name);
    m_spoken.insert(control, SpokenMore{more, hintSaysMore});
    describe(control);
    // The quick-slot hints change with the slots: the description follows them.
    control->installEventFilter(this);
}

void WindowAccess::describe(QWidget *control)
{
    const SpokenMore spoken = m_spoken.value(control);
    QStringList parts;
    if (spoken.hintSaysMore && !control->toolTip().isEmpty())
        parts.append(control->toolTip());
    if (!spoken.more.isEmpty())
        parts.append(spoken.more);
    for (const WindowKey &key : windowKeys()) {
        if (key.control == control)
            parts.append(keyPhrase(key.key));
    }
    QString description;
    for (QString part : parts) {
        if (!part.endsWith(u'.') && !part.endsWith(u')') && !part.endsWith(u'!'))
            part += u'.';
        description += (description.isEmpty() ? QString() : u" "_s) + part;
    }
    control->setAccessibleDescription(description);
    // The focus of an editable box is in its text field, which a screen reader names.
    if (auto *box = qobject_cast<QComboBox *>(control); box && box->lineEdit()) {
        box->lineEdit()->setAccessibleName(control->accessibleName());
        box->lineEdit()->setAccessibleDescription(description);
    }
}

void WindowAccess::nameControls()
{
    const QString menuKeys = u"Контекстное меню: клавиша Menu или Shift+F10"_s;
    speak(m_parts.items->addButton, u"Добавить предметы из буфера обмена"_s, {}, true);
    speak(m_parts.items->replaceButton, u"Заменить список предметами из буфера обмена"_s, {}, true);
    speak(m_parts.items->clearButton, u"Очистить список"_s);
    m_parts.items->countLabel->setAccessibleDescription(u"Число предметов в списке"_s);
    speak(m_parts.searches->nameSearch, u"Поиск предмета по всей базе"_s,
          u"Введите название и нажмите Enter"_s, true);
    speak(m_parts.searches->propertySearchBox, u"Поиск по свойству по всей базе"_s,
          u"Выберите свойство стрелками или введите его и нажмите Enter; найденные предметы "
          "станут списком"_s);
    speak(m_parts.table->itemTable, u"Таблица предметов"_s,
          u"Столбцы: предмет, лучший класс, уровень. "_s + menuKeys);
    // The count is told after every command that changes it (the announcer), and a screen
    // reader says it with the list; kept in the description as well, it would be said twice.
    speak(m_parts.items->itemList, u"Список предметов"_s, menuKeys);
    speak(m_parts.lore->loreView, u"Описание предмета"_s);
    m_parts.lore->loreView->setAccessibleDescription(u"Справка по программе"_s);
    speak(m_parts.searches->propertyFilterBox, u"Поиск свойства среди предметов списка"_s,
          u"Поиск свойств по добавленным в список предметам (не по всей базе!); Enter "
          "оставляет в списке предметы с этим свойством"_s);
    speak(m_parts.packets->packetPrefixBox, u"Префикс команды или отдел хранилища"_s, {}, true);
    speak(m_parts.packets->packetPostfixBox, u"Постфикс команды"_s);
    speak(m_parts.packets->packetButton, u"Пакетные: команды с префиксом в буфер обмена"_s);
    speak(m_parts.packets->sortPacketButton, u"Сорт: пакет сортировки по отделу хранилища"_s, {},
          true);
    m_parts.lore->slot->setAccessibleDescription(u"Слот, умение или вид показанного предмета"_s);
    speak(m_parts.packets->exchangeOperationBox, u"Операция биржи"_s, {}, true);
    speak(m_parts.packets->exchangePostfixBox, u"Постфикс команды биржи"_s);
    speak(m_parts.packets->exchangePacketButton,
          u"Пакетные - Биржа: операция над номерами лотов в буфер обмена"_s);
    speak(m_parts.packets->addAllCheck, u"добавить 'все.' в команды пакета"_s);
    speak(m_parts.staffBase->basePathEdit, u"Путь к базе стафа"_s);
    speak(m_parts.staffBase->loadBaseButton, u"Загрузить базу стафа"_s);
    speak(m_parts.staffBase->chooseBaseButton, u"Выбрать файл базы стафа"_s);
    speak(m_parts.staffBase->openBaseButton, u"Открыть базу стафа в её программе"_s);
    const QList<QPair<QPushButton *, QString>> quotes = {
        {m_parts.packets->quoteBoltButton, u"болт"_s}, {m_parts.packets->quoteGButton, u"г"_s},
        {m_parts.packets->quoteGgButton, u"гг"_s},     {m_parts.packets->quoteSgButton, u"сг"_s},
        {m_parts.packets->quoteKgButton, u"кг"_s},
    };
    for (const auto &[button, word] : quotes)
        speak(button, u"%1: описание предмета в буфер обмена командой %1"_s.arg(word));
    for (int slot = 1; slot <= quickSlotCount; ++slot) {
        speak(m_parts.quickSlots->loadButton(slot), u"Загрузить список из ячейки %1"_s.arg(slot),
              {}, true);
        speak(m_parts.quickSlots->saveButton(slot), u"Сохранить список в ячейку %1"_s.arg(slot), {},
              true);
    }
    speak(m_parts.items->autoSortCheck, u"АвтоСорт: сортировать по уровню после вставки"_s);
    speak(m_parts.communityLink, u"Открыть группу вконтакте"_s, m_parts.communityPage);
    speak(m_parts.colours->backgroundColourPicker, u"Цвет фона списка, описания и полей поиска"_s);
    speak(m_parts.colours->textColourPicker, u"Цвет текста списка, описания и полей поиска"_s);
    // A menu item's description is its "What's This?" text.
    m_parts.items->compareAction->setStatusTip(u"Сравнить два выделенных предмета"_s);
    m_parts.items->compareAction->setToolTip(u"%1 (%2)"_s.arg(
        m_parts.items->compareAction->statusTip(),
        m_parts.items->compareAction->shortcut().toString(QKeySequence::NativeText)));
    m_parts.items->compareAction->setWhatsThis(
        m_parts.items->compareAction->statusTip() + u". "_s
        + keyPhrase(m_parts.items->compareAction->shortcut()));
    m_parts.items->listMenu->setAccessibleName(u"Меню списка"_s);
    m_parts.table->tableMenu->setAccessibleName(u"Меню таблицы"_s);
}

void WindowAccess::setKeyboardOrder()
{
    // The link is reached with Tab and opened with Enter or Space.
    m_parts.communityLink->setFocusPolicy(Qt::StrongFocus);
    // Row by row, left to right, as the window shows them.
    const QList<QWidget *> order = {
        m_parts.items->addButton,
        m_parts.items->replaceButton,
        m_parts.items->clearButton,
        m_parts.searches->nameSearch,
        m_parts.searches->propertySearchBox,
        m_parts.items->itemList,
        m_parts.lore->loreView,
        m_parts.table->itemTable,
        m_parts.searches->propertyFilterBox,
        m_parts.packets->packetPrefixBox,
        m_parts.packets->packetPostfixBox,
        m_parts.packets->packetButton,
        m_parts.packets->sortPacketButton,
        m_parts.packets->quoteBoltButton,
        m_parts.packets->quoteGButton,
        m_parts.packets->quoteGgButton,
        m_parts.packets->quoteSgButton,
        m_parts.packets->quoteKgButton,
        m_parts.quickSlots->loadButton(1),
        m_parts.quickSlots->loadButton(2),
        m_parts.quickSlots->loadButton(3),
        m_parts.items->autoSortCheck,
        m_parts.packets->exchangeOperationBox,
        m_parts.packets->exchangePostfixBox,
        m_parts.packets->exchangePacketButton,
        m_parts.packets->addAllCheck,
        m_parts.quickSlots->saveButton(1),
        m_parts.quickSlots->saveButton(2),
        m_parts.quickSlots->saveButton(3),
        m_parts.communityLink,
        m_parts.staffBase->basePathEdit,
        m_parts.staffBase->loadBaseButton,
        m_parts.staffBase->chooseBaseButton,
        m_parts.staffBase->openBaseButton,
        m_parts.colours->backgroundColourPicker,
        m_parts.colours->textColourPicker,
    };
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
    // Tab leaves the lore view and the table instead of typing a tab or moving a cell.
    m_parts.lore->loreView->setTabChangesFocus(true);
    m_parts.table->itemTable->setTabKeyNavigation(false);
}

void WindowAccess::bindWindowKeys()
{
    for (const WindowKey &key : windowKeys()) {
        auto *shortcut = new QShortcut(key.key, m_parts.window);
        shortcut->setContext(Qt::WindowShortcut);
        QWidget *control = key.control;
        if (auto *button = qobject_cast<QPushButton *>(control)) {
            // The command runs as a click on its button would; the focus stays where it is.
            connect(shortcut, &QShortcut::activated, button, &QPushButton::click);
        } else {
            // A search field: the focus goes to it with its text selected, ready to type.
            connect(shortcut, &QShortcut::activated, control, [control] {
                control->setFocus(Qt::ShortcutFocusReason);
                if (auto *edit = qobject_cast<QLineEdit *>(control))
                    edit->selectAll();
                else if (auto *box = qobject_cast<QComboBox *>(control); box && box->lineEdit())
                    box->lineEdit()->selectAll();
            });
        }
    }
}

void WindowAccess::bindContextMenuKeys()
{
    // The menus open at the current entry or row with their first command chosen, so the
    // arrows and Enter work at once and a screen reader says where the player is.
    const auto openFromKeyboard = [](QMenu *menu, QAbstractItemView *view, const QPoint &pos) {
        menu->popup(view->viewport()->mapToGlobal(pos));
        for (QAction *action : menu->actions()) {
            if (!action->isSeparator()) {
                menu->setActiveAction(action);
                break;
            }
        }
    };
    connect(m_parts.items->itemList, &ItemListWidget::contextMenuKeyPressed, this,
            [this, openFromKeyboard](const QPoint &pos) {
                openFromKeyboard(m_parts.items->listMenu, m_parts.items->itemList, pos);
            });
    connect(m_parts.table->itemTable, &ItemTableWidget::contextMenuKeyPressed, this,
            [this, openFromKeyboard](const QPoint &pos) {
                openFromKeyboard(m_parts.table->tableMenu, m_parts.table->itemTable, pos);
            });
}

bool WindowAccess::eventFilter(QObject *watched, QEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget)
        return false;
    if (event->type() == QEvent::ToolTipChange && m_spoken.contains(widget)) {
        describe(widget);
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<const QKeyEvent *>(event);
    // Enter presses a focused button as Space does.
    if (auto *button = qobject_cast<QPushButton *>(widget); button && isPlainEnter(key)) {
        button->click();
        return true;
    }
    if (widget == m_parts.communityLink && (isPlainEnter(key) || key->key() == Qt::Key_Space)) {
        m_parts.context->guarded([this] { m_parts.openCommunityLink(); });
        return true;
    }
    return false;
}
