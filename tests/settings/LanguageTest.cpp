/*
 * Checks how the app settles on its display language, lets the person choose another and installs
 * the translators for it. A choice in the picker is stored as an override, the manager works out
 * the language in force from that override, the desktop's wishes and the translations installed,
 * and a restart is asked for only if that language changes. The fixture replaces the shared store,
 * the desktop's languages and the restart, all of them process-wide, so it must put them back
 * after each test. Translators act on the whole application too, so a test that installs some
 * removes them before it ends. Tests that need German are skipped when it was not built.
 */
#include "settings/Language.h"
#include "settings/widgets/GeneralSettings.h"
#include "settings/widgets/LanguagePicker.h"

#include "platform/DefaultsStore.h"
#include "platform/PluralsTranslator.h"
#include "settings/BehaviorFolders.h"
#include "window/StatusBarText.h"

#include "support/TestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTranslator>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

using namespace wf;
using platform::DefaultsStore;

namespace {

class LanguageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes first, so that whatever the manager reads from here on is this test's store and
        // not the person's own settings.
        DefaultsStore::setShared(&defaults);
        LanguageManager::resetSharedForTesting();
        // Fixed to English, or the results would depend on the machine the tests run on.
        LanguageManager::setDesktopLanguagesForTesting(QStringList{QStringLiteral("en-US"), QStringLiteral("en")});
        LanguagePicker::setRelaunchForTesting([this] { ++relaunches; });
    }
    void TearDown() override
    {
        // The callback holds this fixture's address, so it has to go before the fixture does.
        LanguagePicker::setRelaunchForTesting({});
        LanguageManager::setDesktopLanguagesForTesting(std::nullopt);
        LanguageManager::setExtraTranslationFolderForTesting(QString());
        LanguageManager::resetSharedForTesting();
        // defaults is a member and dies with the fixture; the shared pointer must not still refer
        // to it when the next test starts.
        DefaultsStore::setShared(nullptr);
    }
    /// False when the test target was built without Qt's translation tools.
    [[nodiscard]] static bool installGerman()
    {
#ifdef WF_TEST_TRANSLATIONS
        LanguageManager::setExtraTranslationFolderForTesting(QStringLiteral(WF_TEST_TRANSLATIONS));
        return true;
#else
        return false;
#endif
    }
    /// The menu's items as shown: their texts, "-" for a separator, "✓" before a checked one.
    static QStringList items(LanguagePicker &picker)
    {
        QStringList shown;
        // The tick is added here and is not part of the action's own text, so item() below looks
        // for "English" even when this list shows "✓English".
        for (QAction *action : picker.popup()->actions())
            shown.append(action->isSeparator() ? QStringLiteral("-") : (action->isChecked() ? QStringLiteral("✓") : QString()) + action->text());
        return shown;
    }
    // Gives null when no text matches exactly. The tests use the result directly, so they must
    // pass the label as the menu has it, without flag or tick.
    static QAction *item(LanguagePicker &picker, const QString &text)
    {
        for (QAction *action : picker.popup()->actions()) {
            if (action->text() == text)
                return action;
        }
        return nullptr;
    }
    // No value means that no override is stored, which the menu shows as "System default".
    std::optional<QString> stored() const { return defaults.stringValue(QLatin1String(LanguageManager::kOverrideKey)); }

    platform::MemoryDefaultsStore defaults;
    int relaunches = 0;
};

} // namespace

TEST_F(LanguageTest, TheServiceGetsACodeItTakes)
{
    // The script decides for Chinese wherever it stands and in any case: "zh-HK-hant" and a bare
    // "HANT" both give zh-TW. Otherwise the base counts, so "de-AT" gives de, "nn-NO" gives nb and
    // "pt-PT" gives pt-BR. An empty part is skipped ("-de" gives de), and a language not taken,
    // like ca, or no code at all falls back to en.
    const std::pair<const char *, const char *> cases[] = {
        {"zh-Hant", "zh-TW"}, {"zh-HK-hant", "zh-TW"}, {"zh-Hans", "zh-CN"}, {"pt-PT", "pt-BR"}, {"no", "nb"},
        {"nn-NO", "nb"},      {"de-AT", "de"},         {"ca", "en"},         {"", "en"},        {"HANT", "zh-TW"},
        {"zh-TW", "zh-TW"},   {"pt-BR", "pt-BR"},      {"fi", "fi"},         {"-de", "de"},
    };
    for (const auto &[code, service] : cases)
        EXPECT_EQ(LanguageManager::serviceLanguageCode(QString::fromUtf8(code)), QLatin1String(service)) << code;
}

