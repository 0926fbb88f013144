// The Dravi export: colour and size options, one simple product per code, colour and size
// with its stock (less what the store holds reserved), one configurable product per code.
#include <set>

#include "integracao/ConsultaSQL.h"
#include "integracao/ProdutosExportaveis.h"
#include "integracao/RegistroMD5.h"
#include "jovlib/db/DatabaseError.h"
#include "jovlib/db/JovQuery.h"
#include "jovlib/db/JovTransaction.h"
#include "plataformas/kit/ColecaoPadrao.h"
#include "plataformas/magentosoap/TMagentoDravi.h"
#include "plataformas/magentosoap/TextoMagento.h"
#include "rtl/Strings.h"

namespace D = untMagentoSOAPDravi;
using plataformas::magentosoap::IdInteiro;

// The state of the product code being exported.
struct TMagentoDravi::Exportacao {
  // State of the current code. It is reset from the code's first row when the code changes, so the
  // configurable product takes its price, weight and texts from that row.
  std::string codAnt, descricao, descricao2;
  double preco = 0, peso = 0;
  // Holds both the SKUs created or linked in this pass and the ones already stamped with a store
  // id, unchanged rows included, so the configurable is always sent the code's full set of
  // simples.
  std::vector<std::string> skus;  // its simple products known to the store
  // Stays false when every row of the code was unchanged or refused; EnviaLinha and EnviaProdutos
  // then skip the configurable for that code.
  bool enviado = false;           // one of them was created or updated in this pass
};

namespace {

std::string Texto(const db::TJovQuery& q, const char* campo) {
  return q.FieldByName(campo).AsString();
}
// A NULL column reads as 0, so a missing weight, price or pending quantity takes no part in the
// stock sum.
double NumeroDe(const db::TJovQuery& q, const char* campo) {
  return q.FieldByName(campo).IsNull() ? 0 : q.FieldByName(campo).AsFloat();
}

}  // namespace

// One option of attribute `atributo`, with the same label `valor` for each store id in `lojas`. A
// SOAP failure is logged with the prefix `erro` and returns false. The local option lists are not
// refreshed here; the callers reload them afterwards.
bool TMagentoDravi::AdicionaOpcao(int atributo, const std::string& valor,
                                  std::initializer_list<const char*> lojas,
                                  const std::string& erro) {
  try {
    D::catalogProductAttributeOptionEntityToAdd opcao;
    for (const char* loja : lojas) {
      auto rotulo = std::make_unique<D::catalogProductAttributeOptionLabelEntity>();
      rotulo->store_id() = {loja};
      rotulo->value() = valor;
      opcao.label_().push_back(std::move(rotulo));
    }
    opcao.order() = 0;
    opcao.is_default() = 0;
    FServer->catalogProductAttributeAddOption(FSessionID, std::to_string(atributo), &opcao);
    return true;
  } catch (const std::exception& e) {
    FalhaSoap(erro, e);
    return false;
  }
}

// Only an error in building or opening the query makes this return false. Options that fail one by
// one are counted but leave the result true.
bool TMagentoDravi::EnviaCores() {
  RegistraLog("Inicia o envio de cores novas", "I");
  bool resposta = true;
  try {
    auto query = NovaQuery();
    integracao::DefineSQL(
        *query,
        {"SELECT DISTINCT", "CADCOR.CORBASE, ",
         "(SELECT CB.DESCRICAO FROM " + DBLocal("CADCOR") + " CB",
         "WHERE CB.COR = CADCOR.CORBASE) AS DESCCOR_BASE", "FROM " + DBLocal("TABPRECO") + " TP ",
         "INNER JOIN " + DBLocal("PA_ITEN") + " PA ON (TP.CODIGO = PA.CODIGO)",
         "LEFT JOIN " + DBLocal("CADCOR") + " CADCOR ON (PA.COR = CADCOR.COR)"});
    const integracao::ProdutosExportaveis exportaveis = Exportaveis();
    exportaveis.Condicao(query->SQL(), {"TP", "PA", ""}, false);
    query->SQL().Add("AND CADCOR.CORBASE IS NOT NULL AND CADCOR.CORBASE <> ''");
    exportaveis.Liga(*query);
    query->Open();
    int enviadas = 0, falhas = 0;
    std::set<std::string> vistas;
    for (; !query->Eof(); query->Next()) {
      const std::string cor = Texto(*query, "DESCCOR_BASE");
      // The first test to match skips the row, so `vistas` only records colours about to be sent.
      // A description repeated in another case, such as "Azul" and "AZUL", is sent once.
      if (rtl::Trim(cor).empty() || !BuscaIDLista(cor, FLstCores).empty() ||
          !vistas.insert(rtl::AnsiUpperCase(cor)).second)
        continue;
      if (AdicionaOpcao(FCorAtributo, cor, {"0", "1"}, "Erro insercao de cores novas: "))
        ++enviadas;
      else
        ++falhas;
    }
    // The list is reloaded after any attempt, including failed ones, so the simple products sent
    // next can find the new option ids.
    if (enviadas + falhas > 0) {
      if (falhas == 0)
        RegistraLog(std::to_string(enviadas) + " cores novas enviadas com sucesso para o site.",
                    "I");
      CarregaOpcoesAtributo("cor", "cores", FLstCores);
    }
  } catch (const std::exception& e) {
    FalhaSoap("Erro na abertura do envio de cores: ", e);
    resposta = false;
  }
  RegistraLog("Fim do envio de cores novas", "I");
  return resposta;
}

