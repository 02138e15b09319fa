#pragma once

// How the parts of the window make their controls: named (the objectName is the name the code
// uses), coloured and placed at their designed place in the window's client area.

#include "app/widgets/anchorlayout.h"

#include <QColor>
#include <QKeySequence>
#include <QRect>
#include <QString>
#include <QStringList>

class QAction;
class QComboBox;
class QLabel;
class QObject;
class QPushButton;
class QWidget;

template<typename W>
W *named(W *object, const QString &name)
{
    object->setObjectName(name);
    return object;
}

/// The navy of the window's status texts: the count and the community link.
inline constexpr QRgb navyText = 0x000080;

QPushButton *pushButton(QWidget *parent, const QString &name, const QString &caption);
/// An editable combo box with `presets`, empty, whose Enter never adds the text as an item
/// and whose typing completes a preset whatever the letter case.
QComboBox *freeTextCombo(QComboBox *combo, const QString &name, const QStringList &presets);
/// The base and text colours of a list, view, edit or combo box. Its buttons, frame and
/// scroll bars keep theirs: a combo box's drop-down arrow is drawn in the button text colour.
void setColours(QWidget *widget, const QColor &background, const QColor &text);
void setTextColour(QLabel *label, QRgb rgb);
/// A context menu's command, its key working only where the menu's control has the focus.
QAction *menuAction(QObject *parent, const QString &name, const QString &caption,
                    const QKeySequence &shortcut = {});
QAction *menuSeparator(QObject *parent, const QString &name);

/// The client area's layout at its designed size: every control a rectangle there and the
/// edges it keeps its distance to when the window is resized.
class FormPlacer
{
public:
    using Anchors = AnchorLayout::Anchors;
    static constexpr Anchors leftTop = {AnchorLayout::Left, AnchorLayout::Top};
    static constexpr Anchors leftBottom = {AnchorLayout::Left, AnchorLayout::Bottom};
    static constexpr Anchors rightBottom = {AnchorLayout::Right, AnchorLayout::Bottom};

    FormPlacer(QWidget *client, AnchorLayout *layout) : m_client(client), m_layout(layout) {}

    /// The client area, the parent of the placed controls.
    QWidget *client() const { return m_client; }
    void place(QWidget *widget, int x, int y, int w, int h, Anchors anchors = leftTop) const
    {
        m_layout->addAnchored(widget, QRect(x, y, w, h), anchors);
    }
    /// A label or check box that widens to show its whole text, up to `maxWidth`.
    void placeText(QWidget *widget, int x, int y, int w, int h, Anchors anchors = leftTop,
                   int maxWidth = QWIDGETSIZE_MAX) const
    {
        m_layout->addFittingText(widget, QRect(x, y, w, h), anchors, maxWidth);
    }

private:
    QWidget *m_client;
    AnchorLayout *m_layout;
};
