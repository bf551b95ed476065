#pragma once

// Fixtures of the activity text tests: the locales they run in, a fixed home (the sandbox's)
// and fixed media roots, and entries built from short descriptions.

#include "activity/ActivityEntry.h"
#include "activity/ActivityPlaceTexts.h"
#include "model/locations/VolumeRoot.h"
#include "platform/Paths.h"

#include <QtCore/QDir>
#include <QtCore/QLocale>

#include <gtest/gtest.h>

namespace wf::test {

/// A name as the texts set it into a sentence.
inline QString iso(const QString &name)
{
    return QChar(0x2068) + name + QChar(0x2069);
}

inline QString homePath() { return platform::canonicalPath(QDir::homePath()); }
inline QString home(const QString &relative) { return homePath() + u'/' + relative; }

inline ActivityItem fileItem(const QString &from, const QString &to, std::optional<bool> folder = std::nullopt)
{
    ActivityItem item;
    item.name = platform::lastPathComponent(to.isEmpty() ? from : to);
    if (!from.isEmpty())
        item.from = from;
    if (!to.isEmpty())
        item.to = to;
    item.folder = folder;
    return item;
}

inline ActivityEntry entryOf(ActivityKind kind, QList<ActivityItem> items, std::optional<QString> place = std::nullopt)
{
    ActivityEntry entry;
    entry.id = 1;
    entry.date = QDateTime::currentDateTimeUtc();
    entry.kind = kind;
    entry.items = std::move(items);
    entry.place = std::move(place);
    entry.status = entry.derivedStatus();
    return entry;
}

/// Runs each test of a fixture in en_US and in de_DE, with the media roots fixed.
class ActivityLocaleTest : public ::testing::TestWithParam<QLocale::Language>
{
protected:
    void SetUp() override
    {
        m_saved = QLocale();
        QLocale::setDefault(GetParam() == QLocale::German ? QLocale(QLocale::German, QLocale::Germany)
                                                          : QLocale(QLocale::English, QLocale::UnitedStates));
        setMediaRoots(QStringList{QStringLiteral("/media/ann"), QStringLiteral("/run/media/ann"), QStringLiteral("/mnt")});
        clearActivityDisplayNamesForTesting();
    }
    void TearDown() override
    {
        setMediaRoots(std::nullopt);
        clearActivityDisplayNamesForTesting();
        QLocale::setDefault(m_saved);
    }

private:
    QLocale m_saved;
};

inline std::string localeName(const ::testing::TestParamInfo<QLocale::Language> &info)
{
    return info.param == QLocale::German ? "de_DE" : "en_US";
}

} // namespace wf::test

#define WF_ACTIVITY_LOCALES(Fixture)                                                                       \
    INSTANTIATE_TEST_SUITE_P(Locales, Fixture, ::testing::Values(QLocale::English, QLocale::German), \
                             ::wf::test::localeName)
