#pragma once

// The game's identify output as players copy it from their client: the records of identified
// items cut out of the echo, prompt and blank lines around them.

#include "base/gamerecord.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

/// One identified item: its name and the record's lines as the game printed them, trailing
/// blanks removed; the first line is the header.
struct IdentifiedRecord
{
    QString name;
    QStringList lines;

    bool operator==(const IdentifiedRecord &) const = default;
};

/// The records of one paste, in paste order; with none, why not (in Russian, for the player).
struct IdentifyPaste
{
    QList<IdentifiedRecord> records;
    QString reason;
};

/// Cuts a paste into records: each runs from an identify header line as far as gameRecordEnd
/// lets it. Lines end at CR LF, LF or CR. Lines outside records are left out.
IdentifyPaste cutIdentifyPaste(QStringView paste);
