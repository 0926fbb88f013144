// The import datasets built from the live ERP schema, with the statements that write
// them, and the export queries that read products, colours and customers.
#include <exception>
#include <vector>

#include "integracao/ConsultaSQL.h"
#include "integracao/TProcJovECommerce.h"
#include "jovlib/data/ClientDataSet.h"
#include "jovlib/db/JovDatabase.h"
#include "jovlib/db/JovQuery.h"
#include "rtl/Strings.h"

using integracao::DefineSQL;

namespace {

// What MontaEstrutura builds for one dataset.
struct Estrutura {
  // The physical table name, used both in the schema query and in the generated statements.
  std::string tabela;      // physical name
  bool comUpdate = false;  // also an UPDATE statement
  // Columns left out of the UPDATE's SET list but kept in the INSERT. They are compared without
  // case against the upper-case names.
  std::vector<std::string> foraDoUpdate;
  // Added as the UPDATE's last line exactly as given; its markers must name columns of the
  // dataset.
  std::string whereUpdate;
};

// Lines joined as a statement text: every line ends with a line break.
std::string Texto(const std::vector<std::string>& linhas) {
  // Example: {"a", "b"} gives "a\nb\n"; an empty vector gives "".
  std::string texto;
  for (const std::string& linha : linhas) texto += linha + "\n";
  return texto;
}

// One line per item, each but the last ending with ",".
void AdicionaLista(std::vector<std::string>& linhas, const std::vector<std::string>& itens) {
  // Example: {"A", "B"} adds the lines "A," and "B"; an empty list adds no line.
  for (size_t i = 0; i < itens.size(); ++i)
    linhas.push_back(itens[i] + (i + 1 < itens.size() ? "," : ""));
}

// Matching ignores case.
bool Contem(const std::vector<std::string>& nomes, const std::string& nome) {
  for (const std::string& n : nomes)
    if (rtl::SameText(n, nome)) return true;
  return false;
}

// The schema's columns, named in upper case (PostgreSQL answers lower case), as
// field definitions a client dataset can be built from.
data::FieldDefs DefinicoesEmMaiusculas(const data::DataSet& origem) {
  // Works on a copy of the source's definitions. Marking none as required keeps the client dataset
  // from demanding a value for any column.
  data::FieldDefs defs = origem.FieldDefs();
  for (data::FieldDef& def : defs) {
    def.Name = rtl::UpperCase(def.Name);
    def.Required = false;
  }
  return defs;
}

// The dataset takes the columns of the schema query; answers the INSERT and UPDATE
// texts with a :COLUMN marker for every value.
std::pair<std::string, std::string> MontaEstrutura(const data::DataSet& esquema,
                                                   data::ClientDataSet& cds, const Estrutura& e) {
  // One pass builds three lists: every column, its :COLUMN marker, and the SET assignments for
  // columns not excluded.
  data::FieldDefs defs = DefinicoesEmMaiusculas(esquema);
  std::vector<std::string> colunas, valores, atribuicoes;
  for (const data::FieldDef& def : defs) {
    colunas.push_back(def.Name);
    valores.push_back(":" + def.Name);
    if (!Contem(e.foraDoUpdate, def.Name)) atribuicoes.push_back(def.Name + " = :" + def.Name);
  }
  // Example with columns NUMERO and CODCLI: "INSERT INTO PEDIDO_001 ( \nNUMERO,\nCODCLI\n) VALUES
  // (\n:NUMERO,\n:CODCLI\n)\n".
  std::vector<std::string> insert{"INSERT INTO " + e.tabela + " ( "};
  AdicionaLista(insert, colunas);
  insert.push_back(") VALUES (");
  AdicionaLista(insert, valores);
  insert.push_back(")");
  std::vector<std::string> update{"UPDATE " + e.tabela + " SET "};
  AdicionaLista(update, atribuicoes);
  update.push_back(e.whereUpdate);

  // The dataset is closed before its definitions are replaced.
  cds.Close();
  cds.FieldDefs() = std::move(defs);
  // CLIERP is added after the statements are built, so it never appears in them. It is added only
  // to the dataset named CDSClientes, and only when the table lacks that column.
  if (cds.Name() == "CDSClientes" && !cds.FindField("CLIERP"))
    cds.FieldDefs().push_back({"CLIERP", data::FieldType::String, 5});
  // Creating and then closing leaves the structure in place but the dataset inactive; callers open
  // it when they fill it.
  cds.CreateDataSet();
  cds.Close();
  // When comUpdate is false the UPDATE text is built but an empty string is answered.
  return {Texto(insert), e.comUpdate ? Texto(update) : std::string()};
}

// The query's rows in `destino`, its columns named in upper case.
void CopiaResultado(const data::DataSet& origem, data::ClientDataSet& destino) {
  data::ClientDataSet temporario;
  // The rows go first into a dataset whose column names are in upper case, so callers find fields
  // by upper-case names on every database.
  temporario.Load(DefinicoesEmMaiusculas(origem), origem.VisibleRows());
  // An open destination is emptied and closed before the copy. If the query throws earlier, this
  // function never runs, and the destination keeps its old rows.
  if (destino.Active()) {
    destino.EmptyDataSet();
    destino.Close();
  }
  destino.CopyFrom(temporario);
}

}  // namespace