bool TMagentoDravi::EnviaTamanhos() {
  RegistraLog("Inicia o envio de tamanhos novos", "I");
  bool resposta = true;
  try {
    auto query = NovaQuery();
    integracao::DefineSQL(*query,
                          {"SELECT DISTINCT", "PA.TAM", "FROM " + DBLocal("TABPRECO") + " TP ",
                           "INNER JOIN " + DBLocal("PA_ITEN") + " PA ON (TP.CODIGO = PA.CODIGO)"});
    const integracao::ProdutosExportaveis exportaveis = Exportaveis();
    exportaveis.Condicao(query->SQL(), {"TP", "PA", ""}, false);
    exportaveis.Liga(*query);
    query->Open();
    std::vector<std::string> novos;
    std::set<std::string> vistos;
    for (; !query->Eof(); query->Next()) {
      // Sizes are upper-cased before the lookup and before the de-duplication, so "m" and "M"
      // count as one new size.
      const std::string tam = rtl::AnsiUpperCase(Texto(*query, "TAM"));
      if (BuscaIDLista(tam, FLstTamanhos).empty() && vistos.insert(tam).second)
        novos.push_back(tam);
    }
    int enviados = 0;
    // The bool result adds 1 per accepted size. With 3 new sizes and 2 accepted, `enviados` is 2,
    // so no success line is logged, but the list is still reloaded.
    for (const std::string& tam : novos)
      enviados += AdicionaOpcao(FTamAtributo, tam, {"0"}, "Erro insercao de tamanhos novos: ");
    if (!novos.empty()) {
      if (enviados == static_cast<int>(novos.size()))
        RegistraLog(std::to_string(enviados) + " tamanhos novos enviados com sucesso para o site.",
                    "I");
      CarregaOpcoesAtributo("tamanho", "tamanhos", FLstTamanhos);
    }
  } catch (const std::exception& e) {
    FalhaSoap("Nao foi possivel carregar a estrutura do SQL de tamanhos. ", e);
    resposta = false;
  }
  RegistraLog("Fim do envio de tamanhos novos", "I");
  return resposta;
}

