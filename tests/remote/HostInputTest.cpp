// Reading what a person types or pastes into a server's host field.
#include "model/locations/HostInput.h"

#include "support/QtPrinters.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QFuture>

#include <gtest/gtest.h>

#include <ostream>

namespace wf {

// A failure message names every field, the password too: the cases' passwords are made up.
void PrintTo(const RemoteConnection::HostInput &input, std::ostream *os)
{
    auto optional = [](const auto &value) -> std::string {
        if (!value)
            return "none";
        if constexpr (std::is_same_v<std::decay_t<decltype(*value)>, QString>)
            return '"' + value->toStdString() + '"';
        else
            return std::to_string(*value);
    };
    *os << "{host \"" << input.host.toStdString() << "\", port " << optional(input.port) << ", user " << optional(input.user)
        << ", password " << optional(input.password) << ", path " << optional(input.path) << '}';
}

namespace {

using HostInput = RemoteConnection::HostInput;

HostInput input(const char *host, std::optional<qint64> port = std::nullopt, std::optional<QString> user = std::nullopt,
                std::optional<QString> password = std::nullopt, std::optional<QString> path = std::nullopt)
{
    return HostInput{QString::fromUtf8(host), port, std::move(user), std::move(password), std::move(path)};
}

std::optional<QString> text(const char *value)
{
    return QString::fromUtf8(value);
}

TEST(HostInput, ReadsWhatPeopleTypeOrPaste)
{
    struct Case {
        const char *name;
        QString typed;
        std::optional<HostInput> expected; ///< none: no usable host
    };
    const Case cases[] = {
        {"user, host, port and path", QStringLiteral("ann@files:2222/srv/www"), input("files", 2222, text("ann"), {}, text("/srv/www"))},
        {"a bare host", QStringLiteral("files.example"), input("files.example")},
        {"blanks and line breaks around it", QStringLiteral(" \t files.example \n"), input("files.example")},
        {"a Windows share path", QStringLiteral("\\\\NAS\\Media"), input("NAS", {}, {}, {}, text("/Media"))},
        {"a URL with a trailing slash", QStringLiteral("smb://nas/share/"), input("nas", {}, {}, {}, text("/share/"))},
        {"a browser URL with everything", QStringLiteral("sftp://ann:secret@files.example:2200/home/ann"),
         input("files.example", 2200, text("ann"), text("secret"), text("/home/ann"))},
        {"only the scheme drops up to its first ://", QStringLiteral("ftp://files/a://b"), input("files", {}, {}, {}, text("/a://b"))},
        {"a scheme and nothing else", QStringLiteral("sftp://"), std::nullopt},
        {"a lone slash", QStringLiteral("/"), std::nullopt},
        {"nothing but blanks", QStringLiteral("   \t "), std::nullopt},
        {"nothing at all", QString(), std::nullopt},
        {"a path of one slash and a blank", QStringLiteral("host/ "), input("host")},
        {"blanks around the path", QStringLiteral("host/ docs \t"), input("host", {}, {}, {}, text("/ docs"))},
        {"a bare IPv6 address", QStringLiteral("fe80::1"), input("[fe80::1]")},
        {"a bracketed IPv6 address with port and path", QStringLiteral("[fe80::1]:22/x"), input("[fe80::1]", 22, {}, {}, text("/x"))},
        {"a bracketed address whose port is a name", QStringLiteral("[fe80::1]:ssh"), input("[fe80::1]")},
        {"text after the bracket", QStringLiteral("[fe80::1]abc"), input("[fe80::1]")},
        {"a colon alone after the bracket", QStringLiteral("[fe80::1]:"), input("[fe80::1]")},
        {"a bracket that is never closed", QStringLiteral("[fe80::1:22"), input("[fe80::1:22")},
        {"a user before a bare IPv6 address", QStringLiteral("ann@fe80::1"), input("[fe80::1]", {}, text("ann"))},
        {"a port that is a name", QStringLiteral("host:ssh"), std::nullopt},
        {"a colon and no port", QStringLiteral("host:"), std::nullopt},
        {"a port with a plus sign", QStringLiteral("host:+22"), input("host", 22)},
        {"a port is not range-checked", QStringLiteral("host:99999"), input("host", 99999)},
        {"a negative port is a whole number", QStringLiteral("host:-1"), input("host", -1)},
        {"the lowest whole number", QStringLiteral("host:-9223372036854775808"), input("host", std::numeric_limits<qint64>::min())},
        {"a port beyond 64 bits", QStringLiteral("host:9223372036854775808"), std::nullopt},
        {"a port with a blank inside", QStringLiteral("host:2 2"), std::nullopt},
        {"a user holding an at sign", QStringLiteral("a@b@host"), input("host", {}, text("a@b"))},
        {"an empty user", QStringLiteral("@host"), input("host", {}, text(""))},
        {"a blank inside the host", QStringLiteral("my host"), std::nullopt},
        {"a colon in the path", QStringLiteral("host:22/a:b"), input("host", 22, {}, {}, text("/a:b"))},
        {"an at sign in the path", QStringLiteral("host/a@b"), input("host", {}, {}, {}, text("/a@b"))},
        {"an empty password", QStringLiteral("ann:@host"), input("host", {}, text("ann"), text(""))},
        {"a password holding a colon", QStringLiteral("ann:p:w@host"), input("host", {}, text("ann"), text("p:w"))},
        {"an escape in the user", QStringLiteral("ann%20lee@host"), input("host", {}, text("ann lee"))},
        {"an escaped at sign in the user", QStringLiteral("a%40b@host"), input("host", {}, text("a@b"))},
        {"an escape in the password", QStringLiteral("ann:p%3Aw@host"), input("host", {}, text("ann"), text("p:w"))},
        {"a lone percent sign in the user", QStringLiteral("%@host"), input("host", {}, text("%"))},
        {"an escape of bytes that are not UTF-8", QStringLiteral("ann%ff@host"), input("host", {}, text("ann%ff"))},
        {"an escape of UTF-8", QStringLiteral("J%C3%B6rg@host"), input("host", {}, text("Jörg"))},
        {"the path is not decoded", QStringLiteral("host/a%20b"), input("host", {}, {}, {}, text("/a%20b"))},
        {"a tab inside the host", QStringLiteral("ho\tst"), std::nullopt},
        {"a line break inside the host", QStringLiteral("ho\u2028st:22"), std::nullopt},
        {"blanks around the host after the user", QStringLiteral("ann@ host /x"), input("host", {}, text("ann"), {}, text("/x"))},
        {"a user and no host", QStringLiteral("ann@"), std::nullopt},
        {"a user and a port but no host", QStringLiteral("ann@:22"), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HostInput::parse(c.typed), c.expected) << c.name;
    }
}

TEST(HostInput, EqualityLooksAtEveryField)
{
    const HostInput base = input("host", 22, text("ann"), text("pw"), text("/x"));
    EXPECT_EQ(base, base);
    EXPECT_NE(base, input("other", 22, text("ann"), text("pw"), text("/x")));
    EXPECT_NE(base, input("host", 23, text("ann"), text("pw"), text("/x")));
    EXPECT_NE(base, input("host", 22, text("bob"), text("pw"), text("/x")));
    EXPECT_NE(base, input("host", 22, text("ann"), std::nullopt, text("/x")));
    EXPECT_NE(base, input("host", 22, text("ann"), text("pw"), text("/y")));
    EXPECT_NE(input("host", {}, text("")), input("host")) << "an empty user is not none";
}

TEST(HostInput, AnyThreadMayParse)
{
    // Pure: many threads at once read the same texts as the GUI thread does.
    const QString typed = QStringLiteral("ann%20lee:p:w@[fe80::1]:2222/srv");
    const std::optional<HostInput> here = HostInput::parse(typed);
    ASSERT_TRUE(here);
    QList<QFuture<std::optional<HostInput>>> futures;
    for (int i = 0; i < 8; ++i)
        futures.append(QtConcurrent::run([typed] {
            std::optional<HostInput> last;
            for (int round = 0; round < 500; ++round)
                last = HostInput::parse(typed);
            return last;
        }));
    for (QFuture<std::optional<HostInput>> &future : futures)
        EXPECT_EQ(future.result(), here);
}

} // namespace
} // namespace wf
