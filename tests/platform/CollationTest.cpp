#include "platform/Collation.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QLocale>

#include <gtest/gtest.h>

#include <algorithm>

using namespace wf::platform;

namespace {

/// Sets the default locale for one test and puts the old one back.
class LocaleScope
{
public:
    explicit LocaleScope(const QLocale &locale) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(m_saved); }

private:
    QLocale m_saved;
};

int sign(std::weak_ordering order) { return order < 0 ? -1 : order > 0 ? 1 : 0; }

} // namespace

TEST(Collation, TheCLocaleStillComparesLikePeopleRead)
{
    LocaleScope scope(QLocale::c());
    struct Case {
        const char *a;
        const char *b;
        int expected;
    };
    const Case cases[] = {
        {"File 2", "File 10", -1}, {"apple", "Banana", -1}, {"Apple", "apple", 0},
        {"\u00e9clair", "fig", -1}, {"x9y", "x10y", -1},    {"", "a", -1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(sign(localizedStandardCompare(QString::fromUtf8(c.a), QString::fromUtf8(c.b))), c.expected) << c.a << " vs " << c.b;
        EXPECT_EQ(sign(localizedStandardCompare(QString::fromUtf8(c.b), QString::fromUtf8(c.a))), -c.expected) << c.b << " vs " << c.a;
    }
}

TEST(Collation, FollowsTheCurrentLocale)
{
    // Swedish sorts "ä" after "z"; German sorts it with "a".
    {
        LocaleScope scope(QLocale(QLocale::German, QLocale::Germany));
        EXPECT_TRUE(localizedStandardCompare(u"\u00e4rger", u"zebra") < 0);
    }
    {
        LocaleScope scope(QLocale(QLocale::Swedish, QLocale::Sweden));
        EXPECT_TRUE(localizedStandardCompare(u"\u00e4rger", u"zebra") > 0);
    }
}

TEST(Collation, SortKeysGiveTheOrderOfCompare)
{
    const QStringList texts{QStringLiteral("b"),      QStringLiteral("B"),        QStringLiteral("\u00c9cole"),
                            QStringLiteral("ecole"),  QStringLiteral("Ecole 10"), QStringLiteral("ecole 9"),
                            QStringLiteral("_x"),     QStringLiteral("10"),       QStringLiteral("9"),
                            QStringLiteral(""),       QStringLiteral("stra\u00dfe"), QStringLiteral("Strasse"),
                            QStringLiteral("a\u0308"), QStringLiteral("\u00e4"),  QStringLiteral("007"), QStringLiteral("7")};
    // Keys made on other threads compare the same way (one collator per thread).
    QList<QFuture<QCollatorSortKey>> futures;
    for (const QString &text : texts)
        futures << QtConcurrent::run([text] { return localizedSortKey(text); });
    QList<QCollatorSortKey> keys;
    for (auto &future : futures)
        keys << future.result();
    for (qsizetype i = 0; i < texts.size(); ++i) {
        for (qsizetype j = 0; j < texts.size(); ++j) {
            EXPECT_EQ(sign(toOrdering(keys[i].compare(keys[j]))), sign(localizedStandardCompare(texts[i], texts[j])))
                << texts[i].toStdString() << " vs " << texts[j].toStdString();
        }
    }
}
