#pragma once

// A test of window pieces over one window's state: settings in memory with session restore
// off, so that no state reopens what an earlier one left, and a temp tree for the folders.

#include "platform/DefaultsStore.h"

#include "support/TestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QUrl>

#include <gtest/gtest.h>

namespace wf::test {

class WindowStateTest : public ::testing::Test
{
protected:
    platform::MemoryDefaultsStore defaults;
    TempTree tree;

    void SetUp() override
    {
        platform::DefaultsStore::setShared(&defaults);
        defaults.setBool(QStringLiteral("Wrenfold.settings.restoreSession"), false);
    }
    void TearDown() override
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::DefaultsStore::setShared(nullptr);
    }
    /// The tree's folder "a", made when missing.
    QUrl folder() { return QUrl::fromLocalFile(tree.dir(QStringLiteral("a"))); }
};

} // namespace wf::test