// One row per code, colour and size, ordered by code. QUANTIDADE is the stock in the exportable
// warehouses. QTDE_PEND is the positive quantity ordered in ERP orders, limited to the default
// collection when one is set.
std::unique_ptr<db::TJovQuery> TMagentoDravi::ConsultaProdutos(const std::string& colecao) {
  const integracao::ProdutosExportaveis exportaveis = Exportaveis();
  auto query = NovaQuery();
  integracao::DefineSQL(
      *query,
      {"SELECT DISTINCT TABPRECO.CODIGO, MAX(TABPRECO.PRECO_00) AS PRECO, PRODUTO.DESCRICAO,",
       "PRODUTO.COMP1, PRODUTO.PESO, PRODUTO.UNIDADE, PAITEN.COR, PAITEN.TAM,",
       "PAITEN.ID_ECOM_MAGENTO, PAITEN.MD5, CADCOR.DESCRICAO AS DESCOR, ETQPROD.DESCRICAO AS "
       "CATEGORIA,",
       "PAITEN.BARRA,", "COALESCE((SELECT SUM(COALESCE(PA_ITEN.QUANTIDADE,0))",
       "FROM " + DBLocal("PA_ITEN") + " PA_ITEN ", "WHERE PA_ITEN.CODIGO = TABPRECO.CODIGO",
       "AND PA_ITEN.COR = PAITEN.COR", "AND PA_ITEN.TAM = PAITEN.TAM ",
       "AND PA_ITEN.DEPOSITO IN (" + exportaveis.Depositos() + ")),0) AS QUANTIDADE, ",
       "COALESCE((SELECT SUM(COALESCE(PED_ITEN.QTDE,0))", "FROM " + DBLocal("PEDIDO") + " PEDIDO ",
       "INNER JOIN " + DBLocal("PED_ITEN") + " PED_ITEN ON (PEDIDO.NUMERO = PED_ITEN.NUMERO)",
       "WHERE PED_ITEN.CODIGO = TABPRECO.CODIGO ", "AND PED_ITEN.COR = PAITEN.COR ",
       "AND PED_ITEN.TAM = PAITEN.TAM ", "AND PED_ITEN.QTDE > 0"});
  auto& sql = query->SQL();
  // This condition lands inside the pending-quantity subquery, so it must be added before the next
  // line closes that subquery.
  if (!colecao.empty()) sql.Add("AND PEDIDO.COLECAO = :COLECAO_PEDIDO");
  sql.Add("),0) AS QTDE_PEND, ");
  sql.Add("(SELECT CB.DESCRICAO FROM " + DBLocal("CADCOR") + " CB");
  sql.Add("WHERE CB.COR = CADCOR.CORBASE) AS DESCCOR_BASE");
  sql.Add("FROM " + DBLocal("TABPRECO") + " TABPRECO ");
  sql.Add("INNER JOIN " + DBLocal("PRODUTO") + " PRODUTO ON (TABPRECO.CODIGO = PRODUTO.CODIGO) ");
  sql.Add("INNER JOIN " + DBLocal("PA_ITEN") + " PAITEN ON (TABPRECO.CODIGO = PAITEN.CODIGO) ");
  sql.Add("LEFT JOIN " + DBLocal("CADCOR") + " CADCOR ON (PAITEN.COR = CADCOR.COR) ");
  sql.Add("LEFT JOIN " + DBLocal("ETQ_PROD") + " ETQPROD ON (PRODUTO.ETIQUETA = ETQPROD.CODIGO) ");
  exportaveis.Condicao(sql, {"TABPRECO", "PAITEN", "PRODUTO"}, true);
  // Rows whose base colour has an empty or NULL description are dropped; otherwise their "cor"
  // attribute would have no option to point to.
  sql.Add("AND (SELECT CB.DESCRICAO FROM " + DBLocal("CADCOR") +
          " CB WHERE CB.COR = CADCOR.CORBASE) <> ''");
  sql.Add("GROUP BY TABPRECO.CODIGO,PRODUTO.DESCRICAO, PRODUTO.COMP1, PRODUTO.PESO,");
  sql.Add(
      "PRODUTO.UNIDADE, PAITEN.COR, PAITEN.TAM, PAITEN.ID_ECOM_MAGENTO, PAITEN.MD5, "
      "CADCOR.DESCRICAO,");
  sql.Add("ETQPROD.DESCRICAO, TABPRECO.REGIAO, CADCOR.CORBASE, PAITEN.BARRA");
  // Ordering by code keeps each code's rows together. EnviaLinha relies on that and sends a
  // configurable only when the code changes.
  sql.Add("ORDER BY TABPRECO.CODIGO, PAITEN.COR");
  exportaveis.Liga(*query);
  // The parameter is bound only when the clause that names it was added above.
  if (!colecao.empty()) query->ParamByName("COLECAO_PEDIDO").SetAsString(colecao);
  return query;
}

