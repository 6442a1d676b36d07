// sample-market: a local stand-in for the marketplace, used as an HTTP proxy on loopback by
// the tests, demos and benchmarks. See usage below.

#include <csignal>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "market_server.h"
#include "world/market_world.h"

namespace {

// Printed for --help and after an unknown or incomplete option.
constexpr char kUsage[] =
    "Usage: sample-market [--port N] [--root DIR] [--script FILE] [--log FILE] [--seed N]\n"
    "                     [--fault LIST:PAGE:KIND]... [--expect] [--shops] [--latency-ms MS]\n"
    "                     [--ca-file FILE] [--bad-cert HOST:KIND]... [--close-connections]\n"
    "                     [--drop-after N] [--block SCOPE:N:KIND]...\n"
    "\n"
    "Serves marketplace addresses on 127.0.0.1 as an HTTP proxy: point the client's proxy at\n"
    "127.0.0.1:N and keep the real addresses. Prints \"listening on 127.0.0.1:N\" once ready.\n"
    "\"https://\" addresses are served too: a CONNECT host:port is answered like an\n"
    "intercepting HTTPS proxy, with a certificate for the host signed by a test authority\n"
    "made anew at every start (in memory only).\n"
    "\n"
    "  --port N       port to listen on; 0 (the default) takes any free port\n"
    "  --root DIR     files answered by host and path: DIR/<host>/<path>, first with\n"
    "                 \"?query\" appended to the file name, then without; \"/\" is index.html\n"
    "  --script FILE  scripted answers (JSON, below), tried before the files\n"
    "  --log FILE     append every request (method, url, cookie, referer, body) as one\n"
    "                 JSON line\n"
    "  --seed N       the generated world of shops and lists (the same seed, the same world);\n"
    "                 it answers after the script and before the files (default seed 1)\n"
    "  --fault L:P:K  page P of the world's list L answers with a fault: K is error (a 500),\n"
    "                 notlist (a page without a list) or short (fewer items than a full page);\n"
    "                 L props1, props2, props3 (property files), sale1 or sale2 (sale-property\n"
    "                 files) with K empty, limited, fatal, error_response or iplimit (a page\n"
    "                 saying access is limited): that service\n"
    "                 answers every category so\n"
    "  --latency-ms MS  every marketplace answer waits MS milliseconds first (benchmarks)\n"
    "  --ca-file FILE write the test authority's certificate (PEM) to FILE at start; a client\n"
    "                 that is to trust the \"https://\" answers adds it to its authorities\n"
    "  --bad-cert HOST:KIND  tunnels to HOST get a spoiled certificate: KIND wrong-name (signed\n"
    "                 by the authority for another name) or self-signed\n"
    "  --close-connections  one request per connection; connections are kept open otherwise\n"
    "  --drop-after N  a connection is cut without an answer when its request N+1 arrives\n"
    "  --block S:N:K  the first N requests of scope S (list: every list page of the world;\n"
    "                 item: the item pages) are answered, every later one is blocked with K\n"
    "                 (counted over all connections) until the block is lifted:\n"
    "                 login      302 to https://login.taobao.com/member/login.jhtml?redirectURL=\n"
    "                            <address> (Tmall lists: http://login.tmall.com/?redirectURL=);\n"
    "                            a request whose Cookie holds a cookie2 of the login passes\n"
    "                 check      lists: 302 to the check page (alisec.taobao.com/checkcodev3.php\n"
    "                            ?smApp=list&redirect_url=, for kind 24 and kind 10 lists\n"
    "                            sec.taobao.com/query.htm?...&smReturn=); items: a check-code\n"
    "                            form in the item page's place\n"
    "                 pagecheck  a page whose script moves to sec.taobao.com/query.htm?action=\n"
    "                            QueryAction&smReturn=<address>\n"
    "                 iplimit    a page saying 您的访问受到限制\n"
    "                 check and pagecheck are lifted by a check code sent to the check page\n"
    "                 (GET or POST, checkcode=...; it leads back by 302), all three by\n"
    "                 POST /__control/solve; a lifted block stays lifted\n"
    "  --expect       print the world's lists and the items a correct reader finds on every\n"
    "                 page, and per item what a reader finds on its item page and in the\n"
    "                 description and detail documents it names, with the properties a reader\n"
    "                 gets from the property file and from the open platform (JSON), then exit\n"
    "  --shops        print the world's shops (their addresses, pages and items), then exit\n"
    "\n"
    "Script: {\"routes\": [{\"url\": \"http://item.example.com/a.htm?id=1\", ...}, ...]}\n"
    "  url, prefix (bool: url is a prefix), method (only this method)\n"
    "  status, headers {name: value}, content_type, body (text; \\u0000 allowed),\n"
    "  body_hex (bytes as hex digits, for data that is not UTF-8),\n"
    "  body_file (relative to the script's folder), redirect (Location; status 302)\n"
    "  gzip (send the body gzip-compressed), announce_gzip (with Content-Encoding)\n"
    "  repeat (the body N times), delay_ms, no_answer, omit_length (no Content-Length),\n"
    "  declared_length (claimed Content-Length, then close),\n"
    "  close_after (bytes sent before the connection is closed),\n"
    "  stall_after + stall_ms (pause in the middle of the body)\n"
    "\n"
    "Control (direct requests to the server): GET /__control/requests (each with the number of\n"
    "the connection it came on),\n"
    "GET /__control/active[?at_least=K&wait_ms=T] (answers held now; waits up to T ms for K),\n"
    "POST /__control/routes (a script as body), POST /__control/clear,\n"
    "POST /__control/solve (lifts the blocks in force but the login ones).\n"
    "\n"
    "Login (always served, http and https): GET login.taobao.com/member/login.jhtml\n"
    "[?redirectURL=X] is a form (TPL_username, TPL_password, redirectURL); its POST with a\n"
    "user name sets the cookies _nk_ (the name, non-ASCII as \\uXXXX), cookie2 and t (Domain\n"
    ".taobao.com) and answers 302 to redirectURL (default http://i.taobao.com/my_taobao.htm).\n"
    "i.taobao.com/my_taobao.htm shows the name to a session's cookie2, else 302 to the login;\n"
    "login.taobao.com/member/logout.jhtml ends the session and expires the cookies.\n";

// The shop addresses of the world (shops, their categories and searches: kinds 1 to 6), each
// with its pages and items, for a person choosing one to try.
void PrintShops(const nlohmann::ordered_json& expected)
{
    // Reads the world's expected document. Only lists of kind 1 to 6 are printed, each with its
    // entry address, its page count and its items summed over page_items.
    std::cout << "Shops of the sample marketplace (seed " << expected["seed"] << "):\n";
    for (const auto& list : expected["lists"]) {
        const int kind = list["kind"].get<int>();
        if (kind < 1 || kind > 6)
            continue;
        size_t items = 0;
        for (const auto& page : list["page_items"])
            items += page["items"].size();
        std::cout << "  " << list["entry"].get<std::string>() << "  (" << list["pages"]
                  << " pages, " << items << " items)\n";
    }
}

} // namespace

