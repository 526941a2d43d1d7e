#pragma once
// The one Before and After window: format and layout, the preview, the two
// file names and the output buttons.
#include <memory>

#include <QWidget>

class QComboBox;
class QLabel;

namespace pictrove {

class PairSession;

class PairWindow final : public QWidget {
 public:
  explicit PairWindow(std::unique_ptr<PairSession> session);
  ~PairWindow() override;

  PairSession& session() { return *session_; }

  // Closes the pair window shown, if any, and shows one for `session`.
  static PairWindow* show(std::unique_ptr<PairSession> session);
  // The window shown now, if any.
  static PairWindow* current();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void update();

  std::unique_ptr<PairSession> session_;
  QComboBox* format_;
  QComboBox* layout_;
  QLabel* preview_;
  QLabel* names_;
  QLabel* status_;
};

}  // namespace pictrove
