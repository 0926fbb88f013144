/*
 * Appends to a statement that already has its WHERE an AND EXISTS clause: the order's NUMERO must
 * have a "Importando Pedido" event with STATUS '1' logged for the bound platform.
 */
#include "plataformas/kit/PedidosImportados.h"

#include "integracao/ConsultaSQL.h"
#include "jovlib/db/JovQuery.h"

namespace plataformas {

void SoImportadosPor(db::TJovQuery& query, const std::string& pedido,
                     const std::string& plataforma) {
  // The alias is spliced into the SQL text; only the platform is bound as a parameter.
  const std::string& p = integracao::ChecaIdentificador(pedido);
  auto& sql = query.SQL();
  sql.Add("AND EXISTS (SELECT 1 FROM LOG_INTEGRACAO IMPORTADO ");
  sql.Add("WHERE IMPORTADO.CHAVE = " + p + ".NUMERO ");
  sql.Add("AND IMPORTADO.INTEGRACAO = :PLATAFORMA_IMPORTACAO ");
  sql.Add("AND IMPORTADO.EVENTO = 'Importando Pedido' AND IMPORTADO.STATUS = '1')");
  query.ParamByName("PLATAFORMA_IMPORTACAO").SetAsString(plataforma);
}

}  // namespace plataformas
