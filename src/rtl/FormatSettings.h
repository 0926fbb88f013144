#pragma once
#include <array>
#include <string>

namespace rtl {

// Regional settings for number and date texts. Defaults to Brazilian Portuguese,
// never the C locale.
struct FormatSettings {
  char DecimalSeparator = ',';
  char ThousandSeparator = '.';
  char DateSeparator = '/';
  char TimeSeparator = ':';
  std::string ShortDateFormat = "dd/mm/yyyy";
  std::string LongDateFormat = "dddd, d' de 'mmmm' de 'yyyy";
  std::string ShortTimeFormat = "hh:nn";
  std::string LongTimeFormat = "hh:nn:ss";
  std::string TimeAMString = "";
  std::string TimePMString = "";
  std::string CurrencyString = "R$";
  std::array<std::string, 12> ShortMonthNames{"jan", "fev", "mar", "abr", "mai", "jun",
                                              "jul", "ago", "set", "out", "nov", "dez"};
  std::array<std::string, 12> LongMonthNames{"janeiro", "fevereiro", "março",    "abril",
                                             "maio",    "junho",     "julho",    "agosto",
                                             "setembro", "outubro",  "novembro", "dezembro"};
  std::array<std::string, 7> ShortDayNames{"dom", "seg", "ter", "qua", "qui", "sex", "sáb"};
  std::array<std::string, 7> LongDayNames{"domingo", "segunda-feira", "terça-feira",
                                          "quarta-feira", "quinta-feira", "sexta-feira",
                                          "sábado"};

  static FormatSettings Brazilian() { return FormatSettings{}; }
  // Dots and colons: the XSD/JSON-friendly invariant form.
  static FormatSettings Invariant();
};

// The process's settings, used where a caller passes none. Read-mostly: set once at start.
const FormatSettings& DefaultFormatSettings();
void SetDefaultFormatSettings(const FormatSettings& fs);

}  // namespace rtl
