#pragma once

// Rules of the linkage settings: the versions the stock service knows for a trading program,
// and which offset a chosen version stands for. Pure functions, no state.

#include "net/stockrecords.h"

#include <QList>
#include <QString>

// One version of a trading program as the settings dialog keeps it.
struct VersionEntry {
    QString name;
    QString version;       // shown in the version combo and stored as the choice
    QString offsetAddress; // hexadecimal text, as the server sends it
};

// More versions than a person can try are never shown or tested.
constexpr int kMaxVersionsPerProgram = 200;

// The entries in the server's order, at most kMaxVersionsPerProgram of them.
QList<VersionEntry> versionEntries(const QList<SoftwareVersion> &versions);

// Index of the first entry whose version equals the text exactly; -1 for none or an empty text.
int indexOfVersion(const QList<VersionEntry> &entries, const QString &version);

// Offset of the chosen version; empty when the version is empty, not in the list, or listed
// without an offset (the program could not be read with it).
QString offsetForVersion(const QList<VersionEntry> &entries, const QString &version);

// "通达信" or "同花顺".
QString programName(bool isThs);

// Whether an error box repeats the one shown last, less than a second before.
bool isRepeatedError(const QString &lastText, qint64 lastShownMs, const QString &text, qint64 nowMs);
