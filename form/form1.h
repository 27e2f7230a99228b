#pragma once
// The form object: the one window's state and every handler, free of Qt
// Widgets. The window and the script runner both drive it.
#include "base/quiet_services.h"
#include "engine/canvas.h"
#include "model/settings_file.h"
#include "undo/picture_history.h"

#include <QString>

#include <cstdint>
#include <new>
#include <optional>
#include <string_view>

namespace pm {

struct Command;

// The question before closing a changed picture: Yes/No/Cancel with the
// question icon.
inline constexpr int kYesNoCancelQuestion = 35;

struct FormConfig {
    int screenWidth = 1024, screenHeight = 768;  // pixels; the persistent image has this size
    int clientWidth = -1, clientHeight = -1;     // -1: the screen size
    double twipsPerPixelX = 15, twipsPerPixelY = 15;
    QString folder;  // the program's folder, where the settings file lives when it can
    // The user's own folder for the settings, for a program folder that
    // holds no settings file or cannot be written (an installed program);
    // empty: the program's folder only.
    QString configFolder;
    // Whether the program's folder takes the settings file; unset: whether
    // the file system lets this user write there.
    std::optional<bool> folderWritable;
    // A settings file start-up reads in place of the usual one (an empty
    // path: none, the defaults); close still writes the usual one.
    std::optional<QString> startSettings;
};

class Form1;

// One input from outside as it reached the form.
struct FormInput {
    enum Kind { Down, Move, Up, Slider, Text, Command1, Menu, Open, Undo, Redo, CloseCancelled };
    Kind kind;
    float x = 0, y = 0;             // Down, Move, Up
    int channel = 0, pos = 0;       // Slider
    std::string_view item;          // Menu
    const QString* text = nullptr;  // Text, Open
};

// Told of every input that reaches the form from outside: once before the
// form takes it and once after. An input the form hands on to its own entry
// points (the menu's undo) is told once, as the outer one.
class InputTap {
public:
    virtual ~InputTap() = default;
    virtual void entering(const Form1& form) = 0;
    virtual void took(const Form1& form, const FormInput& input) = 0;
};

// The user's configuration folder of the program: $XDG_CONFIG_HOME/pelumover,
// else ~/.config/pelumover; empty when neither is known. A relative
// XDG_CONFIG_HOME is ignored, as the base directory rules ask.
QString userConfigFolder(const QString& xdgConfigHome, const QString& home);

// Whether the program's folder takes the settings file, for the window
// program whose folder is programFolder (FormConfig::folderWritable). An
// installed copy never writes there, even where it could (as root): it is
// installed when installMarker, a path relative to its folder that only an
// installation holds, names a file. Anywhere else (the build tree, an
// unpacked copy) it is unset: the folder takes the file when it can be
// written.
std::optional<bool> programFolderTakesSettings(const QString& programFolder, const QString& installMarker);

// The settings file as this program reads it: the brush field takes the
// numbers of the brush table's rows.
Settings parseSettingsLine(std::string_view line);
Settings readSettingsFile(const QString& path);

enum class MenuResult { Done, Unknown };

class Form1 {
public:
    Form1(const FormConfig& config, Clock& clock, FileDialog& dialog, MessageBox& box);
    Form1(const Form1&) = delete;
    Form1& operator=(const Form1&) = delete;

    void startup();
    // Whether the window may close now. A picture changed since it was last
    // opened or saved is first asked about: Yes saves it as "bmp完全保存"
    // does and closes only once it is saved, No closes, Cancel stays.
    bool mayClose();
    // Whether the picture differs from the one last opened or saved (at the
    // start, the empty one); a step still open counts as a change.
    bool pictureChanged() const { return history_.isOpen() || history_.pictureState() != savedState_; }
    // Whether undo or redo has a step to take.
    bool canUndo() const { return history_.undoSteps() > 0 || history_.isOpen(); }
    bool canRedo() const { return history_.redoSteps() > 0; }
    // Writes the settings file. Returns an empty string, or the path and reason
    // of a failure, which is also told to the user in an OK box.
    QString shutdown();

