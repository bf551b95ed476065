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
    // Keys made on other threads compare the same way (one collator per thread), and a key
    // longer than the first guess of its room is kept whole.
    const QString longText = QStringLiteral("\u0e01\u0e34") .repeated(200) + QStringLiteral("9");
    QStringList all = texts;
    all << longText << longText.chopped(1) + QStringLiteral("10");
    QList<QFuture<CollationKeys>> futures;
    for (qsizetype part = 0; part < 2; ++part) {
        futures << QtConcurrent::run([&all, part] {
            CollationKeys keys;
            for (qsizetype i = part; i < all.size(); i += 2)
                keys.append(all[i]);
            return keys;
        });
    }
    const CollationKeys parts[2] = {futures[0].result(), futures[1].result()};
    for (qsizetype i = 0; i < all.size(); ++i) {
        for (qsizetype j = 0; j < all.size(); ++j) {
            EXPECT_EQ(sign(parts[i % 2].compare(i / 2, parts[j % 2], j / 2)), sign(localizedStandardCompare(all[i], all[j])))
                << all[i].toStdString() << " vs " << all[j].toStdString();
        }
    }
    EXPECT_TRUE(localizedStandardCompare(longText, longText.chopped(1) + QStringLiteral("10")) < 0);
}
