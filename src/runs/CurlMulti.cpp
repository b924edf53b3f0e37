#include "CurlMulti.h"

#include <QSocketNotifier>

#include <mutex>

namespace kestrum {

namespace {
std::once_flag curlInitialised;
} // namespace

struct CurlMulti::Watch {
  std::unique_ptr<QSocketNotifier> read, write;
};

CurlMulti::CurlMulti(QObject *parent) : QObject(parent) {
  std::call_once(curlInitialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
  nudge_.setSingleShot(true);
  connect(&nudge_, &QTimer::timeout, this, [this] { act(CURL_SOCKET_TIMEOUT, 0, true); });
  create();
}

CurlMulti::~CurlMulti() {
  for (const auto &[easy, finished] : transfers_)
    curl_multi_remove_handle(multi_, easy);
  transfers_.clear();
  curl_multi_cleanup(multi_);
}

void CurlMulti::create() {
  multi_ = curl_multi_init();
  curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &CurlMulti::onSocket);
  curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
  curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &CurlMulti::onTimer);
  curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
}

bool CurlMulti::start(CURL *easy, Finished finished) {
  if (running(easy))
    return false;
  transfers_[easy] = std::move(finished);
  if (curl_multi_add_handle(multi_, easy) != CURLM_OK) {
    transfers_.erase(easy);
    return false;
  }
  return true; // libcurl asks for a timer at once; the transfer begins there
}

void CurlMulti::stop(CURL *easy) {
  if (transfers_.erase(easy) > 0)
    curl_multi_remove_handle(multi_, easy);
}

void CurlMulti::closeConnections() {
  for (const auto &[easy, finished] : transfers_)
    curl_multi_remove_handle(multi_, easy);
  transfers_.clear();
  curl_multi_cleanup(multi_); // says QUIT on a live FTP connection
  watches_.clear();
  timer_.stop();
  nudge_.stop();
  create();
}

int CurlMulti::onSocket(CURL *, curl_socket_t socket, int what, void *self, void *) {
  static_cast<CurlMulti *>(self)->watch(socket, what);
  return 0;
}

int CurlMulti::onTimer(CURLM *, long timeoutMs, void *self) {
  auto *multi = static_cast<CurlMulti *>(self);
  if (timeoutMs < 0)
    multi->timer_.stop();
  else
    multi->timer_.start(int(qMin<long>(timeoutMs, 24L * 3600 * 1000)));
  return 0;
}

void CurlMulti::watch(curl_socket_t socket, int what) {
  ++socketChanges_;
  if (what == CURL_POLL_REMOVE) {
    // The notifier may be the one whose signal is being handled: it is
    // switched off now and deleted once the event loop is back.
    if (auto found = watches_.find(socket); found != watches_.end()) {
      for (auto *notifier : {found->second->read.release(), found->second->write.release()})
        if (notifier) {
          notifier->setEnabled(false);
          notifier->deleteLater();
        }
      watches_.erase(found);
    }
    return;
  }
  auto &w = watches_[socket];
  if (!w)
    w = std::make_unique<Watch>();
  const bool wantRead = what == CURL_POLL_IN || what == CURL_POLL_INOUT;
  const bool wantWrite = what == CURL_POLL_OUT || what == CURL_POLL_INOUT;
  auto arm = [this, socket](std::unique_ptr<QSocketNotifier> &notifier, QSocketNotifier::Type type,
                            bool wanted, int event) {
    if (!notifier && wanted) {
      notifier = std::make_unique<QSocketNotifier>(socket, type);
      connect(notifier.get(), &QSocketNotifier::activated, this,
              [this, socket, event] { act(socket, event); });
    }
    if (notifier)
      notifier->setEnabled(wanted);
  };
  arm(w->read, QSocketNotifier::Read, wantRead, CURL_CSELECT_IN);
  arm(w->write, QSocketNotifier::Write, wantWrite, CURL_CSELECT_OUT);
}

void CurlMulti::act(curl_socket_t socket, int events, bool nudged) {
  int running = 0;
  curl_multi_socket_action(multi_, socket, events, &running);
  // libcurl 7.88 may read an FTP passive-mode reply and leave the data
  // connection unopened without asking for a timer or a socket: it opens it
  // on its next pass. So an event is followed by passes over the transfers
  // for as long as the last one moved anything (a reply or data read, a
  // socket to watch). Nothing runs while nothing arrives: an idle wait
  // stays idle.
  for (int pass = 0; running > 0 && pass < 8; ++pass) {
    const quint64 before = socketChanges_ + activity_;
    curl_multi_perform(multi_, &running);
    if (pass > 0 && before == socketChanges_ + activity_)
      break;
  }
  collect();
  // libcurl 7.88 sends a command said before RETR (REST, for a GET from an
  // offset) and then watches no socket until its data connection's
  // happy-eyeballs timer ends, 200 ms later, however soon the reply is
  // there. While a transfer runs and no socket is watched, libcurl is woken
  // after 1, 2, 4 ... 128 ms, then left to its own timer: at most eight
  // wake-ups for such a wait, none while it watches a socket.
  if (running > 0 && !watchesAnySocket()) {
    const int delay = nudged ? nudge_.interval() * 2 : 1;
    if (delay <= 128)
      nudge_.start(delay);
  } else {
    nudge_.stop();
  }
}

bool CurlMulti::watchesAnySocket() const {
  for (const auto &[socket, w] : watches_)
    if ((w->read && w->read->isEnabled()) || (w->write && w->write->isEnabled()))
      return true;
  return false;
}

void CurlMulti::collect() {
  int left = 0;
  while (CURLMsg *message = curl_multi_info_read(multi_, &left)) {
    if (message->msg != CURLMSG_DONE)
      continue;
    CURL *easy = message->easy_handle;
    const CURLcode result = message->data.result;
    auto found = transfers_.find(easy);
    if (found == transfers_.end())
      continue;
    Finished finished = std::move(found->second);
    transfers_.erase(found);
    curl_multi_remove_handle(multi_, easy);
    if (finished)
      finished(result);
  }
}

} // namespace kestrum
