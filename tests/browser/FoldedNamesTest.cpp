#include "browser/FoldedNames.h"

#include <QtCore/QRandomGenerator>

#include <gtest/gtest.h>

using namespace wf;

namespace {

QList<FileItem> listing(const QStringList &names)
{
    QList<FileItem> items;
    for (const QString &name : names) {
        FileItem item;
        item.url = QUrl::fromLocalFile(QStringLiteral("/f/") + name);
        item.name = name;
        items << item;
    }
    return items;
}

QList<int> hits(const QBitArray &bits)
{
    QList<int> found;
    for (int i = 0; i < bits.size(); ++i) {
        if (bits.testBit(i))
            found << i;
    }
    return found;
}

// One search per name: what the folded search must agree with.
QList<int> naive(const QStringList &names, const QString &text)
{
    QList<int> found;
    for (int i = 0; i < names.size(); ++i) {
        if (names[i].toLower().contains(text))
            found << i;
    }
    return found;
}

} // namespace

TEST(FoldedNames, FindsTheNamesHoldingTheText)
{
    struct Case {
        const char *name;
        QStringList names;
        QString text;
        QList<int> found;
    };
    const Case cases[] = {
        {"case folded", {QStringLiteral("Holiday.JPG"), QStringLiteral("notes.txt")}, QStringLiteral("jpg"), {0}},
        {"several matches in one name count once", {QStringLiteral("aaaa"), QStringLiteral("b")}, QStringLiteral("aa"), {0}},
        {"never across two names", {QStringLiteral("xa"), QStringLiteral("bx")}, QStringLiteral("a/b"), {}},
        {"the end of one name and the start of the next", {QStringLiteral("ab"), QStringLiteral("cd")}, QStringLiteral("bc"), {}},
        {"a name that grows when lower-cased shifts nothing after it",
         {QStringLiteral("\u0130stanbul"), QStringLiteral("zeta"), QStringLiteral("beta")}, QStringLiteral("eta"), {1, 2}},
        {"the whole name", {QStringLiteral("a"), QStringLiteral("ab")}, QStringLiteral("ab"), {1}},
        {"longer than every name", {QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("a/b/"), {}},
        {"no names", {}, QStringLiteral("a"), {}},
        {"accents", {QStringLiteral("Z\u00fcrich"), QStringLiteral("Zurich")}, QStringLiteral("z\u00fc"), {0}},
        {"a match right after a failed one in the same name", {QStringLiteral("abab-abc")}, QStringLiteral("abc"), {0}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(hits(FoldedNames(listing(c.names)).containing(c.text)), c.found) << c.name;
}

TEST(FoldedNames, AgreesWithASearchPerName)
{
    QRandomGenerator random(11);
    const QString alphabet = QStringLiteral("abcAB\u00e9\u00c9 .1");
    QStringList names;
    for (int i = 0; i < 2000; ++i) {
        QString name;
        for (int n = random.bounded(1, 9); n > 0; --n)
            name += alphabet[random.bounded(alphabet.size())];
        names << name;
    }
    const FoldedNames folded(listing(names));
    for (int round = 0; round < 300; ++round) {
        QString text;
        for (int n = random.bounded(1, 4); n > 0; --n)
            text += alphabet[random.bounded(alphabet.size())];
        text = text.toLower();
        ASSERT_EQ(hits(folded.containing(text)), naive(names, text)) << text.toStdString();
    }
}
