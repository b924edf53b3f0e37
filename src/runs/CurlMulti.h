#pragma once

#include <QObject>
#include <QTimer>

#include <curl/curl.h>

#include <functional>
#include <map>
#include <memory>

class QSocketNotifier;

namespace kestrum {

// Drives libcurl's multi-socket interface from the Qt event loop: each
// socket libcurl names is watched by a QSocketNotifier, libcurl's one
// timer is a one-shot QTimer. Nothing polls and no thread is started: while
// a transfer waits on a slow server the process sleeps in the event loop.
//
// A finished transfer's callback runs from the event loop (never from
// inside a libcurl callback), so it may start the next transfer at once.
class CurlMulti : public QObject {
  Q_OBJECT
public:
  using Finished = std::function<void(CURLcode)>;

  explicit CurlMulti(QObject *parent = nullptr);
  ~CurlMulti() override;

  // Starts the transfer set up on easy; finished is called once with its
  // result unless it is stopped first. False when libcurl refused it.
  bool start(CURL *easy, Finished finished);
  // Ends a running transfer without calling its callback.
  void stop(CURL *easy);
  bool running(CURL *easy) const { return transfers_.count(easy) > 0; }
  // Called by a transfer's callbacks when it read a reply or data.
  void noteActivity() { ++activity_; }
  // Closes every connection libcurl keeps (an FTP server is told QUIT).
  void closeConnections();

private:
  struct Watch;
  static int onSocket(CURL *easy, curl_socket_t socket, int what, void *self, void *);
  static int onTimer(CURLM *, long timeoutMs, void *self);
  void watch(curl_socket_t socket, int what);
  // nudged: woken by nudge_, which then waits twice as long next time.
  void act(curl_socket_t socket, int events, bool nudged = false);
  void collect();
  void create();
  bool watchesAnySocket() const;

  CURLM *multi_ = nullptr;
  QTimer timer_;
  // Wakes libcurl while a transfer runs and it watches no socket (below).
  QTimer nudge_;
  std::map<curl_socket_t, std::unique_ptr<Watch>> watches_;
  std::map<CURL *, Finished> transfers_;
  quint64 socketChanges_ = 0; // calls of the socket callback so far
  quint64 activity_ = 0;
};

} // namespace kestrum
