/*
 * Holds the process-wide default settings in one function-local instance built with the Brazilian
 * defaults on first use; setting them copies over that instance, so references already handed out
 * see the new values.
 */
#include "rtl/FormatSettings.h"

#include <mutex>

namespace rtl {

FormatSettings FormatSettings::Invariant() {
  // Starts from the Brazilian defaults, so fields not set here, such as TimeSeparator and the time
  // formats, keep them.
  FormatSettings fs;
  fs.DecimalSeparator = '.';
  fs.ThousandSeparator = ',';
  fs.DateSeparator = '/';
  fs.ShortDateFormat = "mm/dd/yyyy";
  fs.LongDateFormat = "dddd, dd mmmmm yyyy";
  fs.ShortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  fs.LongMonthNames = {"January", "February", "March",     "April",   "May",      "June",
                       "July",    "August",   "September", "October", "November", "December"};
  fs.ShortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  fs.LongDayNames = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  fs.CurrencyString = "$";
  return fs;
}

namespace {
FormatSettings& Global() {
  static FormatSettings fs;
  return fs;
}
}  // namespace

const FormatSettings& DefaultFormatSettings() { return Global(); }
void SetDefaultFormatSettings(const FormatSettings& fs) { Global() = fs; }

}  // namespace rtl