bool TMagentoDravi::EnviaProdutos() {
  const std::string colecao = plataformas::ColecaoPadrao(FDadosPadraoPed);
  RegistraLog("Inicia o envio de produtos", "I");
  bool resposta = true;
  try {
    auto query = ConsultaProdutos(colecao);
    query->Open();
    RegistraLog("Quantidade de registros encontrados para integrar: " +
                    std::to_string(query->RecordCount()),
                "I");
    Exportacao e;
    // A failure in one row is logged with its SKU and the loop goes on, so one bad product does
    // not stop the rest.
    for (; !query->Eof(); query->Next()) {
      try {
        EnviaLinha(*query, e);
      } catch (const std::exception& ex) {
        RegistraLog("Erro inesperado do produto SKU: " + Texto(*query, "CODIGO") + "-" +
                        Texto(*query, "COR") + "-" + Texto(*query, "TAM") + ": " + Mensagem(ex),
                    "E");
      }
    }
    // EnviaLinha sends a configurable only when it meets the next code, so the last code's
    // configurable is sent here.
    if (!e.codAnt.empty() && e.enviado) EnviaConfiguravel(e);
  } catch (const std::exception& ex) {
    FalhaSoap("Erro na abertura da exportacao dos produtos ", ex);
    resposta = false;
  }
  RegistraLog("Fim do envio dos produtos", "I");
  return resposta;
}

void TMagentoDravi::EnviaLinha(db::TJovQuery& q, Exportacao& e) {
  const std::string codigo = Texto(q, "CODIGO"), cor = Texto(q, "COR"), tam = Texto(q, "TAM");
  if (codigo != e.codAnt) {
    // This flushes the previous code's configurable before `e` is overwritten with the new code's
    // first row.
    if (!e.codAnt.empty() && e.enviado) EnviaConfiguravel(e);
    e = {codigo,
         Texto(q, "DESCRICAO"),
         Texto(q, "COMP1"),
         NumeroDe(q, "PRECO"),
         NumeroDe(q, "PESO"),
         {},
         false};
  }
  D::catalogProductCreateEntity dados;
  dados.Setprice(Numero(NumeroDe(q, "PRECO")));
  dados.Setweight(Numero(NumeroDe(q, "PESO")));
  // Simple products get visibility "1", while the configurable gets "4" in EnviaConfiguravel.
  dados.Setvisibility("1");
  dados.Setstatus("1");
  dados.Settax_class_id("1");
  auto adicionais = std::make_unique<D::catalogProductAdditionalAttributesEntity>();
  D::associativeArray valores;
  // Option ids come from the reloaded lists. A colour is looked up by its base colour description
  // and a size by its code; a label not found leaves an empty value.
  for (const auto& [chave, valor] : {std::pair<std::string, std::string>{
                                         "cor", BuscaIDLista(Texto(q, "DESCCOR_BASE"), FLstCores)},
                                     {"tamanho", BuscaIDLista(tam, FLstTamanhos)},
                                     {"ean", Texto(q, "BARRA")}}) {
    auto v = std::make_unique<D::associativeEntity>();
    v->key() = chave;
    v->value() = valor;
    valores.push_back(std::move(v));
  }
  adicionais->Setsingle_data(std::move(valores));
  dados.Setadditional_attributes(std::move(adicionais));
  // The SKU uses the colour code, not its description: code "100", colour "02", size "M" gives
  // "100-02-M".
  const std::string sku = codigo + "-" + cor + "-" + tam;
  const std::string md5 = MD5Linha(q, {"ID_ECOM_MAGENTO", "MD5"}, rtl::DefaultFormatSettings());
  const std::string id = Texto(q, "ID_ECOM_MAGENTO");
  // A row without a store id is created (or linked to an existing store product) rather than
  // updated.
  if (rtl::Trim(id).empty()) {
    CriaSimples(q, e, dados, sku, md5);
    return;
  }
  // The SKU is recorded before the digest check, so an unchanged simple still joins its
  // configurable.
  e.skus.push_back(sku);
  // An equal digest means the row has not changed since it was last stamped, so nothing is sent.
  if (md5 == Texto(q, "MD5")) return;
  try {
    if (FbExpDescProdutos) {
      dados.Setname_(Texto(q, "DESCRICAO") + " " + Texto(q, "DESCCOR_BASE"));
      dados.Setdescription(Texto(q, "DESCRICAO") + " " + Texto(q, "DESCOR"));
      dados.Setshort_description(Texto(q, "COMP1"));
    }
    FServer->catalogProductUpdate(FSessionID, id, &dados, "", id);
    RegistraLog("Produto alterado: " + id, "I");
    // Set right after the product update succeeds, so the configurable is sent even if the stock
    // below fails.
    e.enviado = true;
    int reservado = 0;
    try {
      // If the reserved-quantity lookup fails, the function returns without stock and without a
      // stamp. The digest then still differs, so the next pass retries the whole row.
      reservado = FServer->salesOrderReservedQty(FSessionID, std::max(IdInteiro(id), 0));
    } catch (const std::exception&) {
      RegistraLog("Não foi possível buscar a quantidade pendente no pedido do ID " + id +
                      ". Estoque não vai ser integrado. ",
                  "E");
      return;
    }
    // Stock sent is the ERP stock less the ERP pending quantity and the store's reserved quantity;
    // for example 10 − 3 − 2 = 5.
    const double estoque = NumeroDe(q, "QUANTIDADE") - NumeroDe(q, "QTDE_PEND") - reservado;
    if (!EnviaEstoque(id, estoque, sku, false)) return;
    // Only the digest is written, because the store id is already on the row. The stamp waits for
    // the stock, so refused stock is retried on the next pass.
    Carimba(codigo, cor, tam, std::nullopt, md5);
    RegistraLog("Produto Alterado: " + codigo + " ID: " + id + " - " + " Preço: R$" +
                    Texto(q, "PRECO") + " - " + " Estoque: " + rtl::FloatToStr(estoque) + " - " +
                    " Peso: " + Texto(q, "PESO"),
                "I");
  } catch (const std::exception& ex) {
    RecusaSoap("Erro na alteracao do produto: " + id + " SKU " + sku + " Erro ", ex, sku,
               kEventoProduto);
  }
}

