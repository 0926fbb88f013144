#pragma once
// Back-channels report only the orders their own platform sent: an order the import wrote
// carries the done "Importando Pedido" event that the order writing leaves in
// LOG_INTEGRACAO under the order's ERP number and the platform's name.
#include <string>

namespace db {
class TJovQuery;
}

namespace plataformas {

// Adds to the query's statement the condition that the order aliased `pedido` was imported
// from `plataforma` (bound as :PLATAFORMA_IMPORTACAO). Only for an ERP that has the table
// LOG_INTEGRACAO.
void SoImportadosPor(db::TJovQuery& query, const std::string& pedido,
                     const std::string& plataforma);

}  // namespace plataformas
