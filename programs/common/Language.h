#pragma once
// The language our programs speak to the people using them: English or Polish. The texts in the
// sources are English; the Polish ones come from the catalogue (programs/translations), which
// the build compiles and embeds, so a program finds it wherever it runs.
//
// The choice, first that is given: the --language option (every program has it: en or pl), the
// `Language` setting in the [Programs] section of the settings store (settings.ini), the system
// locale (LC_ALL, LC_MESSAGES, LANG: a Polish one gives Polish, anything else English).

#include <QString>
#include <QStringList>
#include <optional>

class QCoreApplication;

namespace station {

enum class TLanguage { English, Polish };

// "en" or "pl" (any case, blanks around ignored); nothing for anything else.
std::optional<TLanguage> LanguageByCode(const QString& code);
// The language of a locale name as LANG and LC_* hold it: "pl", "pl_PL.UTF-8", "pl_PL@euro" are
// Polish; anything else (C, POSIX, en_US, de_DE, empty) is English.
TLanguage LanguageOfLocale(const QString& locale);
// The locale the process's messages follow: the first non-empty of LC_ALL, LC_MESSAGES, LANG.
QString MessagesLocale();

// The value of --language among the arguments after the program's name ("--language pl" or
// "--language=pl"; the last one counts): null when not given, empty when it has no value.
// Arguments after "--" are not options.
QString LanguageOption(const QStringList& args);

// The language chosen from the option's value (null: not given), else the `Language` setting,
// else the locale. A value that is not en or pl is refused: nothing, with the reason in `error`
// (naming where it came from and the values it can take).
std::optional<TLanguage> ChooseLanguage(const QString& option, QString* error);

// Chooses the language as ChooseLanguage does and installs its catalogue (and Qt's own texts for
// it, where the system has them) in the application; texts asked for after it come in that
// language. A bad value: false, with the reason in `error` (in the locale's language), and the
// locale's language installed, so that the program can still say why it stops (exit 2).
bool InstallLanguage(QCoreApplication& app, const QString& language, QString* error);

// The language installed last (English before any).
TLanguage InstalledLanguage();

}  // namespace station
