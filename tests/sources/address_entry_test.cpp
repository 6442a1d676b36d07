/*
 * Checks how typed addresses become jobs. ReadAddressEntry trims and normalizes one address,
 * classifies it, and attaches refusal text where no list job can start. PutAddressesFirst keeps
 * the address history newest first, with no case-insensitive duplicates. ReadItemBatch turns a box
 * of item lines into addresses or one error. ExpandHosts fills in the host tokens before anything
 * is read.
 */
#include "sources/address_entry.h"

#include <gtest/gtest.h>

#include "support/host_tokens.h"
#include "test_support.h"

using namespace shopharvest;

namespace {

TEST(AddressEntryTest, RefusesWhatStartsNoJob)
{
    const TAddressEntry empty = ReadAddressEntry(u"   ");
    EXPECT_EQ(empty.kind, AddressKind::kUnrecognised);
    EXPECT_TRUE(empty.refusal.startsWith(u"请输入正确的淘宝地址"_s));

    // A marketplace page that cannot be read is refused with text ending in a question about
    // seeing the supported formats.
    const TAddressEntry market = ReadAddressEntry(ExpandHosts(u"www.⟨market⟩.com/market/x.php"));
    EXPECT_EQ(market.kind, AddressKind::kUnreadableMarket);
    EXPECT_TRUE(market.refusal.startsWith(u"目前淘宝市场部分网址使用了新技术，软件无法下载，"_s));
    EXPECT_TRUE(market.refusal.endsWith(u"是否查看软件支持下载的网址格式？"_s));
    EXPECT_FALSE(market.StartsListJob());

    const TAddressEntry shop = ReadAddressEntry(ExpandHosts(u" abc.⟨market⟩.com "));
    EXPECT_EQ(shop.address, ExpandHosts(u"http://abc.⟨market⟩.com"));
    EXPECT_EQ(shop.kind, AddressKind::kShop);
    EXPECT_TRUE(shop.refusal.isEmpty());
    EXPECT_EQ(ListStartLogText(shop.kind),
              u"正在读取“普通店铺地址”页面，提取宝贝列表，请稍候..."_s);
}

TEST(AddressEntryTest, HistoryNewestFirstWithoutDuplicates)
{
    QStringList history{u"http://a"_s, u"http://b"_s};
    EXPECT_TRUE(PutAddressesFirst(history, {u"http://c"_s}));
    EXPECT_EQ(history, (QStringList{u"http://c"_s, u"http://a"_s, u"http://b"_s}));
    EXPECT_TRUE(PutAddressesFirst(history, {u"HTTP://B"_s})); // moved, whatever its letter case
    EXPECT_EQ(history, (QStringList{u"http://b"_s, u"http://c"_s, u"http://a"_s}));
    // b is already on top and the second spelling matches it, so nothing changes and false comes
    // back.
    EXPECT_FALSE(PutAddressesFirst(history, {u"http://b"_s, u"HTTP://b"_s}));
    EXPECT_EQ(history.size(), 3);

    // A batch is the same as its addresses one after another: the last on top, each once,
    // an entry of the history keeping its spelling, a new one its first.
    const struct
    {
        QStringList history;
        QStringList batch;
        QStringList expected;
        bool changed;
    } cases[] = {
        {{}, {u"x"_s, u"y"_s, u"X"_s}, {u"x"_s, u"y"_s}, true},
        {{u"a"_s, u"B"_s, u"c"_s, u"b"_s},
         {u"b"_s, u"d"_s, u"A"_s},
         {u"a"_s, u"d"_s, u"B"_s, u"c"_s, u"b"_s},
         true},
        {{u"a"_s, u"b"_s}, {u"b"_s, u"a"_s}, {u"a"_s, u"b"_s}, true},
        {{u"a"_s}, {}, {u"a"_s}, false},
    };
    // In the second case, b moves B, the first match, to the top and leaves the later b where it
    // is. d then goes in as new, and A lifts a. The third case returns true although the final
    // list equals the start.
    for (const auto& c : cases) {
        QStringList list = c.history;
        EXPECT_EQ(PutAddressesFirst(list, c.batch), c.changed) << c.batch.join(u' ').toStdString();
        EXPECT_EQ(list, c.expected) << list.join(u' ').toStdString();
    }
}

TEST(AddressEntryTest, ItemBatch)
{
    const QString item1 = ExpandHosts(u"http://item.⟨market⟩.com/item.htm?id=1");
    const QString item2 = ExpandHosts(u"//detail.⟨mall⟩.com/item.htm?id=2");

    const TItemBatch good = ReadItemBatch(QString(item1 + u"\r\n\r\n  \r\n" + item2 + u"\r\n"));
    ASSERT_TRUE(good.IsValid()) << good.error.toStdString();
    // Blank and space-only lines are skipped, and the //-relative address gains http:.
    EXPECT_EQ(good.addresses, (QStringList{item1, u"http:"_s + item2}));

    // The bottom-most bad line is reported with its index in the box.
    const TItemBatch bad =
        ReadItemBatch(QString(u"bad one\r\n"_s + item1 + u"\r\n\r\nhttp://x.example/2\r\n"));
    // Line numbers count blank lines and start at 0, so the x.example line is number 3. The
    // invalid first line is not the one reported, and no addresses come back.
    EXPECT_FALSE(bad.IsValid());
    EXPECT_TRUE(bad.addresses.isEmpty());
    EXPECT_TRUE(bad.error.endsWith(u"当前错误的行内容：http://x.example/2\r\n当前错误的行 号：3"_s))
        << bad.error.toStdString();

    const TItemBatch empty = ReadItemBatch(u"\r\n  \r\n");
    EXPECT_FALSE(empty.IsValid());
    EXPECT_TRUE(empty.error.endsWith(ExpandHosts(u"http://(XXXX.)item.⟨market⟩.com/...")));
}

} // namespace
