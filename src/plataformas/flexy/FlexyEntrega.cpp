/*
 * Moves a date forward by a number of days onto a working day, with weekends judged by DayOfWeek
 * numbering (Sunday 1, Saturday 7) and other days off supplied by naoUtil.
 */
#include "plataformas/flexy/FlexyEntrega.h"

namespace flexy {

namespace {
constexpr int kDomingo = 1;
constexpr int kSabado = 7;

bool FimDeSemana(rtl::TDateTime data) {
  const int dia = rtl::DayOfWeek(data);
  return dia == kSabado || dia == kDomingo;
}
}  // namespace

rtl::TDateTime ProximoDiaUtil(int dias, rtl::TDateTime data,
                              const std::function<bool(rtl::TDateTime)>& naoUtil) {
  // From a Thursday with 5 days, the first step is not checked; after that, Saturday and Sunday
  // each give a day back, so the count ends on the next Thursday.
  while (dias >= 1) {
    if (dias < 5 && FimDeSemana(data)) ++dias;
    data = rtl::IncDay(data);
    --dias;
    if (dias == 0 && rtl::DayOfWeek(data) == kSabado) data = rtl::IncDay(data, 2);
    if (dias == 0 && rtl::DayOfWeek(data) == kDomingo) data = rtl::IncDay(data);
  }
  while (FimDeSemana(data) || naoUtil(data)) data = rtl::IncDay(data);
  return data;
}

}  // namespace flexy
