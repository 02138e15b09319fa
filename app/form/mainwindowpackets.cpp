#include "app/form/mainwindow.h"

#include "app/desktop/uiservices.h"
#include "app/form/viewcontents.h"
#include "app/widgets/itemlistwidget.h"
#include "packets/packets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>

// The command packets: batches of game commands built from the item list or the lore view
// and put on the clipboard for pasting into the game client.

namespace {

/// Every entry of the item list in list order, selected or not.
QStringList listEntries(const MainWindow &form)
{
    return form.itemList->entries();
}

/// Ends every packet command: the packet's lines and one empty line stand in the packet
/// buffer `copyBuffer`, and the clipboard receives every line followed by CR LF, then one more
/// CR LF (a lone CR LF for a packet without lines).
void PutPacketOnClipboard(MainWindow &form, const QStringList &packet)
{
    setBufferLines(form.copyBuffer, packet + QStringList{QString()});
    form.context().services().setClipboardText(packetClipboardText(packet));
    form.context().services().announce(packetSpoken(packet.size()));
}

/// The lore quote buttons: every non-empty line of the lore view behind the command word.
void quoteLore(MainWindow &form, QStringView commandWord)
{
    form.SwitchKeyboardLayout();
    PutPacketOnClipboard(form, buildLoreQuotePacket(bufferLines(form.loreView), commandWord));
}

} // namespace

void MainWindow::copyPacket()
{
    SwitchKeyboardLayout();
    PutPacketOnClipboard(*this,
                         buildPrefixPacket(listEntries(*this), packetPrefixBox->currentText(),
                                           addAllCheck->isChecked(),
                                           packetPostfixBox->currentText()));
}

void MainWindow::copyExchangePacket()
{
    SwitchKeyboardLayout();
    PutPacketOnClipboard(*this,
                         buildExchangePacket(listEntries(*this),
                                             exchangeOperationBox->currentText(),
                                             exchangePostfixBox->currentText()));
}

void MainWindow::quoteLoreGg()
{
    quoteLore(*this, LoreQuoteWord::Gg);
}

void MainWindow::quoteLoreSg()
{
    quoteLore(*this, LoreQuoteWord::Sg);
}

void MainWindow::quoteLoreG()
{
    quoteLore(*this, LoreQuoteWord::G);
}

void MainWindow::quoteLoreKg()
{
    quoteLore(*this, LoreQuoteWord::Kg);
}

void MainWindow::quoteLoreBolt()
{
    quoteLore(*this, LoreQuoteWord::Bolt);
}

void MainWindow::copySortPacket()
{
    SwitchKeyboardLayout();
    PutPacketOnClipboard(*this,
                         buildSortPacket(listEntries(*this), packetPrefixBox->currentText()));
}
