/*
 * Makes the command line's address help text and the message refusing an address a list job cannot
 * take.
 */
#include "cli/address_forms.h"

#include "sources/address_entry.h"
#include "support/host_tokens.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

QString AddressFormsText()
{
    // The bracketed host tokens are replaced by ExpandHosts before the text is returned.
    return ExpandHosts(
        u"Address forms:\n"
        u"  shop            http://SHOP.⟨market⟩.com/  http://SHOP.⟨mall⟩.com/\n"
        u"  shop category   http://SHOP.⟨market⟩.com/category-123.htm\n"
        u"  shop search     http://SHOP.⟨market⟩.com/search.htm?q=WORDS\n"
        u"  search results  http://s.⟨market⟩.com/search?q=WORDS\n"
        u"  category lists  http://list.⟨market⟩.com/...  http://list.⟨mall⟩.com/...\n"
        u"  single item     http://item.⟨market⟩.com/item.htm?id=123  "
        u"http://detail.⟨mall⟩.com/item.htm?id=123\n");
}

QString ListAddressRefusal(const QString& address)
{
    const TAddressEntry entry = ReadAddressEntry(address);
    // An empty string means the address is accepted.
    if (entry.refusal.isEmpty())
        return {};
    QString reason;
    // The unreadable-market reason wins; otherwise whitespace alone counts as empty.
    if (entry.kind == AddressKind::kUnreadableMarket)
        reason = u"is a marketplace page the program cannot read; open it in a browser and add "
                 u"its items with 'shopharvest-cli items add'"_s;
    else if (address.trimmed().isEmpty())
        reason = u"is empty"_s;
    else
        reason = u"is not a shop, list, search or item address"_s;
    // The window's words stand first; the question that follows them there has no answer here.
    const QString windowWords = entry.kind == AddressKind::kUnreadableMarket
                                    ? u"目前淘宝市场部分网址使用了新技术，软件无法下载。"_s
                                    : u"请输入正确的淘宝地址！"_s;
    // The message is the window's words, a line break, the quoted address with its reason, the
    // address forms and a hint about classify.
    return windowWords + u"\n'"_s + address + u"' "_s + reason + u".\n"_s + AddressFormsText() +
           u"'shopharvest-cli classify ADDRESS' tells the kind of an address without fetching "
           u"it.\n"_s;
}

} // namespace shopharvest