void TMagentoDravi::CriaSimples(db::TJovQuery& q, Exportacao& e,
                                D::catalogProductCreateEntity& dados, const std::string& sku,
                                const std::string& md5) {
  const std::string codigo = Texto(q, "CODIGO"), cor = Texto(q, "COR"), tam = Texto(q, "TAM");
  const std::string nome = Texto(q, "DESCRICAO") + " " + Texto(q, "DESCCOR_BASE");
  dados.Setname_(nome);
  dados.Setdescription(nome);
  dados.Setshort_description(Texto(q, "COMP1"));
  std::string id;
  const Criacao registro{sku, kEventoProduto, "O produto " + sku};
  // Envio::Retido ends the row without recording its SKU. Envio::Achado means the product was
  // found by SKU through the last callback and only linked. Any other result means the create
  // returned an id.
  const Envio envio = CriaSoap(
      registro,
      [&] {
        id = std::to_string(
            FServer->catalogProductCreate(FSessionID, "simple", "4", sku, &dados, ""));
      },
      [&](const std::exception& ex) { RecusaCriacao(ex, q, sku); },
      [&] {
        id = BuscaIDProduto(sku);
        return !rtl::Trim(id).empty();
      });
  if (envio == Envio::Retido) return;
  e.skus.push_back(sku);
  if (envio == Envio::Achado) {
    // Linked only, as a refused duplicate SKU: its stock goes with the next pass's update.
    GravaCriacao(registro, [&] { GravaCarimbo(codigo, cor, tam, id, ""); });
    return;
  }
  RegistraLog("Produto Inserido: " + id, "I");
  e.enviado = true;
  // The store's reserved quantity is not subtracted here, unlike the update path.
  const double estoque = NumeroDe(q, "QUANTIDADE") - NumeroDe(q, "QTDE_PEND");
  // The id is kept even when the stock was refused; the digest then waits for the stock.
  const std::string carimbo = EnviaEstoque(id, estoque, sku, true) ? md5 : "";
  // When recording the creation fails, the product-inserted summary line is skipped.
  if (!GravaCriacao(registro, [&] { GravaCarimbo(codigo, cor, tam, id, carimbo); })) return;
  RegistraLog("Produto Inserido: " + codigo + " ID : " + id + " - " + " Preço: R$" +
                  Texto(q, "PRECO") + " - " + " Estoque: " + rtl::FloatToStr(estoque) + " - " +
                  " Peso: " + Texto(q, "PESO"),
              "I");
}

