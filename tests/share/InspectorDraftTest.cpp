/*
 * Checks the editing rules of a share link's draft: what counts as a change, when Update may be
 * pressed, what the request carries and which badge the link gets. Two tables drive the tests.
 * Each row builds a link from a number of seconds left, makes a draft from it at one fixed time
 * and compares the answers. Having changes and being allowed to send them are separate questions,
 * so a draft can have changes while Update stays off.
 */
#include "share/InspectorDraft.h"

#include <QtCore/QTimeZone>

#include <gtest/gtest.h>

#include <functional>

namespace wf {
namespace {

// A fixed moment in UTC, passed to each draft, so that the seconds left are exact and do not
// depend on the clock or the local time zone.
const QDateTime kNow(QDate(2026, 12, 31), QTime(10, 0), QTimeZone::utc());

// The expiry is counted from kNow: 0 expires at that very moment and a negative number has already
// expired.
ShareSummary linkWith(qint64 secondsLeft, bool hasPassword, bool downloadable = true, ShareStatus status = ShareStatus::ready)
{
    ShareSummary link;
    link.id = QStringLiteral("a");
    link.status = status;
    link.hasPassword = hasPassword;
    link.downloadable = downloadable;
    link.expiresAt = kNow.addSecs(secondsLeft);
    return link;
}

// Six days, 518,400 s, not seven. That is more than kDaySeconds, so the draft starts at 7 days;
// choosing 24 hours is then a change and choosing 7 days is not.
constexpr qint64 kWeek = 6 * 86'400;

TEST(InspectorDraft, WhatUpdateSendsAndWhenItMayBePressed)
{
    // `sent` lists the new password, removePassword, the download permission and the hours. A
    // field without a value was not changed and is left out. It is compared even where Update is
    // off, as with five characters.
    const struct Case {
        const char *name;
        ShareSummary link;
        QString stored;
        std::function<void(InspectorDraft &)> edit;
        bool changes;
        bool enabled;
        UpdateShareRequest sent;
    } cases[] = {
        {"untouched", linkWith(kWeek, false), {}, [](InspectorDraft &) {}, false, false, {}},
        {"a password not kept here keeps Update off after other edits",
         linkWith(kWeek, true), {},
         [](InspectorDraft &d) {
             d.expiry = ShareExpiry::day;
             d.allowDownload = false;
         },
         true, false, {std::nullopt, std::nullopt, false, 24}},
        {"… until six characters are typed", linkWith(kWeek, true), {},
         [](InspectorDraft &d) {
             d.expiry = ShareExpiry::day;
             d.password = QStringLiteral("sixsix");
         },
         true, true, {QStringLiteral("sixsix"), std::nullopt, std::nullopt, 24}},
        {"… or the switch goes off", linkWith(kWeek, true), {}, [](InspectorDraft &d) { d.usesPassword = false; }, true, true,
         {std::nullopt, true, std::nullopt, std::nullopt}},
        {"the switch off sends only removePassword", linkWith(kWeek, true), QStringLiteral("kept secret"),
         [](InspectorDraft &d) { d.usesPassword = false; }, true, true, {std::nullopt, true, std::nullopt, std::nullopt}},
        {"the switch on with six characters sends only the password", linkWith(kWeek, false), {},
         [](InspectorDraft &d) {
             d.usesPassword = true;
             d.password = QStringLiteral("abcdef");
         },
         true, true, {QStringLiteral("abcdef"), std::nullopt, std::nullopt, std::nullopt}},
        {"five characters are too few", linkWith(kWeek, false), {},
         [](InspectorDraft &d) {
             d.usesPassword = true;
             d.password = QStringLiteral("abcde");
         },
         true, false, {QStringLiteral("abcde"), std::nullopt, std::nullopt, std::nullopt}},
        {"six characters as a reader counts them, not code units", linkWith(kWeek, false), {},
         [](InspectorDraft &d) {
             d.usesPassword = true;
             // A reader counts five: two accented letters, one emoji with its modifier, a and b.
             // In UTF-16 that is ten code units, so counting those would wrongly allow it. The
             // literal is split because a following e or a would be read as part of the hex
             // escape.
             d.password = QString::fromUtf8("e\xCC\x81" "e\xCC\x81" "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD" "ab");
         },
         true, false, {QString::fromUtf8("e\xCC\x81" "e\xCC\x81" "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD" "ab"), std::nullopt, std::nullopt, std::nullopt}},
        {"retyping the stored password sends nothing", linkWith(kWeek, true), QStringLiteral("kept secret"),
         [](InspectorDraft &d) {
             // Only the final text counts: the draft compares with the stored password and does
             // not remember that it was edited in between.
             d.password = QStringLiteral("changed");
             d.password = QStringLiteral("kept secret");
         },
         false, false, {}},
        {"a new password for a link that had one", linkWith(kWeek, true), QStringLiteral("kept secret"),
         [](InspectorDraft &d) { d.password = QStringLiteral("brand new"); }, true, true,
         {QStringLiteral("brand new"), std::nullopt, std::nullopt, std::nullopt}},
        {"86,460 s left is 24 hours: choosing it again is no change", linkWith(InspectorDraft::kDaySeconds, false), {},
         [](InspectorDraft &d) { d.expiry = ShareExpiry::day; }, false, false, {}},
        {"86,460 s left: 7 days sends 168", linkWith(InspectorDraft::kDaySeconds, false), {},
         [](InspectorDraft &d) { d.expiry = ShareExpiry::week; }, true, true, {std::nullopt, std::nullopt, std::nullopt, 168}},
        {"86,461 s left is 7 days", linkWith(InspectorDraft::kDaySeconds + 1, false), {},
         [](InspectorDraft &d) { d.expiry = ShareExpiry::week; }, false, false, {}},
        {"only a changed download permission", linkWith(kWeek, false, false), {},
         [](InspectorDraft &d) { d.allowDownload = true; }, true, true, {std::nullopt, std::nullopt, true, std::nullopt}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        InspectorDraft draft(c.link, c.stored, kNow);
        // Checked before the edit: the switch starts from the link, the password from what is
        // stored here, which may be empty although the link has one.
        EXPECT_EQ(draft.usesPassword, c.link.hasPassword);
        EXPECT_EQ(draft.password, c.stored);
        c.edit(draft);
        EXPECT_EQ(draft.hasChanges(), c.changes);
        EXPECT_EQ(draft.canUpdate(false), c.enabled);
        EXPECT_FALSE(draft.canUpdate(true)) << "never while saving";
        EXPECT_EQ(draft.request(), c.sent) << draft.request().jsonText().constData();
    }
}

// The time left decides only for a ready link: 0 s is still active and -1 s is expired. The other
// states keep their own badge with 60 s left and are not active.
TEST(InspectorDraft, TheBadgeSaysTheLinksState)
{
    const struct {
        ShareStatus status;
        qint64 secondsLeft;
        InspectorDraft::Badge badge;
        bool active;
    } cases[] = {
        {ShareStatus::ready, 60, InspectorDraft::Badge::active, true},
        {ShareStatus::ready, 0, InspectorDraft::Badge::active, true},
        {ShareStatus::ready, -1, InspectorDraft::Badge::expired, false},
        {ShareStatus::uploading, 60, InspectorDraft::Badge::uploading, false},
        {ShareStatus::revoked, 60, InspectorDraft::Badge::revoked, false},
        {ShareStatus::suspended, 60, InspectorDraft::Badge::paused, false},
    };
    for (const auto &c : cases) {
        const InspectorDraft draft(linkWith(c.secondsLeft, false, true, c.status), {}, kNow);
        EXPECT_EQ(draft.badge(), c.badge) << int(c.status) << " " << c.secondsLeft;
        EXPECT_EQ(draft.isActive(), c.active);
    }
}

} // namespace
} // namespace wf
