// ERP look-ups the order mappings of several platforms share.
#include <algorithm>

#include "integracao/ConsultaSQL.h"
#include "jovlib/db/JovQuery.h"
#include "plataformas/kit/ConectorRest.h"
#include "plataformas/kit/ItensExportaveis.h"
#include "rtl/Strings.h"

namespace plataformas {

bool ConectorRest::ItemPorIdEcom(const std::string& id, std::string& codigo, std::string& cor,
                                 std::string& tam, bool porColecao) {
  const ItensExportaveis itens{[this](const std::string& t) { return DBLocal(t); },
                               Exportaveis()};
  return itens.PorIdEcom(*NovaQuery(), id, porColecao, codigo, cor, tam);
}

bool ConectorRest::ExisteItem(const std::string& codigo, const std::string& cor,
                              const std::string& tam) {
  if (rtl::Trim(codigo).empty()) return false;
  if (rtl::Trim(cor).empty() && rtl::Trim(tam).empty()) return ExisteProduto(codigo);
  auto query = NovaQuery();
  query->SQL().Add("SELECT PAITEN.CODIGO FROM " + DBLocal("PA_ITEN") + " PAITEN ");
  query->SQL().Add("WHERE PAITEN.CODIGO = :CODIGO");
  if (!rtl::Trim(cor).empty()) query->SQL().Add("AND PAITEN.COR = :COR");
  if (!rtl::Trim(tam).empty()) query->SQL().Add("AND PAITEN.TAM = :TAM");
  query->ParamByName("CODIGO").SetAsString(codigo);
  if (!rtl::Trim(cor).empty()) query->ParamByName("COR").SetAsString(cor);
  if (!rtl::Trim(tam).empty()) query->ParamByName("TAM").SetAsString(tam);
  query->Open();
  return !query->Eof();
}

// A colour or size the key does not carry ("1001": the product alone) is not compared.
void ConectorRest::ConfereItem(const std::string& chave, const std::string& codigo,
                               const std::string& cor, const std::string& tam) {
  const auto partes = std::count(chave.begin(), chave.end(), '-');
  if (!ExisteItem(codigo, partes >= 1 ? cor : "", partes >= 2 ? tam : ""))
    throw PedidoIgnorado("produto " + chave + " da API não encontrado no ERP");
}

std::string ConectorRest::BuscaSituacaoMoeda(const std::string& tipo, const std::string& abrev) {
  auto query = NovaQuery();
  integracao::DefineSQL(
      *query, {"SELECT MOEDA.TIPO, MOEDA.SITUACAO", "FROM " + DBLocal("MOEDA") + " MOEDA ",
               "WHERE MOEDA.TIPO = :TIPO"});
  const bool comAbrev = !rtl::Trim(abrev).empty();
  if (comAbrev) query->SQL().Add("AND MOEDA.ABREV = :ABREV");
  query->ParamByName("TIPO").SetAsString(tipo);
  if (comAbrev) query->ParamByName("ABREV").SetAsString(abrev);
  query->Open();
  return query->Eof() ? "" : query->FieldByName("SITUACAO").AsString();
}

}  // namespace plataformas
