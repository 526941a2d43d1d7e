#pragma once
// A button with a symbol and a title: the title beside the icon while the
// button has the room for it, the icon alone when it hasn't, so it never
// shows a cut word. Its title is its accessible name and tooltip either way.
#include <optional>
#include <string_view>

#include <QToolButton>

namespace pictrove {

class SymbolButton final : public QToolButton {
  Q_OBJECT
 public:
  SymbolButton(std::string_view symbol, const QString& title, QWidget* parent = nullptr,
               std::optional<QColor> color = std::nullopt);

  // Icon and title.
  QSize sizeHint() const override;
  // The icon alone.
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QSize hint(Qt::ToolButtonStyle buttonStyle) const;
  void fit();
};

}  // namespace pictrove
