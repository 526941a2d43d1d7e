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

  // Icon and title, or the icon alone while compact.
  QSize sizeHint() const override;
  QSize fullSizeHint() const { return hint(Qt::ToolButtonTextBesideIcon); }
  // The icon alone.
  QSize minimumSizeHint() const override;

  // A row that can't give every button its title makes some compact.
  void setCompact(bool compact);
  bool isCompact() const { return compact_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QSize hint(Qt::ToolButtonStyle buttonStyle) const;
  void fit();

  bool compact_ = false;
};

}  // namespace pictrove
