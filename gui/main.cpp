#include "form/form1.h"
#include "gui/main_window.h"
#include "gui/qt_services.h"
#include "gui/timelapse_export.h"
#include "gui/translations.h"
#include "session/recorder.h"
#include "session/session_folder.h"

#include <QApplication>
#include <QIcon>
#include <QLocale>
#include <QMessageBox>
#include <QProgressDialog>
#include <QScreen>
#include <QSessionManager>
#include <QSettings>

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace {

// The progress of a session brought back.
const char kRestoring[] = QT_TRANSLATE_NOOP("Window", "前回の絵を復元しています…");

// The picture named on the command line, as an absolute path; empty when
// none is named. "--" ends the options, so a name may start with "-".
QString fileArgument(const QStringList& args) {
    bool options = true;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (options && a == QLatin1String("--")) {
            options = false;
            continue;
        }
        if (options && a.startsWith(u'-')) continue;
        if (a.startsWith(QLatin1String("file:"))) return QUrl(a).toLocalFile();
        return QFileInfo(a).absoluteFilePath();
    }
    return {};
}

constexpr const char* kUsage =
    "使い方: pelumover [オプション] [画像ファイル]\n"
    "画像ファイルを指定すると、起動してすぐその画像を開きます。\n"
    "\n"
    "  -h, --help     この説明を表示して終了します\n"
    "  -v, --version  版を表示して終了します\n";

// Qt's own options, taken by QApplication; those in the first list take a value.
constexpr std::array<const char*, 17> kQtOptionsWithValue = {"platform",
                                                             "platformpluginpath",
                                                             "platformtheme",
                                                             "plugin",
                                                             "qwindowgeometry",
                                                             "qwindowtitle",
                                                             "qwindowicon",
                                                             "display",
                                                             "geometry",
                                                             "title",
                                                             "icon",
                                                             "name",
                                                             "style",
                                                             "stylesheet",
                                                             "session",
                                                             "fontengine",
                                                             "qmljsdebugger"};
constexpr std::array<const char*, 6> kQtFlags = {"reverse", "nograb", "dograb", "sync", "widgetcount", "testability"};

bool named(std::string_view option, const auto& names) {
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return option == n; });
}

// What the options before the window ask for: -1 to start the window, or the
// exit status after --help, --version or an option that is not known. Runs
// before QApplication so that these need no display.
int optionsExit(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--") break;
        if (a.size() < 2 || a[0] != '-') continue;
        if (a == "-h" || a == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (a == "-v" || a == "--version") {
            std::printf("pelumover %s\n", PELUMOVER_VERSION);
            return 0;
        }
        std::string_view name = a.substr(a.starts_with("--") ? 2 : 1);
        if (named(name, kQtFlags)) continue;
        if (named(name, kQtOptionsWithValue)) {
            ++i;  // its value
            continue;
        }
        std::fprintf(stderr, "pelumover: 不明なオプションです: %s\n", argv[i]);
        std::fputs(kUsage, stderr);
        return 2;
    }
    return -1;
}

// What the program's own configuration file says about recording sessions.
struct SessionSettings {
    bool record = true;
    pm::SessionBudget budget;
};

SessionSettings sessionSettings(const QString& configFile) {
    SessionSettings s;
    if (configFile.isEmpty()) return s;
    const QSettings conf(configFile, QSettings::IniFormat);
    s.record = conf.value(QStringLiteral("sessions/record"), true).toBool();
    s.budget.days = std::max(0, conf.value(QStringLiteral("sessions/days"), s.budget.days).toInt());
    const qint64 mb = conf.value(QStringLiteral("sessions/megabytes"), s.budget.bytes >> 20).toLongLong();
    s.budget.bytes = std::max<qint64>(0, mb) << 20;
    return s;
}

// The question after a session that did not end by closing: Yes/No with the question icon.
constexpr int kRecoverQuestion = 36;

}  // namespace

