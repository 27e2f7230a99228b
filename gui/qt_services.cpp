#include "gui/qt_services.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QTime>

namespace pm {

double SystemClock::secondsSinceMidnight() { return QTime::currentTime().msecsSinceStartOfDay() / 1000.0; }

QString QtFileDialog::run(const FileDialogRequest& r, const QString& name) {
    const QStringList filters = r.filter.split(QStringLiteral(";;"));
    QString selected = filters.value(r.filterIndex - 1);
    if (r.save) return QFileDialog::getSaveFileName(parent_, QString(), name, r.filter, &selected);
    return QFileDialog::getOpenFileName(parent_, QString(), name, r.filter, &selected);
}

bool QtMessageBox::askYesNo(const QString& text, int) {
    return QMessageBox::question(parent_, QString(), text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace pm
