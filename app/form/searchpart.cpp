/*
 * Builds the name search field, the property search box and the property filter box, and turns
 * Enter, edits and closed drop-downs in them into list changes run through the host's changeList.
 * One event filter watches all three fields and sends each key press to that field's handler. A
 * handler that takes Enter sets the key to 0, which makes the filter swallow the event and move
 * focus to the list. The property boxes act on an edit only when the text equals a preset,
 * ignoring case, so typing part of a phrase searches nothing until Enter.
 */
#include "app/form/searchpart.h"

#include "app/desktop/uiservices.h"
#include "app/form/formcontrols.h"
#include "app/form/windowcontext.h"
#include "app/widgets/fonts.h"
#include "app/widgets/presetcompletion.h"
#include "app/widgets/searchcombobox.h"
#include "text/strops.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

using namespace Qt::StringLiterals;

namespace {

// This is the field's starting text, not a Qt placeholder: it stays real text until a click clears
// it.
const QString kNameSearchPlaceholder = u"поиск предмета"_s;

bool isEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

/// True when `text` equals one of the box's preset items, ignoring letter case.
bool isPresetText(const QComboBox *box, const QString &text)
{
    // A linear check over every item. The filter box's first item is empty, so an emptied filter
    // text matches it.
    for (int i = 0; i < box->count(); ++i) {
        if (equalsIgnoringCase(box->itemText(i), text))
            return true;
    }
    return false;
}

/// The property phrases of both search boxes, in their order.
QStringList propertyPhrases()
{
    // Both boxes share these phrases in this order; the filter box puts an empty item before them.
    return {
        u"на дополнительный слот"_s,
        u"на голову"_s,
        u"на шею"_s,
        u"на тело"_s,
        u"на плечи"_s,
        u"вокруг талии"_s,
        u"на кисти рук"_s,
        u"на руки"_s,
        u"на ноги"_s,
        u"как обувь"_s,
        u"на запястье"_s,
        u"на палец"_s,
        u"как щит"_s,
        u"Тип предмета: Обычный"_s,
        u"Оружейное умение: Рукопашный бой"_s,
        u"Оружейное умение: Длинные лезвия"_s,
        u"Оружейное умение: Короткие лезвия"_s,
        u"Оружейное умение: Проникающие"_s,
        u"Оружейное умение: Топоры"_s,
        u"Оружейное умение: Посохи"_s,
        u"Оружейное умение: Дубины и палицы"_s,
        u"Оружейное умение: Копья"_s,
        u"Оружейное умение: Луки"_s,
        u"Оружейное умение: Арбалеты"_s,
        u"Оружейное умение: Пращи"_s,
        u"Оружейное умение: Разнообразное  "_s,
        u"Тип предмета: Ингредиент"_s,
        u"Тип предмета: Свиток"_s,
        u"Тип предмета: Книга"_s,
    };
}

} // namespace

SearchPart::SearchPart(WindowContext &context, Host host, QObject *parent)
    : QObject(parent), m_context(context), m_host(std::move(host))
{
    setObjectName(u"searchPart"_s);
}

void SearchPart::buildSearchFields(const FormPlacer &placer)
{
    QWidget *client = placer.client();
    nameSearch = named(new QLineEdit(kNameSearchPlaceholder, client), u"nameSearch"_s);
    nameSearch->setToolTip(u"Поиск предмета по полной базе стафа"_s);
    nameSearch->setFont(fixedFont(13));
    setColours(nameSearch, Qt::black, QColor(0x00FFFF));
    placer.place(nameSearch, 344, 13, 126, 24);
    propertySearchBox = new SearchComboBox(client);
    freeTextCombo(propertySearchBox, u"propertySearchBox"_s, propertyPhrases());
    // The connections come after this, so the starting text triggers no search. The text is also
    // not a preset.
    propertySearchBox->setEditText(u"Поиск по свойству"_s);
    propertySearchBox->setMaxVisibleItems(13);
    propertySearchBox->setFont(fixedFont(12));
    setColours(propertySearchBox, Qt::black, QColor(0x00FF00));
    // Anchored left, top and right, the box widens with the window.
    placer.place(propertySearchBox, 476, 12, 171, 24,
                 {AnchorLayout::Left, AnchorLayout::Top, AnchorLayout::Right});
    const auto switchLayout = [this] {
        m_context.guarded([this] { m_context.services().switchFromUsEnglishLayout(); });
    };
    connect(propertySearchBox, &QComboBox::editTextChanged, this,
            [this] { m_context.guarded([this] { propertySearchChanged(); }); });
    // A pick only switches the keyboard layout. The search itself follows from editTextChanged
    // when the picked preset's text appears.
    connect(propertySearchBox, &QComboBox::activated, this, switchLayout);
    // The filter handles both the left click that clears the starting text and the Enter key.
    nameSearch->installEventFilter(this);
    propertySearchBox->installEventFilter(this);
    // The search box completes typed text from its presets.
    new PresetCompletion(propertySearchBox);
}

