// The language our programs speak: chosen from --language, the Language setting and the locale;
// both catalogues complete for what the sources say; the run summary in both languages.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <map>
#include <optional>

#include "Language.h"
#include "RunResults.h"
#include <lumora/platform/Settings.h>

using namespace station;
using lumora::TOutcome;

namespace {

// The locale variables and the Language setting as a case gives them; restored afterwards, and
// English installed again for the tests that follow.
class TLanguageScope {
public:
    // Saves and unsets all three locale variables first, so a variable a case does not name is
    // absent rather than inherited. A null setting is written as an empty string.
    TLanguageScope(const std::map<const char*, const char*>& locale, const char* setting) {
        for (const char* name : kNames) {
            saved_[name] = qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
            qunsetenv(name);
        }
        for (const auto& [name, value] : locale) qputenv(name, value);
        lumora::TSettings("Programs").WriteString("Language", setting ? setting : "");
    }
    // Puts back each variable exactly as saved, set or unset, and clears the setting. Installing
    // English keeps later tests' texts independent of the case that ran last.
    ~TLanguageScope() {
        for (const char* name : kNames)
            if (saved_[name])
                qputenv(name, *saved_[name]);
            else
                qunsetenv(name);
        lumora::TSettings("Programs").WriteString("Language", "");
        InstallLanguage(*QCoreApplication::instance(), "en", nullptr);
    }

private:
    // LC_ALL, then LC_MESSAGES, then LANG: the variables the locale cases rely on, in the
    // precedence they test.
    static constexpr const char* kNames[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    // Keyed by the kNames pointers themselves, so saving and restoring both look the entries up
    // through the same pointers.
    std::map<const char*, std::optional<QByteArray>> saved_;
};

constexpr auto E = TLanguage::English;
constexpr auto P = TLanguage::Polish;

TEST(LanguageChoice, TheOptionThenTheSettingThenTheLocale) {
    struct Case {
        const char* name;
        std::map<const char*, const char*> locale;
        const char* setting;
        // A null QString means --language was absent; an empty one means it was given without a
        // value. The two cases are expected to differ.
        QString option;  // null: not given
        std::optional<TLanguage> chosen;  // nothing: refused
        QStringList said;                 // what the refusal names
    } cases[] = {
        {"a Polish locale", {{"LANG", "pl_PL.UTF-8"}}, nullptr, {}, P, {}},
        {"a bare Polish locale", {{"LANG", "pl"}}, nullptr, {}, P, {}},
        {"a German locale", {{"LANG", "de_DE.UTF-8"}}, nullptr, {}, E, {}},
        {"the C locale", {{"LANG", "C.UTF-8"}}, nullptr, {}, E, {}},
        {"no locale at all", {}, nullptr, {}, E, {}},
        {"LC_ALL over LANG", {{"LC_ALL", "pl_PL.UTF-8"}, {"LANG", "en_GB.UTF-8"}}, nullptr, {}, P, {}},
        {"LC_MESSAGES over LANG", {{"LC_MESSAGES", "en_US.UTF-8"}, {"LANG", "pl_PL.UTF-8"}}, nullptr, {}, E, {}},
        {"an empty LC_ALL counts as unset", {{"LC_ALL", ""}, {"LANG", "pl_PL.UTF-8"}}, nullptr, {}, P, {}},
        {"the setting over the locale", {{"LANG", "en_US.UTF-8"}}, "pl", {}, P, {}},
        {"a blank setting chooses nothing", {{"LANG", "pl_PL.UTF-8"}}, "  ", {}, P, {}},
        {"the option over the setting", {{"LANG", "pl_PL.UTF-8"}}, "pl", "en", E, {}},
        {"the option in capitals", {{"LANG", "C"}}, nullptr, "PL", P, {}},
        {"a bad option", {{"LANG", "pl_PL.UTF-8"}}, nullptr, "de", std::nullopt, {"--language", "\"de\"", "en", "pl"}},
        {"an option without a value", {}, nullptr, "", std::nullopt, {"--language", "en", "pl"}},
        {"a bad option is refused even with a good setting", {}, "pl", "polish", std::nullopt, {"\"polish\""}},
        {"a bad setting", {{"LANG", "en_US.UTF-8"}}, "Polski", {}, std::nullopt,
         {"Language setting", "settings.ini", "\"Polski\"", "en", "pl"}},
    };
    // A fresh scope per case; its destructor restores the environment before the next case is set
    // up.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TLanguageScope scope(c.locale, c.setting);
        QString error;
        const auto chosen = ChooseLanguage(c.option, &error);
        EXPECT_EQ(chosen, c.chosen);
        // A refusal must mention every listed word. An accepted choice must leave the error empty.
        if (!c.chosen) {
            for (const QString& word : c.said) EXPECT_TRUE(error.contains(word)) << error.toStdString() << " / " << word.toStdString();
        } else {
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        }
    }
}

// The last --language wins. Everything after "--" is not an option. A missing value gives an
// empty, not null, string, even when the option is the last argument.
TEST(LanguageChoice, TheOptionIsFoundAmongAProgramsArguments) {
    const struct {
        QStringList args;
        QString value;  // null: not given
    } cases[] = {
        {{"project.kvt", "--port", "COM5"}, QString()},
        {{"--language", "pl", "project.kvt"}, "pl"},
        {{"project.kvt", "--language=en"}, "en"},
        {{"--language", "pl", "--language", "en"}, "en"},
        {{"project.kvt", "--language"}, ""},
        {{"--", "--language", "pl"}, QString()},
        {{"--serial", "--language"}, ""},  // a value that looks like the option is still the option
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const QString value = LanguageOption(c.args);
        EXPECT_EQ(value.isNull(), c.value.isNull());
        EXPECT_EQ(value, c.value);
    }
}

// The catalogues are in the program: the texts change with the language installed, a refused
// language leaves the locale's.
TEST(LanguageChoice, InstallingALanguageSwitchesTheTexts) {
    // The locale is Polish, so installing the null language must pick Polish, and the refused "fr"
    // must leave Polish in place.
    TLanguageScope scope({{"LANG", "pl_PL.UTF-8"}}, nullptr);
    auto& app = *QCoreApplication::instance();
    const auto cycle = [] { return QCoreApplication::translate("RunResults", "cycle %1 s"); };
    const auto passed = [] { return QCoreApplication::translate("RunResults", "%n step(s) passed", nullptr, 5); };
    ASSERT_TRUE(InstallLanguage(app, "en", nullptr));
    EXPECT_EQ(InstalledLanguage(), E);
    EXPECT_EQ(cycle(), "cycle %1 s");
    // With 5, the English catalogue's plural form replaces "step(s)" and fills %n.
    EXPECT_EQ(passed(), "5 steps passed");
    ASSERT_TRUE(InstallLanguage(app, QString(), nullptr));  // the locale's
    EXPECT_EQ(InstalledLanguage(), P);
    EXPECT_EQ(cycle(), "cykl %1 s");
    EXPECT_EQ(passed(), QString::fromUtf8("5 kroków poprawnych"));
    QString error;
    EXPECT_FALSE(InstallLanguage(app, "fr", &error));
    EXPECT_EQ(InstalledLanguage(), P);
    // The refusal comes in Polish because Polish is still the installed language.
    EXPECT_TRUE(error.startsWith(QString::fromUtf8("--language: „fr” nie jest językiem programów"))) << error.toStdString();
}

// ---- the catalogues ----------------------------------------------------------------------------

struct TMessage {
    // One catalogue entry as read from a Qt .ts file; numerus marks texts that take %n and have
    // one translation per plural form.
    QString context, source;
    bool numerus = false;
    QString type;              // "unfinished", "vanished", "obsolete" or empty
    QStringList translations;  // one, or one per plural form
};

// Reads a .ts file as a flat list of messages with their context. An unreadable file gives an
// empty list and leaves language unchanged.
std::vector<TMessage> ReadCatalogue(const QString& path, QString* language) {
    std::vector<TMessage> all;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return all;
    QXmlStreamReader xml(&file);
    QString context;
    TMessage m;
    while (!xml.atEnd()) {
        xml.readNext();
        const auto name = xml.name();
        // A message is stored at its closing tag, after its source and translations have been read
        // into m.
        if (xml.isEndElement() && name == QLatin1String("message")) all.push_back(m);
        if (!xml.isStartElement()) continue;
        if (name == QLatin1String("TS"))
            *language = xml.attributes().value("language").toString();
        else if (name == QLatin1String("name"))
            context = xml.readElementText();
        else if (name == QLatin1String("message"))
            m = {context, {}, xml.attributes().value("numerus") == QLatin1String("yes"), {}, {}};
        else if (name == QLatin1String("source"))
            m.source = xml.readElementText();
        else if (name == QLatin1String("translation")) {
            // A plural message's forms come from the numerusform elements that follow. Only a
            // plain message takes the translation's text as its single entry.
            m.type = xml.attributes().value("type").toString();
            if (!m.numerus) m.translations = {xml.readElementText()};
        } else if (name == QLatin1String("numerusform"))
            m.translations << xml.readElementText();
    }
    return all;
}

// The numbered placeholders of a text: %1, %2 (%L1 counts as %1).
QSet<QString> Placeholders(const QString& text) {
    QSet<QString> found;
    // Matches %1 and %L1 alike and keeps only the digits, so both count as "1". %n is not matched,
    // and a placeholder used twice counts once.
    static const QRegularExpression number("%L?(\\d+)");
    for (auto it = number.globalMatch(text); it.hasNext();) found.insert(it.next().captured(1));
    return found;
}

// The committed catalogue brought up to the sources as they are now (lupdate into a copy): a
// text added without refreshing the catalogue shows up as unfinished, as one never translated.
std::vector<TMessage> CatalogueOfTheSources(const QString& file, const QStringList& lupdateOptions, QString* language) {
    // Works on a copy in a temporary directory, so the committed catalogue is never rewritten. The
    // directory and the copy are removed when the function returns.
    QTemporaryDir dir;
    const QString copy = dir.filePath(file);
    // A failed copy returns an empty list; the callers' size checks then fail the test.
    if (!QFile::copy(QString(LUMORA_PROGRAMS_SOURCE) + "/translations/" + file, copy)) return {};
    QProcess lupdate;
    lupdate.start(LUMORA_LUPDATE, QStringList{LUMORA_PROGRAMS_SOURCE, "-extensions", "cpp,h", "-no-obsolete",
                                              "-locations", "none", "-silent"} +
                                      lupdateOptions + QStringList{"-ts", copy});
    // lupdate gets two minutes. A timeout or a non-zero exit is reported with its error output and
    // yields no messages.
    if (!lupdate.waitForFinished(120000) || lupdate.exitCode() != 0) {
        ADD_FAILURE() << "lupdate: " << lupdate.readAllStandardError().toStdString();
        return {};
    }
    return ReadCatalogue(copy, language);
}

TEST(Catalogues, EveryPolishTextIsTranslatedWithTheSourcesPlaceholders) {
    QString language;
    const auto messages = CatalogueOfTheSources("lumora_pl.ts", {}, &language);
    // More than 100 messages guards against a catalogue that was not found or not read.
    ASSERT_GT(messages.size(), 100u);
    EXPECT_EQ(language, "pl_PL");
    for (const TMessage& m : messages) {
        const std::string where = (m.context + ": " + m.source.left(70)).toStdString();
        // An unfinished, vanished or obsolete entry fails on its own and its translations are not
        // checked.
        if (!m.type.isEmpty()) {
            ADD_FAILURE() << where << " is " << m.type.toStdString()
                          << " (translate it in programs/translations/lumora_pl.ts)";
            continue;
        }
        // Polish has three plural forms: 1, 2-4, 5 and more.
        ASSERT_EQ(m.translations.size(), m.numerus ? 3 : 1) << where;
        for (const QString& t : m.translations) {
            EXPECT_FALSE(t.trimmed().isEmpty()) << where;
            // A translation must use exactly the source's numbered placeholders, no more and no
            // fewer.
            EXPECT_EQ(Placeholders(t), Placeholders(m.source)) << where << " -> " << t.toStdString();
            if (m.numerus) {
                EXPECT_TRUE(t.contains("%n")) << where << " -> " << t.toStdString();
            }
            // A usage text ends its last line as the source does.
            EXPECT_EQ(t.endsWith('\n'), m.source.endsWith('\n')) << where;
        }
    }
}

TEST(Catalogues, EnglishHasTheSingularAndPluralOfEveryCount) {
    QString language;
    // -pluralonly keeps only texts with plural forms, the only ones English needs translated; so
    // every message must be numerus.
    const auto messages = CatalogueOfTheSources("lumora_en.ts", {"-pluralonly"}, &language);
    EXPECT_EQ(language, "en_US");
    ASSERT_FALSE(messages.empty());
    for (const TMessage& m : messages) {
        const std::string where = (m.context + ": " + m.source).toStdString();
        EXPECT_TRUE(m.numerus) << where;
        EXPECT_TRUE(m.type.isEmpty()) << where << " is " << m.type.toStdString();
        ASSERT_EQ(m.translations.size(), 2) << where;
        for (const QString& t : m.translations) {
            EXPECT_TRUE(t.contains("%n")) << where;
            // "(s)" left in a translation means the English singular and plural forms were not
            // written out.
            EXPECT_FALSE(t.contains("(s)")) << where << " -> " << t.toStdString();
            EXPECT_EQ(Placeholders(t), Placeholders(m.source)) << where;
        }
    }
}

// ---- the run's summary ---------------------------------------------------------------------------

TEST(RunSummary, EachCountSaysWhatItCountsInBothLanguages) {
    // Steps sums the four counts plus one for a step cancelled while running. For 2 passed, 2 not
    // run and step 3 cancelled: 2 + 2 + 1 = 5.
    const auto summary = [](TOutcome verdict, int passed, int failed, int errors, int notRun, int cancelledAfter,
                            int cancelledStep, const char* reason) {
        TRunSummary s;
        s.Verdict = verdict;
        s.PassedSteps = passed;
        s.FailedSteps = failed;
        s.ErrorSteps = errors;
        s.NotRunSteps = notRun;
        s.Steps = passed + failed + errors + notRun + (cancelledStep > 0);
        // -1 means the run was not cancelled, 0 that it stopped before the first step, and n that
        // it stopped after step n.
        s.CancelledAfter = cancelledAfter;
        s.CancelledStep = cancelledStep;
        // 1250 ms is expected to read "1.250 s" in both languages.
        s.CycleMs = 1250;
        s.Reason = reason;
        return s;
    };
    const struct {
        const char* name;
        TRunSummary s;
        const char* english;
        const char* polish;
    } cases[] = {
        {"passed", summary(TOutcome::Passed, 5, 0, 0, 0, -1, 0, ""), "PASS: 5 steps passed  cycle 1.250 s",
         "PASS: 5 kroków poprawnych  cykl 1.250 s"},
        {"one passed", summary(TOutcome::Passed, 1, 0, 0, 0, -1, 0, ""), "PASS: 1 step passed  cycle 1.250 s",
         "PASS: 1 krok poprawny  cykl 1.250 s"},
        {"failed, then stopped", summary(TOutcome::Failed, 2, 1, 0, 2, -1, 0, "step 3 Wynik"),
         "FAIL: 1 failed, 2 not run (5 steps)  cycle 1.250 s  reason: step 3 Wynik",
         "FAIL: 1 błędny, 2 niewykonane (5 kroków)  cykl 1.250 s  przyczyna: step 3 Wynik"},
        {"a station error", summary(TOutcome::StationError, 1, 0, 1, 3, -1, 0, "tester silent"),
         "ERROR: 1 station error, 3 not run (5 steps)  cycle 1.250 s  reason: tester silent",
         "ERROR: 1 błąd stanowiska, 3 niewykonane (5 kroków)  cykl 1.250 s  przyczyna: tester silent"},
        {"Ctrl-C at the serial number's question", summary(TOutcome::Cancelled, 0, 0, 0, 5, 0, 0, "cancelled by the operator"),
         "CANCELLED: cancelled before the first step, 5 not run (5 steps)  cycle 1.250 s  reason: cancelled by the operator",
         "CANCELLED: przerwano przed pierwszym krokiem, 5 niewykonanych (5 kroków)  cykl 1.250 s  przyczyna: cancelled by "
         "the operator"},
        {"cancelled between steps", summary(TOutcome::Cancelled, 2, 0, 0, 3, 2, 0, ""),
         "CANCELLED: cancelled after step 2, 3 not run (5 steps)  cycle 1.250 s",
         "CANCELLED: przerwano po kroku 2, 3 niewykonane (5 kroków)  cykl 1.250 s"},
        {"cancelled during a step", summary(TOutcome::Cancelled, 2, 0, 0, 2, 2, 3, ""),
         "CANCELLED: cancelled during step 3, 2 not run (5 steps)  cycle 1.250 s",
         "CANCELLED: przerwano w kroku 3, 2 niewykonane (5 kroków)  cykl 1.250 s"},
        {"22 failed", summary(TOutcome::Failed, 0, 22, 0, 0, -1, 0, ""), "FAIL: 22 failed (22 steps)  cycle 1.250 s",
         "FAIL: 22 błędne (22 kroki)  cykl 1.250 s"},
    };
    // No locale is set, so only the language installed below decides the texts.
    TLanguageScope scope({}, nullptr);
    for (const TLanguage language : {E, P}) {
        // Each pass installs one catalogue and checks every case against the line in that
        // language.
        ASSERT_TRUE(InstallLanguage(*QCoreApplication::instance(), language == P ? "pl" : "en", nullptr));
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (language == P ? " (pl)" : " (en)"));
            EXPECT_EQ(SummaryLine(c.s).toStdString(), language == P ? c.polish : c.english);
        }
    }
}

}  // namespace
