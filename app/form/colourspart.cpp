/*
 * Keeps the dark controls' base and text colours in step with two colour pickers. build makes the
 * label and the pickers and connects each picker's colourChanged, through the context's guarded
 * call, to the handler for its colour. Both handlers lead to applyDarkColours, which repaints
 * whatever controls the darkControls function gives at that moment. restoreColours sets the
 * pickers from the settings read first and applies each colour only afterwards, so what is applied
 * is always what its picker now holds.
 */
#include "app/form/colourspart.h"

#include "state/settings.h"

#include "app/form/formcontrols.h"
#include "app/form/windowcontext.h"
#include "app/widgets/colourpicker.h"
#include "app/widgets/fonts.h"
#include "state/colournames.h"

#include <QLabel>

using namespace Qt::StringLiterals;

ColoursPart::ColoursPart(WindowContext &context, std::function<QList<QWidget *>()> darkControls,
                         QWidget *window)
    : QObject(window), m_context(context), m_darkControls(std::move(darkControls)), m_window(window)
{
    setObjectName(u"coloursPart"_s);
}

void ColoursPart::build(const FormPlacer &placer)
{
    QWidget *client = placer.client();
    colourLabel = named(new QLabel(u"Цвет"_s, client), u"colourLabel"_s);
    colourLabel->setFont(sansFont(12, true));
    placer.placeText(colourLabel, 661, 373, 31, 14, FormPlacer::rightBottom);
    backgroundColourPicker = named(new ColourPicker(client), u"backgroundColourPicker"_s);
    // Black background and grey text are the pickers' starting colours, the same ones ItemListPart
    // gives the list when it builds it.
    backgroundColourPicker->setSelectedColour(colourFromRgb(0, 0, 0));
    placer.place(backgroundColourPicker, 698, 369, 91, 22, FormPlacer::rightBottom);
    textColourPicker = named(new ColourPicker(client), u"textColourPicker"_s);
    textColourPicker->setSelectedColour(colourFromRgb(0xC0, 0xC0, 0xC0));
    placer.place(textColourPicker, 795, 369, 89, 22, FormPlacer::rightBottom);
    connect(backgroundColourPicker, &ColourPicker::colourChanged, this,
            [this] { m_context.guarded([this] { backgroundColourChanged(); }); });
    connect(textColourPicker, &ColourPicker::colourChanged, this,
            [this] { m_context.guarded([this] { textColourChanged(); }); });
}

void ColoursPart::applyDarkColours(bool background)
{
    // The picker's colour goes through displayColour against the window's palette. When that gives
    // an invalid colour, the window palette's own Base or Text colour is used, so the control
    // falls back to the default look.
    const ColourPicker *picker = background ? backgroundColourPicker : textColourPicker;
    const QPalette &windowPalette = m_window->palette();
    const QColor colour = displayColour(picker->selectedColour(), windowPalette);
    // The controls are asked for anew on each change, so a control made after build still takes
    // the colour.
    for (QWidget *control : m_darkControls()) {
        QPalette palette = control->palette();
        // Only the base and text colours: a combo box's drop-down arrow keeps its own.
        if (background)
            palette.setColor(QPalette::Base,
                             colour.isValid() ? colour : windowPalette.color(QPalette::Base));
        else
            palette.setColor(QPalette::Text,
                             colour.isValid() ? colour : windowPalette.color(QPalette::Text));
        control->setPalette(palette);
    }
}

void ColoursPart::backgroundColourChanged()
{
    applyDarkColours(true);
}

void ColoursPart::textColourChanged()
{
    applyDarkColours(false);
}

void ColoursPart::restoreColours(const SettingsRead &read)
{
    if (read.background)
        backgroundColourPicker->setSelectedColour(*read.background);
    // The text colour counts as read only when the colours field was read and also holds a value;
    // the background needs only read.background to be set.
    const bool textColourRead = read.has(SettingsField::Colours) && read.record.colours;
    if (textColourRead)
        textColourPicker->setSelectedColour(read.record.colours->text);
    // Each colour is applied only when its own value was read, so a background read alone repaints
    // the base colour and leaves the text colour as it was.
    if (read.background)
        backgroundColourChanged();
    if (textColourRead)
        textColourChanged();
}
