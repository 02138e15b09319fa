#pragma once

// The colours of the dark controls (the list, the lore view and the search fields): «Цвет»
// with its two pickers, one for the background and one for the text.

#include <QList>
#include <QObject>

#include <functional>

class ColourPicker;
struct SettingsRead;
class FormPlacer;
class QLabel;
class QWidget;
class WindowContext;

class ColoursPart : public QObject
{
    Q_OBJECT
public:
    /// `darkControls` gives the controls the two colours are for; `window` the palette whose
    /// colours stand for "the default".
    ColoursPart(WindowContext &context, std::function<QList<QWidget *>()> darkControls,
                QWidget *window);

    /// «Цвет» and the pickers, bottom right.
    void build(const FormPlacer &placer);

    QLabel *colourLabel = nullptr;                  ///< "Цвет"
    ColourPicker *backgroundColourPicker = nullptr; ///< background of the dark controls
    ColourPicker *textColourPicker = nullptr;       ///< text colour of the dark controls

    /// The dark controls take the chosen background colour, or the text colour.
    void backgroundColourChanged();
    void textColourChanged();
    /// The colours settings.ini held, each only when read whole; the dark controls follow. A
    /// good background before a bad text colour is applied alone, so that the next close does
    /// not store black.
    void restoreColours(const SettingsRead &read);

private:
    void applyDarkColours(bool background);

    WindowContext &m_context;
    std::function<QList<QWidget *>()> m_darkControls;
    QWidget *m_window;
};
