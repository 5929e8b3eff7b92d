#include "ServiceMode.h"

#include <fcntl.h>
#include <systemd/sd-daemon.h>
#include <unistd.h>

#include <QDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "db/Database.h"

namespace vosk::service {

namespace {

bool active = false;

// The write end is used inside the signal handler: only async-signal-safe calls there.
int signalPipe[2] = {-1, -1};
volatile std::sig_atomic_t signalPending = 0;

void NoteSignal(int signalNumber) {
  signalPending = 1;
  const int saved = errno;
  const unsigned char number = static_cast<unsigned char>(signalNumber);
  if (signalPipe[1] >= 0) [[maybe_unused]]
    auto written = write(signalPipe[1], &number, 1);
  errno = saved;
}

std::int64_t MonotonicUs() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// Read once: the manager sets the interval in the environment at the start.
std::uint64_t WatchdogUs() {
  static const std::uint64_t interval = [] {
    std::uint64_t us = 0;
    return sd_watchdog_enabled(0, &us) > 0 ? us : std::uint64_t{0};
  }();
  return interval;
}

std::atomic<std::int64_t> lastKeepAliveUs{0};

QString EnvironmentFolder(const char* name, const QString& fallback) {
  // The manager may name several folders, separated by colons: the first is the service's own.
  const QString value = qEnvironmentVariable(name);
  const QString first = value.section(QLatin1Char(':'), 0, 0);
  return first.isEmpty() ? fallback : first;
}

}  // namespace

bool Prepare(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], kServiceSwitch) == 0) active = true;
  if (active) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Statements may run for minutes without the event loop turning: each one says the
    // program still works.
    platform::Database::SetStatementObserver(&KeepAlive);
  }
  return active;
}

bool Active() {
  return active;
}

void Say(Priority priority, const QString& text) {
  const QByteArray prefix = "<" + QByteArray::number(static_cast<int>(priority)) + ">";
  QByteArray out;
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    QString clean = line;
    if (clean.endsWith(QLatin1Char('\r'))) clean.chop(1);
    out += prefix + clean.toUtf8() + '\n';
  }
  std::fwrite(out.constData(), 1, static_cast<std::size_t>(out.size()), stderr);
  std::fflush(stderr);
}

void SayQtMessages() {
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
    switch (type) {
      case QtDebugMsg:
        Say(Priority::kDebug, message);
        return;
      case QtInfoMsg:
        Say(Priority::kInfo, message);
        return;
      case QtWarningMsg:
        Say(Priority::kWarning, message);
        return;
      case QtCriticalMsg:
      case QtFatalMsg:
        Say(Priority::kError, message);
        return;
    }
  });
}

void SayLogLine(Priority priority, const QString& text) {
  if (active) {
    Say(priority, text);
    return;
  }
  const QByteArray out = text.toUtf8() + '\n';
  std::fwrite(out.constData(), 1, static_cast<std::size_t>(out.size()), stderr);
  std::fflush(stderr);
}

void Notify(const QString& state) {
  sd_notify(0, state.toUtf8().constData());
}

void KeepAlive() {
  const std::uint64_t interval = WatchdogUs();
  if (interval == 0) return;
  const std::int64_t now = MonotonicUs();
  std::int64_t last = lastKeepAliveUs.load();
  if (last != 0 && now - last < static_cast<std::int64_t>(interval / 4)) return;
  lastKeepAliveUs.store(now);
  sd_notify(0, "WATCHDOG=1");
}

int WatchdogIntervalMs() {
  return static_cast<int>(WatchdogUs() / 1000);
}

int KeepAliveSliceMs() {
  const int watchdogMs = WatchdogIntervalMs();
  return watchdogMs > 0 ? std::clamp(watchdogMs / 4, 1, 1000) : 1000;
}

QString StateFolder(const QString& fallback) {
  return EnvironmentFolder("STATE_DIRECTORY", fallback);
}

QString ConfigurationFolder(const QString& fallback) {
  return EnvironmentFolder("CONFIGURATION_DIRECTORY", fallback);
}

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
  if (signalPipe[0] < 0 && pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    signalPipe[0] = signalPipe[1] = -1;
    return;
  }
  notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] {
    unsigned char number = 0;
    int last = 0;
    while (read(signalPipe[0], &number, 1) == 1) last = number;
    if (last != 0) emit Requested(last);
  });
  struct sigaction action {};
  action.sa_handler = NoteSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) sigaction(signalNumber, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
  // Back to the default: a signal after the loop has gone ends the program at once.
  for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) std::signal(signalNumber, SIG_DFL);
}

bool TerminationSignals::Pending() {
  return signalPending != 0;
}

ServiceHeartbeat::ServiceHeartbeat(std::function<QString()> status, PriorityOf priorityOf,
                                   QObject* parent)
    : QObject(parent), status_(std::move(status)), priorityOf_(std::move(priorityOf)) {
  const int watchdogMs = WatchdogIntervalMs();
  timer_.setInterval(watchdogMs > 0 ? std::clamp(watchdogMs / 2, 1, 1000) : 1000);
  connect(&timer_, &QTimer::timeout, this, [this] {
    KeepAlive();
    Refresh();
  });
  timer_.start();
}

void ServiceHeartbeat::Refresh() {
  if (!status_) return;
  const QString text = status_();
  if (text.isEmpty() || text == said_) return;
  said_ = text;
  Say(priorityOf_ ? priorityOf_(text) : Priority::kInfo, text);
  Notify(QStringLiteral("STATUS=") + QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
}

}  // namespace vosk::service
