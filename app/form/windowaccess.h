#pragma once

// The window for players who use a screen reader and the keyboard alone: the Russian accessible
// names and descriptions of every part's controls, the tab order, the window-wide keys of the
// main commands, and the keys of the context menus. It reads the parts' controls and changes
// nothing else of them.

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>

class CapturePart;
class ColoursPart;
class ItemListPart;
class ItemTablePart;
class ListHistoryPart;
class LorePart;
class MergePart;
class PacketPart;
class QAction;
class QLabel;
class QuickSlotsPart;
class QWidget;
class SearchPart;
class StaffBasePart;
class WindowContext;

class WindowAccess : public QObject
{
    Q_OBJECT
public:
    /// The parts whose controls it names and orders, and the window's own controls.
    struct Parts
    {
        QWidget *window = nullptr; ///< where the window-wide keys work
        WindowContext *context = nullptr;
        ItemListPart *items = nullptr;
        ItemTablePart *table = nullptr;
        ListHistoryPart *history = nullptr;
        SearchPart *searches = nullptr;
        LorePart *lore = nullptr;
        PacketPart *packets = nullptr;
        QuickSlotsPart *quickSlots = nullptr;
        StaffBasePart *staffBase = nullptr;
        ColoursPart *colours = nullptr;
        CapturePart *capture = nullptr;
        MergePart *merge = nullptr;
        QLabel *communityLink = nullptr;
        QAction *helpAction = nullptr;
        QString communityPage; ///< the link's address, told in its description
        std::function<void()> openCommunityLink;
    };

    /// Made once the parts have built their controls.
    explicit WindowAccess(Parts parts);

    /// Names, describes, orders and binds the keys of every control.
    void makeAccessible();

    /// A window-wide key: a main button's command, or the focus to a search field.
    struct WindowKey
    {
        QWidget *control;
        QKeySequence key;
    };
    /// The window-wide keys, none of them one that a context menu binds to its own control.
    QList<WindowKey> windowKeys() const;
    /// The help window's list of the keys, made from the keys that are bound.
    QStringList keysHelp() const;

protected:
    /// Enter on a button, Enter or Space on the link, a changed hint.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void nameControls();
    void setKeyboardOrder();
    void bindWindowKeys();
    void bindContextMenuKeys();
    /// Gives `control` its accessible name and a description made of its hint (when the hint
    /// says more than the name), `more`, and its window-wide key.
    void speak(QWidget *control, const QString &name, const QString &more = {},
               bool hintSaysMore = false);
    void describe(QWidget *control);

    Parts m_parts;
    struct SpokenMore
    {
        QString more;
        bool hintSaysMore = false;
    };
    QHash<const QWidget *, SpokenMore> m_spoken;
};
