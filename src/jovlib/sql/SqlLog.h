#pragma once
// The SQL log: failed statements (and traced ones) one line each, in
// <program folder>/Log/SQL/<computer name>-yyyymmdd.log, UTF-8, CR LF. A line reads
// |IP|form|user|dd/mm/yy hh:mm:ss|message| ; a line break in a field becomes a blank and
// "|" becomes "ß". Writes are serialised across the process.
#include <functional>
#include <string>

#include "rtl/DateTime.h"
#include "rtl/Exceptions.h"

namespace sql {

// The log file could not be opened or written.
class SqlLogError : public rtl::Exception {
 public:
  using rtl::Exception::Exception;
};

// Writes one line; throws SqlLogError when the file cannot be written. When the folder
// cannot be created the file goes into the program folder itself.
void GravaLogSQL(const std::string& nmMaquina, const std::string& nrIP, const std::string& usuario,
                 const std::string& mensagem);

// "<name>-yyyymmdd.log", "MaqDesconhecida-yyyymmdd.log" for an empty name.
std::string NomeArquivoLogSQL(const std::string& nmMaquina, rtl::TDateTime dia);
// One line with its CR LF.
std::string LinhaLogSQL(const std::string& nrIP, const std::string& formulario,
                        const std::string& usuario, rtl::TDateTime agora,
                        const std::string& mensagem);

// The desktop program tells the log its active form's name; the service has none.
void SetFormularioAtivo(std::function<std::string()> nomeFormulario);

}  // namespace sql
