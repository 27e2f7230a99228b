#pragma once
// The window's language. Every text of the program is written in Japanese,
// the source of its translations (Qt Linguist files under translations/,
// built into the program as :/i18n/pelumover_LANG.qm). The layers below the
// window keep the Japanese texts, for the script runner and the tests, and
// mark them for lupdate; the window translates them as it shows them.
#include <QString>

#include <string_view>

class QLocale;

namespace pm {

// Installs the translators the locale asks for into the running
// application: none of the program's own for Japanese and the C locale (the
// source texts), otherwise the shipped translation nearest the locale's
// languages, or English where none is nearer; and Qt's own texts (the box's
// buttons, the file dialog) in the language shown. Returns that language
// ("ja", "en", ...).
QString installTranslations(const QLocale& locale);

// The translation context of the captions of the menu named menuName, as
// the tables mark them.
const char* captionContext(std::string_view menuName);
// The caption of an item of the menu named menuName, translated.
QString menuCaption(std::string_view menuName, const QString& caption);
// The title of a menu or a submenu, translated.
QString titleCaption(const char* caption);

// A box's text, translated. The core puts a path or a reason into some texts
// (with arg, "%1"); those are recognised by the fixed text around it, whose
// pattern is translated and the path put back in, unchanged.
QString boxText(const QString& text);
// A file dialog filter "name|pattern|name|pattern|" with its names translated.
QString fileFilterText(const QString& filter);

// Whether Qt's own texts (the text box's menu) come out in the window's language.
bool qtSpeaksWindowLanguage();

}  // namespace pm