TEST_F(LanguageTest, ACodeMatchesExactlyIgnoringCaseThenByItsBase)
{
    // Two passes. "PT-br" matches pt-BR as a whole, case ignored. "pt-PT" matches nothing as a
    // whole, so its base "pt" is compared with the bases of the known codes and finds pt-BR.
    // "EN-GB" fails both: there is no such code, and "EN" is not "en".
    const std::pair<const char *, std::optional<QString>> cases[] = {
        {"ES", QStringLiteral("es")},
        {"en-GB", QStringLiteral("en")},
        {"zh-Hant", QStringLiteral("zh-Hant")},
        {"zh-hant", QStringLiteral("zh-Hant")},
        {"PT-br", QStringLiteral("pt-BR")},
        {"pt-PT", QStringLiteral("pt-BR")},
        {"EN-GB", std::nullopt}, // the base is compared with its case
        {"xx", std::nullopt},
    };
    for (const auto &[code, expected] : cases) {
        const std::optional<AppLanguage> found = AppLanguage::matching(QString::fromUtf8(code));
        EXPECT_EQ(found ? std::optional<QString>(found->code) : std::nullopt, expected) << code;
    }
    // Adding or removing a language means changing this number.
    ASSERT_EQ(AppLanguage::all().size(), 19);
    EXPECT_EQ(AppLanguage::matching(QStringLiteral("zh-Hant"))->label(), QStringLiteral("🇹🇼  繁體中文"));
}

TEST_F(LanguageTest, TheLanguageInForceIsTheOverrideElseTheFirstInstalledOneTheDesktopAsksFor)
{
    // The override comes back as it was stored, "ES" and not "es", and needs no installed
    // translation. Without one, a desktop asking only for French gets English, not the German that
    // happens to be installed.
    struct Case {
        const char *name;
        std::optional<QString> override;
        QStringList asked;
        bool german;
        QString current;
    };
    const Case cases[] = {
        {"an override", QStringLiteral("ES"), {QStringLiteral("de"), QStringLiteral("en")}, true, QStringLiteral("ES")},
        {"German asked first and installed", std::nullopt, {QStringLiteral("de-DE"), QStringLiteral("de"), QStringLiteral("en")}, true,
         QStringLiteral("de")},
        {"German asked, only English installed", std::nullopt, {QStringLiteral("de"), QStringLiteral("en")}, false, QStringLiteral("en")},
        {"nothing asked", std::nullopt, {}, true, QStringLiteral("en")},
        {"French asked, German installed", std::nullopt, {QStringLiteral("fr")}, true, QStringLiteral("en")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.german && !installGerman())
            GTEST_SKIP() << "built without Qt's translation tools";
        // Earlier rows left the German folder in place, so a row without German has to take it
        // away again.
        if (!c.german)
            LanguageManager::setExtraTranslationFolderForTesting(QString());
        if (c.override)
            defaults.setString(QLatin1String(LanguageManager::kOverrideKey), *c.override);
        else
            defaults.remove(QLatin1String(LanguageManager::kOverrideKey));
        LanguageManager::setDesktopLanguagesForTesting(c.asked);
        // The manager is not reset between rows, so its answer must follow the store, the
        // desktop's languages and the folder as they are now.
        EXPECT_EQ(LanguageManager::shared().currentCode(), c.current);
    }
}