void TMagentoDravi::RecusaCriacao(const std::exception& ex, db::TJovQuery& q,
                                  const std::string& sku) {
  const std::string linha = "Erro na insercao do produto : SKU " + sku + " Erro ";
  // Only the store's duplicate-SKU message leads to linking; any other refusal is recorded through
  // RecusaSoap against the SKU.
  if (std::string(ex.what()).find("The value of attribute \"SKU\" must be unique") ==
      std::string::npos) {
    RecusaSoap(linha, ex, sku, kEventoProduto);
    return;
  }
  FalhaSoap(linha, ex);
  // Already in the store: linked by its SKU instead.
  RegistraLog("Iniciando a busca do ID do produto SKU: " + sku, "I");
  std::string existente;
  try {
    // A lookup failure is logged and the row stays without an id, so the next pass tries to create
    // it again.
    existente = BuscaIDProduto(sku);
  } catch (const std::exception& b) {
    FalhaSoap("Nao foi possivel buscar o ID do produto SKU: " + sku + " ", b);
    return;
  }
  if (rtl::Trim(existente).empty()) {
    RegistraLog("Nao foi possivel buscar o ID do produto SKU: " + sku, "E");
    return;
  }
  RegistraLog("ID do produto " + existente, "I");
  // Linked only: its stock goes with the next pass's update, and the digest after it.
  Carimba(Texto(q, "CODIGO"), Texto(q, "COR"), Texto(q, "TAM"), existente, "");
}

// Stock of 0 or below goes out of stock. True when the store stored it.
bool TMagentoDravi::EnviaEstoque(const std::string& id, double estoque, const std::string& sku,
                                 bool novo) {
  D::catalogInventoryStockItemUpdateEntity dados;
  // Negative stock is sent as quantity "0" and marked out of stock; for example −2 gives qty "0"
  // and is_in_stock 0.
  dados.Setqty(estoque > 0 ? Numero(estoque) : "0");
  dados.Setis_in_stock(estoque > 0 ? 1 : 0);
  // Managing stock per product, not by the store configuration, makes the store apply the quantity
  // sent.
  dados.Setmanage_stock(1);
  dados.Setuse_config_manage_stock(0);
  const std::string texto = id + " Estoque " + rtl::FloatToStr(estoque) + " SKU " + sku;
  int resultado = 0;
  try {
    resultado = FServer->catalogInventoryStockItemAdd(FSessionID, id, &dados);
  } catch (const std::exception& ex) {
    RecusaSoap(std::string(novo ? "Nao foi possivel inserir o estoque do produto ID: "
                                : "Nao foi possivel atualizar o estoque do produto ID: ") +
                   texto + " ",
               ex, sku, kEventoProduto);
    return false;
  }
  // Any reply other than 1 counts as a refusal, even though no exception was raised.
  if (resultado == 1) {
    RegistraLog(std::string(novo ? "Inserido o estoque do produto ID: "
                                 : "Atualizado o estoque do produto ID: ") +
                    texto,
                "I");
    return true;
  }
  Recusa(std::string(novo ? "Nao foi possivel inserir o estoque do produto ID: "
                          : "Nao foi possivel atualizar o estoque do produto ID: ") +
             texto,
         sku, kEventoProduto);
  return false;
}

void TMagentoDravi::Carimba(const std::string& codigo, const std::string& cor,
                            const std::string& tam, std::optional<std::string> id,
                            const std::string& md5) {
  // This wrapper never raises: database errors are logged with the item's key and other errors
  // generically.
  try {
    GravaCarimbo(codigo, cor, tam, id, md5);
  } catch (const db::DatabaseError& ex) {
    RegistraLog("Erro na gravação do ID / MD5 do PA_ITEN: " + codigo + "-" + cor + "-" + tam +
                    " Erro: " + ex.what(),
                "E");
  } catch (const std::exception& ex) {
    RegistraLog(std::string("Erro no processo do ID / MD5 do PA_ITEN: ") + ex.what(), "E");
  }
}

void TMagentoDravi::GravaCarimbo(const std::string& codigo, const std::string& cor,
                                 const std::string& tam, std::optional<std::string> id,
                                 const std::string& md5) {
  auto query = NovaQuery();
  const integracao::ProdutosExportaveis exportaveis = Exportaveis();
  auto& sql = query->SQL();
  sql.Add("UPDATE " + DBLocal("PA_ITEN") + " SET");
  // The trailing comma works because the MD5 assignment always follows. Without an id, the stored
  // store id is left as it is.
  if (id) sql.Add("ID_ECOM_MAGENTO = :ID,");
  sql.Add("MD5 = :MD5");
  sql.Add("WHERE CODIGO = :CODIGO AND COR = :COR AND TAM = :TAM");
  // The update is limited to the exportable items, the same condition the export query used.
  sql.Add("AND " + exportaveis.CondicaoItem(""));
  exportaveis.Liga(*query);
  if (id) query->ParamByName("ID").SetAsString(*id);
  query->ParamByName("MD5").SetAsString(md5);
  query->ParamByName("CODIGO").SetAsString(codigo);
  query->ParamByName("COR").SetAsString(cor);
  query->ParamByName("TAM").SetAsString(tam);
  query->ExecSQL();
  // Each stamp is committed at once while the transaction stays open, so a later failure does not
  // roll back ids of products already in the store.
  FTransaction->CommitRetaining();
  RegistraLog("Gravado o ID / MD5 do PA_ITEN: " + codigo + "-" + cor + "-" + tam, "I");
}

