#pragma once
// The platform services of a real desktop session.
#include "base/platform.h"

class QWidget;

namespace pm {

class SystemClock : public Clock {
public:
    double secondsSinceMidnight() override;
};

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

private:
    QWidget*& parent_;
};

}  // namespace pm
