#include "mainwindow/Formmain.h"

TForm1::TForm1(QWidget *owner) : QMainWindow(owner)
{
    setWindowTitle(QStringLiteral("VELOR-4.1TFT"));
}
