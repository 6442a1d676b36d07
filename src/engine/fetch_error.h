#pragma once

namespace shopharvest {

// Why a fetch failed, for the callers that branch on it (retries, access-block detection).
// The matching text for the user travels beside it; nobody reads meaning out of that text.
enum class TFetchError
{
    None,
    TimedOut,        // the kind's time-out passed before the answer was whole
    Stopped,         // THttpClient::Stop aborted the fetch or refused to start it
    Status,          // the last answer's status was 400 or above (but 401, 407, 501)
    Incomplete,      // fewer bytes than declared, a cut connection, or a damaged gzip stream
    TooLarge,        // the body, or the body once inflated, passed its memory bound
    RedirectRefused, // a redirect to a scheme other than http(s), or one hop too many
    HostRefused,     // the request's host rule refused a hop; the text is that hop's address
    Network,         // the transfer itself failed: name lookup, refused connection, reset
    Certificate,     // the host's certificate is not trusted or names another host
    File,            // a local step failed: re-encoding the JPEG or writing the file
};

} // namespace shopharvest
