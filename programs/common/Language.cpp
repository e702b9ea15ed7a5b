/*
 * Chooses the language of the programs' texts and installs its catalogues. ChooseLanguage takes
 * the value LanguageOption found among the arguments, else the Language setting of [Programs],
 * else the locale MessagesLocale reports. InstallLanguage installs the locale's language first, so
 * a refusal is worded in it, and then the chosen language if it differs. Install keeps the
 * translators it loaded in a process-wide list and deletes them before loading the next pair.
 * gInstalled records the language last installed, for InstalledLanguage.
 */
#include "Language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>
#include <lumora/platform/Settings.h>
#include <memory>
#include <vector>

namespace station {

namespace {
// Gives this file's own messages the translation context "programs".
struct TLanguageTexts {
    Q_DECLARE_TR_FUNCTIONS(programs)
};

// Only Install changes this. It is set even when neither catalogue could be loaded.
TLanguage gInstalled = TLanguage::English;

// Every value other than Polish maps to "en".
const char* Code(TLanguage language) { return language == TLanguage::Polish ? "pl" : "en"; }

// The translators this process installed, removed again when another language is installed.
// They belong to their application: one that ended took them with it.
std::vector<QPointer<QTranslator>>& Installed() {
    // A QPointer turns null when the application, as the translator's parent, deletes it. The loop
    // below then skips it instead of deleting it a second time.
    static std::vector<QPointer<QTranslator>> all;
    return all;
}

void Install(QCoreApplication& app, TLanguage language) {
    for (const QPointer<QTranslator>& t : Installed())
        if (t) {
            // Removed from the application before it is deleted, so Qt never holds a dangling
            // translator.
            QCoreApplication::removeTranslator(t);
            delete t;
        }
    // Only the translators just removed are dropped from the list; the ones loaded below take
    // their place.
    Installed().clear();
    const QString code = Code(language);
    // Our catalogue is embedded (see programs/CMakeLists.txt); Qt's own texts (the buttons of its
    // dialogs) come from the system's Qt translations where they are installed.
    const std::pair<QString, QString> catalogues[] = {
        {":/i18n/lumora_" + code, QString()},
        {"qtbase_" + code, QLibraryInfo::path(QLibraryInfo::TranslationsPath)}};
    // Each catalogue is tried on its own. One that fails to load or install is freed by its
    // unique_ptr, and the other still counts: with no qtbase_pl on the system, Polish keeps only
    // the embedded catalogue.
    for (const auto& [name, folder] : catalogues) {
        auto translator = std::make_unique<QTranslator>(&app);
        // Released to the list only once both steps succeed. The application stays its parent as
        // well.
        if (translator->load(name, folder) && QCoreApplication::installTranslator(translator.get()))
            Installed().push_back(translator.release());
    }
    gInstalled = language;
}
}  // namespace

std::optional<TLanguage> LanguageByCode(const QString& code) {
    // For example "  PL " becomes "pl" and is taken.
    const QString c = code.trimmed().toLower();
    if (c == "en") return TLanguage::English;
    if (c == "pl") return TLanguage::Polish;
    return std::nullopt;
}

TLanguage LanguageOfLocale(const QString& locale) {
    // language[_territory][.codeset][@modifier]
    const QString language = locale.section('_', 0, 0).section('.', 0, 0).section('@', 0, 0);
    return language.compare("pl", Qt::CaseInsensitive) == 0 ? TLanguage::Polish : TLanguage::English;
}

QString MessagesLocale() {
    // The first non-empty one wins. With LC_ALL set but empty and LANG=pl_PL, LANG is used.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const QString value = qEnvironmentVariable(name); !value.isEmpty()) return value;
    return {};
}

QString LanguageOption(const QStringList& args) {
    QString value;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == "--") break;
        // The last occurrence wins: {"--language", "en", "--language=pl"} gives "pl". "--language"
        // as the final argument gives an empty but non-null value, which ChooseLanguage refuses.
        if (arg == "--language")
            value = i + 1 < args.size() ? args[++i] : QString("");
        else if (arg.startsWith("--language="))
            value = arg.mid(int(sizeof "--language=") - 1);
    }
    return value;
}

std::optional<TLanguage> ChooseLanguage(const QString& option, QString* error) {
    auto refuse = [error](const QString& where, const QString& value) -> std::optional<TLanguage> {
        if (error)
            *error = TLanguageTexts::tr("%1: \"%2\" is not a language of the programs: give en (English) or pl (Polish)")
                         .arg(where, value);
        return std::nullopt;
    };
    // Null means the option was absent and falls through. An empty value is refused here instead,
    // naming --language.
    if (!option.isNull()) {
        if (const auto language = LanguageByCode(option)) return language;
        return refuse("--language", option);
    }
    // A blank setting chooses nothing.
    const lumora::TSettings settings("Programs");
    // A stored value that is not blank must be en or pl. The refusal names the settings file the
    // value came from.
    if (const QString stored = settings.ReadString("Language", "").ToQString(); !stored.trimmed().isEmpty()) {
        if (const auto language = LanguageByCode(stored)) return language;
        return refuse(TLanguageTexts::tr("the Language setting in %1").arg(lumora::ConfigDir().ToQString() + "/settings.ini"),
                      stored);
    }
    return LanguageOfLocale(MessagesLocale());
}

bool InstallLanguage(QCoreApplication& app, const QString& language, QString* error) {
    // The locale's language first: a refusal is said in it.
    Install(app, LanguageOfLocale(MessagesLocale()));
    const auto chosen = ChooseLanguage(language, error);
    if (!chosen) return false;
    // Installs again only when the choice differs from the locale's language, so a Polish locale
    // with --language pl loads each catalogue once.
    if (*chosen != gInstalled) Install(app, *chosen);
    return true;
}

TLanguage InstalledLanguage() { return gInstalled; }

}  // namespace station