SearchComboBox *SearchPart::buildFilterBox(QWidget *parent)
{
    propertyFilterBox = new SearchComboBox(parent);
    // The empty first item lets the drop-down offer a blank filter text.
    freeTextCombo(propertyFilterBox, u"propertyFilterBox"_s,
                  QStringList{QString()} + propertyPhrases());
    propertyFilterBox->setEditText(
        u"Поиск свойств по добавленным в список предметам (не по всей базе!)"_s);
    propertyFilterBox->setMaxVisibleItems(14);
    propertyFilterBox->setFont(fixedFont(12));
    propertyFilterBox->setFixedHeight(24);
    setColours(propertyFilterBox, Qt::black, QColor(0x00FF00));
    connect(propertyFilterBox, &QComboBox::editTextChanged, this,
            [this] { m_context.guarded([this] { propertyFilterChanged(); }); });
    connect(propertyFilterBox, &QComboBox::activated, this, [this] {
        m_context.guarded([this] { m_context.services().switchFromUsEnglishLayout(); });
    });
    // A preset picked from the drop-down list filters when the list closes.
    connect(propertyFilterBox, &SearchComboBox::closedUp, this, [this] {
        m_context.guarded([this] {
            if (isPresetText(propertyFilterBox, propertyFilterBox->currentText()))
                propertyFilterChanged();
        });
    });
    propertyFilterBox->installEventFilter(this);
    new PresetCompletion(propertyFilterBox);
    return propertyFilterBox;
}

bool SearchPart::eventFilter(QObject *watched, QEvent *event)
{
    // Returns false so the line edit still gets the release and places its cursor.
    if (event->type() == QEvent::MouseButtonRelease && watched == nameSearch
        && static_cast<const QMouseEvent *>(event)->button() == Qt::LeftButton) {
        m_context.guarded([this] { nameSearchClicked(); });
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto *keyEvent = static_cast<QKeyEvent *>(event);
    // The watched object picks the handler; an event from any other object goes to the base
    // filter.
    void (SearchPart::*handler)(int &, Qt::KeyboardModifiers) = nullptr;
    if (watched == nameSearch)
        handler = &SearchPart::nameSearchKeyDown;
    else if (watched == propertyFilterBox)
        handler = &SearchPart::propertyFilterKeyDown;
    else if (watched == propertySearchBox)
        handler = &SearchPart::propertySearchKeyDown;
    if (!handler)
        return QObject::eventFilter(watched, event);
    // The key travels by reference: a handler that sets it to 0 has taken it. For example, Enter
    // in the name field sets it to 0, so the event is eaten and focus moves to the list.
    int key = keyEvent->key();
    m_context.guarded([&] { (this->*handler)(key, keyEvent->modifiers()); });
    if (key != 0)
        return false;
    // A search or filter ran: the player goes on in its result.
    m_host.focusList();
    return true;
}

void SearchPart::nameSearchClicked()
{
    m_context.services().switchFromUsEnglishLayout();
    // Only the untouched starting text is cleared; text the player typed stays.
    if (nameSearch->text() == kNameSearchPlaceholder)
        nameSearch->clear();
}

void SearchPart::nameSearchKeyDown(int &key, Qt::KeyboardModifiers modifiers)
{
    Q_UNUSED(modifiers); // Shift+Enter and Ctrl+Enter search too
    if (!isEnter(key))
        return;
    // Cleared before the search runs, so Enter is swallowed even when the search throws inside
    // guarded.
    key = 0;
    m_host.changeList(
        u"поиск по имени"_s,
        [this] {
            // false leaves the name result unsorted, while the property search asks for sorting.
            m_host.showSearchResult(FindItemsByName(m_context.base, nameSearch->text()), false);
        },
        foundSpoken);
}

void SearchPart::propertyFilterChanged()
{
    // An edit that is not a preset does nothing here; Enter runs the filter on any text.
    if (isPresetText(propertyFilterBox, propertyFilterBox->currentText()))
        filterListByProperty();
}

void SearchPart::propertyFilterKeyDown(int &key, Qt::KeyboardModifiers modifiers)
{
    Q_UNUSED(modifiers);
    if (!isEnter(key))
        return;
    // Taken here, so that the box does not also turn Enter into a choice of an item.
    key = 0;
    // Runs on the current text whether or not it is a preset.
    filterListByProperty();
}

void SearchPart::propertySearchChanged()
{
    if (isPresetText(propertySearchBox, propertySearchBox->currentText()))
        searchBaseByProperty();
}

void SearchPart::propertySearchKeyDown(int &key, Qt::KeyboardModifiers modifiers)
{
    Q_UNUSED(modifiers);
    if (!isEnter(key))
        return;
    key = 0;
    searchBaseByProperty();
}

void SearchPart::searchBaseByProperty()
{
    m_host.changeList(
        u"поиск по свойству"_s,
        [this] {
            // The property search is limited by no name list: AllowedNames::everyName lets every
            // record of the base match.
            m_host.showSearchResult(FindItemsByPhrase(m_context.base,
                                                      propertySearchBox->currentText(),
                                                      AllowedNames::everyName()),
                                    true);
        },
        foundSpoken);
}

void SearchPart::filterListByProperty()
{
    m_host.changeList(
        u"фильтр по свойству"_s,
        [this] {
            // Only records of names now in the list are searched. The result replaces the list's
            // entries, and the change is told as the list's new count rather than as found items.
            m_host.showFilteredList(m_propertyFilter.names(
                m_context.base, propertyFilterBox->currentText(), m_host.listedNames()));
        },
        listCountSpoken);
}
