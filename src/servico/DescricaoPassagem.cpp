/*
 * Builds the text that opens each cycle: the platform number and name, the settings file, and the
 * ERP database from the connection file, without user or password.
 */
#include "servico/DescricaoPassagem.h"

#include <array>

#include "integracao/TComunicacao.h"
#include "integracao/TDadosConexao.h"
#include "rtl/Files.h"

namespace {

// The ERP the connection file names: kind and database, never the credentials.
std::string DescricaoERP() {
  const std::string arquivo = ArquivoConexao();
  TDadosConexao dados;
  // An unreadable connection file is reported by its path instead of failing the description.
  if (!LeDadosConexao(arquivo, dados)) return "ERP: não encontrou " + arquivo;
  std::string texto = "ERP (" + arquivo + ") ";
  // Only "PG" and "Ora" are told apart; any other driver name is described as Firebird with its
  // database file name.
  if (dados.sDriveName == "PG")
    return texto + "PostgreSQL " + dados.sHostName + ":" + std::to_string(dados.iPorta) + "/" +
           dados.sDataBase;
  if (dados.sDriveName == "Ora") return texto + "Oracle " + dados.sHostName + "/" + dados.sDataBase;
  return texto + "Firebird " + dados.sDataBaseName;
}

}  // namespace

std::string NomeComunicacao(int opcao) {
  // The position is the settings number, e.g. 13 is Shopify and 22 is "nenhuma".
  static const std::array<const char*, 23> nomes = {
      "Flexy",       "Magento Bis2Bis", "Magento Fenwa", "Mercos",          "QCommerce",
      "Inovasse",    "Varejo Online",   "WooCommerce",   "Magento Híbrido", "Tray Bis2Bis",
      "Bling",       "Loja Integrada",  "Magento REST",  "Shopify",         "VTEX",
      "Tray Corp",   "Ideris",          "Neomode",       "Adsomos",         "Magazord",
      "Magento Qel", "Nuvemshop",       "nenhuma"};
  // Negative or too large numbers give "" instead of reading out of range.
  return opcao >= 0 && opcao < static_cast<int>(nomes.size()) ? nomes[opcao] : "";
}

std::string DescricaoPassagem(int opcao, bool temConector) {
  std::string nome = NomeComunicacao(opcao);
  // e.g. 13 gives "Plataforma 13 (Shopify)", while 40 gives just "Plataforma 40".
  std::string texto =
      "Plataforma " + std::to_string(opcao) + (nome.empty() ? "" : " (" + nome + ")");
  if (!temConector) texto += " sem conector: nada é trocado";
  return texto + "; configurações " + rtl::ProgramFolder() + "JovECommerce.INI; " + DescricaoERP();
}
