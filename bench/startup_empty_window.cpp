// The yardstick of the start-up benchmark (startup_screen_bench.cpp): the
// least a Qt Widgets program does to show a window of the program's size,
// 240 x 320 pixels on a white background, then waits until it is ended.
#include <QApplication>
#include <QPalette>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setFixedSize(240, 320);
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, Qt::white);
    window.setPalette(palette);
    window.show();
    return QApplication::exec();
}
