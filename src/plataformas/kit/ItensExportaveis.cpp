/*
 * Finds the exportable item row (code, colour, size) that an order line names, either by its
 * platform id or by a SKU split into its parts. Both lookups go through Procura, which builds one
 * DISTINCT join of TABPRECO, PRODUTO and PA_ITEN under the exportable-product condition, adds the
 * caller's clause, binds the parameters and reads the first row.
 */
#include "plataformas/kit/ItensExportaveis.h"

#include "jovlib/db/JovQuery.h"
#include "plataformas/kit/SeparaSKU.h"

namespace plataformas {

bool ItensExportaveis::Procura(db::TJovQuery& query, const std::string& condicao,
                               const std::function<void(db::TJovQuery&)>& liga, bool porColecao,
                               std::string& codigo, std::string& cor, std::string& tam) const {
  auto& sql = query.SQL();
  sql.Clear();
  sql.Add("SELECT DISTINCT TABPRECO.CODIGO, PAITEN.COR, PAITEN.TAM");
  sql.Add("FROM " + tabela("TABPRECO") + " TABPRECO ");
  sql.Add("INNER JOIN " + tabela("PRODUTO") + " PRODUTO ON (TABPRECO.CODIGO = PRODUTO.CODIGO)");
  sql.Add("INNER JOIN " + tabela("PA_ITEN") + " PAITEN ON (TABPRECO.CODIGO = PAITEN.CODIGO)");
  // The caller's clause starts with AND, so it must come after the conditions that Condicao adds
  // here.
  exportaveis.Condicao(sql, {"TABPRECO", "PAITEN", "PRODUTO"}, porColecao);
  sql.Add(condicao);
  // Binding waits until the SQL text is complete: the exportable parameters are bound first, then
  // the caller's own.
  exportaveis.Liga(query);
  liga(query);
  query.Open();
  // When no row matches, the outputs are left untouched. When several rows match, only the first
  // one read is returned.
  if (query.Eof()) return false;
  codigo = query.FieldByName("CODIGO").AsString();
  cor = query.FieldByName("COR").AsString();
  tam = query.FieldByName("TAM").AsString();
  return true;
}

bool ItensExportaveis::PorIdEcom(db::TJovQuery& query, const std::string& id, bool porColecao,
                                 std::string& codigo, std::string& cor, std::string& tam) const {
  return Procura(
      query, "AND PAITEN.ID_ECOM = :ID_ECOM",
      [&id](db::TJovQuery& q) { q.ParamByName("ID_ECOM").SetAsString(id); }, porColecao, codigo,
      cor, tam);
}

bool ItensExportaveis::PorSKU(db::TJovQuery& query, const std::string& sku, std::string& codigo,
                              std::string& cor, std::string& tam) const {
  std::string c, k, t;
  // Under the header's code-colour-size form, "1001-001-P" gives code 1001, colour 001 and size P.
  SeparaSKU(sku, c, k, t);
  // A SKU lookup never filters by collection: porColecao is passed as false.
  return Procura(
      query, "AND PRODUTO.CODIGO = :CODIGO AND PAITEN.COR = :COR AND PAITEN.TAM = :TAM",
      [&](db::TJovQuery& q) {
        q.ParamByName("CODIGO").SetAsString(c);
        q.ParamByName("COR").SetAsString(k);
        q.ParamByName("TAM").SetAsString(t);
      },
      false, codigo, cor, tam);
}

}  // namespace plataformas
