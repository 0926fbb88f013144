/*
 * Reads whole numbers from a settings file through rtl::IniFile, and explains why a file did not
 * load. LeInteiroINI trims the value first: empty gives the default, a number is returned, and
 * anything else is logged as an error and gives nullopt. ErroLeituraINI picks "missing" or
 * "unreadable" by whether the file recorded a read error.
 */
#include "integracao/LeituraINI.h"

#include "integracao/LogServico.h"
#include "rtl/Strings.h"

namespace integracao {

std::optional<int> LeInteiroINI(const rtl::IniFile& ini, const std::string& secao,
                                const std::string& chave, int padrao) {
  const std::string valor = rtl::Trim(ini.ReadString(secao, chave, ""));
  if (valor.empty()) return padrao;
  int numero = 0;
  if (rtl::TryStrToInt(valor, numero)) return numero;
  LogServico("Valor não numérico no arquivo " + ini.FileName() + ", seção [" + secao + "], chave " +
                 chave + ": \"" + valor + "\"",
             "E");
  return std::nullopt;
}

std::string ErroLeituraINI(const rtl::IniFile& ini) {
  if (ini.ReadError().empty()) return "Não encontrou o arquivo INI " + ini.FileName();
  return "Não foi possível ler o arquivo INI " + ini.FileName() + ": " + ini.ReadError();
}

}  // namespace integracao