    void mouseDown(int button, int shift, float x, float y);
    void mouseMove(int button, int shift, float x, float y);
    void mouseUp(int button, int shift, float x, float y);

    // The user moved slider c (1 red, 2 green, 3 blue) to pos.
    void userMovedSlider(int c, int pos) {
        entry({FormInput::Slider, 0, 0, c, pos, {}, nullptr}, [&] { ctl.setSlider(c, pos); });
    }
    void setText1(const QString& text) {
        entry({FormInput::Text, 0, 0, 0, 0, {}, &text}, [&] { ctl.text1 = text; });
    }
    void clickCommand1();

    // Runs the menu item of that name through the command table.
    MenuResult clickMenu(std::string_view item);

    // Opens the picture in path as "画像開く" does with that name chosen in
    // its dialog, as a step of its own.
    void openFile(const QString& path);

    // Undo and redo of the picture. In the middle of a stroke, undo first
    // ends what the stroke has drawn so far as a step of its own; the stroke
    // then goes on, and its next moves make a new step.
    bool undo();
    bool redo();
    const PictureHistory& history() const { return history_; }
    PictureHistory& history() { return history_; }

    // Where start-up reads the settings file (empty when there is none) and
    // where shut-down writes it.
    QString settingsReadPath() const;
    QString settingsPath() const;
    const FormConfig& config() const { return config_; }

    PainterState st;
    Surface surf;
    Controls ctl{st};
    RandomSource rnd;

    // The clipboard "画像コピー" and "画像貼り付け" use; until one is set, one
    // that holds nothing.
    void setClipboard(Clipboard& clipboard) { clipboard_ = &clipboard; }

    Canvas canvas() { return Canvas{st, surf, ctl, rnd, clock_, dialog_, box_, *clipboard_}; }

    // Who is told of each input; none by default.
    void setInputTap(InputTap* tap) { tap_ = tap; }

private:
    // Runs an entry point's work and tells the tap, when this is the outer entry.
    template <class Work>
    void entry(const FormInput& input, Work&& work) {
        const bool outer = depth_++ == 0;
        if (outer && tap_) tap_->entering(*this);
        struct Leave {
            int& depth;
            ~Leave() { --depth; }
        };
        {
            Leave leave{depth_};
            work();
        }
        if (outer && tap_) tap_->took(*this, input);
    }
    InputTap* tap_ = nullptr;
    int depth_ = 0;
    void mouseDownWork(float x, float y);
    void mouseMoveWork(float x, float y);
    void mouseUpWork(float x, float y);
    void openFileWork(const QString& path);
    bool mayCloseWork();

    // Steps end when the stroke does, after any event.
    bool programFolderWritable() const;
    // Runs an entry point's work; when memory runs out on the way, the work
    // stops where it was, before the write that needed the memory.
    template <class Work>
    void guarded(Work&& work) {
        try {
            work();
        } catch (const std::bad_alloc&) {
            memoryRanOut();
        }
    }
    // Takes back what the action did so far, or when even that fails
    // forgets the history, and tells the controls.
    void memoryRanOut();
    void closeStepIfStrokeEnded() {
        if (!st.drawing) history_.close(surf, st);
    }

    // Runs a command of the table as a step of its own.
    void runCommand(const Command& c);
    // Around each command or open, with no step open: takes in what it did
    // to the picture the user has in a file.
    void startFileMarks();
    void takeFileMarks();

    PictureHistory history_;
    // The history's name of the picture last opened or saved.
    std::uint64_t savedState_ = 0;
    bool unchangedBefore_ = false;
    FormConfig config_;
    Clock& clock_;
    FileDialog& dialog_;
    MessageBox& box_;
    NoClipboard noClipboard_;
    Clipboard* clipboard_ = &noClipboard_;
};

}  // namespace pm
