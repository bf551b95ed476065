#include "sidebar/SidebarSections.h"
#include "sidebar/SidebarSectionsCache.h"

#include "model/mail/MailAttachmentsService.h"

#include "platform/DefaultsStore.h"
#include "platform/MailStore.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace wf;

namespace {

bool hasMailRow(const QList<SidebarSection> &sections)
{
    for (const SidebarSection &section : sections) {
        for (const SidebarItem &item : section.items) {
            if (item.url == QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/Mail Attachments")))
                return true;
        }
    }
    return false;
}

} // namespace

TEST(SidebarSections, MailRowOnlyWhileSwitchedOnAndAMailStoreExists)
{
    struct Case {
        const char *name;
        std::optional<bool> stored;
        bool store;
        bool row;
    };
    const Case cases[] = {
        {"never written", std::nullopt, true, false},
        {"off", false, true, false},
        {"on", true, true, true},
        {"on, but no mail store", true, false, false},
        {"stored as another type", std::nullopt, true, false},
    };
    wf::test::TempTree tree;
    const platform::FixedMailStore store(tree.dir(QStringLiteral("Mail")), {});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        platform::MemoryDefaultsStore defaults;
        platform::DefaultsStore::setShared(&defaults);
        platform::MailStore::setShared(c.store ? &store : nullptr);
        if (c.stored)
            defaults.setBool(QLatin1String(MailAttachmentsService::kEnabledKey), *c.stored);
        if (QLatin1String(c.name) == QLatin1String("stored as another type"))
            defaults.setInt(QLatin1String(MailAttachmentsService::kEnabledKey), 1);
        EXPECT_EQ(hasMailRow(buildSidebarSections()), c.row);
        platform::MailStore::setShared(nullptr);
        platform::DefaultsStore::setShared(nullptr);
    }
}

TEST(SidebarSectionsCache, EveryAssignmentIsOneChange)
{
    SidebarSectionsCache &cache = SidebarSectionsCache::shared();
    QSignalSpy changes(&cache, &SidebarSectionsCache::sectionsChanged);
    const QList<SidebarSection> sections = {{QStringLiteral("places"), QStringLiteral("Places"), {}}};
    cache.setSections(sections);
    cache.setSections(sections);
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(cache.sections(), sections);
}
