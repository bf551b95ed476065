// The connector's wire records: request lines as a JSON peer writes them, reply lines every
// JSON reader takes, and the framing of the socket.

#include "support/TestSupport.h"

#include "connector/CoworkRecords.h"
#include "connector/CoworkValue.h"

#include <QtCore/QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace wf;
using namespace wf::test;

namespace {

// Builds an object value from pairs written in place. The keys are read as UTF-8, and the values
// may be objects or arrays themselves, so nested records can be written as one expression.
CoworkValue object(std::initializer_list<std::pair<const char *, CoworkValue>> members)
{
    CoworkValue::Object out;
    for (const auto &[key, value] : members)
        out.insert(QString::fromUtf8(key), value);
    return CoworkValue(std::move(out));
}

CoworkValue array(std::initializer_list<CoworkValue> elements) { return CoworkValue(CoworkValue::Array(elements)); }

/// The lines python3's json.dumps writes for `script`'s list of objects, one per line.
QList<QByteArray> pythonLines(const char *script)
{
    // The script text is pasted into Python source, so callers write Python literals, True and
    // None, and json.dumps turns them into true and null.
    const ProcessResult result = run(QStringLiteral("python3"),
                                     {QStringLiteral("-c"), QStringLiteral("import json\nfor o in %1:\n    print(json.dumps(o))").arg(QString::fromUtf8(script))});
    EXPECT_EQ(result.exitCode, 0) << result.err.constData();
    // Each print ends in a newline, so splitting leaves an empty last piece: two objects give
    // three pieces. The next line removes it, so the number of lines equals the number of objects.
    QList<QByteArray> lines = result.out.split('\n');
    lines.removeAll(QByteArray());
    return lines;
}

// Takes the request lines from Python's own JSON writer, so spacing, escapes and number forms are
// those of a real peer. The second object carries an unknown key, "extra", which must not stop it
// from decoding.
TEST(CoworkRecords, RequestsWrittenByAJsonPeerDecode)
{
    const QList<QByteArray> lines = pythonLines(
        R"([{"id": "A1", "tool": "move", "arguments": {"paths": ["/a/b", "~/c d"], "destination": "/x/y", "deep": {"n": [1, 2.5, -3e2, True, None]}}},
            {"id": "", "tool": "get_info", "arguments": {"path": "/Bilder/Zürich 東京 🎉.jpg"}, "extra": 7}])");
    // Must stop the test on failure, because at(0) and at(1) below need both lines to exist.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.at(0).contains("\"/a/b\"")) << "python writes \"/\" as it stands";

    const std::optional<CoworkRequest> first = CoworkRequest::decode(lines.at(0));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->id, QStringLiteral("A1"));
    EXPECT_EQ(first->tool, QStringLiteral("move"));
    EXPECT_EQ(CoworkValue(first->arguments),
              object({{"paths", array({"/a/b", "~/c d"})},
                      {"destination", "/x/y"},
                      {"deep", object({{"n", array({1, 2.5, -300.0, true, CoworkValue()})}})}}));

    const std::optional<CoworkRequest> second = CoworkRequest::decode(lines.at(1));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->id, QString()) << "an empty id is an id";
    EXPECT_EQ(second->arguments.value(QStringLiteral("path")).string(), QStringLiteral("/Bilder/Zürich 東京 🎉.jpg"))
        << "python escapes non-ASCII as \\u, surrogate pairs included";
}

