// The network's floor for a job: asks the given addresses through the given proxy with the same
// number of requests at a time, keeping connections open, and does nothing with the answers.
// The job's wall time over this one's is what parsing, storing and writing cost on top of the
// fetching itself.
//
// Usage: fetch_floor PROXY_HOST PROXY_PORT WORKERS < addresses (one per line)
// Prints: "<answers> <wall seconds>".

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <curl/curl.h>

namespace {

size_t Discard(char*, size_t size, size_t count, void*)
{
    return size * count;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: fetch_floor PROXY_HOST PROXY_PORT WORKERS < addresses\n");
        return 2;
    }
    const std::string proxy = std::string(argv[1]) + ':' + argv[2];
    const int workers = std::max(1, std::atoi(argv[3]));
    std::vector<std::string> addresses;
    for (std::string line; std::getline(std::cin, line);) {
        if (!line.empty())
            addresses.push_back(line);
    }

    curl_global_init(CURL_GLOBAL_DEFAULT);
    // One thread per worker with its own handle, as the program's workers are; a handle keeps
    // its connection for its next address.
    std::atomic<std::size_t> next = 0;
    std::atomic<int> answers = 0;
    const auto began = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (int i = 0; i < workers; ++i) {
        threads.emplace_back([&] {
            CURL* handle = curl_easy_init();
            curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
            curl_easy_setopt(handle, CURLOPT_PROXY, proxy.c_str());
            curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, Discard);
            curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
            curl_easy_setopt(handle, CURLOPT_TIMEOUT, 60L); // a stuck answer ends the bench
            for (std::size_t at = next++; at < addresses.size(); at = next++) {
                curl_easy_setopt(handle, CURLOPT_URL, addresses[at].c_str());
                long status = 0;
                if (curl_easy_perform(handle) == CURLE_OK &&
                    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK &&
                    status > 0)
                    ++answers;
            }
            curl_easy_cleanup(handle);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    curl_global_cleanup();
    std::printf("%d %.3f\n", answers.load(), seconds);
    return 0;
}
