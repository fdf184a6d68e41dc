#pragma once

#include <QMainWindow>

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    // Throws when construction fails, after logging it and showing a critical box.
    MainWindow();
};