// Any exception is logged and gives false, and the connection is closed either way. The CEP
// dataset is rebuilt even when ConectaBase fails.
bool TProcJovECommerce::MontaClientDataSets() {
  bool resposta = ConectaBase();
  if (resposta) {
    try {
      CarregaArqLocal();
      // With this rule the address number columns leave the customer UPDATE but stay in its
      // INSERT.
      const bool clienteSemNumeros = Regras().clienteSemNumeros;
      struct Item {
        data::ClientDataSet* cds;
        Estrutura estrutura;
        std::string* insert;
        std::string* update;
      };
      std::vector<Item> itens = {
          {FCDSClientes.get(),
           {DBLocal("ENTIDADE"), true,
            clienteSemNumeros ? std::vector<std::string>{"NUM_END", "NUM_ENT", "NUM_COB"}
                              : std::vector<std::string>{},
            "WHERE CODCLI = :CODCLI"},
           &FSQLCLIInsert,
           &FSQLCLIUpdate},
          {FCDSPedidos.get(),
           {DBLocal("PEDIDO"), true, {}, "WHERE NUMERO = :NUMERO"},
           &FSQLPedInsert,
           &FSQLPedUpdate},
          {FCDSPedItens.get(), {DBLocal("PED_ITEN"), false, {}, ""}, &FSQLPedItInsert, nullptr},
      };
      // The reservation dataset and its INSERT are built only under this rule; otherwise both stay
      // as they were.
      if (Regras().reservas)
        itens.push_back({FCDSPedReserva.get(),
                         {DBLocal("PED_RESERVA"), false, {}, ""},
                         &FSQLPedReservaInsert,
                         nullptr});
      // A single schema query serves every table, with its text defined again on each pass.
      auto esquema = NovaQuery();
      for (const Item& item : itens) {
        DefineSQL(*esquema, {"SELECT * FROM " + item.estrutura.tabela + " WHERE 1 = 2 "});
        esquema->Open();
        auto [insert, update] = MontaEstrutura(*esquema, *item.cds, item.estrutura);
        *item.insert = insert;
        // Items without an UPDATE target drop the empty text.
        if (item.update) *item.update = update;
      }
      // This step is reached only when every structure was built; a failure skips it.
      CarregaParametros();
    } catch (const std::exception& e) {
      RegistraLog(std::string("Erro Montagem dos ClientDataSets : ") + e.what(), "E");
      resposta = false;
    }
    FConexaoJov->Close();
  }
  // The CEP dataset has a fixed layout and does not depend on the ERP schema.
  FCDSCEPs->Close();
  FCDSCEPs->FieldDefs() = {{"CEP", data::FieldType::String, 8},
                           {"CIDADE", data::FieldType::String, 30},
                           {"UF", data::FieldType::String, 2}};
  FCDSCEPs->CreateDataSet();
  FCDSCEPs->Close();
  return resposta;
}

