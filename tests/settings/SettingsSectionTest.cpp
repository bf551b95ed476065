#include "settings/SettingsRouter.h"
#include "settings/SettingsSection.h"

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

using namespace wf;
namespace sections = wf::SettingsSections;

namespace {

QStringList titles(const QList<SettingsSection> &list)
{
    QStringList names;
    for (SettingsSection section : list)
        names << sections::title(section);
    return names;
}

} // namespace

TEST(SettingsSection, RawValuesAreTheCaseNamesAndMatchOnlyExactly)
{
    EXPECT_EQ(allCases<SettingsSection>().size(), 14u);
    for (SettingsSection section : allCases<SettingsSection>())
        EXPECT_EQ(fromRawValue<SettingsSection>(rawValue(section)), section);
    EXPECT_EQ(rawValue(SettingsSection::devTools), QStringLiteral("devTools"));
    EXPECT_EQ(fromRawValue<SettingsSection>(u"general"), SettingsSection::general);
    EXPECT_FALSE(fromRawValue<SettingsSection>(u"General"));
    EXPECT_FALSE(fromRawValue<SettingsSection>(u"general "));
    EXPECT_FALSE(fromRawValue<SettingsSection>(u""));
}

TEST(SettingsSection, TheSidebarHasThirteenSectionsWithoutAbout)
{
    EXPECT_EQ(titles(sections::sidebarSections()),
              (QStringList{"General", "Appearance", "Toolbar", "Workspaces", "Folder Rules", "Search", "Mail Attachments",
                           "Keyboard", "Servers", "Cloud Drives", "Links", "Dev Tools", "Account"}));
    EXPECT_EQ(sections::symbol(SettingsSection::general), QStringLiteral("gear"));
    EXPECT_EQ(sections::symbol(SettingsSection::keyboard), QStringLiteral("keyboard.fill"));
    EXPECT_EQ(sections::tint(SettingsSection::share), QColor::fromRgbF(0.36f, 0.70f, 0.50f));
}

TEST(SettingsSection, TheSearchKeepsTheSectionsWhoseTitleHoldsTheQuery)
{
    const QList<SettingsSection> all = sections::sidebarSections();
    const QStringList everything = titles(all);
    struct Case {
        const char *query;
        QStringList expected;
    };
    const Case cases[] = {
        {"", everything},
        {"   ", everything},
        {"\t", everything},
        {" \t work\t", {"Workspaces"}},
        {"LINK", {"Links"}},
        {"about", {}},
        {"work", {"Workspaces"}},
        {"e",
         {"General", "Appearance", "Workspaces", "Folder Rules", "Search", "Mail Attachments", "Keyboard", "Servers",
          "Cloud Drives", "Dev Tools"}},
        {"\nwork", {}}, // line breaks are not trimmed
        {"zzz", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(titles(sections::filteredSections(QString::fromUtf8(c.query), all)), c.expected) << c.query;

    // Only what is listed is searched, in its order.
    const QList<SettingsSection> listed{SettingsSection::workspaces, SettingsSection::search, SettingsSection::devTools};
    EXPECT_EQ(titles(sections::filteredSections(QStringLiteral("s"), listed)),
              (QStringList{"Workspaces", "Search", "Dev Tools"}));
    EXPECT_EQ(titles(sections::filteredSections(QStringLiteral("serv"), listed)), QStringList{});
}

TEST(SettingsRouter, SignalsOnlyARealChange)
{
    SettingsRouter &router = SettingsRouter::shared();
    router.setRequested(std::nullopt);
    QSignalSpy changes(&router, &SettingsRouter::requestedChanged);
    router.setRequested(SettingsSection::keyboard);
    router.setRequested(SettingsSection::keyboard);
    EXPECT_EQ(changes.size(), 1);
    router.setRequested(SettingsSection::share);
    router.setRequested(std::nullopt);
    router.setRequested(std::nullopt);
    EXPECT_EQ(changes.size(), 3);
    EXPECT_FALSE(router.requested());
}
