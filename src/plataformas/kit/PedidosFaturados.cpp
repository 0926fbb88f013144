/*
 * Builds and opens the invoiced-orders query: PEDIDO joined to NOTA on its invoice number, keeping
 * notes with an NF-e key issued on or after :DATA whose order has an empty RASTREIO_ECOM,
 * optionally narrowed by importing platform and by collection.
 */
#include "plataformas/kit/PedidosFaturados.h"

#include "jovlib/db/JovQuery.h"
#include "plataformas/kit/PedidosImportados.h"
#include "rtl/Strings.h"

namespace plataformas {

void PedidosFaturados::Abre(db::TJovQuery& query) const {
  auto& sql = query.SQL();
  sql.Clear();
  sql.Add("SELECT P.NUMERO, P.PED_CLI, N.FATURA, N.CHAVE_NFE, N.SERIE, N.DT_EMISSAO" +
          (colunas.empty() ? std::string(" ") : ", " + colunas + " "));
  sql.Add("FROM " + tabela("PEDIDO") + " P ");
  sql.Add("JOIN " + tabela("NOTA") + " N ON P.NOTA = N.FATURA ");
  if (!juncoes.empty()) sql.Add(juncoes);
  sql.Add("WHERE N.IMPRESSO <> 'C' AND N.DT_EMISSAO >= :DATA AND N.CHAVE_NFE IS NOT NULL ");
  sql.Add("AND COALESCE(P.RASTREIO_ECOM,'') = '' ");
  if (!plataforma.empty()) SoImportadosPor(query, "P", plataforma);
  if (!rtl::Trim(colecao).empty()) {
    sql.Add("AND P.COLECAO = :COLECAO");
    query.ParamByName("COLECAO").SetAsString(colecao);
  }
  sql.Add("ORDER BY P.NUMERO");
  // The time of day is dropped before stepping back one day, so a start at any hour of day N gives
  // day N-1 at midnight.
  query.ParamByName("DATA").SetAsDate(rtl::IncDay(rtl::DateOf(inicio), -1));
  query.Open();
}

}  // namespace plataformas