int main(int argc, char** argv)
{
    using namespace shopharvest::market;
    // Port 0 binds any free port, seed 1 is the default world, and connections stay open unless
    // --close-connections is given.
    int port = 0;
    std::filesystem::path root;
    std::filesystem::path script;
    std::filesystem::path log;
    unsigned seed = 1;
    int latencyMs = 0;
    int dropAfter = 0;
    bool expect = false;
    bool shops = false;
    bool keepAlive = true;
    std::filesystem::path caFile;
    std::vector<std::pair<std::string, TCertificateFault>> badCertificates;
    std::vector<TFaultSetting> faults;
    std::vector<TBlockSetting> blocks;
    // The program name is skipped; options are read in order, and a repeated option overwrites an
    // earlier value except where it adds to a list.
    const std::vector<std::string> args(argv + 1, argv + argc);
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // An option that needs a value but comes last fails this test and falls to the final
        // branch, which prints the usage and exits with 2; for example "sample-market --port".
        const bool hasValue = i + 1 < args.size();
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (arg == "--port" && hasValue) {
            try {
                // std::stoi throws when the text does not begin with a number or is out of range;
                // both are reported as a usage error with exit code 2.
                port = std::stoi(args[++i]);
            } catch (const std::exception&) {
                std::cerr << "sample-market: --port needs a number\n";
                return 2;
            }
        } else if (arg == "--root" && hasValue) {
            root = args[++i];
        } else if (arg == "--script" && hasValue) {
            script = args[++i];
        } else if (arg == "--log" && hasValue) {
            log = args[++i];
        } else if (arg == "--seed" && hasValue) {
            try {
                seed = unsigned(std::stoul(args[++i]));
            } catch (const std::exception&) {
                std::cerr << "sample-market: --seed needs a number\n";
                return 2;
            }
        } else if (arg == "--fault" && hasValue) {
            TFaultSetting fault;
            std::string error;
            // The parser supplies the message. Exit code 2 marks a usage error, while 1 marks a
            // failure once the options are accepted.
            if (!ParseFaultSetting(args[++i], fault, error)) {
                std::cerr << "sample-market: " << error << '\n';
                return 2;
            }
            faults.push_back(fault);
        } else if (arg == "--block" && hasValue) {
            TBlockSetting block;
            std::string error;
            if (!ParseBlockSetting(args[++i], block, error)) {
                std::cerr << "sample-market: " << error << '\n';
                return 2;
            }
            blocks.push_back(block);
        } else if (arg == "--latency-ms" && hasValue) {
            try {
                latencyMs = std::stoi(args[++i]);
            } catch (const std::exception&) {
                std::cerr << "sample-market: --latency-ms needs a number\n";
                return 2;
            }
        } else if (arg == "--drop-after" && hasValue) {
            try {
                dropAfter = std::stoi(args[++i]);
            } catch (const std::exception&) {
                std::cerr << "sample-market: --drop-after needs a number\n";
                return 2;
            }
        } else if (arg == "--ca-file" && hasValue) {
            caFile = args[++i];
        } else if (arg == "--bad-cert" && hasValue) {
            std::string host;
            TCertificateFault fault = TCertificateFault::None;
            std::string error;
            if (!ParseCertificateFault(args[++i], host, fault, error)) {
                std::cerr << "sample-market: " << error << '\n';
                return 2;
            }
            // Every --bad-cert is collected here and applied only after the server and its
            // authority exist.
            badCertificates.emplace_back(host, fault);
        } else if (arg == "--close-connections") {
            keepAlive = false;
        } else if (arg == "--expect") {
            expect = true;
        } else if (arg == "--shops") {
            shops = true;
        } else {
            std::cerr << "sample-market: unknown or incomplete option '" << arg << "'\n" << kUsage;
            return 2;
        }
    }

    // The world is built before the two print modes because both only read it; --expect is checked
    // first when both are given, and both exit with 0 without serving.
    auto world = std::make_shared<TMarketWorld>(seed, faults, blocks);
    if (expect) {
        std::cout << world->Expected().dump(2) << '\n';
        return 0;
    }
    if (shops) {
        PrintShops(world->Expected());
        return 0;
    }
    // A client that goes away mid-answer must not end the server.
    std::signal(SIGPIPE, SIG_IGN);
    // The test authority is created with the server, so it can only be checked and given its
    // faults after this line.
    TMarketServer server(root, log);
    server.SetWorld(world);
    server.SetLatency(latencyMs);
    server.SetKeepAlive(keepAlive);
    server.SetDropAfter(dropAfter);
    if (!server.Authority().Valid()) {
        std::cerr << "sample-market: cannot make the test certificate authority (OpenSSL)\n";
        return 1;
    }
    // Certificate faults are set before Bind and Listen, so every tunnel served already sees them.
    for (const auto& [host, fault] : badCertificates)
        server.Authority().SetFault(host, fault);
    // The certificate is written before the "listening" line, so a client that waits for that line
    // finds the file complete. Checking the stream after close also catches errors raised when the
    // data is flushed.
    if (!caFile.empty()) {
        std::ofstream file(caFile, std::ios::binary | std::ios::trunc);
        file << server.Authority().CertificatePem();
        file.close();
        if (!file) {
            std::cerr << "sample-market: cannot write the authority's certificate to "
                      << caFile.string() << '\n';
            return 1;
        }
    }
    if (!script.empty()) {
        std::ifstream file(script, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(file)),
                               std::istreambuf_iterator<char>());
        std::vector<TRoute> routes;
        std::string error;
        // A file that cannot be opened leaves error empty and reports "cannot read the file".
        // body_file paths in the script resolve from the script's own folder.
        if (!file || !ParseScript(text, script.parent_path(), routes, error)) {
            std::cerr << "sample-market: " << script.string() << ": "
                      << (error.empty() ? "cannot read the file" : error) << '\n';
            return 1;
        }
        server.AddRoutes(std::move(routes));
    }
    // With port 0 this returns the port actually chosen, which the flushed "listening" line gives
    // to a waiting client.
    const int boundPort = server.Bind(port);
    if (boundPort < 0) {
        std::cerr << "sample-market: cannot listen on 127.0.0.1:" << port << '\n';
        return 1;
    }
    // Ended by a signal: nothing it holds needs an orderly close (the log is flushed per line).
    std::cout << "listening on 127.0.0.1:" << boundPort << std::endl;
    // Listen blocks while the server runs; its result sets the exit code.
    return server.Listen() ? 0 : 1;
}
