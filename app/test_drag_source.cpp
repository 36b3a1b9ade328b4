// For the tests of the real program: a small window that starts dragging a
// web address (as text/uri-list and as text, as a browser's link does) when
// a mouse button is pressed on it, prints "dropped" or "refused" once the
// drag has ended, and ends 3 seconds later. Usage: polvane_test_drag_source ADDRESS
#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <cstdio>

namespace {

class DragSource : public QLabel {
 public:
  explicit DragSource(QString address) : QLabel(address), address_(std::move(address)) {
    setWindowTitle(QStringLiteral("drag source"));
    setMinimumSize(200, 80);
  }

 protected:
  void mousePressEvent(QMouseEvent*) override {
    auto* data = new QMimeData;
    data->setUrls({QUrl(address_)});
    data->setText(address_);
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::LinkAction);
    std::puts(action == Qt::IgnoreAction ? "refused" : "dropped");
    std::fflush(stdout);
    // The target may still ask for the data: the window stays a moment.
    QTimer::singleShot(3000, qApp, &QApplication::quit);
  }

 private:
  QString address_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: polvane_test_drag_source ADDRESS\n", stderr);
    return 2;
  }
  QApplication application(argc, argv);
  DragSource source(QString::fromLocal8Bit(argv[1]));
  source.move(600, 400);
  source.show();
  return application.exec();
}
