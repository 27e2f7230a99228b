#include "gui/qt_services.h"

#include "files/picture_files.h"
#include "gui/translations.h"

#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QImageReader>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QSettings>
#include <QTime>
#include <QTreeView>

namespace pm {

namespace {

constexpr QLatin1StringView kFolderKey("fileDialog/lastFolder");
// Kept free around the dialog for the window manager's frame.
constexpr int kFrameRoom = 32;

}  // namespace

QByteArray QtClipboard::pictureData() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    const QString png = QStringLiteral("image/png");
    return data && data->hasFormat(png) ? data->data(png) : QByteArray();
}

bool QtClipboard::picture(QImage& into) {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasImage()) return false;
    QImageReader::setAllocationLimit(kPictureLimitMb);
    into = qvariant_cast<QImage>(data->imageData());
    return !into.isNull();
}

void QtClipboard::setPicture(const QImage& picture) { QGuiApplication::clipboard()->setImage(picture); }

double SystemClock::secondsSinceMidnight() { return QTime::currentTime().msecsSinceStartOfDay() / 1000.0; }

QStringList qtNameFilters(const QString& filter) {
    const QStringList parts = filter.split(u'|');
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        // "*.*" means every file here, names without a dot included; Qt
        // reads the patterns from the last parentheses, which the dialog
        // hides, so the name is shown as it is written.
        QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
        for (QString& p : patterns) {
            p = p.trimmed();
            if (p == QLatin1String("*.*")) p = QStringLiteral("*");
        }
        if (patterns.isEmpty()) patterns << QStringLiteral("*");
        out << parts[i] + QLatin1String(" (") + patterns.join(u' ') + u')';
    }
    return out;
}

void prepareFileDialog(QFileDialog& d, const FileDialogRequest& r, const QString& name, const QString& startFolder) {
    // Qt's own dialog shows each entry's text exactly; the desktop's may not.
    d.setOption(QFileDialog::DontUseNativeDialog);
    d.setOption(QFileDialog::HideNameFilterDetails);
    d.setOption(QFileDialog::DontConfirmOverwrite);
    d.setAcceptMode(r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // No check that the file exists, for opening as for saving.
    d.setFileMode(QFileDialog::AnyFile);
    d.setDefaultSuffix(QString());
    const QStringList filters = qtNameFilters(fileFilterText(r.filter));
    d.setNameFilters(filters);
    if (r.filterIndex >= 1 && r.filterIndex <= filters.size()) d.selectNameFilter(filters[r.filterIndex - 1]);
    // A remembered name brings its own folder.
    if (!name.isEmpty()) d.selectFile(name);
    else d.setDirectory(!startFolder.isEmpty() && QFileInfo(startFolder).isDir() ? startFolder : QDir::currentPath());
}

void fitFileDialog(QFileDialog& d, const QRect& available) {
    // The list's columns are sized for short English texts; those after the
    // name follow what they show instead, and the name takes the rest.
    if (auto* list = d.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = list->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int c = 1; c < header->count(); ++c) header->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    }
    // Room for the places, a name of 40 characters and the other columns;
    // the window manager's frame goes around it.
    const QFontMetrics fm(d.font());
    const QSize want(fm.averageCharWidth() * 120, fm.height() * 30);
    const QSize room = available.size() - QSize(kFrameRoom, 2 * kFrameRoom);
    d.resize(want.boundedTo(room).expandedTo(d.minimumSizeHint()));
}

QString programConfigFile(const QString& configFolder) {
    return configFolder.isEmpty() ? QString() : QDir(configFolder).filePath(QStringLiteral("pelumover.conf"));
}

QString LastFolder::folder() const {
    if (configFile_.isEmpty()) return {};
    const QString folder = QSettings(configFile_, QSettings::IniFormat).value(kFolderKey).toString();
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

void LastFolder::remember(const QString& file) {
    if (configFile_.isEmpty() || file.isEmpty()) return;
    QSettings settings(configFile_, QSettings::IniFormat);
    settings.setValue(kFolderKey, QFileInfo(file).absolutePath());
}

void prepareMessageBox(QMessageBox& b, const QString& text, int style) {
    b.setWindowTitle(QString());
    b.setText(boxText(text));
    switch (style & 7) {
    case 1: b.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case 2: b.setStandardButtons(QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore); break;
    case 3: b.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel); break;
    case 4: b.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case 5: b.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel); break;
    default: b.setStandardButtons(QMessageBox::Ok); break;
    }
    switch (style & 0x70) {
    case 16: b.setIcon(QMessageBox::Critical); break;
    case 32: b.setIcon(QMessageBox::Question); break;
    case 48: b.setIcon(QMessageBox::Warning); break;
    case 64: b.setIcon(QMessageBox::Information); break;
    default: b.setIcon(QMessageBox::NoIcon); break;
    }
    // Buttons in the order they were added: the first is the default unless the style names another.
    QList<QMessageBox::StandardButton> order;
    for (QMessageBox::StandardButton s : {QMessageBox::Ok, QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Yes,
                                          QMessageBox::No, QMessageBox::Cancel, QMessageBox::Ignore})
        if (b.standardButtons() & s) order << s;
    const int def = (style >> 8) & 3;
    if (def < order.size()) b.setDefaultButton(order[def]);
}

QString QtFileDialog::run(const FileDialogRequest& r, const QString& name) {
    QFileDialog d(parent_);
    prepareFileDialog(d, r, name, last_.folder());
    const QScreen* screen = parent_ ? parent_->screen() : QGuiApplication::primaryScreen();
    if (screen) fitFileDialog(d, screen->availableGeometry());
    if (d.exec() != QDialog::Accepted) return {};
    QString path = d.selectedFiles().value(0);
    last_.remember(path);
    return path;
}

bool QtMessageBox::askYesNo(const QString& text, int style) {
    QMessageBox b(parent_);
    prepareMessageBox(b, text, style);
    return b.exec() == QMessageBox::Yes;
}

Answer QtMessageBox::askYesNoCancel(const QString& text, int style) {
    QMessageBox b(parent_);
    prepareMessageBox(b, text, style);
    // Escape and the box's own close button are Cancel.
    switch (b.exec()) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    default: return Answer::Cancel;
    }
}

void QtMessageBox::tell(const QString& text, int style) {
    QMessageBox b(parent_);
    prepareMessageBox(b, text, style);
    b.exec();
}

}  // namespace pm
