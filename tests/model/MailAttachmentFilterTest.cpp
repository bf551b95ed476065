/*
 * Checks two helpers around mail attachments: messageURL(), which turns a message ID into a link,
 * and MailAttachmentFilter, which narrows a list of items by account and sender. Both work on
 * plain values built in the tests, with no mail store behind them.
 */
#include "model/FileItem.h"
#include "model/mail/MailAttachmentFilter.h"
#include "model/mail/MailMessageLink.h"

#include <gtest/gtest.h>

using namespace wf;

TEST(MailMessageLink, TrimsOneBracketEachEndAndEncodesAllButLettersDigitsAndFourMarks)
{
    struct Case {
        const char *name;
        std::optional<QString> messageID;
        std::optional<QString> link;
    };
    const QString plain = QStringLiteral("message://%3Cabc.123@mail.example.com%3E");
    // Spaces and tabs go first, then at most one bracket per end, and the rest is encoded between
    // a fresh %3C and %3E. So "<<a>>" is cut to "<a>" and ends as %3C%3Ca%3E%3E. In "\n<a@b>\n"
    // the line breaks stay at the ends and keep the brackets from being trimmed. Emptiness is
    // judged before the brackets go: "<>" still gives a link, while "   " gives none.
    const Case cases[] = {
        {"brackets and spaces around", "  <abc.123@mail.example.com> ", plain},
        {"no brackets", "abc.123@mail.example.com", plain},
        {"only a leading bracket", "<abc.123@mail.example.com", plain},
        {"only a trailing bracket", "abc.123@mail.example.com>", plain},
        {"tabs are trimmed too", "\t<abc.123@mail.example.com>\t", plain},
        {"one bracket at most each end", "<<a>>", "message://%3C%3Ca%3E%3E"},
        {"marks kept", "A-b_C.d@E", "message://%3CA-b_C.d@E%3E"},
        {"others encoded", "a+b/c$d=e f", "message://%3Ca%2Bb%2Fc%24d%3De%20f%3E"},
        {"line breaks are not trimmed", "\n<a@b>\n", "message://%3C%0A%3Ca@b%3E%0A%3E"},
        {"letters beyond ASCII as UTF-8", "\u00e9t\u00e9@x", "message://%3C%C3%A9t%C3%A9@x%3E"},
        {"a character outside the BMP", "a\U0001F600", "message://%3Ca%F0%9F%98%80%3E"},
        {"empty brackets", "<>", "message://%3C%3E"},
        {"only spaces", "   ", std::nullopt},
        {"empty", "", std::nullopt},
        {"absent", std::nullopt, std::nullopt},
        {"a lone surrogate cannot be encoded", QString(QChar(0xD800)) + "@x", std::nullopt},
    };
    for (const Case &c : cases) {
        MailAttachmentInfo info;
        info.messageID = c.messageID;
        EXPECT_EQ(messageURL(info), c.link) << c.name;
    }
}

TEST(MailAttachmentFilter, KeepsItemsMatchingEverySetField)
{
    // Without a pair, mail stays unset, which is how an item that is no mail attachment looks to
    // the filter.
    const auto item = [](const char *name, std::optional<std::pair<QString, QString>> accountAndSender) {
        FileItem i;
        i.name = QString::fromLatin1(name);
        i.url = QUrl::fromLocalFile(QStringLiteral("/x/") + i.name);
        if (accountAndSender) {
            i.mail = MailAttachmentInfo{};
            i.mail->accountID = accountAndSender->first;
            i.mail->senderAddress = accountAndSender->second;
        }
        return i;
    };
    const QList<FileItem> items = {
        item("ann", std::pair{QStringLiteral("ACC"), QStringLiteral("Ann@Example.com")}),
        item("bob", std::pair{QStringLiteral("acc"), QStringLiteral("bob@example.com")}),
        item("plain", std::nullopt),
    };
    struct Case {
        const char *name;
        MailAttachmentFilter filter;
        QStringList kept;
    };
    // "plain" has no mail data, so it passes while no field is set and drops out as soon as either
    // one is. An empty sender is a value to match, unlike nullopt, and no item here has an empty
    // address.
    const Case cases[] = {
        {"no field set filters nothing", {}, {"ann", "bob", "plain"}},
        {"sender ignoring case, any account", {std::nullopt, "ann@EXAMPLE.com"}, {"ann"}},
        {"account exactly", {"ACC", std::nullopt}, {"ann"}},
        {"account differing in case", {"acc", std::nullopt}, {"bob"}},
        {"both must match", {"ACC", "bob@example.com"}, {}},
        {"both matching", {"acc", "BOB@example.com"}, {"bob"}},
        {"empty sender is a set field", {std::nullopt, ""}, {}},
    };
    for (const Case &c : cases) {
        QStringList kept;
        for (const FileItem &i : c.filter.filtered(items))
            kept << i.name;
        EXPECT_EQ(kept, c.kept) << c.name;
    }
    EXPECT_EQ((MailAttachmentFilter{"a", "b"}), (MailAttachmentFilter{"a", "b"}));
    EXPECT_NE((MailAttachmentFilter{"a", "b"}), (MailAttachmentFilter{"a", std::nullopt}));
    // The same text in the other field must not compare equal.
    EXPECT_NE((MailAttachmentFilter{"a", std::nullopt}), (MailAttachmentFilter{std::nullopt, "a"}));
}
