/*
 * Prepares an ERP connection from settings data and answers questions about its tables: a
 * company's physical table name, the ARQLOCAL map behind that name, and whether a table or column
 * exists. CarregaArqLocal fills the list that NomeTabelaLocal reads, so it runs before names are
 * resolved. The existence checks each open their own query on the given connection and pick the
 * catalogue query by driver name.
 */
#include "integracao/TabelasERP.h"

#include "integracao/ConsultaSQL.h"
#include "integracao/UntFuncoes.h"
#include "jovlib/db/JovDatabase.h"
#include "jovlib/db/JovQuery.h"
#include "rtl/Strings.h"

namespace integracao {

void AplicaDadosConexao(db::TJovDatabase& conexao, const TDadosConexao& dados) {
  conexao.SetDatabaseName(dados.sDataBaseName);
  conexao.SetUser(dados.sUser);
  conexao.SetPassword(dados.sPassword);
  conexao.SetDriverName(dados.sDriveName);
  // Other drivers get no database, host or port here and go by the database name alone.
  if (dados.sDriveName == "Ora" || dados.sDriveName == "PG") {
    conexao.SetDatabase(dados.sDataBase);
    conexao.SetHostName(dados.sHostName);
    conexao.SetPort(dados.iPorta);
  }
}

std::string NomeTabelaLocal(const std::string& tabela, const std::string& empresa,
                            const TListaArqLocal& arqLocal) {
  // Example: tabela PA_ITEN with a blank empresa gives PA_ITEN_001. With empresa _002 it gives
  // PA_ITEN_002, unless ARQLOCAL registers PA_ITEN, whose stored name then wins.
  std::string resultado = tabela + "_001";
  if (!rtl::Trim(empresa).empty()) {
    resultado = tabela + empresa;
    if (const TObjStr* local = arqLocal.Find(rtl::UpperCase(tabela)))
      resultado = local->sTabelaLocal;
  }
  return tabela.empty() ? resultado : ChecaIdentificador(resultado);
}

void CarregaArqLocal(db::TJovDatabase& conexao, TListaArqLocal& lista) {
  lista.Clear();
  db::TJovQuery query;
  query.SetDatabase(&conexao);
  DefineSQL(query, {"SELECT ARQUIVO ", "FROM ARQLOCAL", "ORDER BY ARQUIVO"});
  query.Open();
  for (; !query.Eof(); query.Next()) {
    std::string arquivo = rtl::Trim(query.FieldByName("ARQUIVO").AsString());
    // The key is the upper-cased name without its suffix, which is exactly what NomeTabelaLocal
    // looks up.
    lista.Add(rtl::UpperCase(TiraSufixoEmpresa(arquivo)), TObjStr{arquivo});
  }
}

bool ExisteTabela(db::TJovDatabase& conexao, const std::string& tabela) {
  db::TJovQuery query;
  query.SetDatabase(&conexao);
  const std::string& driver = conexao.DriverName();
  if (driver == "Ora") {
    DefineSQL(query, {"SELECT * FROM ALL_TABLES", "WHERE TABLE_NAME = :TABELA"});
  } else if (driver == "PG") {
    // Unquoted names are stored in lower case.
    DefineSQL(query, {"SELECT 1 FROM PG_TABLES", "WHERE UPPER(TABLENAME) = UPPER(:TABELA)"});
  } else {
    DefineSQL(query, {"SELECT 1 ", "FROM RDB$RELATIONS ", "WHERE RDB$RELATION_NAME = :TABELA"});
  }
  query.ParamByName("TABELA").SetAsString(rtl::UpperCase(tabela));
  query.Open();
  // Any row means the table exists; the parameter is upper-cased for every driver.
  return !query.Eof();
}

bool ExisteCampo(db::TJovDatabase& conexao, const std::string& tabela, const std::string& campo) {
  if (!ExisteTabela(conexao, tabela)) return false;
  db::TJovQuery query;
  query.SetDatabase(&conexao);
  // WHERE 2 = 1 returns no rows but still gives the column list; the table is checked first so
  // that a missing one never makes this statement fail.
  DefineSQL(query, {"SELECT * FROM " + ChecaIdentificador(tabela), "WHERE 2 = 1"});
  query.Open();
  return query.FindField(campo) != nullptr;
}

}  // namespace integracao
