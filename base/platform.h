#pragma once
// Small interfaces over the platform services the core needs; the window
// supplies Qt implementations, the script runner and tests scripted ones.
#include <QByteArray>
#include <QString>

class QImage;

namespace pm {

class Clock {
public:
    virtual ~Clock() = default;
    // Time of day in seconds since midnight.
    virtual double secondsSinceMidnight() = 0;
};

struct FileDialogRequest {
    bool save = false;
    QString filter;
    int filterIndex = 1;
    int flags = 0;
};

class FileDialog {
public:
    virtual ~FileDialog() = default;
    // Returns the chosen path, or an empty string when cancelled.
    virtual QString run(const FileDialogRequest& request, const QString& rememberedName) = 0;
};

enum class Answer { Yes, No, Cancel };

class MessageBox {
public:
    virtual ~MessageBox() = default;
    // A modal Yes/No question; true for Yes.
    virtual bool askYesNo(const QString& text, int style) = 0;
    // A modal Yes/No/Cancel question. A box that cannot take Cancel answers
    // it as its Yes/No question.
    virtual Answer askYesNoCancel(const QString& text, int style) {
        return askYesNo(text, style) ? Answer::Yes : Answer::No;
    }
    // A modal box with only an OK button, for news the user cannot answer,
    // such as a file that could not be written. Boxes that ask nobody show
    // nothing.
    virtual void tell(const QString& text, int style) {
        (void)text;
        (void)style;
    }
};

// The desktop's clipboard, for pictures.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    // The bytes of the picture file it holds, as a browser or a screenshot
    // tool offers a picture (image/png); empty when it holds none.
    virtual QByteArray pictureData() = 0;
    // Otherwise the picture it holds as the platform decodes it into into;
    // false when it holds no picture.
    virtual bool picture(QImage& into) = 0;
    // Puts picture on it in place of what it held.
    virtual void setPicture(const QImage& picture) = 0;
};

}  // namespace pm
