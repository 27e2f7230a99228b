#pragma once
// The window: a thin view over the form object. Qt events become calls on
// Form1; after each call the widgets are synced from the model.
#include "form/form1.h"

#include <QMainWindow>

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

namespace pm {

struct Command;
class SurfaceView;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(Form1& form, double twipsPerPixel);

    // Runs after the settings file is written on close; the default ends the program at once.
    void setCloseHandler(std::function<void()> h) { onClosed_ = std::move(h); }

    SurfaceView* view() const { return view_; }
    QAction* action(const std::string& item) const;
    QScrollBar* slider(int c) const { return sliders_[c - 1]; }
    QLineEdit* text1() const { return text1_; }
    QPushButton* command1() const { return command1_; }
    QWidget* swatch() const { return swatch_; }

    // Mirrors the model into the widgets and repaints what changed.
    void sync();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void buildMenus();
    void placeControls(double tpp);

    Form1& form_;
    SurfaceView* view_ = nullptr;
    QScrollBar* sliders_[3] = {};
    QLabel* labels_[3] = {};
    QWidget* swatch_ = nullptr;
    QLineEdit* text1_ = nullptr;
    QPushButton* command1_ = nullptr;
    std::map<std::string, QAction*> actions_;
    // The items with check marks and what each shows now, so a mouse move
    // touches only what changed.
    struct MarkedItem {
        const Command* command;
        QAction* action;
        bool shown;
    };
    std::vector<MarkedItem> marked_;
    int shownSwatch_ = -1;
    int shownPointer_ = -1;
    std::function<void()> onClosed_;
    bool syncing_ = false;
};

// The client area: shows the persistent image and forwards the mouse.
class SurfaceView : public QWidget {
    Q_OBJECT
public:
    SurfaceView(Form1& form, MainWindow& win, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    Form1& form_;
    MainWindow& win_;
};

}  // namespace pm
