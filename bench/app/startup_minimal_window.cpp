// The start-up baseline: a plain Qt Widgets program with the main window's
// six controls, texts, places and size (labels, link, keyword box, button
// and an empty list), and nothing else: no style, no search code, no strip
// loader. What the program pays beyond this is its own.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("minimal_window"));
  window.setFixedSize(192, 355);

  auto* contact = new QLabel(QStringLiteral("邮箱：q@example.com"), &window);
  contact->setGeometry(20, 307, 140, 16);
  auto* link = new QLabel(QStringLiteral("悬浮模式"), &window);
  link->setGeometry(45, 3, 52, 16);
  auto* search = new QLabel(QStringLiteral("搜索："), &window);
  search->setGeometry(9, 2, 39, 16);
  auto* keyword = new QLineEdit(&window);
  keyword->setGeometry(8, 21, 88, 20);
  auto* button = new QPushButton(QStringLiteral("搜索"), &window);
  button->setGeometry(104, 6, 80, 32);
  auto* list = new QListWidget(&window);
  list->setGeometry(3, 42, 181, 264);

  window.show();
  return QApplication::exec();
}
