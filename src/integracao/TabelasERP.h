#pragma once
// The ERP connection from "Jov.INI" and the physical table names of a company, shared by
// the service's pass and the configurator.
#include <string>

#include "integracao/TDadosConexao.h"
#include "integracao/TListaObjetos.h"

namespace db {
class TJovDatabase;
}

namespace integracao {

// Gives the connection the data read from "Jov.INI" (database, host and port only for
// the drivers "Ora" and "PG"); does not connect.
void AplicaDadosConexao(db::TJovDatabase& conexao, const TDadosConexao& dados);

// `tabela` + "_001"; with a company suffix, `tabela` + `empresa`, or the ARQLOCAL name
// registered for the table. An empty `tabela` gives the suffix itself; any other result is
// checked to be a plain identifier.
std::string NomeTabelaLocal(const std::string& tabela, const std::string& empresa,
                            const TListaArqLocal& arqLocal);

// Fills `lista` from ARQLOCAL: key the name without company suffix in upper case.
void CarregaArqLocal(db::TJovDatabase& conexao, TListaArqLocal& lista);

// Whether the ERP has the table, or the table has the column (names without regard to
// case). Asked before a statement, as PostgreSQL refuses everything after a failed one.
bool ExisteTabela(db::TJovDatabase& conexao, const std::string& tabela);
bool ExisteCampo(db::TJovDatabase& conexao, const std::string& tabela, const std::string& campo);

}  // namespace integracao
