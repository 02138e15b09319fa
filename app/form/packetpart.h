#pragma once

// The command packets: batches of game commands built from the item list or the lore view and
// put on the clipboard for pasting into the game client. The part owns the packet rows (prefix,
// postfix, «Пакетные», «Сорт»), the exchange row («Пакетные - Биржа» with its operation and
// postfix, «добавить 'все.'») and the lore quote buttons.

#include <QObject>
#include <QStringList>
#include <QStringView>

#include <functional>

class FormPlacer;
class QCheckBox;
class QComboBox;
class QPushButton;
class WindowContext;

class PacketPart : public QObject
{
    Q_OBJECT
public:
    struct Host
    {
        /// Every entry of the item list in list order, selected or not.
        std::function<QStringList()> listEntries;
        /// The lines of the lore view as shown.
        std::function<QStringList()> loreLines;
    };

    PacketPart(WindowContext &context, Host host, QObject *parent);

    /// The prefix row: prefix, postfix, «Пакетные», «Сорт».
    void buildPacketRow(const FormPlacer &placer);
    /// The exchange row: operation, postfix, «Пакетные - Биржа», «добавить 'все.'».
    void buildExchangeRow(const FormPlacer &placer);
    /// «болт», «г», «гг», «сг», «кг».
    void buildQuoteButtons(const FormPlacer &placer);

    QPushButton *packetButton = nullptr;         ///< "Пакетные"
    QPushButton *exchangePacketButton = nullptr; ///< "Пакетные - Биржа"
    QPushButton *sortPacketButton = nullptr;     ///< "Сорт"
    QPushButton *quoteGgButton = nullptr;        ///< "гг"
    QPushButton *quoteSgButton = nullptr;        ///< "сг"
    QPushButton *quoteGButton = nullptr;         ///< "г"
    QPushButton *quoteKgButton = nullptr;        ///< "кг"
    QPushButton *quoteBoltButton = nullptr;      ///< "болт"
    QComboBox *packetPrefixBox = nullptr;        ///< packet prefix
    QComboBox *packetPostfixBox = nullptr;       ///< packet postfix
    QComboBox *exchangeOperationBox = nullptr;   ///< exchange operation
    QComboBox *exchangePostfixBox = nullptr;     ///< exchange packet postfix
    QCheckBox *addAllCheck = nullptr;            ///< "добавить 'все.'"

    void copyPacket();
    void copyExchangePacket();
    void copySortPacket();
    /// Every non-empty line of the lore view behind the command word.
    void quoteLore(QStringView commandWord);

private:
    /// Ends every packet command: the packet's lines and one empty line stand in the copy
    /// buffer, and the clipboard receives every line followed by CR LF, then one more CR LF.
    void putPacketOnClipboard(const QStringList &packet);
    void onClick(QPushButton *button, const std::function<void()> &handler);

    WindowContext &m_context;
    Host m_host;
};
