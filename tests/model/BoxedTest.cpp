/*
 * Checks that Boxed behaves like an optional whose copies share one value until a copy is written
 * to. The first test covers sharing, moving and resetting, the second comparison and fallback
 * values. The last puts both to use in FileItem, through JSON and through a changed copy.
 */
#include "model/Boxed.h"
#include "model/FileItem.h"

#include <gtest/gtest.h>

namespace wf {
namespace {

TEST(Boxed, CopiesShareUntilOneIsWrittenAndNeverSeeEachOthersChanges)
{
    Boxed<QStringList> a(QStringList{QStringLiteral("Red")});
    Boxed<QStringList> b = a;
    // std::as_const is needed: access through a non-const box may separate it, as the append below
    // does, and the addresses would differ.
    EXPECT_EQ(&*std::as_const(a), &*std::as_const(b)) << "a copy shares the value";

    b->append(QStringLiteral("Blue"));
    EXPECT_EQ(*a, QStringList{QStringLiteral("Red")});
    EXPECT_EQ(*b, (QStringList{QStringLiteral("Red"), QStringLiteral("Blue")}));

    Boxed<QStringList> c = std::move(b);
    // A moved-from box is empty, whereas a moved-from std::optional still holds a value.
    EXPECT_FALSE(b.has_value());
    c.reset();
    EXPECT_FALSE(c.has_value());
    EXPECT_EQ(*a, QStringList{QStringLiteral("Red")}) << "the first copy outlives the others";
}

TEST(Boxed, ComparesAsAnOptional)
{
    const Boxed<QString> empty;
    const Boxed<QString> ann(QStringLiteral("ann"));
    EXPECT_EQ(empty, std::nullopt);
    EXPECT_EQ(empty, std::optional<QString>());
    // A null QString inside an optional is still a value.
    EXPECT_NE(empty, std::optional<QString>(QString()));
    EXPECT_EQ(ann, QStringLiteral("ann"));
    EXPECT_EQ(ann, Boxed<QString>(QStringLiteral("ann"))) << "equal values in two boxes";
    EXPECT_NE(ann, empty);
    EXPECT_EQ(ann.value_or(QStringLiteral("x")), QStringLiteral("ann"));
    EXPECT_EQ(empty.value_or(QStringLiteral("x")), QStringLiteral("x"));
    EXPECT_EQ(ann.optional(), std::optional<QString>(QStringLiteral("ann")));
}

// The boxed fields keep the stored form: absent stays absent, an empty value stays a value.
TEST(Boxed, FileItemFieldsRoundTripThroughJson)
{
    FileItem item;
    item.url = QUrl(QStringLiteral("sftp://host/srv/a.txt"));
    item.name = QStringLiteral("a.txt");
    item.owner = QStringLiteral("ann");
    item.group = QString();
    item.posixMode = 0644;
    item.tagNames = QStringList{QStringLiteral("Red")};
    item.utType = QStringLiteral("text/plain");

    const QJsonObject json = item.toJson();
    EXPECT_FALSE(json.contains(QStringLiteral("lastOpenedDate")));
    // The fallback "absent" would show if the key were missing, so an empty result proves it was
    // written.
    EXPECT_EQ(json.value(QStringLiteral("group")).toString(QStringLiteral("absent")), QString());
    const Decoded<FileItem> back = FileItem::fromJson(json);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, item);
    EXPECT_EQ(qHash(*back), qHash(item));
    EXPECT_FALSE(back->lastOpenedDate.has_value());
    EXPECT_TRUE(back->group.has_value());

    FileItem other = item;
    // Writing through the copy must separate it first, leaving item with its single tag.
    other.tagNames->append(QStringLiteral("Blue"));
    EXPECT_NE(other, item);
    EXPECT_EQ(item.tagNames->size(), 1);
}

} // namespace
} // namespace wf