// Writes three replies to a file and has Python and jq read them, so the output is judged by other
// JSON readers and not by the decoder of the same code base.
TEST(CoworkRecords, RepliesReadBackInEveryJsonReader)
{
    const QList<CoworkResponse> replies{
        CoworkResponse::success(QStringLiteral("5D3F2A4C-0000-4000-8000-00000000AB12"),
                                object({{"path", "/home/a/Zürich/東京.txt"}, {"count", 3}, {"items", array({object({{"is_directory", false}})})}})),
        CoworkResponse::success(QString(), CoworkValue()),
        CoworkResponse::failure(QStringLiteral("x"), QStringLiteral("Not on disk: a, b")),
    };
    TempTree tree;
    // The replies are joined with nothing between them, so each has to bring its own newline; the
    // count at the end of the test confirms three.
    QByteArray text;
    for (const CoworkResponse &reply : replies)
        text += reply.line();
    const QString file = tree.file(QStringLiteral("replies.jsonl"), text);

    // Each line parsed by python and written again with sorted keys: what any reader sees.
    const ProcessResult python = run(QStringLiteral("python3"),
                                     {QStringLiteral("-c"),
                                      QStringLiteral("import json,sys\nfor line in open(sys.argv[1], encoding='utf-8'):\n"
                                                     "    print(json.dumps(json.loads(line), sort_keys=True, ensure_ascii=False))"),
                                      file});
    ASSERT_EQ(python.exitCode, 0) << python.err.constData();
    // Python sorts the keys, so the order in which a reply writes them plays no part in this
    // comparison. This is why "error" comes before "id" here.
    EXPECT_EQ(QString::fromUtf8(python.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
              (QStringList{
                  QStringLiteral(R"({"id": "5D3F2A4C-0000-4000-8000-00000000AB12", "ok": true, "result": {"count": 3, "items": [{"is_directory": false}], "path": "/home/a/Zürich/東京.txt"}})"),
                  QStringLiteral(R"({"id": "", "ok": true, "result": null})"),
                  QStringLiteral(R"({"error": "Not on disk: a, b", "id": "x", "ok": false})"),
              }))
        << "a null result is kept; a success has no error and a failure no result";

    // With -e, jq exits with an error status if its last output is null or false, so exit code 0
    // also shows that the last id was found. An empty id still counts as a value.
    const ProcessResult jq = run(QStringLiteral("jq"), {QStringLiteral("-e"), QStringLiteral("-c"), QStringLiteral(".id"), file});
    EXPECT_EQ(jq.exitCode, 0) << jq.err.constData();
    EXPECT_EQ(jq.out, QByteArray("\"5D3F2A4C-0000-4000-8000-00000000AB12\"\n\"\"\n\"x\"\n"));
    EXPECT_EQ(text.count('\n'), 3) << "one line each, no indentation";
}

// A line either decodes completely or gives nothing; there is no partly filled request.
TEST(CoworkRecords, WhatIsAndIsNotARequest)
{
    struct Case {
        const char *name;
        QByteArray line;
        std::optional<CoworkRequest> expected;
    };
    // The rows change one thing at a time from a valid request. Arguments may be empty but must be
    // present and be an object. The number 1e400 is valid JSON text, yet it lies beyond the
    // largest double, about 1.8e308, and so rejects the whole line.
    const QList<Case> cases{
        {"empty arguments", R"({"id":"1","tool":"list_shelf","arguments":{}})", CoworkRequest{"1", "list_shelf", {}}},
        {"no arguments", R"({"id":"1","tool":"list_shelf"})", std::nullopt},
        {"arguments as an array", R"({"id":"1","tool":"list_shelf","arguments":[]})", std::nullopt},
        {"a number as id", R"({"id":1,"tool":"list_shelf","arguments":{}})", std::nullopt},
        {"null tool", R"({"id":"1","tool":null,"arguments":{}})", std::nullopt},
        {"not an object", R"(["1","list_shelf",{}])", std::nullopt},
        {"not JSON", "id=1", std::nullopt},
        {"cut short", R"({"id":"1","tool":"list_shelf","arguments":{)", std::nullopt},
        {"a number beyond a double", R"({"id":"1","tool":"t","arguments":{"n":1e400}})", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CoworkRequest::decode(c.line), c.expected);
    }
}

// Checks that the type written in the JSON survives decoding, so that 1, true and "true" stay
// three different values.
TEST(CoworkRecords, NumbersBooleansAndStringsNeverPassForEachOther)
{
    const std::optional<CoworkRequest> request =
        CoworkRequest::decode(R"({"id":"1","tool":"t","arguments":{"n":1,"b":true,"s":"true","f":1.0,"paths":["a",1,"b"],"one":"a"}})");
    ASSERT_TRUE(request);
    const CoworkArguments &a = request->arguments;
    EXPECT_EQ(a.value("n").which(), CoworkValue::Case::number);
    EXPECT_EQ(a.value("b").which(), CoworkValue::Case::boolean);
    EXPECT_EQ(a.value("s").which(), CoworkValue::Case::string);
    EXPECT_NE(a.value("n"), a.value("b"));
    EXPECT_NE(a.value("b"), a.value("s"));
    EXPECT_EQ(a.value("n"), a.value("f")) << "numbers compare as doubles";
    // strings() keeps only the strings of a list, in order, so ["a",1,"b"] gives a and b. A lone
    // string counts as a list of one, and a number gives an empty list.
    EXPECT_EQ(a.value("paths").strings(), (QStringList{"a", "b"}));
    EXPECT_EQ(a.value("one").strings(), QStringList{"a"});
    EXPECT_EQ(a.value("n").strings(), QStringList());
    EXPECT_EQ(CoworkValue(QStringList{"x", "y"}), array({"x", "y"}));
    EXPECT_EQ(object({{"a", 1}, {"b", 2}}), object({{"b", 2}, {"a", 1}})) << "key order carries no meaning";
    EXPECT_NE(array({1, 2}), array({2, 1}));
}

TEST(CoworkRecords, AResultThatCannotBeWrittenIsAnsweredAsAFailureUnderItsId)
{
    // JSON has no form for NaN or infinity, so a result holding either cannot be put on the wire.
    for (const double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        const CoworkResponse reply = CoworkResponse::success(QStringLiteral("r7"), object({{"sizes", array({1, bad})}}));
        // The bad number sits in an array inside an object, so the check has to go through nested
        // values and not only the top one.
        EXPECT_FALSE(reply.result->isWritable());
        // The failure keeps the id "r7", by which the peer can match it to its request. The
        // newline is a separate literal because a raw string would take \n as two characters.
        EXPECT_EQ(reply.line(), QByteArray(R"({"id":"r7","ok":false,"error":"Wrenfold could not write its answer."})"
                                           "\n"))
            << "never an empty line, which would make the peer send the request again";
    }
}

// Three scopes, each with a new reader: several lines in one read, one line over several reads,
// and the limit on bytes waiting for a newline.
TEST(CoworkRecords, TheFramingCutsLinesWhereverTheReadsEnd)
{
    {
        CoworkLineReader reader;
        EXPECT_EQ(reader.append("{\"a\":1}\n\n{\"b\":2}\n{\"c\""), (QList<QByteArray>{"{\"a\":1}", "{\"b\":2}"}))
            << "two lines in one read, the empty line between skipped";
        // The unfinished piece {"c" is four bytes long. It waits in the reader and is joined with
        // the next read.
        EXPECT_EQ(reader.pending(), 4);
        EXPECT_EQ(reader.append(":3}\n"), QList<QByteArray>{"{\"c\":3}"});
    }
    {
        const QByteArray line = R"({"id":"1","tool":"list_shelf","arguments":{}})";
        CoworkLineReader reader;
        QList<QByteArray> out;
        // Adding 1 keeps the number of pieces at five or fewer whatever the remainder of the
        // division. The line has 45 bytes, so the step is 10: four pieces of ten and one of five.
        const qsizetype step = line.size() / 5 + 1;
        for (qsizetype at = 0; at < line.size(); at += step)
            out += reader.append(line.mid(at, step));
        EXPECT_TRUE(out.isEmpty());
        out += reader.append("\n");
        EXPECT_EQ(out, QList<QByteArray>{line}) << "one line over five reads and a sixth";
    }
    {
        CoworkLineReader reader;
        reader.append(QByteArray(CoworkLineReader::kMaxPending, 'x'));
        EXPECT_FALSE(reader.overflowed()) << "1,048,576 bytes may wait";
        // The newline completes the waiting bytes as one line and empties the reader, so the next
        // full block starts again from zero.
        EXPECT_EQ(reader.append("\n").size(), 1);
        reader.append(QByteArray(CoworkLineReader::kMaxPending, 'x'));
        // This single byte goes past the limit. After that the reader stays overflowed: even the
        // newline and the whole line "{}" sent below yield nothing.
        reader.append("y");
        EXPECT_TRUE(reader.overflowed()) << "1,048,577 may not";
        EXPECT_TRUE(reader.append("\n{}\n").isEmpty()) << "nothing more is read";
    }
}

} // namespace
