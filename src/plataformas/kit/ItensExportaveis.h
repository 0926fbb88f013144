#pragma once
// The item rows an order mapping looks its lines up in: the exportable rows (TABPRECO,
// PAITEN, PRODUTO) of the price tables, deposits and collections the settings select.
#include <functional>
#include <string>

#include "integracao/ProdutosExportaveis.h"

namespace db {
class TJovQuery;
}

namespace plataformas {

struct ItensExportaveis {
  std::function<std::string(const std::string&)> tabela;  // the connector's DBLocal
  integracao::ProdutosExportaveis exportaveis;            // the connector's Exportaveis()

  // The row whose PA_ITEN.ID_ECOM is `id` (of the selected collections with `porColecao`):
  // its code, colour and size. False when there is none.
  bool PorIdEcom(db::TJovQuery& query, const std::string& id, bool porColecao,
                 std::string& codigo, std::string& cor, std::string& tam) const;
  // The row a SKU "code-colour-size" (SeparaSKU) names.
  bool PorSKU(db::TJovQuery& query, const std::string& sku, std::string& codigo,
              std::string& cor, std::string& tam) const;

 private:
  bool Procura(db::TJovQuery& query, const std::string& condicao,
               const std::function<void(db::TJovQuery&)>& liga, bool porColecao,
               std::string& codigo, std::string& cor, std::string& tam) const;
};

}  // namespace plataformas
