#pragma once
// The delivery date of an imported order: a number of days after its emission date,
// landing on a working day.
#include <functional>

#include "rtl/DateTime.h"

namespace flexy {

// Days are counted from `data`; while fewer than five remain, a weekend day does not
// count. The date reached then moves on past Saturdays, Sundays and every day that
// `naoUtil` marks as not a working day.
rtl::TDateTime ProximoDiaUtil(int dias, rtl::TDateTime data,
                              const std::function<bool(rtl::TDateTime)>& naoUtil);

}  // namespace flexy
