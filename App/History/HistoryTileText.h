#pragma once
// The words a History tile and the History window's alerts show of one entry.
#include <QFontMetrics>
#include <QString>

#include "App/Shell/AppPaths.h"
#include "Core/History/HistoryEntry.h"

namespace pictrove::HistoryTileText {

// The given name, else the file name without its extension.
QString name(const HistoryEntry& entry);
// The name within `width`: a name ending in its date and time keeps them and
// gives way before them; any other loses its middle.
QString name(const HistoryEntry& entry, const QFontMetrics& metrics, int width);
// "only in History", "not saved yet" or "in <folder>".
QString place(const HistoryEntry& entry, const AppPaths& paths);
// The date in the locale's short form, a comma and the place.
QString detail(const HistoryEntry& entry, const AppPaths& paths);
// The detail line within `width`: the place gives way first, so the date
// and time stay whole as long as they fit at all.
QString detail(const HistoryEntry& entry, const AppPaths& paths, const QFontMetrics& metrics, int width);
// "Screenshot <name>" or "Recording <name>".
QString accessibleName(const HistoryEntry& entry);
// The name of the folder that holds the entry's file.
QString folderName(const HistoryEntry& entry);

}  // namespace pictrove::HistoryTileText
