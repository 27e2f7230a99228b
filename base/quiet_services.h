#pragma once
// Platform services that ask nobody: a clock that reads what it is told, a
// file dialog that is always cancelled and a box that answers No.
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

}  // namespace pm
