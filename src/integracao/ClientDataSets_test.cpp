/*
 * Tests run once for each database that INSTANCIA_BASES supplies, over the fixture's ERP tables
 * and settings folder. MontaClientDataSets must build its datasets from the live schema with
 * upper-case columns, INSERT and UPDATE texts whose markers bind by column name, a closed
 * connection afterwards, and the CEP layout kept on failure. The export queries are checked by
 * opening them over inserted rows and looking up fields. Generated statements are run through
 * ExecutaComLinha against the real tables, and the stored text is read back with Valor.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "ProcTeste_test.h"
#include "rtl/DateTime.h"
#include "rtl/Strings.h"

namespace {

class ClientDataSets : public BaseErpTeste {
 protected:
  // Runs a generated statement with every marker bound from the dataset's current row.
  void ExecutaComLinha(const std::string& sql, const data::DataSet& cds) const {
    db::TJovQuery query;
    query.SetDatabase(conexao_.get());
    query.SQL().SetText(sql);
    // Each marker takes both the type and the value of the same-named field in the current row, so
    // a null field is written as NULL.
    for (int i = 0; i < query.Params().Count(); ++i) {
      db::Param& p = query.Params()[i];
      const data::Field& f = cds.FieldByName(p.Name());
      p.SetDataType(f.DataType());
      p.SetValue(f.Value());
    }
    query.ExecSQL();
  }

  // The names come in definition order, which is the table's column order.
  static std::vector<std::string> Nomes(const data::DataSet& cds) {
    std::vector<std::string> nomes;
    for (const auto& def : cds.FieldDefs()) nomes.push_back(def.Name);
    return nomes;
  }
};

TEST_P(ClientDataSets, LayoutDasTabelasVivasEComandosComParametros) {
  // The column is added before the build, to show that the structure comes from the live table.
  Executa("ALTER TABLE PEDIDO_001 ADD UF_ENT CHAR(4)");
  auto proc = std::make_unique<ProcTeste>();
  ASSERT_TRUE(proc->BuscaDadosINI());
  LogCapturado log;
  ASSERT_TRUE(proc->MontaClientDataSets()) << log.Todas();
  // The build must leave the connection closed.
  EXPECT_FALSE(proc->FConexaoJov->Connected());
  EXPECT_EQ(proc->FParamVEN190, "N");

  // Columns in the table's order, upper case, the added column included.
  data::ClientDataSet& ped = *proc->FCDSPedidos;
  EXPECT_FALSE(ped.Active());
  std::vector<std::string> esperado = {
      "NUMERO",    "CODCLI",   "TIPO",    "DT_EMISSAO", "DTDIGITA",     "DT_ALTERA", "ENTREGA",
      "DT_FATURA", "PED_CLI",  "ART_CLI", "RIS",        "ID_TRANSACAO", "OBS",       "FATURA",
      "PER_DESC",  "VLR_DESC", "FRETE",   "DESCONTO",   "FINANCEIRO",   "BLOQUEIO",  "COLECAO",
      "COM1",      "COM2",     "CIF",     "PERIODO",    "TAB_PRE",      "TAB_PRE2",  "TAB_TRANS",
      "TAB_REDES", "PGTO",     "MOEDA",   "SIT_DUP",    "CODREP",       "NOTA",      "UF_ENT"};
  EXPECT_EQ(Nomes(ped), esperado);
  std::map<std::string, data::FieldDef> defs;
  for (const auto& def : ped.FieldDefs()) defs[def.Name] = def;
  // Type and size come from the column definitions. PER_DESC may map to either of two types
  // depending on the database.
  EXPECT_EQ(defs["NUMERO"].DataType, data::FieldType::String);
  EXPECT_EQ(defs["NUMERO"].Size, 20);
  EXPECT_EQ(defs["UF_ENT"].DataType, data::FieldType::FixedChar);
  EXPECT_EQ(defs["UF_ENT"].Size, 4);
  EXPECT_EQ(defs["DT_EMISSAO"].DataType, data::FieldType::DateTime);
  EXPECT_EQ(defs["ENTREGA"].DataType, data::FieldType::Date);
  EXPECT_EQ(defs["OBS"].DataType, data::FieldType::Memo);
  EXPECT_EQ(defs["FATURA"].DataType, data::FieldType::Integer);
  EXPECT_TRUE(defs["PER_DESC"].DataType == data::FieldType::Float ||
              defs["PER_DESC"].DataType == data::FieldType::Currency);

  // rtl::Copy is 1-based; the first 48 characters cover the header line and the first three
  // columns.
  EXPECT_EQ(rtl::Copy(proc->FSQLPedInsert, 1, 48),
            "INSERT INTO PEDIDO_001 ( \nNUMERO,\nCODCLI,\nTIPO,\n");
  EXPECT_NE(proc->FSQLPedInsert.find("NOTA,\nUF_ENT\n) VALUES (\n:NUMERO,\n:CODCLI,\n"),
            std::string::npos);
  EXPECT_TRUE(proc->FSQLPedInsert.ends_with(":NOTA,\n:UF_ENT\n)\n")) << proc->FSQLPedInsert;
  // NUMERO is assigned in its own SET too, because the orders exclude no column from the UPDATE.
  EXPECT_TRUE(proc->FSQLPedUpdate.starts_with("UPDATE PEDIDO_001 SET \nNUMERO = :NUMERO,\n"));
  EXPECT_TRUE(
      proc->FSQLPedUpdate.ends_with("NOTA = :NOTA,\nUF_ENT = :UF_ENT\nWHERE NUMERO = :NUMERO\n"))
      << proc->FSQLPedUpdate;

  // Customers: the ERP code travels beside the columns, never into the statements.
  data::ClientDataSet& cli = *proc->FCDSClientes;
  // CLIERP comes last, with size 5.
  EXPECT_EQ(cli.FieldDefs().back().Name, "CLIERP");
  EXPECT_EQ(cli.FieldDefs().back().Size, 5);
  EXPECT_EQ(proc->FSQLCLIInsert.find("CLIERP"), std::string::npos);
  EXPECT_EQ(proc->FSQLCLIUpdate.find("CLIERP"), std::string::npos);
  // Under the default option the number columns remain in the customer UPDATE.
  EXPECT_NE(proc->FSQLCLIUpdate.find("NUM_END = :NUM_END,"), std::string::npos);
  EXPECT_TRUE(proc->FSQLCLIUpdate.ends_with("SIT_DUP = :SIT_DUP\nWHERE CODCLI = :CODCLI\n"));

  // The test base's PED_ITEN_001 has 18 columns.
  EXPECT_EQ(Nomes(*proc->FCDSPedItens).size(), 18u);
  EXPECT_TRUE(proc->FSQLPedItInsert.starts_with("INSERT INTO PED_ITEN_001 ( \nNUMERO,\n"));
  // The default option does not enable reservations, so that dataset and its text stay empty.
  EXPECT_TRUE(proc->FSQLPedReservaInsert.empty());
  EXPECT_TRUE(proc->FCDSPedReserva->FieldDefs().empty());

  data::ClientDataSet& ceps = *proc->FCDSCEPs;
  EXPECT_FALSE(ceps.Active());
  ASSERT_EQ(ceps.FieldDefs().size(), 3u);
  EXPECT_EQ(ceps.FieldDefs()[0].Name, "CEP");
  EXPECT_EQ(ceps.FieldDefs()[0].Size, 8);
  EXPECT_EQ(ceps.FieldDefs()[1].Size, 30);
  EXPECT_EQ(ceps.FieldDefs()[2].Name, "UF");

  // Opening gives an empty table; a row filled by column names goes in and out through
  // the generated statements unchanged.
  ped.Open();
  // Opening a dataset that was created and closed gives an empty table with the built columns.
  EXPECT_EQ(ped.RecordCount(), 0);
  ped.Append();
  ped.FieldByName("NUMERO").SetAsString("000500");
  ped.FieldByName("CODCLI").SetAsString("00001");
  ped.FieldByName("DT_EMISSAO")
      .SetAsDateTime(rtl::EncodeDate(2024, 3, 5) + rtl::EncodeTime(14, 7, 9, 0));
  ped.FieldByName("ENTREGA").SetAsDateTime(rtl::EncodeDate(2024, 3, 20));
  ped.FieldByName("OBS").SetAsString("Entregar à tarde; porta 'B'");
  ped.FieldByName("FATURA").SetAsInteger(3);
  ped.FieldByName("PER_DESC").SetAsFloat(12.5);
  ped.FieldByName("UF_ENT").SetAsString("SP");
  ped.Post();
  // Fields never set are bound as null in the INSERT.
  ExecutaComLinha(proc->FSQLPedInsert, ped);
  // Valor answers dates as dd/mm/yyyy and decimals with a comma, as these expectations show.
  EXPECT_EQ(Valor("SELECT DT_EMISSAO FROM PEDIDO_001 WHERE NUMERO = '000500'"),
            "05/03/2024 14:07:09");
  EXPECT_EQ(Valor("SELECT ENTREGA FROM PEDIDO_001 WHERE NUMERO = '000500'"), "20/03/2024");
  EXPECT_EQ(Valor("SELECT OBS FROM PEDIDO_001 WHERE NUMERO = '000500'"),
            "Entregar à tarde; porta 'B'");
  EXPECT_EQ(Valor("SELECT PER_DESC FROM PEDIDO_001 WHERE NUMERO = '000500'"), "12,5");
  // CHAR keeps its padding (it enters row digests as stored).
  EXPECT_EQ(Valor("SELECT UF_ENT FROM PEDIDO_001 WHERE NUMERO = '000500'"), "SP  ");
  ped.Edit();
  ped.FieldByName("UF_ENT").SetAsString("RJ");
  // The cleared field is bound as null, so the UPDATE writes NULL.
  ped.FieldByName("FATURA").Clear();
  ped.Post();
  // WHERE NUMERO = :NUMERO matches the row inserted above.
  ExecutaComLinha(proc->FSQLPedUpdate, ped);
  EXPECT_EQ(Valor("SELECT UF_ENT FROM PEDIDO_001 WHERE NUMERO = '000500'"), "RJ  ");
  EXPECT_EQ(Valor("SELECT FATURA FROM PEDIDO_001 WHERE NUMERO = '000500'"), "<null>");
}

TEST_P(ClientDataSets, MercosNaoAtualizaNumerosDosEnderecosEAdsomosTemReserva) {
  // Option 3 excludes the address number columns from the customer UPDATE.
  home_->GravaConfiguracao("[OPCAO]\nOpcao=3\n");
  auto mercos = std::make_unique<ProcTeste>();
  ASSERT_TRUE(mercos->BuscaDadosINI());
  ASSERT_TRUE(mercos->MontaClientDataSets());
  for (const char* campo : {"NUM_END", "NUM_ENT", "NUM_COB"}) {
    EXPECT_NE(mercos->FSQLCLIInsert.find(std::string(":") + campo), std::string::npos) << campo;
    EXPECT_EQ(mercos->FSQLCLIUpdate.find(campo), std::string::npos) << campo;
  }
  data::ClientDataSet& cli = *mercos->FCDSClientes;
  cli.Open();
  cli.Append();
  cli.FieldByName("CODCLI").SetAsString("00001");
  cli.FieldByName("NOME").SetAsString("Cliente Novo Nome");
  // The 999 is never written: the stored value stays 10, because NUM_END has no assignment in the
  // UPDATE.
  cli.FieldByName("NUM_END").SetAsString("999");
  cli.FieldByName("CREDITO").SetAsFloat(1500.75);
  // CLIERP is filled but has no marker in the UPDATE, so ExecutaComLinha never binds it.
  cli.FieldByName("CLIERP").SetAsString("00001");
  cli.Post();
  ExecutaComLinha(mercos->FSQLCLIUpdate, cli);
  EXPECT_EQ(Valor("SELECT NOME FROM ENTIDADE_001 WHERE CODCLI = '00001'"), "Cliente Novo Nome");
  EXPECT_EQ(Valor("SELECT NUM_END FROM ENTIDADE_001 WHERE CODCLI = '00001'"), "10");
  EXPECT_EQ(Valor("SELECT CREDITO FROM ENTIDADE_001 WHERE CODCLI = '00001'"), "1500,75");

  // Option 18 enables reservations: an 8-column dataset whose INSERT ends with QTDE.
  home_->GravaConfiguracao("[OPCAO]\nOpcao=18\n");
  auto adsomos = std::make_unique<ProcTeste>();
  ASSERT_TRUE(adsomos->BuscaDadosINI());
  ASSERT_TRUE(adsomos->MontaClientDataSets());
  EXPECT_EQ(adsomos->FCDSPedReserva->FieldDefs().size(), 8u);
  EXPECT_TRUE(
      adsomos->FSQLPedReservaInsert.starts_with("INSERT INTO PED_RESERVA_001 ( \nNUMERO,\n"));
  EXPECT_TRUE(adsomos->FSQLPedReservaInsert.ends_with(":QTDE\n)\n"));
}

TEST_P(ClientDataSets, FalhasTerminamComFalsoEMantemCEPs) {
  // The company suffix _009 names tables the test base lacks, so the schema query throws.
  home_->GravaConfiguracao("[OPCAO]\nOpcao=7\n[Importa]\nEmpresa=_009\n");
  LogCapturado log;
  auto proc = std::make_unique<ProcTeste>();
  ASSERT_TRUE(proc->BuscaDadosINI());
  EXPECT_FALSE(proc->MontaClientDataSets());
  EXPECT_TRUE(log.Tem("E: Erro Montagem dos ClientDataSets : ")) << log.Todas();
  EXPECT_FALSE(proc->FConexaoJov->Connected());
  // The CEP layout is still built after the failure.
  EXPECT_EQ(proc->FCDSCEPs->FieldDefs().size(), 3u);

  // Without Jov.INI, ConectaBase fails, so only the CEP dataset is built.
  std::filesystem::remove(home_->Pasta() + "Jov.INI");
  auto semConexao = std::make_unique<ProcTeste>();
  ASSERT_TRUE(semConexao->BuscaDadosINI());
  EXPECT_FALSE(semConexao->MontaClientDataSets());
  EXPECT_EQ(semConexao->FCDSCEPs->FieldDefs().size(), 3u);
  EXPECT_TRUE(semConexao->FCDSPedidos->FieldDefs().empty());
}

class DadosExportacao : public ClientDataSets {
 protected:
  // Searches the product rows; "" when there is none.
  static std::string Campo(data::DataSet& cds, const std::string& codigo, const std::string& cor,
                           const std::string& tam, const char* campo) {
    if (!cds.Locate("CODIGO;COR;TAM", {codigo, cor, tam})) return "<none>";
    return cds.FieldByName(campo).AsString();
  }
};

TEST_P(DadosExportacao, ProdutosComEstoqueEIdentificador) {
  // The deposits selected are 01 and 02.
  GravaConfiguracao("01,02");
  auto proc = NovoProc();
  // The query selects ID_ECOM and MD5, so both columns must exist.
  ASSERT_TRUE(proc->CriaCampo("PA_ITEN", "ID_ECOM", 15));
  ASSERT_TRUE(proc->CriaCampo("PA_ITEN", "MD5", 50));
  Executa(
      "INSERT INTO PA_ITEN_001 (CODIGO, COR, TAM, DEPOSITO, ATIVO, QUANTIDADE, ID_ECOM) "
      "VALUES ('1001', '001', 'P', '02', 'S', 4, '12345678901')");
  // Deposit 03 is not selected, so its 100 units and its '777' are ignored.
  Executa(
      "INSERT INTO PA_ITEN_001 (CODIGO, COR, TAM, DEPOSITO, ATIVO, QUANTIDADE, ID_ECOM) "
      "VALUES ('1001', '001', 'P', '03', 'S', 100, '777')");
  // The identifier of deposit 01 is blank, so it counts as missing.
  Executa(
      "UPDATE PA_ITEN_001 SET ID_ECOM = '' WHERE CODIGO = '1001' AND COR = '001' AND TAM = 'P' "
      "AND DEPOSITO = '01'");
  Executa(
      "UPDATE PA_ITEN_001 SET ID_ECOM = 'abc-7' WHERE CODIGO = '1001' AND TAM = 'M' AND COR = "
      "'001'");

  proc->DadosProduto();
  data::ClientDataSet& p = *proc->FCDSProdutos;
  ASSERT_TRUE(p.Active());
  EXPECT_EQ(p.RecordCount(), 5);
  EXPECT_EQ(p.FieldDefs()[0].Name, "CODIGO");
  EXPECT_NE(p.FindField("PRODUCT_ID"), nullptr);
  EXPECT_EQ(p.FieldDefs().back().Name, "MD5");
  // Stock summed over the selected deposits only; the identifier of any of them.
  EXPECT_EQ(Campo(p, "1001", "001", "P", "QUANTIDADE"), "14");
  EXPECT_EQ(Campo(p, "1001", "001", "P", "PRODUCT_ID"), "12345678901");
  // A non-numeric identifier comes through as text.
  EXPECT_EQ(Campo(p, "1001", "001", "M", "PRODUCT_ID"), "abc-7");
  // Product 2001 has no identifier in the selected deposits, so it gets '-9'.
  EXPECT_EQ(Campo(p, "2001", "001", "40", "PRODUCT_ID"), "-9");
  EXPECT_EQ(Campo(p, "1001", "002", "M", "DESCOR"), "Branco");
  EXPECT_EQ(Campo(p, "1001", "002", "M", "CATEGORIA"), "Camisetas");
  EXPECT_EQ(Campo(p, "1001", "002", "M", "PRECO_00"), "49,9");

  // Price tables per colour group: colour 002 is in another group.
  Executa("UPDATE EMP_PARAM SET VALOR = 'S' WHERE CODIGO = 190");
  // With parameter 190 set to "S", colour 002 no longer matches its price row, so the row count
  // drops from 5 to 4.
  Executa("UPDATE CADCOR_001 SET GRUPO = '2' WHERE COR = '002'");
  proc->DadosProduto();
  EXPECT_EQ(proc->FParamVEN190, "S");
  EXPECT_EQ(p.RecordCount(), 4);
  EXPECT_EQ(Campo(p, "1001", "002", "M", "CODIGO"), "<none>");

  // An empty deposit list fails; the rows already loaded stay.
  LogCapturado log;
  // An empty deposit list leaves nothing inside IN (), the query fails to open, the error is
  // logged, and FCDSProdutos keeps its rows.
  proc->FDeposito.clear();
  proc->DadosProduto();
  EXPECT_TRUE(log.Tem("E: Erro na abertura da exportação dos Produtos ")) << log.Todas();
  EXPECT_EQ(p.RecordCount(), 4);
}

TEST_P(DadosExportacao, CoresEClientesRecentes) {
  // Only the customer registered today falls in the date window; the one from 2001 is left out.
  Executa(
      "INSERT INTO ENTIDADE_001 (CODCLI, NOME, CNPJ, TIPO, EMAIL, DATA_CAD) VALUES "
      "('00002', 'Cliente Novo', '11.444.777/0001-61', '2', 'novo@example.com', "
      "CURRENT_TIMESTAMP)");
  Executa(
      "INSERT INTO ENTIDADE_001 (CODCLI, NOME, EMAIL, DATA_CAD) VALUES "
      "('00003', 'Cliente Antigo', 'antigo@example.com', '2001-02-03')");
  auto proc = NovoProc();
  data::ClientDataSet cores, clientes;
  proc->DadosCores(cores);
  ASSERT_TRUE(cores.Active());
  EXPECT_EQ(cores.RecordCount(), 2);
  EXPECT_EQ(cores.FieldDefs()[1].Name, "DESCOR");
  ASSERT_TRUE(cores.Locate("COR", std::string("002")));
  EXPECT_EQ(cores.FieldByName("DESCOR").AsString(), "Branco");

  proc->DadosClientes(clientes);
  ASSERT_TRUE(clientes.Active());
  ASSERT_EQ(clientes.RecordCount(), 1);
  EXPECT_EQ(clientes.FieldByName("EMAIL").AsString(), "novo@example.com");
  EXPECT_EQ(clientes.FieldByName("CNPJ").AsString(), "11.444.777/0001-61");

  LogCapturado log;
  // With FTabela cleared, the colour query fails to open; the error is logged and the two rows
  // loaded before stay.
  proc->FTabela.clear();
  proc->DadosCores(cores);
  EXPECT_TRUE(log.Tem("E: Erro na abertura da exportação dos Produtos")) << log.Todas();
  EXPECT_EQ(cores.RecordCount(), 2);
}

// Each fixture's TEST_P cases run once for every parameter that INSTANCIA_BASES supplies.
INSTANCIA_BASES(ClientDataSets);
INSTANCIA_BASES(DadosExportacao);

}  // namespace