int TMagentoDravi::BuscaIDConfiguravel(const std::string& sku) {
  // The search uses the product list held in FLstProdutos and does not query the store. The
  // configurable's SKU is the bare product code.
  for (const D::catalogProductEntity* p : FLstProdutos)
    if (p->type_() == "configurable" && p->sku() == sku)
      return std::max(IdInteiro(p->product_id()), 0);
  return 0;
}

std::string TMagentoDravi::BuscaIDProduto(const std::string& sku) {
  // Only simple products match, so a configurable with the same SKU is never returned. SOAP errors
  // propagate to the caller.
  const auto filtros =
      plataformas::FiltroSoap<D::filters>({{"type", "in", "simple"}, {"sku", "=", sku}});
  const D::catalogProductEntityArray produtos =
      FServer->catalogProductList(FSessionID, filtros.get(), "");
  // The first match's id is used; "" means the store has no simple product with that SKU.
  return produtos.empty() ? "" : produtos.front()->product_id();
}

void TMagentoDravi::EnviaConfiguravel(const Exportacao& e) {
  // Turned on for the configurable's calls only and turned off again at the end.
  CopiasEmArquivo(true);
  D::catalogProductCreateEntity dados;
  dados.Setprice(Numero(e.preco));
  dados.Setweight(Numero(e.peso));
  dados.Setvisibility("4");
  dados.Setstatus("1");
  dados.Settax_class_id("1");
  // Every simple SKU gathered for the code is sent, including unchanged ones, so the association
  // set is always the code's full list.
  dados.Setassociated_skus(D::ArrayOfString(e.skus.begin(), e.skus.end()));
  // Size and colour are the attributes the configurable varies on, matching the "tamanho" and
  // "cor" values set on each simple.
  dados.Setconfigurable_attributes({std::to_string(FTamAtributo), std::to_string(FCorAtributo)});
  int id = BuscaIDConfiguravel(e.codAnt);
  // A configurable the list does not hold is created; texts are always set on creation, but on
  // update only when FbExpDescProdutos is on.
  if (id <= 0) {
    dados.Setname_(e.descricao);
    dados.Setdescription(e.descricao);
    dados.Setshort_description(e.descricao2);
    try {
      id = FServer->catalogProductCreate(FSessionID, "configurable", "4", e.codAnt, &dados, "");
      RegistraLog("Produto configuravel inserido ID: " + std::to_string(id) + " SKU " + e.codAnt,
                  "I");
      std::string lista;
      for (const std::string& s : e.skus) lista += (lista.empty() ? "" : " - ") + s;
      RegistraLog("Produtos simples associados ao configuravel: (" + lista + ")", "I");
    } catch (const std::exception& ex) {
      // On a failed create `id` is still the 0 from the lookup, which is what this message shows.
      RecusaSoap("Erro na insercao do produto configuravel ID: " + std::to_string(id) + " SKU " +
                     e.codAnt + " Erro: ",
                 ex, e.codAnt, kEventoProduto);
    }
  } else {
    if (FbExpDescProdutos) {
      dados.Setname_(e.descricao);
      dados.Setdescription(e.descricao);
      dados.Setshort_description(e.descricao2);
    }
    const std::string texto = std::to_string(id);
    try {
      // The same id is passed both as the product and as the identifier argument, as in the
      // simple-product update.
      FServer->catalogProductUpdate(FSessionID, texto, &dados, "", texto);
      RegistraLog("Produto configuravel atualizado ID: " + texto + " SKU: " + e.codAnt, "I");
    } catch (const std::exception& ex) {
      RecusaSoap(
          "Erro na alteracao do produto configuravel ID: " + texto + " SKU: " + e.codAnt + ":", ex,
          e.codAnt, kEventoProduto);
    }
  }
  CopiasEmArquivo(false);
}
