// packet_delay: a fixed one-way delay for the packets an iptables NFQUEUE rule hands it, for
// kernels built without the netem queueing discipline. Every packet of the queue is held for
// DELAY_MS and then let through unchanged, in the order it came; nothing is dropped on purpose.
// Prints "ready" once it holds the queue, so that the rule is added only then (a queue without
// a reader drops its packets). Ends on SIGTERM or SIGINT; counts on stderr what it could not hold.
//
// Usage: packet_delay QUEUE DELAY_MS
// Built and run by bench/tls_round_trip.sh (needs libnetfilter-queue-dev and root).

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>

#include <arpa/inet.h>
#include <linux/netfilter.h>
#include <poll.h>
#include <sys/socket.h>

#include <libnetfilter_queue/libnetfilter_queue.h>

namespace {

// A held packet: its queue id and the time it may go on.
struct THeldPacket
{
    uint32_t id = 0;
    int64_t dueNs = 0;
};

// Queue length and socket buffer far above what a benchmark puts in flight in one delay, so
// that no packet is lost to a full queue (a loss would show as a retransmission, not a delay).
constexpr uint32_t kQueuePackets = 200000;
constexpr int kSocketBytes = 64 * 1024 * 1024;

volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int)
{
    g_stop = 1;
}

int64_t NowNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// State of the one loop; handed to the queue's callback.
struct TDelayLine
{
    int64_t delayNs = 0;
    std::deque<THeldPacket> held;
};

int OnPacket(nfq_q_handle*, nfgenmsg*, nfq_data* data, void* context)
{
    auto* line = static_cast<TDelayLine*>(context);
    const nfqnl_msg_packet_hdr* header = nfq_get_msg_packet_hdr(data);
    if (header != nullptr)
        line->held.push_back({ntohl(header->packet_id), NowNs() + line->delayNs});
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "Usage: packet_delay QUEUE DELAY_MS\n");
        return 2;
    }
    const auto queue = uint16_t(std::atoi(argv[1]));
    TDelayLine line;
    line.delayNs = int64_t(std::atof(argv[2]) * 1e6);

    nfq_handle* handle = nfq_open();
    if (handle == nullptr) {
        std::fprintf(stderr, "packet_delay: cannot open the netfilter queue (root?)\n");
        return 1;
    }
    nfq_q_handle* queueHandle = nfq_create_queue(handle, queue, &OnPacket, &line);
    if (queueHandle == nullptr) {
        std::fprintf(stderr, "packet_delay: cannot take queue %u\n", unsigned(queue));
        return 1;
    }
    // Only the packet's id is needed; GSO packets stay whole instead of being cut up for us.
    nfq_set_mode(queueHandle, NFQNL_COPY_META, 0);
    nfq_set_queue_maxlen(queueHandle, kQueuePackets);
    nfq_set_queue_flags(queueHandle, NFQA_CFG_F_GSO, NFQA_CFG_F_GSO);
    nfnl_rcvbufsiz(nfq_nfnlh(handle), kSocketBytes);

    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);
    std::printf("ready\n");
    std::fflush(stdout);

    const int fd = nfq_fd(handle);
    static char buffer[256 * 1024];
    long long lostMessages = 0;
    while (!g_stop) {
        timespec wait{};
        timespec* waitFor = nullptr;
        if (!line.held.empty()) {
            const int64_t left = std::max<int64_t>(0, line.held.front().dueNs - NowNs());
            wait.tv_sec = left / 1000000000;
            wait.tv_nsec = left % 1000000000;
            waitFor = &wait;
        }
        pollfd readable{fd, POLLIN, 0};
        const int ready = ppoll(&readable, 1, waitFor, nullptr);
        if (ready < 0 && errno != EINTR)
            break;
        if (ready > 0) {
            for (;;) {
                const ssize_t got = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
                if (got < 0 && errno == ENOBUFS) {
                    ++lostMessages; // the kernel dropped packets it could not hand over
                    continue;
                }
                if (got <= 0)
                    break;
                nfq_handle_packet(handle, buffer, int(got));
            }
        }
        const int64_t now = NowNs();
        while (!line.held.empty() && line.held.front().dueNs <= now) {
            nfq_set_verdict(queueHandle, line.held.front().id, NF_ACCEPT, 0, nullptr);
            line.held.pop_front();
        }
    }
    for (const THeldPacket& packet : line.held)
        nfq_set_verdict(queueHandle, packet.id, NF_ACCEPT, 0, nullptr);
    if (lostMessages > 0)
        std::fprintf(stderr, "packet_delay: %lld queue overflows (packets lost)\n", lostMessages);
    nfq_destroy_queue(queueHandle);
    nfq_close(handle);
    return 0;
}
