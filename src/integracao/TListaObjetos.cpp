/*
 * Splits one line at its first "=" and adds the trimmed name and value.
 */
#include "integracao/TListaObjetos.h"

void AdicionaDadoPadrao(TListaDadosPadrao& lista, const std::string& linha) {
  auto eq = linha.find('=');
  if (eq == std::string::npos) return;
  lista.Add(rtl::Trim(linha.substr(0, eq)), TStrObj{rtl::Trim(linha.substr(eq + 1))});
}
