/*
 * Has the script runner write the video in a child process while the window keeps handling events.
 * saveTimelapse settles the file name and hands it to renderTimelapseWithProgress, which waits in
 * a nested event loop and answers with a string: empty for success, "cancelled", or a reason that
 * ends up in a box. The runner's standard error serves twice, for the percentages while it runs
 * and for the reason once it has failed.
 */
#include "gui/timelapse_export.h"

#include "base/platform.h"
#include "files/picture_files.h"
#include "gui/translations.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QProgressDialog>
#include <QRegularExpression>

namespace pm {

const char kTimelapseFiles[] = QT_TRANSLATE_NOOP(
    "FileDialog",
    "mp4ファイル (*.mp4)|*.mp4|webmファイル (*.webm)|*.webm|webpファイル (*.webp)|*.webp|gifファイル (*.gif)|*.gif|"
    "すべてのファイル (*.*)|*.*|");

namespace {

// Keeps %1 at the very end, after one fixed start: boxText can recognise a filled-in text of that
// shape.
const char kNotSaved[] = QT_TRANSLATE_NOOP("Box", "タイムラプスを保存できませんでした。%1");
const char kNotRecorded[] =
    QT_TRANSLATE_NOOP("Box", "作業の記録がないため、タイムラプスを保存できません。記録を有効にしてください。");
const char kRendering[] = QT_TRANSLATE_NOOP("Window", "タイムラプスを保存しています…");
const char kCancel[] = QT_TRANSLATE_NOOP("Window", "キャンセル");
constexpr int kOkInformation = 64;  // an OK button with the information icon

bool isVideoName(const QString& name) {
    const QString ext = QFileInfo(name).suffix().toLower();
    return ext == u"mp4" || ext == u"webm" || ext == u"webp" || ext == u"gif";
}

}  // namespace

QString timelapseName(const QString& chosen) {
    // Empty stays empty, since that is how saveTimelapse sees that no name was chosen. Another
    // extension is added to, not replaced: "a.mov" becomes "a.mov.mp4".
    return chosen.isEmpty() || isVideoName(chosen) ? chosen : chosen + QStringLiteral(".mp4");
}

QString renderTimelapseWithProgress(QWidget* parent, const QString& sessionDir, const QString& runner,
                                    const QString& output) {
    QProcess p;
    p.setProgram(runner);
    p.setArguments(
        {QStringLiteral("--replay"), sessionDir, QStringLiteral("--timelapse"), output, QStringLiteral("--progress")});
    p.setStandardOutputFile(QProcess::nullDevice());
    QProgressDialog progress(QCoreApplication::translate("Window", kRendering),
                             QCoreApplication::translate("Window", kCancel), 0, 100, parent);
    progress.setWindowTitle(QStringLiteral("Pelumover"));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(500);
    progress.setValue(0);
    QByteArray err;
    // The runner's bar: "\r[###...] 42% frame 5/12"; the last one read counts.
    static const QRegularExpression percent(QStringLiteral("(\\d+)% frame"));
    QObject::connect(&p, &QProcess::readyReadStandardError, &progress, [&] {
        err += p.readAllStandardError();
        // A chunk may end inside a bar, so the unfinished rest stays in err: of "\r[#] 41%
        // frame\r[##" only "\r[##" is kept, and the next chunk completes it.
        const qsizetype cut = err.lastIndexOf('\r');
        const QString tail = QString::fromUtf8(cut >= 0 ? err.mid(cut) : err);
        QRegularExpressionMatch m;
        qsizetype from = 0, last = -1;
        while ((m = percent.match(tail, from)).hasMatch()) {
            last = m.captured(1).toInt();
            from = m.capturedEnd();
        }
        // 100 is held back because QProgressDialog resets and hides itself at its maximum, while
        // the runner may still be at work.
        if (last >= 0 && last < 100) progress.setValue(static_cast<int>(last));
        if (cut > 0) err.remove(0, cut);  // keep only the last bar and what follows it
    });
    bool cancelled = false;
    QEventLoop loop;
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    // A process that fails to start emits no finished signal, so the loop needs this second way
    // out; a crash does emit it.
    QObject::connect(&p, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) loop.quit();
    });
    // A cancel asks the runner to stop; it removes its unfinished video itself.
    QObject::connect(&progress, &QProgressDialog::canceled, &p, [&] {
        cancelled = true;
        p.terminate();
    });
    p.start();
    if (!p.waitForStarted(5000)) return QStringLiteral("%1: %2").arg(runner, p.errorString());
    loop.exec();
    progress.reset();
    if (p.state() != QProcess::NotRunning) p.waitForFinished(-1);
    // Checked before the exit code, so a cancel counts as one however the runner ended.
    if (cancelled) return QStringLiteral("cancelled");
    if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) return {};
    err += p.readAllStandardError();
    // The runner's last line says why (after the progress bar's line).
    const QStringList lines =
        QString::fromUtf8(err).split(QRegularExpression(QStringLiteral("[\r\n]")), Qt::SkipEmptyParts);
    // Searches backwards past the bars, which start with '[': of the lines "[##] 42% frame 5/12"
    // and "disk full" it returns "disk full".
    for (qsizetype i = lines.size() - 1; i >= 0; --i)
        if (!lines[i].startsWith(u'[')) return lines[i].trimmed();
    return QStringLiteral("%1: exit %2").arg(output).arg(p.exitCode());
}

QString saveTimelapse(QWidget* parent, const QString& sessionDir, const QString& runner, FileDialog& dialog,
                      MessageBox& box, const QString& rememberedName) {
    if (sessionDir.isEmpty()) {
        box.tell(QString::fromUtf8(kNotRecorded), kOkInformation);
        return {};
    }
    const FileDialogRequest request{true, QString::fromUtf8(kTimelapseFiles), 1, kHideReadOnly};
    QString offered = timelapseName(rememberedName);
    QString path;
    for (;;) {
        path = timelapseName(dialog.run(request, offered));
        if (path.isEmpty()) return {};
        // A refused replacement reopens the dialog with this name. The question is about the
        // completed name, so choosing "a" asks when "a.mp4" exists.
        offered = path;
        if (!QFileInfo::exists(path) || box.askYesNo(replaceQuestion(path), kYesNoQuestion)) break;
    }
    const QString why = renderTimelapseWithProgress(parent, sessionDir, runner, path);
    // Must match the text the renderer returns; a cancel shows no box.
    if (why == u"cancelled") return {};
    if (!why.isEmpty()) {
        box.tell(QString::fromUtf8(kNotSaved).arg(why), kOkCritical);
        return {};
    }
    return path;
}

}  // namespace pm
