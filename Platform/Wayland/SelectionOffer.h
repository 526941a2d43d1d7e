#pragma once
// Part of the ClipboardWriter (Platform/ClipboardWriter.h) of Wayland desktops.
// What a copy of ours offers readers on every Wayland way of setting the
// selection (data-control, Mutter's focused one), and the bytes a reader
// asking for each type gets: plain text also under the older names X11
// programs still ask for.
#include <optional>

#include <QByteArray>
#include <QString>
#include <QStringList>

class QMimeData;

namespace pictrove::SelectionOffer {

QStringList types(const QMimeData& data);
// None for a type `data` doesn't hold.
std::optional<QByteArray> bytes(const QMimeData& data, const QString& mimeType);

}  // namespace pictrove::SelectionOffer
