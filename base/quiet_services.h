#pragma once
// Platform services that ask nobody: a clock that reads what it is told, a
// file dialog that is always cancelled, a box that answers No, a clipboard
// that holds nothing and keeps nothing, and one that holds what it is given.
// For tests and benchmarks that drive the form without a window.
#include "base/platform.h"

#include <QImage>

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

// Holds the bytes of a picture file put there, or the picture "画像コピー"
// put there: the clipboard of a script or a test.
struct HeldClipboard : Clipboard {
    QByteArray data;
    QImage image;
    QByteArray pictureData() override { return data; }
    bool picture(QImage& into) override {
        if (image.isNull()) return false;
        into = image;
        return true;
    }
    void setPicture(const QImage& picture) override {
        data.clear();
        image = picture;
    }
};

}  // namespace pm
