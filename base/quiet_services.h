#pragma once
// Platform services that ask nobody: a clock that reads what it is told, a
// file dialog that is always cancelled, a box that answers No and a
// clipboard that holds nothing and keeps nothing.
// For tests and benchmarks that drive the form without a window.
#include "base/platform.h"

namespace pm {

struct SetClock : Clock {
    double now = 36000;
    double secondsSinceMidnight() override { return now; }
};

struct CancelledFileDialog : FileDialog {
    QString run(const FileDialogRequest&, const QString&) override { return {}; }
};

struct NoMessageBox : MessageBox {
    bool askYesNo(const QString&, int) override { return false; }
};

struct NoClipboard : Clipboard {
    QByteArray pictureData() override { return {}; }
    bool picture(QImage&) override { return false; }
    void setPicture(const QImage&) override {}
};

}  // namespace pm
