#pragma once

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QUrl>

#include "world/market_world.h"

namespace shopharvest::test {

// A GET of the address as the sample marketplace receives it through its proxy.
inline market::TMarketRequest WorldRequest(const QString& address)
{
    const QUrl url(address);
    market::TMarketRequest request;
    request.method = "GET";
    request.url = address.toStdString();
    request.host = url.host().toStdString();
    const qsizetype pathStart = address.indexOf(u'/', address.indexOf(u"//") + 2);
    request.pathAndQuery = pathStart < 0 ? "/" : address.mid(pathStart).toStdString();
    return request;
}

// One answer of the generated world, decoded as a reader decodes it: UTF-8 or GBK, which
// the answer must announce and its bytes must be.
struct TWorldAnswer
{
    int status = 0;
    QString text;
    std::string contentType;
};

inline std::optional<TWorldAnswer> AnswerFromWorld(market::TMarketWorld& world,
                                                   const QString& address, bool utf8)
{
    const std::optional<market::TMarketAnswer> answer = world.Answer(WorldRequest(address));
    if (!answer)
        return std::nullopt;
    EXPECT_NE(answer->contentType.find(utf8 ? "charset=utf-8" : "charset=gbk"), std::string::npos)
        << address.toStdString();
    QStringDecoder decoder =
        utf8 ? QStringDecoder(QStringDecoder::Utf8) : QStringDecoder("GB18030");
    TWorldAnswer fetched{answer->status, decoder(QByteArray::fromStdString(answer->body)),
                         answer->contentType};
    EXPECT_FALSE(decoder.hasError()) << address.toStdString();
    return fetched;
}

} // namespace shopharvest::test
