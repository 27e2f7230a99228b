#pragma once
// The platform services of a real desktop session.
#include "base/platform.h"

#include <QStringList>

#include <utility>

class QFileDialog;
class QMessageBox;
class QRect;
class QWidget;

namespace pm {

class SystemClock : public Clock {
public:
    double secondsSinceMidnight() override;
};

// The entries of a filter text "name|pattern|name|pattern|" as Qt name
// filters whose shown text is exactly each name.
QStringList qtNameFilters(const QString& filter);
// Sets up a dialog for the request: filters, selected entry, the remembered
// name filled in, no overwrite question and no extension added. With no name
// remembered it starts in startFolder, or in the current folder when that is
// empty or no longer a folder.
void prepareFileDialog(QFileDialog& d, const FileDialogRequest& request, const QString& rememberedName,
                       const QString& startFolder = QString());
// Sizes the dialog so that its list shows the size, type and date columns
// whole beside the name, within the available area of the screen.
void fitFileDialog(QFileDialog& d, const QRect& available);

// The program's own configuration file in the user's config folder; empty
// when there is no such folder.
QString programConfigFile(const QString& configFolder);

// The folder of the last file opened or saved, kept across runs in the
// program's own configuration file; nothing is kept without a file.
class LastFolder {
public:
    explicit LastFolder(QString configFile = QString()) : configFile_(std::move(configFile)) {}
    // The folder kept, when it still is one; empty otherwise.
    QString folder() const;
    void remember(const QString& file);

private:
    QString configFile_;
};
// Sets up a box for a message-box style (buttons in the low bits, icon in
// 16..64, the default button in 256..512), with no caption.
void prepareMessageBox(QMessageBox& b, const QString& text, int style);

class QtFileDialog : public FileDialog {
public:
    explicit QtFileDialog(QWidget*& parent) : parent_(parent) {}
    // Where the folder of the last file is kept from one run to the next.
    void keepFolderIn(const QString& configFile) { last_ = LastFolder(configFile); }
    // A file opened without the dialog (named on the command line, dropped):
    // the dialog starts in its folder as after choosing it there.
    void remember(const QString& file) { last_.remember(file); }
    QString run(const FileDialogRequest& request, const QString& rememberedName) override;

private:
    QWidget*& parent_;
    LastFolder last_;
};

// The desktop's clipboard through QClipboard. Pictures it decodes itself
// (the X image targets) are held to the open's allocation limit.
class QtClipboard : public Clipboard {
public:
    QByteArray pictureData() override;
    bool picture(QImage& into) override;
    void setPicture(const QImage& picture) override;
};

class QtMessageBox : public MessageBox {
public:
    explicit QtMessageBox(QWidget*& parent) : parent_(parent) {}
    bool askYesNo(const QString& text, int style) override;
    Answer askYesNoCancel(const QString& text, int style) override;
    void tell(const QString& text, int style) override;

private:
    QWidget*& parent_;
};

}  // namespace pm