// Builds one SELECT with a row per product, colour and size that has a price. Three subqueries
// share the same correlation, limited to the selected deposits: total stock, whether any row there
// has an identifier, and the lowest identifier. '-9' stands where none has one.
void TProcJovECommerce::DadosProduto() {
  try {
    // The parameter is read again on each run and decides the price table join below.
    FParamVEN190 = BuscaParametro("VEN", 190);
    const std::string pa = DBLocal("PA_ITEN");
    const integracao::ProdutosExportaveis exportaveis = Exportaveis();
    // Rows of the product, colour and size in the selected deposits.
    const std::vector<std::string> mesmoItem = {
        "WHERE PA1.CODIGO = TP.CODIGO", "AND PA1.COR = PA.COR AND PA1.TAM = PA.TAM",
        "AND PA1.DEPOSITO IN (" + exportaveis.Depositos() + ")"};
    // An empty identifier counts as missing, the same as NULL.
    const std::string comId = "AND (PA1.ID_ECOM IS NOT NULL) AND (PA1.ID_ECOM <> '')";
    auto query = NovaQuery();
    auto add = [&](const std::string& linha) { query->SQL().Add(linha); };
    auto addItem = [&] {
      for (const std::string& linha : mesmoItem) add(linha);
    };
    add("SELECT DISTINCT");
    add("TP.CODIGO, PR.DESCRICAO, PR.DESCRICAO2, TP.PRECO_00,");
    add("PA.COR, PA.TAM, CR.DESCRICAO AS DESCOR, PR.PESO,");
    add("ET.DESCRICAO AS CATEGORIA, PR.UNIDADE,");
    add("(SELECT SUM(COALESCE(PA1.QUANTIDADE,0)) FROM " + pa + " PA1 ");
    addItem();
    add(") AS QUANTIDADE,");
    // The subquery gives 1 only when some row has an identifier; otherwise it is NULL and the CASE
    // takes the ELSE branch.
    add("CASE WHEN (SELECT DISTINCT 1 FROM " + pa + " PA1 ");
    addItem();
    add(comId + ") IS NOT NULL THEN");
    // The identifier stays text (it need not be a number nor fit an integer), and one of
    // several is picked the same way on every database.
    add("(SELECT MIN(PA1.ID_ECOM) FROM " + pa + " PA1 ");
    addItem();
    add(comId + ")");
    add("ELSE '-9' END AS PRODUCT_ID,");
    add("PA.MD5");
    add("FROM " + DBLocal("PRODUTO") + " PR ");
    add("INNER JOIN " + pa + " PA ON (PR.CODIGO = PA.CODIGO)");
    add("LEFT JOIN " + DBLocal("CADCOR") + " CR ON (PA.COR = CR.COR)");
    // With "S" the price row must match the colour's group. A colour without a CADCOR row has a
    // NULL group, so its rows drop out.
    if (FParamVEN190 == "S")
      add("INNER JOIN " + DBLocal("TABPRECO") +
          " TP ON (PR.CODIGO = TP.CODIGO AND TP.GRUPO_COR = CR.GRUPO)");
    else
      add("INNER JOIN " + DBLocal("TABPRECO") + " TP ON (PR.CODIGO = TP.CODIGO)");
    add("LEFT JOIN " + DBLocal("ETQ_PROD") + " ET ON (PR.ETIQUETA = ET.CODIGO)");
    // The exportable-products filter is added after the joins, and its parameters are bound before
    // opening.
    exportaveis.Condicao(query->SQL(), {}, false);
    exportaveis.Liga(*query);
    query->Open();
    CopiaResultado(*query, *FCDSProdutos);
  } catch (const std::exception& e) {
    RegistraLog(std::string("Erro na abertura da exportação dos Produtos ") + e.what(), "E");
  }
}

// The distinct colours of products with a price, filtered with the TP and PA aliases the statement
// uses.
void TProcJovECommerce::DadosCores(data::ClientDataSet& FDadosCores) {
  try {
    auto query = NovaQuery();
    const integracao::ProdutosExportaveis exportaveis = Exportaveis();
    DefineSQL(*query, {"SELECT DISTINCT", "PA.COR, CR.DESCRICAO AS DESCOR",
                       "FROM " + DBLocal("TABPRECO") + " TP ",
                       "INNER JOIN " + DBLocal("PA_ITEN") + " PA ON (TP.CODIGO = PA.CODIGO)",
                       "LEFT JOIN " + DBLocal("CADCOR") + " CR ON (PA.COR = CR.COR)"});
    exportaveis.Condicao(query->SQL(), {"TP", "PA", ""}, false);
    exportaveis.Liga(*query);
    query->Open();
    CopiaResultado(*query, FDadosCores);
  } catch (const std::exception& e) {
    RegistraLog(std::string("Erro na abertura da exportação dos Produtos") + e.what(), "E");
  }
}

void TProcJovECommerce::DadosClientes(data::ClientDataSet& dataSet) {
  try {
    auto query = NovaQuery();
    DefineSQL(*query, {"SELECT CL.EMAIL, CL.NOME, CL.CNPJ, CL.TIPO, CL.DATA_CAD",
                       "FROM " + DBLocal("ENTIDADE") + " CL ", "WHERE CL.DATA_CAD  >= :DATA_CAD"});
    // FDataInicial - 1 reaches back one day earlier than the start date.
    query->ParamByName("DATA_CAD").SetAsDateTime(FDataInicial - 1);
    query->Open();
    CopiaResultado(*query, dataSet);
  } catch (const std::exception& e) {
    RegistraLog(std::string("Erro na abertura da exportação dos Produtos") + e.what(), "E");
  }
}