TEST_F(LanguageTest, OnlyEnglishShipsToday)
{
    LanguagePicker picker;
    EXPECT_EQ(items(picker), (QStringList{QStringLiteral("✓System default"), QStringLiteral("-"), QStringLiteral("English")}));
    EXPECT_EQ(picker.label(), QStringLiteral("🇺🇸  English"));
    // English while only English is asked for: stored, and nothing to restart for.
    item(picker, QStringLiteral("English"))->trigger();
    EXPECT_EQ(stored(), QStringLiteral("en"));
    // The choice went from "System default" to "English", but the language in force was English
    // before and after. It is that language that decides about a restart, not the stored value.
    EXPECT_EQ(relaunches, 0);
    EXPECT_EQ(items(picker), (QStringList{QStringLiteral("System default"), QStringLiteral("-"), QStringLiteral("✓English")}));
    // The checked item again: nothing stored, nothing restarted.
    item(picker, QStringLiteral("English"))->trigger();
    EXPECT_EQ(relaunches, 0);
    // Triggering a checkable action can toggle it off, so the picker has to keep the tick on the
    // current item.
    EXPECT_TRUE(item(picker, QStringLiteral("English"))->isChecked());
}

TEST_F(LanguageTest, ChoosingAShippedLanguageStoresItAndRestartsOnceAndItsTextsReadTranslated)
{
    if (!installGerman())
        GTEST_SKIP() << "built without Qt's translation tools";
    LanguagePicker picker;
    EXPECT_EQ(items(picker), (QStringList{QStringLiteral("✓System default"), QStringLiteral("-"), QStringLiteral("English"),
                                          QStringLiteral("Deutsch")}));
    // The flag is the item's icon, so assistive tools read the endonym alone.
    EXPECT_FALSE(item(picker, QStringLiteral("Deutsch"))->icon().isNull());

    // The checked item: nothing stored, no restart.
    item(picker, QStringLiteral("System default"))->trigger();
    EXPECT_EQ(stored(), std::nullopt);
    EXPECT_EQ(relaunches, 0);
    EXPECT_TRUE(item(picker, QStringLiteral("System default"))->isChecked());

    item(picker, QStringLiteral("Deutsch"))->trigger();
    EXPECT_EQ(stored(), QStringLiteral("de"));
    EXPECT_EQ(relaunches, 1);
    // The label shows the new choice at once, although the restart is only counted here and no
    // translator has been installed yet.
    EXPECT_EQ(picker.label(), QStringLiteral("🇩🇪  Deutsch"));
    item(picker, QStringLiteral("Deutsch"))->trigger();
    EXPECT_EQ(relaunches, 1) << "the checked language again restarts nothing";

    // What the next start does: the English singulars, then the app's texts and Qt's own in
    // German.
    const QList<QTranslator *> installed = LanguageManager::shared().applyTranslations(QCoreApplication::instance());
    // Three translators: the English singulars, the app's German texts and Qt's own German ones.
    EXPECT_EQ(installed.size(), 3);
    EXPECT_EQ(GeneralSettings::tr("General"), QStringLiteral("Allgemein"));
    EXPECT_EQ(GeneralSettings::tr("Display language"), QStringLiteral("Anzeigesprache"));
    {
        // Created after the translators are installed, so that its button gets the German text.
        // The mnemonic marker is stripped, as it is not part of the word being checked.
        QDialogButtonBox box(QDialogButtonBox::Cancel);
        EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().remove(u'&'), QStringLiteral("Abbrechen"));
    }
    // Without this, later tests in the same process would read German texts.
    for (QTranslator *translator : installed) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    EXPECT_EQ(GeneralSettings::tr("General"), QStringLiteral("General"));

    // Back to the desktop's language (English): a change of the language in force.
    item(picker, QStringLiteral("System default"))->trigger();
    EXPECT_EQ(stored(), std::nullopt);
    // From German back to English the language in force does change, so this choice restarts,
    // unlike the step from "System default" to "English" in the test before.
    EXPECT_EQ(relaunches, 2);
}