int main(int argc, char** argv) {
    if (const int status = optionsExit(argc, argv); status >= 0) return status;
    QApplication app(argc, argv);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/pelumover.png")));
    // The window speaks the user's language where a translation is shipped,
    // Japanese otherwise; Qt's own texts follow it.
    pm::installTranslations(QLocale::system());

    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect geo = screen->geometry();
    // The surface has one pixel per device pixel, so strokes stay sharp on a
    // scaled screen; twips per pixel are per device pixel accordingly, while
    // the controls keep their designed size in the window's own pixels.
    const double scale = screen->devicePixelRatio();
    const double tpp = 1440.0 / screen->logicalDotsPerInchX();

    QWidget* parent = nullptr;
    pm::SystemClock clock;
    pm::QtFileDialog dialog(parent);
    pm::QtMessageBox box(parent);
    pm::FormConfig cfg;
    cfg.screenWidth = static_cast<int>(std::lround(geo.width() * scale));
    cfg.screenHeight = static_cast<int>(std::lround(geo.height() * scale));
    cfg.twipsPerPixelX = tpp / scale;
    cfg.twipsPerPixelY = 1440.0 / screen->logicalDotsPerInchY() / scale;
    cfg.folder = QCoreApplication::applicationDirPath();
    // An installed program's folder is not the user's to write in, even
    // where the file system lets this user (root) write there.
    cfg.configFolder = pm::userConfigFolder(qEnvironmentVariable("XDG_CONFIG_HOME"), QDir::homePath());
    cfg.folderWritable = pm::programFolderTakesSettings(cfg.folder, QStringLiteral(PELUMOVER_INSTALL_MARKER));
    // The file dialog starts where the last file was opened or saved.
    dialog.keepFolderIn(pm::programConfigFile(cfg.configFolder));
    pm::QtClipboard clipboard;

    // Every session is recorded, unless the configuration says not to; one
    // that did not end by closing may be brought back.
    const SessionSettings sessionConf = sessionSettings(pm::programConfigFile(cfg.configFolder));
    const QString sessions =
        sessionConf.record ? pm::sessionsFolder(qEnvironmentVariable("XDG_STATE_HOME"), QDir::homePath()) : QString();
    pm::Recorder recorder(clock, dialog, box, clipboard);
    // A recording that cannot go on is told once, from the event loop, over
    // the window; the painting goes on.
    recorder.setNotice([&parent](const QString& text) {
        QMetaObject::invokeMethod(
            qApp, [&parent, text] { QMessageBox::warning(parent, QStringLiteral("Pelumover"), pm::boxText(text)); },
            Qt::QueuedConnection);
    });
    QString recover;
    if (!sessions.isEmpty() && QDir().mkpath(sessions)) {
        pm::pruneSessions(sessions, sessionConf.budget, QDateTime::currentDateTime());
        recover = pm::sessionToRecover(sessions);
        if (!recover.isEmpty() &&
            !box.askYesNo(QString::fromUtf8(QT_TRANSLATE_NOOP(
                              "Box", "前回の作業は正しく終了しませんでした。前回の絵を復元しますか。")),
                          kRecoverQuestion))
            recover.clear();
    }
    if (!recover.isEmpty()) {
        // The settings that session started with, so its strokes come back as they were.
        const QString read = QDir(recover).filePath(QLatin1String(pm::kSessionSettings));
        cfg.startSettings = QFileInfo::exists(read) ? read : QString();
    }
    const bool recording = !sessions.isEmpty();
    pm::Form1 form(cfg, recording ? recorder.clock() : clock, recording ? recorder.dialog() : dialog,
                   recording ? recorder.box() : box);
    form.setClipboard(recording ? recorder.clipboard() : clipboard);
    form.startup();
    if (recording) recorder.begin(sessions, form, cfg.startSettings ? *cfg.startSettings : form.settingsReadPath());

    pm::MainWindow win(form, tpp, scale);
    parent = &win;  // NOLINT(clang-analyzer-deadcode.DeadStores): the dialog and the box hold parent by reference
    win.setOpenHandler([&dialog](const QString& file) { dialog.remember(file); });
    // The time-lapse asks through the window's own dialog and boxes: its
    // answers are no input of the session's, so they are not recorded.
    QString lastTimelapse;
    win.setTimelapseHandler([&win, &recorder, &dialog, &box, &lastTimelapse] {
        const QString session = recorder.flush() ? recorder.sessionDir() : QString();
        const QString runner =
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("pelumover-script"));
        if (const QString written = pm::saveTimelapse(&win, session, runner, dialog, box, lastTimelapse);
            !written.isEmpty())
            lastTimelapse = written;
    });
    win.setCloseHandler([&recorder] {
        recorder.finish(true);
        QCoreApplication::exit(0);
    });
    // A Wayland compositor places windows itself and tells no program its
    // frame, so the frame cannot be fitted over the screen as under X.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) win.maximiseOnScreen();
    else win.coverScreen(geo);
    // At the end of the desktop session the window closes as by its close
    // button, the question about a changed picture included; Cancel there
    // asks the session to go on.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &win, [&win](QSessionManager& manager) {
        if (win.closed() || !manager.allowsInteraction()) return;
        if (!win.close()) manager.cancel();
        manager.release();
    });
    win.show();
    if (!recover.isEmpty()) {
        // The session comes back in the window, under a progress bar when it
        // takes over half a second; the bar keeps input away from the window.
        QProgressDialog progress(QCoreApplication::translate("Window", kRestoring), QString(), 0, 1000, &win);
        progress.setWindowTitle(QStringLiteral("Pelumover"));
        progress.setWindowModality(Qt::ApplicationModal);
        progress.setMinimumDuration(500);
        recorder.replay(form, recover, [&progress](qint64 done, qint64 total) {
            progress.setValue(total > 0 ? static_cast<int>(done * 1000 / total) : 1000);
        });
        win.sync();
        win.view()->update();
    }
    // A picture named on the command line opens once the window manager has
    // framed the window, so the window stays framed as on a plain start
    // (under Wayland, where nothing is fitted, at once).
    if (const QString file = fileArgument(QCoreApplication::arguments()); !file.isEmpty()) win.openWhenFramed(file);
    return QApplication::exec();
}
