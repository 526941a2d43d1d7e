/*
 * Adds the older text names to a copy's own types and answers them all with the same UTF-8 text.
 */
#include "Platform/Wayland/SelectionOffer.h"

#include <QMimeData>

namespace pictrove::SelectionOffer {

namespace {

// What programs ask plain text by, besides its own name.
const QStringList textNames{QStringLiteral("text/plain;charset=utf-8"), QStringLiteral("UTF8_STRING"),
                            QStringLiteral("TEXT"), QStringLiteral("STRING")};

}  // namespace

QStringList types(const QMimeData& data) {
  QStringList types = data.formats();
  if (data.hasText())
    for (const QString& name : textNames)
      if (!types.contains(name)) types.append(name);
  return types;
}

std::optional<QByteArray> bytes(const QMimeData& data, const QString& mimeType) {
  // Comes before the format check, because an added name needn't be among the data's own formats
  // and would be refused there.
  if (textNames.contains(mimeType) && data.hasText()) return data.text().toUtf8();
  if (!data.hasFormat(mimeType)) return std::nullopt;
  return data.data(mimeType);
}

}  // namespace pictrove::SelectionOffer
