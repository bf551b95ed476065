/*
 * Pins what an AuthError shows to its users: the text for each kind, the numeric order of the
 * kinds, and equality that takes the payload into account.
 */
#include "account/AuthError.h"

#include <gtest/gtest.h>

namespace wf {
namespace {

using Kind = AuthError::Kind;

TEST(AuthErrorTest, EveryCaseSaysWhatWentWrongWithItsDetail)
{
    // The table's order is part of the test: the row at index n must hold the kind whose value is
    // n, so keychainFailed in the fourth row has to be 3 and noSession in the last has to be 8. A
    // kind inserted in the middle needs its row in the same place.
    const std::pair<AuthError, const char *> cases[] = {
        {AuthError::networkError(QStringLiteral("Connection refused")), "Couldn't reach Wrenfold: Connection refused"},
        {AuthError::unexpectedResponse(503), "Sign-in service returned status 503."},
        {AuthError::decodingFailed(QStringLiteral("missing \"user\"")), "Couldn't read the sign-in response: missing \"user\""},
        {AuthError::keychainFailed(-25308), "Couldn't save your sign-in in the keyring."},
        {AuthError::of(Kind::invalidCallbackURL), "The sign-in URL we received didn't match what Wrenfold expects."},
        {AuthError::of(Kind::missingCode), "The sign-in URL was missing the handoff code."},
        {AuthError::of(Kind::invalidCode), "Sign in failed, please try again."},
        {AuthError::of(Kind::refreshFailed), "Your session expired. Please sign in again."},
        {AuthError::of(Kind::noSession), "Not signed in."},
    };
    int order = 0;
    for (const auto &[error, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(int(error.kind), order++) << "the cases keep their order";
        EXPECT_EQ(error.errorDescription(), QString::fromUtf8(text));
    }
}

TEST(AuthErrorTest, ErrorsAreEqualByCaseAndPayload)
{
    EXPECT_EQ(AuthError::networkError(QStringLiteral("a")), AuthError::networkError(QStringLiteral("a")));
    EXPECT_NE(AuthError::networkError(QStringLiteral("a")), AuthError::networkError(QStringLiteral("b")));
    // The same text under a different kind must not compare equal.
    EXPECT_NE(AuthError::networkError(QStringLiteral("a")), AuthError::decodingFailed(QStringLiteral("a")));
    EXPECT_EQ(AuthError::unexpectedResponse(401), AuthError::unexpectedResponse(401));
    EXPECT_NE(AuthError::unexpectedResponse(401), AuthError::unexpectedResponse(500));
    EXPECT_EQ(AuthError::keychainFailed(-25308), AuthError::keychainFailed(-25308));
    // Leaving the code out is a different payload from giving one, even though the description
    // doesn't show the code.
    EXPECT_NE(AuthError::keychainFailed(-25308), AuthError::keychainFailed());
    EXPECT_EQ(AuthError::of(Kind::noSession), AuthError::of(Kind::noSession));
    EXPECT_NE(AuthError::of(Kind::noSession), AuthError::of(Kind::refreshFailed));
}

} // namespace
} // namespace wf
