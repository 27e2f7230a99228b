#pragma once
// The platform services of a real desktop session.
#include "base/platform.h"

#include <QStringList>

class QFileDialog;
class QMessageBox;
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
// name filled in, no overwrite question and no extension added.
void prepareFileDialog(QFileDialog& d, const FileDialogRequest& request, const QString& rememberedName);
// Sets up a box for a message-box style (buttons in the low bits, icon in
// 16..64, the default button in 256..512), with no caption.
void prepareMessageBox(QMessageBox& b, const QString& text, int style);

class QtFileDialog : public FileDialog {
public:
    explicit QtFileDialog(QWidget*& parent) : parent_(parent) {}
    QString run(const FileDialogRequest& request, const QString& rememberedName) override;

private:
    QWidget*& parent_;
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
