#pragma once
// Code numbering outside a pass (the configurator's tools): the next free code of a
// table and column from the company's CODIGOS table.
#include <string>

namespace db {
class TJovDatabase;
}

namespace integracao {

// The next free code of `Tabela` (with its company suffix, e.g. "CONTACOR_001") and
// `Campo`, left-filled with zeros to the counter's width; a missing counter row is created
// with `Tamanho`. Runs on a connection of its own that commits at once, so the number is
// taken whatever becomes of the caller's transaction.
std::string ProximoCodigoConexao(db::TJovDatabase& conexao, const std::string& Tabela,
                                 const std::string& Campo, int Tamanho);

}  // namespace integracao
