/*
 * Builds one load button and one save button per quick slot and ties each pair to that slot's
 * file. Saving reads the host's entries, writes them in the list's encoding, reports it, and gives
 * both buttons a hint with the entry count. Loading runs inside the host's changeList, so it
 * becomes one step of the list's history. restoreHints recounts the slot files that already exist.
 * build must run first, because every other method reaches the buttons through the arrays it
 * fills.
 */
#include "app/form/quickslotspart.h"

#include "app/desktop/uiservices.h"
#include "app/form/formcontrols.h"
#include "app/form/windowcontext.h"
#include "app/widgets/slotpictures.h"

#include <QPushButton>

using namespace Qt::StringLiterals;

QuickSlotsPart::QuickSlotsPart(WindowContext &context, Host host, QObject *parent)
    : QObject(parent), m_context(context), m_host(std::move(host))
{
    setObjectName(u"quickSlotsPart"_s);
}

void QuickSlotsPart::build(const FormPlacer &placer)
{
    // Left edges per slot, read at slot - 1; the two rows differ only in the first slot.
    const int loadLefts[] = {654, 692, 732};
    const int saveLefts[] = {653, 692, 732};
    for (int slot = 1; slot <= quickSlotCount; ++slot) {
        const QString number = QString::number(slot);
        QPushButton *load = pushButton(placer.client(), u"quickLoad%1Button"_s.arg(slot), number);
        load->setIcon(loadSlotPicture());
        placer.place(load, loadLefts[slot - 1], 312, 36, 25, FormPlacer::rightBottom);
        m_loadButtons[slot - 1] = load;
        QPushButton *save = pushButton(placer.client(), u"quickSave%1Button"_s.arg(slot), number);
        save->setIcon(saveSlotPicture());
        placer.place(save, saveLefts[slot - 1], 341, 36, 25, FormPlacer::rightBottom);
        m_saveButtons[slot - 1] = save;
        for (QPushButton *button : {load, save})
            button->setIconSize(QSize(16, 16));
        // Every slot starts with the empty hint; restoreHints later replaces it for slots whose
        // file exists.
        setHint(slot, quickSlotEmptyHint(slot));
        // `slot` is captured by value, so each lambda keeps its own slot number after the loop
        // moves on.
        connect(save, &QPushButton::clicked, this,
                [this, slot] { m_context.guarded([this, slot] { quickSave(slot); }); });
        connect(load, &QPushButton::clicked, this,
                [this, slot] { m_context.guarded([this, slot] { quickLoad(slot); }); });
    }
}

void QuickSlotsPart::setHint(int slot, const QString &hint)
{
    // at() in the accessors throws for a slot outside 1 to quickSlotCount.
    saveButton(slot)->setToolTip(hint);
    loadButton(slot)->setToolTip(hint);
}

void QuickSlotsPart::quickSave(int slot)
{
    // The entries are read once, so the hint counts exactly what was written.
    const QStringList entries = m_host.entries();
    // Throws before the message.
    writeStateFile(quickSlotFileName(slot), entries, m_host.listEncoding());
    m_context.services().showMessage(quickSlotSavedMessage(slot));
    setHint(slot, quickSlotHint(slot, entries.size()));
}

void QuickSlotsPart::quickLoad(int slot)
{
    // A missing slot file leaves the change empty, so the list stays as it was.
    m_host.changeList(u"загрузка ячейки %1"_s.arg(slot), [this, slot] {
        const QString path = quickSlotFileName(slot);
        if (fileExists(path))
            m_host.loadListFile(path);
    });
}

void QuickSlotsPart::restoreHints()
{
    // Each slot gets its own reportErrors, so one unreadable file does not stop the hints of the
    // others.
    for (int slot = 1; slot <= quickSlotCount; ++slot)
        m_context.reportErrors([this, slot] {
            const QString fileName = quickSlotFileName(slot);
            if (fileExists(fileName))
                setHint(slot, quickSlotHint(slot, readTextFile(fileName).lines.size()));
        });
}
