/*
 * Builds the packet and quote controls in the window's client area and turns each button press
 * into a packet. The list entries or lore lines from `Host` go to a packet builder along with the
 * current text of the boxes. The result then goes to the copy buffer, the clipboard and a spoken
 * announcement. Every handler switches the keyboard layout first and runs through the context's
 * guard. `copyPacket` reads boxes from both `buildPacketRow` and `buildExchangeRow`, so both rows
 * must be built before any click.
 */
#include "app/form/packetpart.h"

#include "app/desktop/uiservices.h"
#include "app/form/formcontrols.h"
#include "app/form/viewcontents.h"
#include "app/form/windowcontext.h"
#include "app/widgets/copybuffer.h"
#include "list/outcomewords.h"
#include "packets/packets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

using namespace Qt::StringLiterals;

PacketPart::PacketPart(WindowContext &context, Host host, QObject *parent)
    : QObject(parent), m_context(context), m_host(std::move(host))
{
    setObjectName(u"packetPart"_s);
}

// The handler is copied into the connection. `guarded` makes a thrown error a report rather than
// an exception leaving the click signal.
void PacketPart::onClick(QPushButton *button, const std::function<void()> &handler)
{
    connect(button, &QPushButton::clicked, this, [this, handler] { m_context.guarded(handler); });
}

void PacketPart::buildPacketRow(const FormPlacer &placer)
{
    QWidget *client = placer.client();
    // The prefix box serves both «Пакетные» and «Сорт»; for «Сорт» its text names the department,
    // as the tooltip says.
    packetPrefixBox = freeTextCombo(new QComboBox(client), u"packetPrefixBox"_s,
                                    packetPrefixPresets());
    packetPrefixBox->setToolTip(u"Префикс"_s);
    placer.place(packetPrefixBox, 8, 314, 145, 22, FormPlacer::leftBottom);
    packetPostfixBox = freeTextCombo(new QComboBox(client), u"packetPostfixBox"_s,
                                     packetPostfixPresets());
    packetPostfixBox->setToolTip(u"Постфикс"_s);
    placer.place(packetPostfixBox, 159, 314, 57, 22, FormPlacer::leftBottom);
    packetButton = pushButton(client, u"packetButton"_s, u"Пакетные"_s);
    placer.place(packetButton, 222, 314, 75, 23, FormPlacer::leftBottom);
    sortPacketButton = pushButton(client, u"sortPacketButton"_s, u"Сорт"_s);
    sortPacketButton->setToolTip(
        u"В первом поле указать отдел в котором будет проводиться сортировка по списку"_s);
    placer.place(sortPacketButton, 303, 314, 50, 23, FormPlacer::leftBottom);
    onClick(packetButton, [this] { copyPacket(); });
    onClick(sortPacketButton, [this] { copySortPacket(); });
}

void PacketPart::buildExchangeRow(const FormPlacer &placer)
{
    QWidget *client = placer.client();
    exchangeOperationBox = freeTextCombo(new QComboBox(client), u"exchangeOperationBox"_s,
                                         exchangeOperationPresets());
    exchangeOperationBox->setToolTip(u"Операции над номерами с биржи"_s);
    placer.place(exchangeOperationBox, 8, 342, 145, 22, FormPlacer::leftBottom);
    exchangePostfixBox = freeTextCombo(new QComboBox(client), u"exchangePostfixBox"_s,
                                       exchangePostfixPresets());
    exchangePostfixBox->setToolTip(u"Постфикс"_s);
    placer.place(exchangePostfixBox, 159, 342, 57, 22, FormPlacer::leftBottom);
    exchangePacketButton = pushButton(client, u"exchangePacketButton"_s, u"Пакетные - Биржа"_s);
    placer.place(exchangePacketButton, 222, 342, 131, 23, FormPlacer::leftBottom);
    // This check box sits in the exchange row, but only `copyPacket`, the prefix row's command,
    // reads it.
    addAllCheck = named(new QCheckBox(u"добавить 'все.'"_s, client), u"addAllCheck"_s);
    placer.placeText(addAllCheck, 360, 345, 105, 20, FormPlacer::leftBottom);
    onClick(exchangePacketButton, [this] { copyExchangePacket(); });
    // Picking a preset prefix does not switch the layout; the other three boxes do.
    for (QComboBox *box : {exchangeOperationBox, packetPostfixBox, exchangePostfixBox})
        connect(box, &QComboBox::activated, this, [this] {
            // Qt emits `activated` only for the user's pick from the list, not for typing or for
            // `setEditText` when settings are restored.
            m_context.guarded([this] { m_context.services().switchFromUsEnglishLayout(); });
        });
}

