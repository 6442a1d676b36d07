/*
 * Checks ParseJson against the nlohmann ordered_json parser and against its nesting bound. A text
 * either parses to the same value the library builds, or fails with a TJsonError kind whose
 * message names the document given as the second argument.
 */
#include "support/json_reader.h"

#include <optional>

#include <gtest/gtest.h>

#include "common/deep_json.h"
#include "test_support.h"

using namespace shopharvest;
using shopharvest::test::NestedJsonArrays;
using shopharvest::test::NestedJsonObjects;

namespace {

// The value is the one the library's own parser builds, members in document order.
TEST(JsonReaderTest, ReadsAsTheLibraryDoes)
{
    const QString text = u"{\"b\":1,\"a\":[\"店\",-2,3.5e2,18446744073709551615,true,false,null,"
                         u"{},[],{\"x\":{\"y\":[[1]]}}],\"b\":\"again\",\"\":\"\\u00e9\"}"_s;
    const TResult<nlohmann::ordered_json, TJsonError> json = ParseJson(text, u"文档");
    ASSERT_TRUE(json.Ok());
    EXPECT_EQ(json.Value(), nlohmann::ordered_json::parse(text.toStdString()));
    // ordered_json keeps document order, so "b" is the first member.
    EXPECT_EQ(json.Value().begin().key(), "b");
    EXPECT_EQ(json.Value()["a"][0].get<std::string>(), "店");
    EXPECT_EQ(ParseJson(u" 7 ", u"文档").Value(), 7);
}

// Exactly kJsonDepthLimit levels parse, and one more fails as TooDeep. A hundred thousand unclosed
// brackets also give TooDeep, not Invalid, so the depth error wins over the missing closers.
// Brackets inside a string are text and do not count toward depth.
TEST(JsonReaderTest, NestingIsBounded)
{
    struct TCase
    {
        const char* name;
        QString text;
        std::optional<TJsonError> error;
    };
    const TCase cases[] = {
        {"objects at the bound", NestedJsonObjects(kJsonDepthLimit), std::nullopt},
        {"arrays at the bound", NestedJsonArrays(kJsonDepthLimit), std::nullopt},
        {"objects past the bound", NestedJsonObjects(kJsonDepthLimit + 1), TJsonError::TooDeep},
        {"arrays past the bound", NestedJsonArrays(kJsonDepthLimit + 1), TJsonError::TooDeep},
        {"a hundred thousand objects", NestedJsonObjects(), TJsonError::TooDeep},
        {"a hundred thousand arrays", NestedJsonArrays(), TJsonError::TooDeep},
        {"deep but never closed", QString(100'000, u'['), TJsonError::TooDeep},
        {"brackets inside a string are text", u"[\""_s + QString(100'000, u'[') + u"\"]",
         std::nullopt},
        {"no JSON", u"{\"a\":}"_s, TJsonError::Invalid},
        {"nothing", QString(), TJsonError::Invalid},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TResult<nlohmann::ordered_json, TJsonError> json = ParseJson(c.text, u"宝贝详情数据");
        EXPECT_EQ(json.Ok() ? std::nullopt : std::optional(json.ErrorKind()), c.error);
    }
}

TEST(JsonReaderTest, ErrorsNameTheDocument)
{
    // The message puts the document name first and states the bound as a number. Invalid text gets
    // a separate message with the same name in front.
    EXPECT_EQ(ParseJson(NestedJsonObjects(), u"宝贝详情数据").ErrorText(),
              u"宝贝详情数据嵌套太深（超过 200 层），无法读取"_s);
    EXPECT_EQ(ParseJson(u"x", u"分页数据").ErrorText(), u"分页数据不是有效的 JSON，无法读取"_s);
}

} // namespace
