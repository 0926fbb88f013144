/*
 * Decides whether to repeat a request and how long to wait first. Grant checks the status and the
 * try count, then takes the wait from the WaitReader, the Retry-After header or the default. It
 * charges that wait to the shared budget under the mutex. A process-wide override lets SleepFor
 * return a shorter real wait while the budget is still charged the full one.
 */
#include "net/RetryPolicy.h"

#include <atomic>
#include <cctype>
#include <charconv>
#include <cstring>

#include "net/HttpResponse.h"
#include "rtl/Strings.h"

namespace net {

namespace {

// -1 means no override; SetSleepOverride otherwise stores 0 or more.
std::atomic<long long> sleepOverrideMs{-1};

int MonthIndex(std::string_view m) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int i = 0; i < 12; ++i)
    if (m == kMonths[i]) return i;
  return -1;
}

// "Sun, 06 Nov 1994 08:49:37 GMT"
std::optional<std::time_t> ParseHttpDate(std::string_view v) {
  const auto comma = v.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  v.remove_prefix(comma + 1);
  int day = 0, year = 0, h = 0, mi = 0, s = 0;
  char mon[4] = {};
  std::string text(v);
  // The weekday before the comma is skipped. %3s reads at most three characters into the four-byte
  // mon.
  if (std::sscanf(text.c_str(), " %2d %3s %4d %2d:%2d:%2d GMT", &day, mon, &year, &h, &mi, &s) != 6)
    return std::nullopt;
  const int month = MonthIndex(mon);
  // A second of 60 is accepted, and years before 1970 are refused.
  if (month < 0 || day < 1 || day > 31 || h > 23 || mi > 59 || s > 60 || year < 1970)
    return std::nullopt;
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month;
  tm.tm_mday = day;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  // timegm reads the fields as UTC, matching the date's GMT.
  return timegm(&tm);
}

}  // namespace

bool IsRetryableStatus(int status) {
  return status == 429 || status == 503;
}

std::optional<std::chrono::milliseconds> ParseRetryAfter(std::string_view value, std::time_t now) {
  const std::string v = rtl::Trim(std::string(value));
  if (v.empty()) return std::nullopt;
  // Only a leading digit selects delta-seconds; "-5" and "soon" go to the date parser, which
  // refuses them for lack of a comma.
  if (std::isdigit(static_cast<unsigned char>(v[0]))) {
    long long seconds = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), seconds);
    // from_chars must consume the whole text, so "12abc" and "1.5" are refused rather than read as
    // 12 or 1.
    if (ec != std::errc() || end != v.data() + v.size()) return std::nullopt;
    if (seconds > 24 * 3600) seconds = 24 * 3600;  // any larger is as good as never
    return std::chrono::seconds(seconds);
  }
  const auto when = ParseHttpDate(v);
  if (!when) return std::nullopt;
  return std::chrono::seconds(*when > now ? *when - now : 0);
}

RetryBudget::RetryBudget(Milliseconds total, int maxTries, Milliseconds defaultWait)
    : remaining_(total), maxTries_(maxTries), defaultWait_(defaultWait) {}

std::optional<RetryBudget::Milliseconds> RetryBudget::Grant(const HttpResponse& response,
                                                            int attempt) {
  WaitReader reader;
  int maxTries = 0;
  {
    std::lock_guard lock(mutex_);
    // The reader and maxTries are copied under the lock and the reader is called without it, so a
    // slow reader does not hold up other threads' grants.
    reader = reader_;
    maxTries = maxTries_;
  }
  // attempt counts from 1: with maxTries 3, tries 1 to 3 are granted and the fourth is refused,
  // four requests in all.
  if (!IsRetryableStatus(response.StatusCode()) || attempt > maxTries) return std::nullopt;
  Milliseconds wait = defaultWait_;
  const auto announced = reader ? reader(response) : std::nullopt;
  if (announced) {
    wait = *announced;
  } else if (response.HasHeader("Retry-After")) {
    const auto asked = ParseRetryAfter(response.Header("Retry-After"), std::time(nullptr));
    if (asked) wait = *asked;
  }
  std::lock_guard lock(mutex_);
  // A wait larger than what is left is refused whole and not charged; the budget shrinks only by
  // granted waits.
  if (wait > remaining_) return std::nullopt;
  remaining_ -= wait;
  return wait;
}

void RetryBudget::SetWaitReader(WaitReader reader, int maxTries) {
  std::lock_guard lock(mutex_);
  reader_ = std::move(reader);
  maxTries_ = maxTries;
}

RetryBudget::Milliseconds RetryBudget::Remaining() const {
  std::lock_guard lock(mutex_);
  return remaining_;
}

void RetryBudget::SetSleepOverride(std::optional<Milliseconds> wait) {
  sleepOverrideMs.store(wait ? std::max<long long>(0, wait->count()) : -1);
}

RetryBudget::Milliseconds RetryBudget::SleepFor(Milliseconds wanted) {
  const long long o = sleepOverrideMs.load();
  return o >= 0 ? Milliseconds(o) : wanted;
}

}  // namespace net
