/*
 * Installs the translators and looks the program's Japanese texts up in them. A text without a
 * translation comes back unchanged, and both boxText and qtSpeaksWindowLanguage rely on that: a
 * result that differs from its source is their sign that a translation exists. Lookups see only
 * translators already installed, so installTranslations has to run before texts are fetched for
 * display.
 */
#include "gui/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace pm {

namespace {

constexpr const char* kBoxContext = "Box";

QString translated(const char* context, const QString& text) {
    const QByteArray source = text.toUtf8();
    return QCoreApplication::translate(context, source.constData());
}

// Loads one translator into the application; false when the file is not there.
bool install(QTranslator* t, bool loaded) {
    if (!loaded) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    return true;
}

}  // namespace

QString installTranslations(const QLocale& locale) {
    QCoreApplication* app = QCoreApplication::instance();
    QString language = QStringLiteral("ja");
    if (locale.language() != QLocale::Japanese && locale.language() != QLocale::C) {
        auto* own = new QTranslator(app);
        const QString folder = QStringLiteral(":/i18n");
        const bool loaded = own->load(locale, QStringLiteral("pelumover"), QStringLiteral("_"), folder) ||
                            own->load(QStringLiteral("pelumover_en"), folder);
        // Takes the language of the file found, not of the locale: where English stands in for a
        // missing translation, Qt's texts below are then looked for in English too.
        if (loaded) language = own->language();
        install(own, loaded);
    }
    auto* qt = new QTranslator(app);
    install(qt, qt->load(QStringLiteral("qtbase_") + language, QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    return language;
}

const char* captionContext(std::string_view menuName) {
    if (menuName == "gazou") return "Filter";
    if (menuName == "iro") return "ColourMode";
    if (menuName == "fude") return "Brush";
    return "Menu";
}

QString menuCaption(std::string_view menuName, const QString& caption) {
    return translated(captionContext(menuName), caption);
}

QString titleCaption(const char* caption) { return QCoreApplication::translate("Menu", caption); }

QString boxText(const QString& text) {
    if (QString whole = translated(kBoxContext, text); whole != text) return whole;
    // A text whose pattern is "%1" and a fixed end, or a fixed start and
    // "%1": the longest fixed part that has a translation is the pattern.
    const qsizetype n = text.size();
    // The fixed end shrinks by one character a turn, so the longest is tried first. With "%1XY"
    // translated, "abcXY" tries "%1bcXY" and "%1cXY", then matches at k = 3 and puts "abc" back.
    for (qsizetype k = 1; k < n; ++k) {
        const QString pattern = QStringLiteral("%1") + text.mid(k);
        if (const QString t = translated(kBoxContext, pattern); t != pattern) return t.arg(text.left(k));
    }
    // The mirrored case, reached only when no fixed end matched; k falls so that the longest start
    // comes first.
    for (qsizetype k = n - 1; k > 0; --k) {
        const QString pattern = text.left(k) + QStringLiteral("%1");
        if (const QString t = translated(kBoxContext, pattern); t != pattern) return t.arg(text.mid(k));
    }
    return text;
}

QString fileFilterText(const QString& filter) { return translated("FileDialog", filter); }

bool qtSpeaksWindowLanguage() {
    // Probes by variable, so that lupdate takes neither for a text of ours.
    const char* const qtContext = "QLineEdit";
    const char* const qtText = "Select All";
    const bool qtJapanese = QCoreApplication::translate(qtContext, qtText) != QLatin1String(qtText);
    const char* const menu = "メニュー";
    const bool windowTranslated = QCoreApplication::translate("Menu", menu) != QString::fromUtf8(menu);
    // True when exactly one lookup changed its text: an untranslated window beside translated Qt
    // texts, or a translated window beside Qt's own English.
    return windowTranslated != qtJapanese;
}

}  // namespace pm
