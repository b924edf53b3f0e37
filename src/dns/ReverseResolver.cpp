/*
 * Runs reverse look-ups for a list of addresses through one c-ares channel. It keeps at most the
 * in-flight limit queued and drives the channel with poll until every address has been passed to
 * done. Each query carries a heap-allocated Lookup that points at the shared Batch. finished
 * updates the Batch counters, and run's give-up test reads them before each refill. Giving up
 * returns at once, and destroying the channel cancels the remaining queries, whose callbacks then
 * only lower the pending count. Addresses that are neither IPv4 nor IPv6 text are reported empty
 * without a query.
 */
#include "dns/ReverseResolver.h"

#include <ares.h>
#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <netdb.h>
#include <poll.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <memory>

namespace kestrum::dns {

namespace {

struct LibraryInit {
  // c-ares is set up for each run and cleaned up only if that setup succeeded.
  int status = ares_library_init(ARES_LIB_INIT_ALL);
  ~LibraryInit() {
    if (status == ARES_SUCCESS)
      ares_library_cleanup();
  }
};

using Clock = std::chrono::steady_clock;

struct Batch {
  const ReverseResolver::Done *done = nullptr;
  size_t pending = 0;
  size_t replies = 0;                          // look-ups the name server answered (any answer)
  size_t unanswered = 0;                       // look-ups that got no answer at all
  size_t unansweredInRow = 0;                  // ... since the last answer
  Clock::time_point lastAnswer = Clock::now(); // or the start
};

struct Lookup {
  Batch *batch;
  size_t index;
};

bool answered(int status) {
  // Any status other than these four means the server replied, so ARES_ENOTFOUND counts as an
  // answer.
  return status != ARES_ETIMEOUT && status != ARES_ECONNREFUSED && status != ARES_EDESTRUCTION &&
         status != ARES_ECANCELLED;
}

// The PTR question for an address: "4.3.2.1.in-addr.arpa" or the 32
// nibbles of an IPv6 address under "ip6.arpa"; empty for anything else.
std::string reverseName(const std::string &address) {
  // raw has room for 16 bytes; an IPv4 address fills only the first 4. For IPv6, each byte from
  // the last one adds its low nibble before its high one, so "::1" starts with "1.0." and
  // continues with thirty "0." labels.
  std::array<unsigned char, 16> raw{};
  std::string name;
  if (inet_pton(AF_INET, address.c_str(), raw.data()) == 1) {
    for (int i = 3; i >= 0; --i)
      name += std::to_string(raw[i]) + '.';
    return name + "in-addr.arpa";
  }
  if (inet_pton(AF_INET6, address.c_str(), raw.data()) == 1) {
    static const char hex[] = "0123456789abcdef";
    for (int i = 15; i >= 0; --i) {
      name += hex[raw[i] & 0xf];
      name += '.';
      name += hex[raw[i] >> 4];
      name += '.';
    }
    return name + "ip6.arpa";
  }
  return {};
}

void finished(void *arg, int status, int /*timeouts*/, unsigned char *answer, int length) {
  // Taking ownership frees the Lookup allocated in run on every path, the early return included.
  std::unique_ptr<Lookup> lookup(static_cast<Lookup *>(arg));
  Batch &batch = *lookup->batch;
  --batch.pending;
  if (status == ARES_EDESTRUCTION)
    return;
  if (answered(status)) {
    ++batch.replies;
    batch.unansweredInRow = 0;
    batch.lastAnswer = Clock::now();
  } else {
    ++batch.unanswered;
    ++batch.unansweredInRow;
  }
  std::string name;
  hostent *host = nullptr;
  // The parser copies an address into the host entry; only the name is used.
  static const unsigned char anyAddress[4] = {};
  if (status == ARES_SUCCESS && ares_parse_ptr_reply(answer, length, anyAddress, sizeof anyAddress,
                                                     AF_INET, &host) == ARES_SUCCESS) {
    if (host->h_name)
      name = host->h_name;
    ares_free_hostent(host);
  }
  (*batch.done)(lookup->index, name);
}

} // namespace

bool ReverseResolver::run(const std::vector<std::string> &addresses, const Done &done,
                          const Tick &tick, int tickMs, QString &error) {
  LibraryInit init;
  if (init.status != ARES_SUCCESS) {
    error = QStringLiteral("c-ares: %1").arg(QString::fromUtf8(ares_strerror(init.status)));
    return false;
  }
  Batch batch; // outlives the channel, whose end still calls back
  batch.done = &done;
  ares_options options{};
  int mask = ARES_OPT_TIMEOUTMS | ARES_OPT_TRIES;
  options.timeout = options_.timeoutMs;
  options.tries = options_.tries;
  ares_channel channel = nullptr;
  int status = ares_init_options(&channel, &options, mask);
  if (status != ARES_SUCCESS) {
    error = QStringLiteral("cannot set up the resolver: %1")
                .arg(QString::fromUtf8(ares_strerror(status)));
    return false;
  }
  std::unique_ptr<std::remove_pointer_t<ares_channel>, void (*)(ares_channel)> owner(channel,
                                                                                     ares_destroy);
  if (!options_.server.isEmpty()) {
    status = ares_set_servers_ports_csv(channel, options_.server.toUtf8().constData());
    if (status != ARES_SUCCESS) {
      error = QStringLiteral("bad name server \"%1\": %2")
                  .arg(options_.server, QString::fromUtf8(ares_strerror(status)));
      return false;
    }
  }

  const size_t limit = static_cast<size_t>(std::max(1, options_.inFlight));
  // The server counts as unreachable when this many look-ups went
  // unanswered before any answer came.
  const size_t unreachableAfter = std::min(addresses.size(), std::max<size_t>(limit, 8));
  const auto silence = std::chrono::milliseconds(std::max(1, options_.silenceMs));
  const size_t unansweredInRow = static_cast<size_t>(std::max(1, options_.unansweredInRow));
  // Asking on would only write every remaining address as unresolved, and at
  // a few look-ups a second while each one waits out its time-out.
  const auto givenUp = [&] {
    const bool stopped =
        batch.unansweredInRow >= unansweredInRow || Clock::now() - batch.lastAnswer >= silence;
    const bool neverAnswered =
        batch.replies == 0 && unreachableAfter > 0 && batch.unanswered >= unreachableAfter;
    if (!stopped && !neverAnswered)
      return false;
    if (batch.replies > 0)
      error = QStringLiteral("the name servers stopped answering");
    else
      error = options_.server.isEmpty()
                  ? QStringLiteral("no name server answered")
                  : QStringLiteral("the name server %1 does not answer").arg(options_.server);
    return true;
  };
  size_t next = 0;
  while (next < addresses.size() || batch.pending > 0) {
    if (givenUp())
      return false; // owner's ares_destroy ends the rest with ARES_EDESTRUCTION
    // Refills up to limit pending queries. Addresses without a reverse name are reported on the
    // spot and take no slot.
    while (next < addresses.size() && batch.pending < limit) {
      const size_t index = next++;
      const std::string question = reverseName(addresses[index]);
      if (question.empty()) {
        done(index, {}); // nothing to ask; says nothing about the server
        continue;
      }
      ++batch.pending;
      ares_query(channel, question.c_str(), ns_c_in, ns_t_ptr, finished, new Lookup{&batch, index});
    }
    // Nothing pending here means every remaining address was reported without a query, so the loop
    // condition ends the run.
    if (batch.pending == 0)
      continue;

    ares_socket_t sockets[ARES_GETSOCK_MAXNUM];
    const int bits = ares_getsock(channel, sockets, ARES_GETSOCK_MAXNUM);
    std::array<pollfd, ARES_GETSOCK_MAXNUM> fds{};
    nfds_t count = 0;
    for (int i = 0; i < ARES_GETSOCK_MAXNUM; ++i) {
      const bool readable = ARES_GETSOCK_READABLE(bits, i);
      const bool writable = ARES_GETSOCK_WRITABLE(bits, i);
      if (!readable && !writable)
        continue;
      fds[count].fd = sockets[i];
      fds[count].events = static_cast<short>((readable ? POLLIN : 0) | (writable ? POLLOUT : 0));
      ++count;
    }
    timeval wait{tickMs / 1000, (tickMs % 1000) * 1000};
    timeval limitWait = wait;
    // ares_timeout caps the wait at tickMs, so tick runs at least that often; a tickMs of 250
    // becomes {0, 250000}. Microseconds are rounded up, so 1500 of them wait 2 ms.
    const timeval *left = ares_timeout(channel, &limitWait, &wait);
    const int waitMs = static_cast<int>(left->tv_sec * 1000 + (left->tv_usec + 999) / 1000);
    const int ready = poll(fds.data(), count, waitMs);
    if (ready <= 0) {
      // A poll time-out or failure still lets c-ares expire queries and send retries.
      ares_process_fd(channel, ARES_SOCKET_BAD, ARES_SOCKET_BAD); // time-outs
    } else {
      for (nfds_t i = 0; i < count; ++i) {
        const short got = fds[i].revents;
        // Errors and hang-ups are passed as readable, so c-ares sees the failed socket.
        ares_process_fd(channel, (got & (POLLIN | POLLERR | POLLHUP)) ? fds[i].fd : ARES_SOCKET_BAD,
                        (got & POLLOUT) ? fds[i].fd : ARES_SOCKET_BAD);
      }
    }
    tick();
  }
  // Even with every address done, the run fails when the batch ended in a give-up state, for
  // example when the last unansweredInRow look-ups all went unanswered.
  return !givenUp();
}

} // namespace kestrum::dns
