/* Moves the wall clock of every program it is preloaded into by a fixed number of seconds
 * ($VOSK_CLOCK_SHIFT, may be negative), so that the test suite can run at any hour of any day
 * (scripts/test-at-hours). Only the wall clock moves: the monotonic clock, timers, sleeps and
 * file times stay real.
 *
 * Why not libfaketime: it reads the real time while it waits inside a wrapped call (poll,
 * epoll_wait), so a signal handler that looks at the clock then sees the real time. PostgreSQL's
 * statement time-outs do exactly that, and under libfaketime they fire at once or never. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <sys/time.h>
#include <time.h>

static long long shift_seconds(void) {
  static long long shift;
  static int read;
  if (!read) {
    const char* text = getenv("VOSK_CLOCK_SHIFT");
    shift = text ? strtoll(text, NULL, 10) : 0;
    read = 1;
  }
  return shift;
}

static int is_wall_clock(clockid_t id) {
  return id == CLOCK_REALTIME || id == CLOCK_REALTIME_COARSE;
}

int clock_gettime(clockid_t id, struct timespec* ts) {
  static int (*real)(clockid_t, struct timespec*);
  if (!real) real = (int (*)(clockid_t, struct timespec*))dlsym(RTLD_NEXT, "clock_gettime");
  int result = real(id, ts);
  if (result == 0 && is_wall_clock(id)) ts->tv_sec += shift_seconds();
  return result;
}

int gettimeofday(struct timeval* tv, void* tz) {
  static int (*real)(struct timeval*, void*);
  if (!real) real = (int (*)(struct timeval*, void*))dlsym(RTLD_NEXT, "gettimeofday");
  int result = real(tv, tz);
  if (result == 0) tv->tv_sec += shift_seconds();
  return result;
}

time_t time(time_t* out) {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  if (out) *out = ts.tv_sec;
  return ts.tv_sec;
}

int timespec_get(struct timespec* ts, int base) {
  if (base != TIME_UTC || clock_gettime(CLOCK_REALTIME, ts) != 0) return 0;
  return base;
}
