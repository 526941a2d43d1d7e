#pragma once
// The words a History tile and the History window's alerts show of one entry.
#include <QFontMetrics>
#include <QString>
#include <QStringList>

#include "App/Shell/AppPaths.h"
#include "Core/History/HistoryEntry.h"

namespace pictrove::HistoryTileText {

// The given name, else the file name without its extension.
QString name(const HistoryEntry& entry);
// The name within `width`: a name ending in its date and time keeps them and
// gives way before them; any other loses its middle.
QString name(const HistoryEntry& entry, const QFontMetrics& metrics, int width);
// The name on at most two lines of `width`, broken between words: before its
// date and time where both parts fit, else after the last word the first
// line holds. Only a name two lines can't hold is cut, on its second line,
// as `name` cuts one.
QStringList nameLines(const HistoryEntry& entry, const QFontMetrics& metrics, int width);
// "only in History", "not saved yet" or "in <folder>".
QString place(const HistoryEntry& entry, const AppPaths& paths);
// The date in the locale's short form, a comma and the place.
QString detail(const HistoryEntry& entry, const AppPaths& paths);
// The date and the place, each on a line of its own within `width`; a place
// too long for its line loses its middle, so the ends that tell folders
// apart ("Screenshots", "Screencasts") stay.
QStringList detailLines(const HistoryEntry& entry, const AppPaths& paths, const QFontMetrics& metrics, int width);
// "Screenshot <name>" or "Recording <name>".
QString accessibleName(const HistoryEntry& entry);
// The name of the folder that holds the entry's file.
QString folderName(const HistoryEntry& entry);

}  // namespace pictrove::HistoryTileText
