// Item properties from a category's property file: the file, the page's attribute lines and
// the matching of names and values to property ids, with the parent/child chain.
#include "items/property_file.h"

#include <gtest/gtest.h>

#include "items/item_record.h"
#include "common/deep_json.h"
#include "test_support.h"

using namespace shopharvest;
using F = TColumnField;

namespace {

// Brand (with a child property for one value), a material that takes several values, an
// item number typed freely, and the colour as a sale property.
const QString kFile =
    u"var props={\"item_prop\":["
    u"{\"pid\":20000,\"name\":\"品牌\",\"parent_pid\":0,\"child_template\":\"系列\","
    u"\"is_sale_prop\":false,\"is_enum_prop\":true,\"multi\":false},"
    u"{\"pid\":21000,\"name\":\"系列\",\"parent_pid\":20000,\"parent_vid\":30111,"
    u"\"child_template\":\"\",\"is_sale_prop\":false,\"is_enum_prop\":true,\"multi\":false},"
    u"{\"pid\":20021,\"name\":\"材质\",\"parent_pid\":0,\"child_template\":\"\","
    u"\"is_sale_prop\":false,\"is_enum_prop\":true,\"multi\":true},"
    u"{\"pid\":13021751,\"name\":\"货号\",\"parent_pid\":0,\"child_template\":\"\","
    u"\"is_sale_prop\":false,\"is_enum_prop\":false,\"multi\":false},"
    u"{\"pid\":1627207,\"name\":\"颜色分类\",\"parent_pid\":0,\"child_template\":\"\","
    u"\"is_sale_prop\":true,\"is_enum_prop\":true,\"multi\":false}]};\n"
    u"var propvalues={\"prop_value\":["
    u"{\"pid\":20000,\"vid\":30111,\"name\":\"Apple/苹果\",\"name_alias\":\"Apple\"},"
    u"{\"pid\":20000,\"vid\":30112,\"name\":\"Nokia\",\"name_alias\":\"\"},"
    u"{\"pid\":21000,\"vid\":40001,\"name\":\"iPhone 4\",\"name_alias\":\"\"},"
    u"{\"pid\":20021,\"vid\":1,\"name\":\"棉\",\"name_alias\":\"\"},"
    u"{\"pid\":20021,\"vid\":3,\"name\":\"其他\",\"name_alias\":\"\"},"
    u"{\"pid\":1627207,\"vid\":28320,\"name\":\"红色\",\"name_alias\":\"红色\"}]};"_s;

// Accepts the file only if it has both statements, then reads the properties and the values in
// file order. props[1] is the child series property, props[2] the material and props[3] the freely
// typed item number.
TEST(PropertyFileTest, ParsePropertyFile)
{
    ASSERT_TRUE(IsPropertyFileText(kFile));
    const TResult<TPropertyFile> file = ParsePropertyFile(kFile);
    ASSERT_TRUE(file.Ok());
    ASSERT_EQ(file.Value().props.size(), 5);
    // Parent ids come back as the file's numbers in text form. A top-level property has parent_pid
    // 0.
    EXPECT_EQ(file.Value().props[1].parentPid, u"20000"_s);
    EXPECT_EQ(file.Value().props[1].parentVid, u"30111"_s);
    // child_template is a single string in the file but is stored as a list. Here "系列" becomes a
    // one-element list.
    EXPECT_EQ(file.Value().props[0].childTemplate, QStringList{u"系列"_s});
    EXPECT_TRUE(file.Value().props[2].multi);
    EXPECT_FALSE(file.Value().props[3].isEnum);
    EXPECT_EQ(file.Value().values.size(), 6);

    // Statements with empty objects still parse, giving empty tables rather than an error.
    const TResult<TPropertyFile> none = ParsePropertyFile(u"var props={};var propvalues={};");
    ASSERT_TRUE(none.Ok());
    EXPECT_TRUE(none.Value().props.isEmpty());
    // A trailing comma inside an object is not JSON, so the whole file is refused.
    EXPECT_FALSE(ParsePropertyFile(u"{\"item_prop\":[{\"pid\":1,}]}").Ok());
    // A list nested a hundred thousand deep says so, without a crash.
    const TResult<TPropertyFile> deep =
        ParsePropertyFile(QString(u"{\"item_prop\":["_s + test::NestedJsonObjects() + u"]}"));
    // Nesting deeper than the 200-level limit makes the parse fail with a message naming the
    // property table, not the whole file.
    ASSERT_FALSE(deep.Ok());
    EXPECT_EQ(deep.ErrorText(), u"属性文件的属性表嵌套太深（超过 200 层），无法读取"_s);
    // The first table is shallow here, so the depth failure must come from the value table, and
    // the message names that table.
    const TResult<TPropertyFile> deepValues =
        ParsePropertyFile(QString(u"{\"item_prop\":[{\"pid\":1}]},{\"prop_value\":["_s +
                                  test::NestedJsonArrays() + u",{}]}"));
    ASSERT_FALSE(deepValues.Ok());
    EXPECT_EQ(deepValues.ErrorText(), u"属性文件的属性值表嵌套太深（超过 200 层），无法读取"_s);
    // A text with only the props statement is not recognised as a property file.
    EXPECT_FALSE(IsPropertyFileText(u"var props={};"));
}

// Each page layout gives one "name:value" line per attribute. Entities are decoded and an ASCII
// colon swallows the spaces and &nbsp; after it: "品牌:&nbsp;Apple" gives "品牌:Apple". The full-width
// colon of the older list is kept as written. Table rows join th and td with an ASCII colon.
TEST(PropertyFileTest, AttributeLines)
{
    struct TCase
    {
        const char* name;
        QString page;
        QStringList lines;
    };
    const TCase cases[] = {
        {"attribute list",
         u"<ul class=\"attributes-list\">\n<li title=\"Apple\">品牌:&nbsp;Apple</li>\n"
         u"<li>货号: A&amp;B&#45;1</li></ul>"_s,
         {u"品牌:Apple"_s, u"货号:A&B-1"_s}},
        {"older list", u"<ul id=\"J_AttrUL\"><li>材质：棉</li></ul>"_s, {u"材质：棉"_s}},
        {"Tmall table",
         u"<table id=\"J_Attrs\"><tbody><tr><th>品牌</th><td>&nbsp;Apple</td></tr>"
         u"<tr><th>型号</th><td>A1</td></tr></tbody></table>"_s,
         {u"品牌:Apple"_s, u"型号:A1"_s}},
        {"none", u"<html></html>"_s, {}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(AttributeLines(c.page), c.lines) << c.name;
}

// Matches the page's attribute lines against kFile and writes the property ids, the typed values,
// the sale-property values and the food fields into the record.
TEST(PropertyFileTest, PropertiesFromFile)
{
    const TPropertyFile file = ParsePropertyFile(kFile).Value();
    TItemRecord record;
    record.input.PageHtml =
        u"<ul class=\"attributes-list\">"
        u"<li>品牌:&nbsp;Apple</li>"      // a value with a child property
        u"<li>系列: iPhone 4S, 新款</li>" // the child, a value the file does not list
        u"<li>材质:&nbsp;棉 丝</li>"      // several values, one unknown
        u"<li>货号: AB-1</li>"            // typed freely
        u"<li>颜色分类: 红色</li>"        // a sale property the page lists: skipped
        u"<li>产品名称: 手机</li>"        // skipped
        u"<li>未知: y</li>"               // unknown to the file: skipped
        u"<li>保质期: 180天</li><li>厂名: 某厂</li>"
        u"</ul>"
        u"<ul data-property=\"颜色分类\"><li data-value=\"1627207:28320\"><a><span>红色</span></a>"
        u"</li><li data-value=\"1627207:28399\"><a><span>荧光&amp;绿</span></a></li></ul>"_s;
    // Mode 0 keeps the freely typed values. The dropped record below passes 1 and loses them.
    const QString cateProps = PropertiesFromFile(file, record, 0);
    // Apple matches vid 30111 through its name_alias. Values the file does not list get
    // 2147483647: the series "iPhone 4S, 新款", "丝" and the free item number. "棉" gets its vid 1.
    // Colour, product name and unknown names add nothing here.
    EXPECT_EQ(cateProps,
              u"20000:30111;21000:2147483647;20021:1;20021:2147483647;13021751:2147483647;"_s);
    // Only pids carrying typed text appear, and the child series pid 21000 does not. Its text is
    // folded into the brand's entry.
    EXPECT_EQ(record[F::inputPids], u"20000,20021,13021751"_s);
    // Entries are joined by ','. The brand entry holds the parent value, the child name and the
    // child value joined by ';'. The comma inside "iPhone 4S, 新款" becomes a space, giving two
    // spaces.
    EXPECT_EQ(record[F::inputValues], u"Apple;系列;iPhone 4S  新款,丝,AB-1"_s);
    // Every value in the colour list reaches propAlias with decoded names. The file lists vid
    // 28320, so it goes to PropValueText, while the unlisted 28399 goes to input_custom_cpv.
    EXPECT_EQ(record[F::propAlias], u"1627207:28320:红色;1627207:28399:荧光&绿;"_s);
    EXPECT_EQ(record[F::PropValueText], u"1627207:28320:红色;"_s);
    EXPECT_EQ(record[F::input_custom_cpv], u"1627207:28399:荧光&绿;"_s);
    // PropFileText receives the pid of the sale property the page lists.
    EXPECT_EQ(record.input.PropFileText, u"1627207"_s);
    // "180天" yields the number 180. The factory name fills both factory and supplier, and the four
    // date fields are written empty.
    EXPECT_EQ(record[F::foodparame],
              u"period:180;factory:某厂;supplier:某厂;product_date_start:;product_date_end:;"
              u"stock_date_start:;stock_date_end:"_s);

    TItemRecord dropped;
    dropped.input.PageHtml = record.input.PageHtml;
    // With mode 1 no pid or typed value survives, although the page is the same.
    PropertiesFromFile(file, dropped, 1);
    EXPECT_TRUE(dropped[F::inputPids].isEmpty());
    EXPECT_TRUE(dropped[F::inputValues].isEmpty());
}

} // namespace
