// Files to drag, as a file manager offers them: a window that starts a drag
// of the files named on its command line when pressed, through Qt's own
// drag and drop on the X server. Prints the drop action once the drag ends
// ("copy" or "none").
// Usage: PictroveDragSource file...
#include <cstdio>

#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

namespace {

class Source final : public QLabel {
 public:
  explicit Source(QList<QUrl> files) : QLabel(QStringLiteral("Drag me")), files_(std::move(files)) {
    setWindowTitle(QStringLiteral("Pictrove drag source"));
    setAlignment(Qt::AlignCenter);
    resize(200, 120);
  }

 protected:
  void mousePressEvent(QMouseEvent*) override {
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setUrls(files_);
    drag->setMimeData(data);
    Qt::DropAction done = drag->exec(Qt::CopyAction);
    std::printf("%s\n", done == Qt::CopyAction ? "copy" : "none");
    std::fflush(stdout);
  }

 private:
  QList<QUrl> files_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QList<QUrl> files;
  for (int i = 1; i < argc; ++i) files << QUrl::fromLocalFile(QString::fromLocal8Bit(argv[i]));
  Source source(files);
  source.move(100, 100);
  source.show();
  return app.exec();
}
