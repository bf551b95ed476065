#pragma once

// Reading what the assistant's tools answer, in tests that run them through the dispatcher.

#include "connector/CoworkTools.h"

#include "support/TaskSupport.h"

#include <initializer_list>
#include <string>

namespace wf::test {

/// Runs one tool through the dispatcher to its end, as no connection in particular.
inline CoworkResult callTool(const QString &tool, CoworkArguments arguments = {})
{
    return finish(CoworkTools::dispatch(tool, std::move(arguments), CoworkCall{}));
}

/// The answer as compact JSON, or "failure: " and its text: readable in a failed expectation.
inline std::string text(const CoworkResult &result)
{
    if (!result)
        return "failure: " + result.error().message.toStdString();
    return result->toJsonText().value_or("(unwritable)").toStdString();
}

/// The failure's text; "(no failure)" for a success.
inline QString errorOf(const CoworkResult &result)
{
    return result ? QStringLiteral("(no failure)") : result.error().message;
}

/// A member of the answer's object; null when there is none.
inline CoworkValue member(const CoworkResult &result, const char *key)
{
    const CoworkValue *found = result ? result->member(QString::fromUtf8(key)) : nullptr;
    return found ? *found : CoworkValue();
}

inline CoworkValue list(std::initializer_list<CoworkValue> elements) { return CoworkValue(CoworkValue::Array(elements)); }

} // namespace wf::test
