#pragma once
// The model of the window's controls: the three colour sliders with their
// change handler, the swatch, the text box and button, the mouse pointer and
// the check marks of the selection menus. The window only mirrors it.
#include "model/painter_state.h"

#include <QImage>
#include <QString>

#include <array>

namespace pm {

inline constexpr std::array<int, 17> kPenWidths = {1, 2, 3, 4, 5, 6, 8, 10, 15, 20, 25, 30, 40, 50, 60, 80, 100};
inline constexpr int kColourModeCount = 11;
inline constexpr int kWhite = 16777215;

enum MousePointer { kPointerDefault = 0, kPointerBusy = 11 };

// The check marks of the three selection menus: in each, the item the
// state holds is marked, and none when it holds a value no item has.
// mode: the colour mode menu, by mode number (0 is never marked).
// brush: the brush menu, by brush number.
// width: the pen width menu, in the order of kPenWidths.
struct MenuMarks {
    std::array<bool, kColourModeCount + 1> mode{};  // 1..11
    int brush = -1;                                 // the brush whose item is checked; -1: none
    std::array<bool, kPenWidths.size()> width{};    // menu order
};

class Controls {
public:
    explicit Controls(PainterState& st) : st_(st) {}

    // The position of slider c (1 red, 2 green, 3 blue), 0..255.
    int slider(int c) const { return pos_[static_cast<size_t>(c)]; }
    // Moves slider c (1 red, 2 green, 3 blue); a change of position runs the
    // change handler, whoever made it.
    void setSlider(int c, int pos);
    // Sets the three sliders to the rounded drawing colour, red first.
    void followColour();

    // Recomputes every check mark from the colour mode, brush and pen width.
    void refreshMarks();

    // Picture1: the swatch's colour, the three slider positions packed (in
    // the ink-wash modes 8 to 10, the grey of the drawing colour's red); the
    // background colour command takes it.
    int swatch = kWhite;
    // Text1: what the text box holds; its button moves it to the text waiting
    // to be printed at the next press, and empties it.
    QString text1;
    // The text box and its button (Command1) are shown: from the text
    // insertion command until the button is clicked.
    bool text1Visible = false;
    bool command1Visible = false;
    // MousePointer: kPointerBusy while a filter runs, else kPointerDefault.
    int mousePointer = kPointerDefault;
    // Asks the window to take the screen's size again; the window clears it
    // once done. Set by opening a picture.
    bool windowToScreenSize = false;
    // Set when memory ran out in an action: what could not be done was left
    // undone (the picture as it was before it, the undo history perhaps
    // shorter). The window says so once and clears it.
    bool memoryRanOut = false;
    // The menus' check marks, as refreshMarks last left them.
    MenuMarks marks;
    // Why the last save command failed, "PATH: reason", for the window to
    // show; empty after one that succeeded. Whoever shows it empties it.
    QString saveError;
    // Set by a save that wrote the picture to a file and by an open that read
    // one: the picture as it is now is one the user has in a file. The form
    // takes it after each command.
    bool pictureInFile = false;
    // Set by an open that could not read its file: the picture is as it was.
    bool pictureUnread = false;
    QString fileName;  // CommonDialog1: the name chosen last, offered by the next open or save
    QImage picture2;   // Picture2: the hidden buffer the geometry filters copy the image into

private:
    void onSliderChange(int c);
    void colorChange();

    PainterState& st_;
    std::array<int, 4> pos_{};
};

}  // namespace pm
