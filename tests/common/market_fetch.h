#pragma once

// Requests to the sample marketplace on a plain socket, so that the headers are seen as sent
// (HTTP libraries decode a Location), and its login: for tests that check what the server
// answers and tests that log in as a user would elsewhere.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <QString>
#include <QStringDecoder>
#include <QUrl>

#include "support/host_tokens.h"

namespace shopharvest::test {

// An answer as the client gets it, its text decoded by the charset it names.
struct TSeen
{
    int status = 0;
    std::string location;
    QString text;
    std::vector<std::string> setCookies;
};

// One request through the marketplace as a proxy (the address as the request target), on a
// plain socket so that the headers are seen as sent (HTTP libraries decode a Location).
inline TSeen Fetch(int port, const std::string& address, const std::string& cookie = {},
                   const std::optional<std::string>& form = {})
{
    TSeen seen;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return seen;
    // Every wait of the exchange is bounded.
    const timeval bound{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(uint16_t(port));
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string request = (form ? "POST " : "GET ") + address +
                          " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    if (!cookie.empty())
        request += "Cookie: " + cookie + "\r\n";
    if (form)
        request += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                   std::to_string(form->size()) + "\r\n";
    request += "\r\n" + form.value_or("");
    std::string answer;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&server), sizeof server) == 0 &&
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size())) {
        char buffer[65536];
        ssize_t got = 0;
        while ((got = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
            answer.append(buffer, size_t(got));
    }
    ::close(fd);
    const size_t headEnd = answer.find("\r\n\r\n");
    if (answer.rfind("HTTP/1.1 ", 0) != 0 || headEnd == std::string::npos)
        return seen;
    seen.status = std::atoi(answer.c_str() + 9);
    std::string type;
    for (size_t line = answer.find("\r\n") + 2; line < headEnd;) {
        const size_t end = answer.find("\r\n", line);
        const std::string header = answer.substr(line, end - line);
        const size_t colon = header.find(": ");
        const std::string name = header.substr(0, colon);
        const std::string value = colon == std::string::npos ? "" : header.substr(colon + 2);
        if (name == "Location")
            seen.location = value;
        else if (name == "Set-Cookie")
            seen.setCookies.push_back(value);
        else if (name == "Content-Type")
            type = value;
        line = end + 2;
    }
    QStringDecoder decoder = type.find("charset=utf-8") != std::string::npos
                                 ? QStringDecoder(QStringDecoder::Utf8)
                                 : QStringDecoder("GB18030");
    seen.text = decoder(QByteArray::fromStdString(answer.substr(headEnd + 4)));
    return seen;
}

// The value a Set-Cookie header gives its cookie.
inline std::string CookieValue(const std::vector<std::string>& setCookies, const std::string& name)
{
    for (const std::string& header : setCookies) {
        if (header.rfind(name + "=", 0) == 0)
            return header.substr(name.size() + 1, header.find(';') - name.size() - 1);
    }
    return "<none>";
}

// A session of the sample login: the cookie2 it hands out.
inline std::string LogIn(int port, const std::string& user)
{
    const TSeen seen = Fetch(
        port,
        shopharvest::ExpandHosts(u"http://login.⟨market⟩.com/member/login.jhtml").toStdString(), {},
        "TPL_username=" + QUrl::toPercentEncoding(QString::fromStdString(user)).toStdString() +
            "&TPL_password=x");
    return CookieValue(seen.setCookies, "cookie2");
}

} // namespace shopharvest::test
