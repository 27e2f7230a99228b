// The window in the user's language: the English translation under a locale
// that is not Japanese, the Japanese source texts under a Japanese locale
// and C. The translation files themselves are checked for whole entries.
#include "gui/translations.h"
#include "base/quiet_services.h"
#include "commands/command_table.h"
#include "gui/main_window.h"
#include "gui/qt_services.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTranslator>
#include <QXmlStreamReader>

#include <memory>
#include <ostream>

#include <gtest/gtest.h>

// Shown as text by the failures.
static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// The translators of one locale, taken out again at the end.
struct Translations {
    explicit Translations(const QLocale& locale) : language(pm::installTranslations(locale)) {}
    ~Translations() {
        for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>(Qt::FindDirectChildrenOnly)) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
    }
    Translations(const Translations&) = delete;
    Translations& operator=(const Translations&) = delete;
    QString language;
};

struct RecordingDialog : pm::FileDialog {
    pm::FileDialogRequest last;
    QString run(const pm::FileDialogRequest& r, const QString&) override {
        last = r;
        return {};
    }
};

struct RecordingBox : pm::NoMessageBox {
    QString text;
    int style = 0;
    pm::Answer askYesNoCancel(const QString& t, int s) override {
        text = t;
        style = s;
        return pm::Answer::Cancel;
    }
};

// What the window shows of each kind of text.
struct Shown {
    QString language;
    QStringList titles;
    QStringList items;  // bmpopen, bmpsave, undo, f45, g17, i11, fu100
    QString label, button, question, yes, firstOpenFilter;
    bool textBoxMenu = false;
};

Shown shownUnder(const QLocale& locale) {
    Translations tr(locale);
    QTemporaryDir dir;
    pm::FormConfig cfg;
    cfg.screenWidth = 400;
    cfg.screenHeight = 300;
    cfg.folder = dir.path();
    pm::SetClock clock;
    RecordingDialog dialog;
    RecordingBox box;
    pm::Form1 form(cfg, clock, dialog, box);
    form.startup();
    pm::MainWindow win(form, 15.0);
    win.setCloseHandler([] {});

    Shown s;
    s.language = tr.language;
    for (QAction* a : win.menuBar()->actions()) s.titles << a->text();
    for (const char* item : {"bmpopen", "bmpsave", "undo", "f45", "g17", "i11", "fu100"})
        s.items << win.action(item)->text();
    s.label = win.findChildren<QLabel*>().value(0)->text();
    s.button = win.findChild<QPushButton*>(QStringLiteral("Command1"))->text();
    s.textBoxMenu = win.findChild<QLineEdit*>(QStringLiteral("Text1"))->contextMenuPolicy() != Qt::PreventContextMenu;

    // The question before closing a changed picture, as the box shows it.
    win.action("black")->trigger();
    EXPECT_FALSE(form.mayClose());
    QMessageBox b;
    pm::prepareMessageBox(b, box.text, box.style);
    s.question = b.text();
    if (const QAbstractButton* yes = b.button(QMessageBox::Yes)) s.yes = yes->text();

    win.action("bmpopen")->trigger();
    QFileDialog d;
    pm::prepareFileDialog(d, dialog.last, QString(), dir.path());
    s.firstOpenFilter = d.nameFilters().value(0);
    return s;
}

const Shown kEnglish{
    "en",
    {"Menu", "Filters", "Colour", "Brush", "Width"},
    {"Open image", "Save full BMP", "Undo\tCtrl+Z", "Double concentric circles", "Sepia 1", "Pick colour", "100"},
    "R",
    "Done",
    "The picture has changed. Save it before closing?",
    "&Yes",
    "All files (*.*) (*)",
    true};
const Shown kJapanese{"ja",
                      {"メニュー", "画像処理", "色選択", "描画筆選択", "筆太さ"},
                      {"画像開く", "bmp完全保存", "元に戻す\tCtrl+Z", "二重同心円", "ｾﾋﾟｱ化1", "色取得", "100"},
                      "赤",
                      "入力完了",
                      "画像は変更されています。閉じる前に保存しますか。",
                      "はい(&Y)",
                      "すべてのファイル (*.*) (*)",
                      true};

void expectShown(const Shown& got, const Shown& want) {
    EXPECT_EQ(got.language, want.language);
    EXPECT_EQ(got.titles, want.titles);
    EXPECT_EQ(got.items, want.items);
    EXPECT_EQ(got.label, want.label);
    EXPECT_EQ(got.button, want.button);
    EXPECT_EQ(got.question, want.question);
    EXPECT_EQ(got.yes, want.yes);
    EXPECT_EQ(got.firstOpenFilter, want.firstOpenFilter);
    EXPECT_EQ(got.textBoxMenu, want.textBoxMenu);
}

TEST(Language, EnglishWhereTheLocaleIsNotJapaneseAndJapaneseUnderJapaneseAndC) {
    const struct {
        QLocale locale;
        const Shown& want;
    } cases[] = {{QLocale(QLocale::English, QLocale::UnitedStates), kEnglish},
                 {QLocale(QLocale::English, QLocale::UnitedKingdom), kEnglish},
                 {QLocale(QLocale::German, QLocale::Germany), kEnglish},  // no German translation: English
                 {QLocale(QLocale::Japanese, QLocale::Japan), kJapanese},
                 {QLocale::c(), kJapanese}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        expectShown(shownUnder(c.locale), c.want);
    }
}

