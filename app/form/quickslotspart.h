#pragma once

// The three quick slots: the list saved into save1.txt..save3.txt with one click and loaded
// back with another; each button's hint tells how many entries its slot holds.

#include "list/liststate.h"
#include "text/textfile.h"

#include <QObject>
#include <QStringList>

#include <array>
#include <functional>

class FormPlacer;
class QPushButton;
class WindowContext;

class QuickSlotsPart : public QObject
{
    Q_OBJECT
public:
    struct Host
    {
        /// Every entry of the list, in list order.
        std::function<QStringList()> entries;
        /// The encoding the list was read in, which its slot files are written in too.
        std::function<TextEncoding()> listEncoding;
        /// Runs a command that replaces the list as one step of the list's history.
        std::function<void(const QString &command, const std::function<void()> &change)> changeList;
        /// The list and its names become a list file's lines, and the table follows.
        std::function<void(const QString &path)> loadListFile;
    };

    QuickSlotsPart(WindowContext &context, Host host, QObject *parent);

    /// The load row above the save row, bottom right.
    void build(const FormPlacer &placer);

    /// The slot's save and load buttons, slot 1 to 3.
    QPushButton *saveButton(int slot) const { return m_saveButtons.at(slot - 1); }
    QPushButton *loadButton(int slot) const { return m_loadButtons.at(slot - 1); }

    /// The list written into the slot's file; the slot's hint counts its entries.
    void quickSave(int slot);
    /// The slot's file, when there is one, becomes the list.
    void quickLoad(int slot);
    /// Both buttons of the slot take `hint` as their tooltip.
    void setHint(int slot, const QString &hint);
    /// At start: the counted hint of every slot whose file exists.
    void restoreHints();

private:
    WindowContext &m_context;
    Host m_host;
    std::array<QPushButton *, quickSlotCount> m_saveButtons{};
    std::array<QPushButton *, quickSlotCount> m_loadButtons{};
};
