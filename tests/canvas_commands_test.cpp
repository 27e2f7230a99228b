// Background colours, clearing, and the text printed at the next mouse-down.
#include "form_fixture.h"

using namespace pmtest;

using CanvasCommands = FormTest;

TEST_F(CanvasCommands, BackgroundCommandsClearMarksButKeepAnOpenedPicture) {
    QImage pic(20, 20, QImage::Format_RGB32);
    pic.fill(QColor(0, 0, 255));
    form->surf.setPicture(pic);
    // The mark lies outside the 20 x 20 picture, so this pixel shows what happens to the
    // background while (5, 5) shows the picture.
    form->surf.pset(100, 100, 255);
    form->userMovedSlider(2, 128);
    menu("chback");
    // Colours are packed with red in the low byte, so green 128 becomes 128 * 256 = 32768.
    EXPECT_EQ(form->surf.backColor(), 128 * 256);
    EXPECT_EQ(pixel(100, 100), 128 * 256);
    EXPECT_EQ(pixel(5, 5), 16711680);
    menu("black");
    EXPECT_EQ(pixel(100, 100), 0);
    menu("clback");
    EXPECT_EQ(pixel(100, 100), kWhite);
    EXPECT_EQ(pixel(5, 5), 16711680);
    menu("clsc");
    EXPECT_EQ(pixel(5, 5), kWhite);
    EXPECT_FALSE(form->surf.hasPicture());
}

TEST_F(CanvasCommands, SwatchBackgroundInAnInkWashModeIsItsGrey) {
    menu("i9");
    move(30, 0);  // grey floor(5 * 20 + 1) = 101
    // Moving the red slider after the swatch is set must not tint the result: the background stays
    // 101 in all three channels.
    form->userMovedSlider(1, 7);
    menu("chback");
    EXPECT_EQ(form->surf.backColor(), pm::packColor(101, 101, 101));
}

TEST_F(CanvasCommands, TextPrintsOnceAtTheNextPressInTheLastMovesColour) {
    menu("fu10");
    menu("moji");
    EXPECT_TRUE(form->ctl.text1Visible);
    EXPECT_TRUE(form->ctl.command1Visible);
    form->setText1(QString::fromUtf8("あいう Abc"));
    form->clickCommand1();
    EXPECT_FALSE(form->ctl.text1Visible);
    EXPECT_FALSE(form->ctl.command1Visible);
    EXPECT_TRUE(form->ctl.text1.isEmpty());
    move(5, 5);                     // leaves the pen black
    form->userMovedSlider(1, 255);  // the press itself turns the pen red, after printing
    down(60, 80);
    // The font size follows the pen width; 2 * pen + 5 fits both checked values, 25 for pen 10 and
    // 205 for pen 100.
    EXPECT_EQ(form->surf.fontSize, 25);
    EXPECT_TRUE(st().ji.isEmpty());
    EXPECT_GT(count(0, 60, 80, 319, 130), 50);
    EXPECT_EQ(count(0, 0, 0, 319, 79), 0);  // nothing above the press point
    // Stopping at column 57 leaves two columns of slack before x = 60.
    EXPECT_EQ(count(0, 0, 0, 57, 239), 0);  // nor left of it
    EXPECT_EQ(count(255, 0, 0, 319, 239), 0);
    up(60, 80);
    // Wipes the first print, so black found after the second press could only be new text.
    form->surf.setBackColor(kWhite);
    down(60, 80);
    EXPECT_EQ(count(0, 0, 0, 319, 239), 0);  // printed once only
}

TEST_F(CanvasCommands, WaitingTextIsReplacedAndAnEmptyBoxPrintsNothing) {
    form->setText1("first");
    form->clickCommand1();
    menu("moji");
    form->setText1("second");
    form->clickCommand1();
    EXPECT_EQ(st().ji, "second");
    // Confirming overwrites the waiting text even with an empty string, which discards "second".
    form->clickCommand1();  // confirming the now empty box
    EXPECT_TRUE(st().ji.isEmpty());
    move(1, 1);
    down(60, 80);
    EXPECT_EQ(count(0, 0, 0, 319, 239), 0);
}

// The press prints only st().ji; text still in the box is neither printed nor cleared.
TEST_F(CanvasCommands, APressBeforeConfirmingPrintsTheWaitingText) {
    form->setText1("waiting");
    form->clickCommand1();
    menu("moji");
    form->setText1("typed but not confirmed");
    move(1, 1);
    down(10, 100);
    EXPECT_GT(count(0, 10, 100, 319, 140), 10);
    EXPECT_TRUE(st().ji.isEmpty());
    EXPECT_EQ(form->ctl.text1, "typed but not confirmed");
}

TEST_F(CanvasCommands, VeryLongAndOddTextIsClippedWithoutHarm) {
    menu("fu100");
    QString longText(200000, QChar(0x6F22));
    // Adds a tab, a control character and a character that takes a surrogate pair in a QString.
    longText += QString::fromUtf8("\t\x01\xF0\x9F\x8E\xA8");
    form->setText1(longText);
    form->clickCommand1();
    move(1, 1);
    // Only 70 x 90 pixels remain right of and below this point, too few for one full glyph at size
    // 205.
    down(250, 150);
    EXPECT_EQ(form->surf.fontSize, 205);
    EXPECT_GT(count(0, 250, 150, 319, 239), 0);
}