void PacketPart::buildQuoteButtons(const FormPlacer &placer)
{
    QWidget *client = placer.client();
    // The quote buttons are anchored `rightBottom`, so they follow the window's right edge; their
    // order on screen is болт, г, гг, сг, кг.
    quoteBoltButton = pushButton(client, u"quoteBoltButton"_s, u"болт"_s);
    placer.place(quoteBoltButton, 510, 313, 37, 25, FormPlacer::rightBottom);
    quoteGButton = pushButton(client, u"quoteGButton"_s, u"г"_s);
    placer.place(quoteGButton, 549, 313, 23, 25, FormPlacer::rightBottom);
    quoteGgButton = pushButton(client, u"quoteGgButton"_s, u"гг"_s);
    placer.place(quoteGgButton, 574, 313, 23, 25, FormPlacer::rightBottom);
    quoteSgButton = pushButton(client, u"quoteSgButton"_s, u"сг"_s);
    placer.place(quoteSgButton, 600, 313, 23, 25, FormPlacer::rightBottom);
    quoteKgButton = pushButton(client, u"quoteKgButton"_s, u"кг"_s);
    placer.place(quoteKgButton, 625, 313, 23, 25, FormPlacer::rightBottom);
    onClick(quoteGgButton, [this] { quoteLore(LoreQuoteWord::Gg); });
    onClick(quoteSgButton, [this] { quoteLore(LoreQuoteWord::Sg); });
    onClick(quoteGButton, [this] { quoteLore(LoreQuoteWord::G); });
    onClick(quoteKgButton, [this] { quoteLore(LoreQuoteWord::Kg); });
    onClick(quoteBoltButton, [this] { quoteLore(LoreQuoteWord::Bolt); });
}

void PacketPart::putPacketOnClipboard(const QStringList &packet)
{
    // For example, a packet of 3 lines puts 4 lines in the copy buffer (the last empty), while the
    // announcement is given 3, the packet's own size.
    setBufferLines(m_context.copyBuffer(), packet + QStringList{QString()});
    m_context.services().setClipboardText(packetClipboardText(packet));
    m_context.services().announce(packetSpoken(packet.size()));
}

void PacketPart::quoteLore(QStringView commandWord)
{
    // The layout is switched before the lore lines are read and the packet is built.
    m_context.services().switchFromUsEnglishLayout();
    putPacketOnClipboard(buildLoreQuotePacket(m_host.loreLines(), commandWord));
}

void PacketPart::copyPacket()
{
    m_context.services().switchFromUsEnglishLayout();
    // The prefix and postfix come from the packet row, and the check box from the exchange row.
    putPacketOnClipboard(buildPrefixPacket(m_host.listEntries(), packetPrefixBox->currentText(),
                                           addAllCheck->isChecked(),
                                           packetPostfixBox->currentText()));
}

void PacketPart::copyExchangePacket()
{
    m_context.services().switchFromUsEnglishLayout();
    putPacketOnClipboard(buildExchangePacket(m_host.listEntries(),
                                             exchangeOperationBox->currentText(),
                                             exchangePostfixBox->currentText()));
}

void PacketPart::copySortPacket()
{
    m_context.services().switchFromUsEnglishLayout();
    // The sort packet uses only the prefix box: no postfix and no «добавить 'все.'».
    putPacketOnClipboard(buildSortPacket(m_host.listEntries(), packetPrefixBox->currentText()));
}
