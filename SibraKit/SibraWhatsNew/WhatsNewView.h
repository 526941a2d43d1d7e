#pragma once
// What changed in a version: a header with the application's icon, name and
// version, the notes' items in a card and their paragraphs beneath, and Done.
#include <functional>
#include <optional>

#include <QIcon>
#include <QWidget>

#include "SibraKit/SibraWhatsNew/ReleaseNotes.h"

namespace pictrove {

class WhatsNewView final : public QWidget {
 public:
  WhatsNewView(const QString& appName, const QString& version, const std::optional<ReleaseNotes>& notes,
               const QIcon& icon, std::function<void()> close, QWidget* parent = nullptr);
};

}  // namespace pictrove