// Run by ctest under LANG=en_US.UTF-8, ja_JP.UTF-8 and C, which Qt reads
// into the system locale as the program starts.
TEST(Language, TheSystemLocaleFromTheEnvironment) {
    const QByteArray expected = qgetenv("PELUMOVER_EXPECT_LANGUAGE");
    if (expected.isEmpty()) GTEST_SKIP() << "run by ctest with a LANG of its own";
    expectShown(shownUnder(QLocale::system()), expected == "en" ? kEnglish : kJapanese);
}

// Every caption of the menus has its English text, and the Japanese locale
// shows each as the table holds it. A caption that is only a number (the JPEG
// qualities, the widths) is the same in every language.
TEST(Language, EveryMenuCaptionIsTranslated) {
    const auto number = [](const QString& s) {
        bool ok = false;
        s.toInt(&ok);
        return ok;
    };
    {
        Translations tr(QLocale(QLocale::English, QLocale::UnitedStates));
        for (const pm::MenuTitle& t : pm::menuTitles()) EXPECT_NE(pm::titleCaption(t.caption), t.caption);
        for (const pm::MenuTitle& t : pm::submenuTitles()) EXPECT_NE(pm::titleCaption(t.caption), t.caption);
        for (const pm::Command& c : pm::commandTable()) {
            const std::string_view menu = pm::menuTitles()[static_cast<size_t>(c.menu)].name;
            const QString shown = pm::menuCaption(menu, c.caption);
            if (number(c.caption)) EXPECT_EQ(shown, c.caption) << c.name;
            else EXPECT_NE(shown, c.caption) << c.name;
        }
    }
    Translations tr(QLocale(QLocale::Japanese, QLocale::Japan));
    for (const pm::Command& c : pm::commandTable()) {
        const std::string_view menu = pm::menuTitles()[static_cast<size_t>(c.menu)].name;
        EXPECT_EQ(pm::menuCaption(menu, c.caption), c.caption) << c.name;
    }
}

// The boxes' texts with a path or a reason in them: the text around it is
// translated and the path kept exactly, whatever it holds.
TEST(Language, BoxTextsKeepThePathTheyName) {
    const struct {
        const char* core;
        const char* english;
    } cases[] = {
        {"/tmp/a b.bmpの保存を続行しますか。", "Save /tmp/a b.bmp?"},
        {"/tmp/%1%2.bmpは既に存在します。置き換えますか。", "/tmp/%1%2.bmp already exists. Replace it?"},
        {"保存できませんでした。/x/y.png: Permission denied", "Could not save /x/y.png: Permission denied"},
        {"/home/u/写真.jpgを開けませんでした。", "Could not open /home/u/写真.jpg."},
        {"設定を保存できませんでした。/c/pic-ini.dat: Disk full",
         "Could not save the settings to /c/pic-ini.dat: Disk full"},
        {"クリップボードの画像を貼り付けられませんでした。", "Could not paste the picture on the clipboard."},
        {"どの文にも当たらない。", "どの文にも当たらない。"},
    };
    {
        Translations tr(QLocale(QLocale::English, QLocale::UnitedStates));
        for (const auto& c : cases) EXPECT_EQ(pm::boxText(QString::fromUtf8(c.core)), QString::fromUtf8(c.english));
    }
    Translations tr(QLocale::c());
    for (const auto& c : cases) EXPECT_EQ(pm::boxText(QString::fromUtf8(c.core)), QString::fromUtf8(c.core));
}

// Each translation file: every entry finished, the "%1" of a text kept, and
// a file dialog filter with as many entries as its source and the same
// patterns, which the dialog matches the files by.
TEST(Language, TranslationFilesAreWholeAndKeepTheirPlaceholdersAndPatterns) {
    const QStringList files = QDir(QStringLiteral(PELUMOVER_TRANSLATIONS_DIR)).entryList({"*.ts"}, QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        QFile f(QStringLiteral(PELUMOVER_TRANSLATIONS_DIR "/") + name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&f);
        QString context, source;
        int messages = 0;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement) continue;
            if (xml.name() == QLatin1String("name")) context = xml.readElementText();
            else if (xml.name() == QLatin1String("source")) source = xml.readElementText();
            else if (xml.name() == QLatin1String("translation")) {
                ++messages;
                const QString type = xml.attributes().value(QLatin1String("type")).toString();
                const QString text = xml.readElementText();
                SCOPED_TRACE(source.toStdString());
                EXPECT_EQ(type, QString());
                EXPECT_FALSE(text.isEmpty());
                EXPECT_EQ(text.count(QLatin1String("%1")), source.count(QLatin1String("%1")));
                if (context == QLatin1String("FileDialog")) {
                    const QStringList want = source.split(u'|'), got = text.split(u'|');
                    ASSERT_EQ(got.size(), want.size());
                    for (qsizetype i = 1; i < want.size(); i += 2) EXPECT_EQ(got[i], want[i]);
                }
            }
        }
        EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
        EXPECT_GT(messages, 0);
    }
}

}  // namespace