TEST_F(LanguageTest, AnOverrideInAnotherCaseShowsItsLanguageAndChecksNothing)
{
    defaults.setString(QLatin1String(LanguageManager::kOverrideKey), QStringLiteral("ES"));
    LanguagePicker picker;
    // The label looks the override up with case ignored, so "ES" finds Español. The ticks need the
    // exact code, so no item is checked, and "System default" isn't either because an override
    // exists.
    EXPECT_EQ(picker.label(), QStringLiteral("🇪🇸  Español"));
    for (QAction *action : picker.popup()->actions())
        EXPECT_FALSE(action->isChecked()) << action->text().toStdString();
    EXPECT_TRUE(picker.accessibleName().endsWith(QStringLiteral("Español")));
    EXPECT_FALSE(picker.accessibleName().contains(QStringLiteral("🇪🇸")));
}

TEST_F(LanguageTest, EnglishInstallsOnlyTheSingularsOfItsCountedTexts)
{
    if (!installGerman())
        GTEST_SKIP() << "built without Qt's translation tools";
    const QList<QTranslator *> installed = LanguageManager::shared().applyTranslations(QCoreApplication::instance());
    // German is available here but not asked for. English texts are the source texts themselves,
    // so just the translator for counted singulars is needed.
    ASSERT_EQ(installed.size(), 1);
    EXPECT_NE(qobject_cast<platform::PluralsTranslator *>(installed.first()), nullptr);
    EXPECT_EQ(GeneralSettings::tr("General"), QStringLiteral("General"));
    for (QTranslator *translator : installed) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
}

TEST_F(LanguageTest, ALanguagesOwnCountedTextWinsAndTheEnglishSingularFillsWhatItLacks)
{
    if (!installGerman())
        GTEST_SKIP() << "built without Qt's translation tools";
    defaults.setString(QLatin1String(LanguageManager::kOverrideKey), QStringLiteral("de"));
    // Starts the manager afresh with the override already stored.
    LanguageManager::resetSharedForTesting();
    // Without the test main's own English translator, so that only what the app installs is
    // asked.
    const QList<QTranslator *> mains = QCoreApplication::instance()->findChildren<QTranslator *>(Qt::FindDirectChildrenOnly);
    // Only taken off, not deleted: the application still owns them, and they go back on at the
    // end.
    for (QTranslator *translator : mains)
        QCoreApplication::removeTranslator(translator);
    const auto itemCount = [](int n) {
        StatusBarInputs in;
        in.visibleItemCount = n;
        return StatusBarText::statusText(in);
    };
    // The same number is given for both counts, and false is what makes the text begin with
    // "Folder not found".
    const auto rulesOf = [](int n) { return BehaviorFolders::detail({QStringLiteral("/srv/Inbox"), n, n, false}, QString()); };
    EXPECT_EQ(rulesOf(1), QStringLiteral("Folder not found · 1 rules")) << "nothing installed: Qt only puts the number in";

    const QList<QTranslator *> installed = LanguageManager::shared().applyTranslations(QCoreApplication::instance());
    ASSERT_EQ(installed.size(), 3);
    // Qt asks the translator installed last before the earlier ones. The English singulars go in
    // first and so are asked last, filling in only what German has no text for.
    EXPECT_NE(qobject_cast<platform::PluralsTranslator *>(installed.first()), nullptr) << "the English singulars come first";
    // German has this text: its own forms win over the English singular.
    EXPECT_EQ(itemCount(0), QStringLiteral("0 Objekte"));
    EXPECT_EQ(itemCount(1), QStringLiteral("1 Objekt"));
    EXPECT_EQ(itemCount(2), QStringLiteral("2 Objekte"));
    // German lacks this one: the English text, with its singular.
    EXPECT_EQ(rulesOf(1), QStringLiteral("Folder not found · 1 rule"));
    // The singular must not leak into other counts: 1 gives "1 rule", 2 still gives "2 rules".
    EXPECT_EQ(rulesOf(2), QStringLiteral("Folder not found · 2 rules"));
    // A text without a count is never answered by the English singulars.
    EXPECT_EQ(GeneralSettings::tr("General"), QStringLiteral("Allgemein"));

    for (QTranslator *translator : installed) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    for (QTranslator *translator : mains)
        QCoreApplication::installTranslator(translator);
    // Shows that the test main's translator is back: with nothing installed, the same call gave "1
    // rules" above.
    EXPECT_EQ(rulesOf(1), QStringLiteral("Folder not found · 1 rule"));
}
