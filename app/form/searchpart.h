#pragma once

// The searches: the name search and the property search over the whole staff base, whose
// results become the list, and the property filter under the lore view, which keeps the
// list's entries whose records hold a property.

#include "base/search.h"
#include "list/outcomewords.h"

#include <QObject>
#include <QStringList>

#include <functional>

class FormPlacer;
class QLineEdit;
class QWidget;
class SearchComboBox;
class WindowContext;

class SearchPart : public QObject
{
    Q_OBJECT
public:
    struct Host
    {
        /// Runs a command that may change the list as one step of its history, told in the
        /// words `spoken` gives for the list's new count.
        std::function<void(const QString &command, const std::function<void()> &change,
                           QString (*spoken)(qsizetype count))>
            changeList;
        /// A search's result becomes the list and its names, sorted when asked.
        std::function<void(const QStringList &names, bool sortList)> showSearchResult;
        /// The filter's result becomes the list; its names stay.
        std::function<void(const QStringList &names)> showFilteredList;
        /// The names of the list's entries.
        std::function<QStringList()> listedNames;
        /// After a search or a filter ran from its field, the player goes on in the list.
        std::function<void()> focusList;
    };

    SearchPart(WindowContext &context, Host host, QObject *parent);

    /// The name search and the property search, top row.
    void buildSearchFields(const FormPlacer &placer);
    /// The property filter, under the lore view in `parent`.
    SearchComboBox *buildFilterBox(QWidget *parent);

    QLineEdit *nameSearch = nullptr;             ///< the name search
    SearchComboBox *propertySearchBox = nullptr; ///< property search over the whole base
    SearchComboBox *propertyFilterBox = nullptr; ///< property filter over the list

    // Key handlers get the Qt key code (Enter is Qt::Key_Return or Qt::Key_Enter); setting
    // `key` to 0 swallows the key.
    void nameSearchClicked();
    void nameSearchKeyDown(int &key, Qt::KeyboardModifiers modifiers);
    void propertyFilterChanged();
    void propertyFilterKeyDown(int &key, Qt::KeyboardModifiers modifiers);
    void propertySearchChanged();
    void propertySearchKeyDown(int &key, Qt::KeyboardModifiers modifiers);
    void searchBaseByProperty();
    void filterListByProperty();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    WindowContext &m_context;
    Host m_host;
    PropertyFilter m_propertyFilter; ///< with the records of the listed names
};
