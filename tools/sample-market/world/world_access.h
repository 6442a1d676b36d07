#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "world_model.h"

// The marketplace's access checks: the blocks that fall on lists and item pages after a number
// of requests, the login that opens sessions past the login blocks, and the check pages.
namespace shopharvest::market::world {

// The page a block answers in place of; the block's own page keeps its charset and type, so
// that a reader of the page gets the block's text.
struct TBlockedPage
{
    TBlockScope scope = TBlockScope::List;
    std::string url; // the address as asked: where the check or the login leads back to
    std::string host;
    int kind = 0; // the list's kind
    bool utf8 = false;
    std::string mime = "text/html";
};

// The blocks with their request counts and the login's sessions. Any worker thread may call
// any method; one lock guards everything.
class TAccessGate final
{
public:
    explicit TAccessGate(const std::vector<TBlockSetting>& blocks);
    TAccessGate(const TAccessGate&) = delete;
    TAccessGate& operator=(const TAccessGate&) = delete;

    // Counts one request of the scope and gives the block it meets: the first block of the
    // scope in force (its count passed, not lifted) that the request does not pass. A login
    // block passes a request whose Cookie header names a session's cookie2.
    std::optional<TBlockKind> Admit(TBlockScope scope, const std::string& cookie);
    // Lifts every block in force but the login ones; the access limits only withIpLimit. A
    // block not yet in force stays armed.
    void Solve(bool withIpLimit);

    struct TSession
    {
        std::string cookie2;
        std::string t;
    };
    TSession Open(const std::string& nick);
    // The nick of the session a cookie2 of the Cookie header names.
    std::optional<std::string> NickOf(const std::string& cookie) const;
    // Forgets the sessions the Cookie header names.
    void Close(const std::string& cookie);

private:
    struct TBlock
    {
        TBlockSetting setting;
        bool lifted = false;
    };
    std::optional<std::string> NickLocked(const std::string& cookie) const;
    long long& CountOf(TBlockScope scope);
    std::string RandomHex();

    mutable std::mutex m_mutex;
    std::vector<TBlock> m_blocks;
    long long m_listRequests = 0;
    long long m_itemRequests = 0;
    std::map<std::string, std::string> m_sessions; // cookie2 to nick
    std::mt19937_64 m_random;
};

// The answer a block gives in place of the page.
TMarketAnswer BlockAnswer(TBlockKind kind, const TBlockedPage& page);
// The login, account, logout and check pages; nothing for any other address.
std::optional<TMarketAnswer> AccessPageAnswer(TAccessGate& gate, const TRequestView& request);

} // namespace shopharvest::market::world
