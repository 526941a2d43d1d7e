#pragma once
// Every capture the person's other computers share, grouped by computer.
#include <QTreeWidget>
#include <QWidget>

namespace pictrove {

class OtherComputerCaptures;

class OtherComputersWindow final : public QWidget {
 public:
  explicit OtherComputersWindow(OtherComputerCaptures& captures);

 private:
  void reload();

  OtherComputerCaptures& captures_;
  QTreeWidget* tree_ = nullptr;
};

}  // namespace pictrove
