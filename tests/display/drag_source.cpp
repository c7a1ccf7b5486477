// Another program on the display that files are dragged from, as from a
// file manager: a small window at the given place whose press starts a drag
// of the given files (their bytes percent-encoded in the URL list, so names
// that are not UTF-8 travel as they are). It prints "dropped" or
// "cancelled" when a drag ends and quits after one. While its drag is
// over a window that takes it, the file named by TAVREN_DRAG_ACCEPTED
// exists: a release before then is no drop. Given no file, it is a plain
// window, which takes the focus as any program's window does when the user
// clicks it, and quits when it is closed.
//
// Arguments: x y [file...]
#include <QApplication>
#include <QDrag>
#include <QFile>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace {

class Source final : public QWidget {
 public:
  explicit Source(QList<QUrl> urls) : urls_(std::move(urls)) {
    setWindowTitle("drag source");
    setAutoFillBackground(true);
    QPalette shade = palette();
    shade.setColor(QPalette::Window, Qt::darkGreen);
    setPalette(shade);
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (urls_.isEmpty()) return QWidget::mousePressEvent(event);
    auto* mime = new QMimeData();
    mime->setUrls(urls_);
    QDrag drag(this);
    drag.setMimeData(mime);
    if (const char* accepted = std::getenv("TAVREN_DRAG_ACCEPTED")) {
      QObject::connect(&drag, &QDrag::actionChanged, [path = QString::fromLocal8Bit(accepted)](Qt::DropAction action) {
        if (action == Qt::IgnoreAction) {
          QFile::remove(path);
        } else {
          QFile(path).open(QIODevice::WriteOnly);
        }
      });
    }
    const Qt::DropAction done = drag.exec(Qt::CopyAction);
    std::printf("%s\n", done == Qt::IgnoreAction ? "cancelled" : "dropped");
    std::fflush(stdout);
    QApplication::quit();
  }

 private:
  QList<QUrl> urls_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s x y [file...]\n", argv[0]);
    return 2;
  }
  QList<QUrl> urls;
  for (int i = 3; i < argc; ++i)
    urls.push_back(QUrl::fromEncoded("file://" + QByteArray(argv[i]).toPercentEncoding("/"), QUrl::StrictMode));
  Source source(urls);
  source.setGeometry(std::atoi(argv[1]), std::atoi(argv[2]), 120, 80);
  source.show();
  return application.exec();
}
