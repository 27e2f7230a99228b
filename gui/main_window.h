#pragma once
// The window: a thin view over the form object. Qt events become calls on
// Form1; after each call the widgets are synced from the model.
#include "commands/command_table.h"
#include "form/form1.h"
#include "gui/dirty_meter.h"
#include "gui/dirty_tiles.h"
#include "gui/surface_view.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QTimer>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollBar;

namespace pm {

class ColourSlider;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // twipsPerPixel places the controls (per pixel of the window's own
    // coordinates); scale is how many surface pixels make one of those
    // pixels, the screen's device pixel ratio, so the surface keeps one
    // pixel per device pixel.
    MainWindow(Form1& form, double twipsPerPixel, double scale = 1.0);

    // Runs after the settings file is written on close; the default leaves
    // the event loop.
    void setCloseHandler(std::function<void()> h) { onClosed_ = std::move(h); }
    // What "タイムラプス保存" does; until one is set, the item is greyed.
    void setTimelapseHandler(std::function<void()> h);
    // Runs after each openFile, with the file's name.
    void setOpenHandler(std::function<void(const QString&)> h) { onOpened_ = std::move(h); }

    // Places the window with its whole frame, title bar included, exactly
    // over the screen, and keeps it there while the window manager frames it.
    void coverScreen(const QRect& screen);
    // Where a window cannot place itself and is not told its frame (under
    // Wayland), the window is maximised instead: the compositor then fits
    // it, decorations included, into the screen's free area, and an open
    // that gives the window the screen's size maximises it again.
    void maximiseOnScreen();

    SurfaceView* view() const { return view_; }
    QAction* action(const std::string& item) const;
    ColourSlider* slider(int c) const { return sliders_[c - 1]; }
    QLineEdit* text1() const { return text1_; }
    QPushButton* command1() const { return command1_; }
    QWidget* swatch() const { return swatch_; }
    double scale() const { return scale_; }
    // True once the window has been closed: every handler ignores input.
    bool closed() const { return closed_; }

    // Opens a picture file as "画像開く" with that name chosen: a file named
    // on the command line or dropped on the window.
    void openFile(const QString& path);
    // Opens it the same way once the window manager has framed the window
    // and the frame covers the screen, so the open's resize to the screen
    // takes the real frame into account.
    void openWhenFramed(const QString& path);

    // Mirrors the model into the widgets and repaints what changed.
    void sync();
    // Shows what is waiting to be repainted now, without waiting for the next frame.
    void presentNow();

protected:
    void closeEvent(QCloseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    friend class SurfaceView;
    void buildMenus();
    void placeControls(double tpp);
    void fitFrame();
    void userActed() { placing_ = 0; }
    void addUndoKeys();
    // sync() in two halves: the widgets from the model, then what the
    // surface dirtied waits for the next frame. A mouse move runs both
    // through syncMove(), which also shows the meter what the move dirtied.
    void syncWidgets();
    void repaintLater(const DirtyRects& dirty);
    // The same for a rectangle of the view in device pixels (the pen's circle).
    void repaintShownLater(const QRect& device);
    // Presents what waits now, or at the next frame.
    void presentInTime();
    void syncMove();

    Form1& form_;
    double scale_;
    SurfaceView* view_ = nullptr;
    ColourSlider* sliders_[3] = {};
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
    // Undo and redo, greyed when there is nothing to undo or redo.
    struct HistoryItem {
        HistoryMove move;
        QAction* action;
    };
    std::vector<HistoryItem> historyItems_;
    void syncHistoryItems();
    // The question before closing is up.
    bool asking_ = false;
    MenuMarks shownMarks_;
    bool marksMayDiffer_ = true;
    int shownSwatch_ = -1;
    std::function<void()> onClosed_;
    std::function<void()> onTimelapse_;
    QAction* timelapseItem_ = nullptr;
    std::function<void(const QString&)> onOpened_;
    bool syncing_ = false;
    bool closed_ = false;
    // A box saying that memory ran out is shown, or waits to be.
    bool memoryBoxShown_ = false;
    void sayMemoryRanOut();

    // Repaints go to the screen at most once a frame: moves come faster
    // than the screen refreshes, and each flush to the X server costs about
    // as much as the whole move. What waits is kept as tiles.
    DirtyTiles pending_;
    // The sliders and the swatch whose repaint waits for the frame.
    void holdRepaint(QWidget* w);
    std::array<QWidget*, 4> heldWidgets_{};
    int held_ = 0;
    QTimer frameTimer_;
    QElapsedTimer sinceFrame_;
    qint64 frameNs_ = 16'000'000;

    QRect screen_;
    bool maximises_ = false;  // maximiseOnScreen: the screen's size is the maximised window
    int placing_ = 0;         // corrections of the frame still allowed
    int framingLooks_ = 0;    // looks left for a frame the window manager has yet to report
    QString framedOpen_;      // the picture to open once the frame is fitted
    void openFramedFile();

    std::unique_ptr<DirtyMeter> meter_ = DirtyMeter::fromEnvironment();
};

}  // namespace pm
