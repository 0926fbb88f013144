// The Fenwa export: price, weight and stock of the rows already linked to the store, and
// the price of their product-and-colour configurable products.
#include "integracao/ConsultaSQL.h"
#include "integracao/ProdutosExportaveis.h"
#include "integracao/RegistroMD5.h"
#include "jovlib/db/DatabaseError.h"
#include "jovlib/db/JovQuery.h"
#include "plataformas/kit/ColecaoPadrao.h"
#include "plataformas/magentosoap/TMagentoFenwa.h"
#include "plataformas/magentosoap/TextoMagento.h"
#include "rtl/Strings.h"
#include "untMagentoSOAPFenwa.h"

namespace F = untMagentoSOAPFenwa;

namespace {

std::string Texto(const db::TJovQuery& q, const char* campo) {
  return q.FieldByName(campo).AsString();
}
// A null field reads as 0.
double NumeroDe(const db::TJovQuery& q, const char* campo) {
  return q.FieldByName(campo).IsNull() ? 0 : q.FieldByName(campo).AsFloat();
}

// Only price, weight, stock and pending quantities make a row differ.
std::string MD5Fenwa(const db::TJovQuery& q) {
  // The five fields are joined without separators. If they are all blank, the result is an empty
  // string instead of a hash.
  std::string texto;
  for (const char* c : {"PRECO", "PESO", "QUANTIDADE", "QTDE_PEND", "QTDE_EXPEDICAO"})
    texto += Texto(q, c);
  return rtl::Trim(texto).empty() ? "" : GeraMD5(texto);
}

}  // namespace

// Finds the ERP row linked to the store product id, limited to exportable rows. Only the first row
// is used, and false means no match.
bool TMagentoFenwa::BuscaProdutoERP(const std::string& id, ProdutoERP& produto) {
  auto query = NovaQuery();
  auto& sql = query->SQL();
  sql.Add("SELECT DISTINCT TABPRECO.CODIGO, TABPRECO.PRECO_00 AS PRECO, PAITEN.COR, PAITEN.TAM");
  sql.Add("FROM " + DBLocal("TABPRECO") + " TABPRECO");
  sql.Add("INNER JOIN " + DBLocal("PRODUTO") + " PRODUTO ON (TABPRECO.CODIGO = PRODUTO.CODIGO)");
  sql.Add("INNER JOIN " + DBLocal("PA_ITEN") + " PAITEN ON (TABPRECO.CODIGO = PAITEN.CODIGO)");
  const integracao::ProdutosExportaveis exportaveis = Exportaveis();
  exportaveis.Condicao(sql, {"TABPRECO", "PAITEN", "PRODUTO"}, false);
  sql.Add("AND PAITEN.ID_ECOM = :ID_ECOM");
  exportaveis.Liga(*query);
  query->ParamByName("ID_ECOM").SetAsString(id);
  query->Open();
  if (query->Eof()) return false;
  produto = {Texto(*query, "CODIGO"), Texto(*query, "COR"), Texto(*query, "TAM"),
             NumeroDe(*query, "PRECO")};
  return true;
}

std::unique_ptr<db::TJovQuery> TMagentoFenwa::ConsultaProdutos(const std::string& grupo) {
  const integracao::ProdutosExportaveis exportaveis = Exportaveis();
  // This fragment closes the join's ON clause. With a group set, both pending-quantity subqueries
  // count only orders of customers in that group.
  const std::string doGrupo = grupo.empty() ? ")" : "AND E.GRUPO = :GRUPO)";
  auto query = NovaQuery();
  integracao::DefineSQL(
      *query,
      {"SELECT DISTINCT TABPRECO.CODIGO, MAX(TABPRECO.PRECO_00) AS PRECO, PRODUTO.DESCRICAO,",
       "PRODUTO.DESCRICAO2, PRODUTO.PESO, PRODUTO.UNIDADE, PAITEN.COR, PAITEN.TAM,",
       "PAITEN.ID_ECOM, PAITEN.MD5, CADCOR.DESCRICAO AS DESCOR, ETQPROD.DESCRICAO AS CATEGORIA,",
       "(SELECT SUM(COALESCE(PA_ITEN.QUANTIDADE,0))",
       "FROM " + DBLocal("PA_ITEN") + " PA_ITEN ",
       "WHERE PA_ITEN.CODIGO = TABPRECO.CODIGO",
       "AND PA_ITEN.COR = PAITEN.COR",
       "AND PA_ITEN.TAM = PAITEN.TAM ",
       "AND PA_ITEN.DEPOSITO IN (" + exportaveis.Depositos() + ")) AS QUANTIDADE, ",
       "COALESCE((SELECT SUM(COALESCE(PED_ITEN.QTDE,0))",
       "FROM " + DBLocal("PEDIDO") + " P ",
       "INNER JOIN " + DBLocal("PED_ITEN") + " PED_ITEN ON (P.NUMERO = PED_ITEN.NUMERO)",
       "INNER JOIN " + DBLocal("ENTIDADE") + " E ON (P.CODCLI = E.CODCLI " + doGrupo,
       "WHERE PED_ITEN.CODIGO = TABPRECO.CODIGO ",
       "AND PED_ITEN.COR = PAITEN.COR ",
       "AND PED_ITEN.TAM = PAITEN.TAM ",
       "AND PED_ITEN.QTDE > 0),0) AS QTDE_PEND, ",
       "COALESCE((SELECT SUM(PEDIDO3.QTDE) AS QTDE ",
       "FROM " + DBLocal("PEDIDO3") + " PEDIDO3 ",
       "INNER JOIN " + DBLocal("PEDIDO") + " PEDIDO ON (PEDIDO.NUMERO = PEDIDO3.NUMERO) ",
       "INNER JOIN " + DBLocal("ENTIDADE") + " E ON (PEDIDO.CODCLI = E.CODCLI " + doGrupo,
       "WHERE PEDIDO3.CODIGO = TABPRECO.CODIGO ",
       "AND PEDIDO3.COR = PAITEN.COR ",
       "AND PEDIDO3.TAM = PAITEN.TAM ",
       "AND PEDIDO3.QTDE > 0),0) AS QTDE_EXPEDICAO",
       "FROM " + DBLocal("TABPRECO") + " TABPRECO ",
       "INNER JOIN " + DBLocal("PRODUTO") + " PRODUTO ON (TABPRECO.CODIGO = PRODUTO.CODIGO) ",
       "INNER JOIN " + DBLocal("PA_ITEN") + " PAITEN ON (TABPRECO.CODIGO = PAITEN.CODIGO) ",
       "LEFT JOIN " + DBLocal("CADCOR") + " CADCOR ON (PAITEN.COR = CADCOR.COR) ",
       "LEFT JOIN " + DBLocal("ETQ_PROD") + " ETQPROD ON (PRODUTO.ETIQUETA = ETQPROD.CODIGO) "});
  auto& sql = query->SQL();
  exportaveis.Condicao(sql, {"TABPRECO", "PAITEN", "PRODUTO"}, true);
  // Only rows already linked and stamped are read, so rows never stamped are not sent.
  sql.Add("AND (PAITEN.ID_ECOM <> '')");
  sql.Add("AND (PAITEN.MD5 <> '')");
  sql.Add("GROUP BY TABPRECO.CODIGO,PRODUTO.DESCRICAO, PRODUTO.DESCRICAO2, PRODUTO.PESO,");
  sql.Add("PRODUTO.UNIDADE, PAITEN.COR, PAITEN.TAM, PAITEN.ID_ECOM, PAITEN.MD5, CADCOR.DESCRICAO,");
  sql.Add("ETQPROD.DESCRICAO, TABPRECO.REGIAO");
  // Sorting by code then colour keeps each code-and-colour group contiguous, which EnviaLinha's
  // group tracking needs.
  sql.Add("ORDER BY TABPRECO.CODIGO, PAITEN.COR");
  exportaveis.Liga(*query);
  // :GRUPO exists only when the group is set, so it is bound only then.
  if (!grupo.empty()) query->ParamByName("GRUPO").SetAsString(grupo);
  return query;
}

bool TMagentoFenwa::EnviaProdutos() {
  // The optional GRUPO comes from the customer defaults and is handed to ConsultaProdutos.
  const std::string grupo = plataformas::ValorPadrao(FDadosPadraoCli, "GRUPO", true);
  RegistraLog("Inicia o Envio de Produtos", "I");
  bool resposta = true;
  try {
    auto query = ConsultaProdutos(grupo);
    query->Open();
    RegistraLog("Quantidade de registros encontrados: " + std::to_string(query->RecordCount()),
                "I");
    Grupo g;
    // An error on one row is logged and the loop moves on, and the pass still returns true.
    for (query->First(); !query->Eof(); query->Next()) {
      try {
        EnviaLinha(*query, g);
      } catch (const std::exception& e) {
        RegistraLog("Erro Inesperado do Produto : " + Texto(*query, "CODIGO") +
                        Texto(*query, "COR") + "-" + Texto(*query, "TAM") + ": " + Mensagem(e),
                    "E");
      }
    }
    // EnviaLinha flushes a group only when the next group starts, so the last group is flushed
    // here.
    if (!g.codAnt.empty() && g.enviado) AtualizaConfiguravel(g);
  } catch (const std::exception& e) {
    // Only a failure outside the per-row handling, such as opening the query, makes the pass
    // return false.
    RegistraLog("Erro na abertura da exportação dos Produtos " + Mensagem(e), "E");
    resposta = false;
  }
  RegistraLog("Termino do Envio dos Produtos", "I");
  return resposta;
}

void TMagentoFenwa::EnviaLinha(db::TJovQuery& q, Grupo& g) {
  const std::string codigo = Texto(q, "CODIGO"), cor = Texto(q, "COR"), tam = Texto(q, "TAM");
  // For example, 12 in stock, 0 in expedition and 2 pending gives 10. Negative results are clamped
  // to 0.
  double estoque =
      NumeroDe(q, "QUANTIDADE") + NumeroDe(q, "QTDE_EXPEDICAO") - NumeroDe(q, "QTDE_PEND");
  if (estoque <= 0) estoque = 0;
  // On a new code and colour, the previous group's configurable is updated if any of its rows was
  // sent. The new group then takes its description, price and weight from its first row.
  if (codigo + cor != g.codAnt) {
    if (!g.codAnt.empty() && g.enviado) AtualizaConfiguravel(g);
    g = {codigo + cor,
         Texto(q, "DESCRICAO") + " " + Texto(q, "DESCOR"),
         Texto(q, "DESCRICAO2"),
         NumeroDe(q, "PRECO"),
         Numero(NumeroDe(q, "PESO")),
         false};
  }
  const std::string id = Texto(q, "ID_ECOM");
  const std::string md5 = MD5Fenwa(q);
  // Rows without an id or with an unchanged MD5 are skipped and do not set enviado. A group whose
  // rows are all unchanged therefore leaves its configurable alone.
  if (rtl::Trim(id).empty() || md5 == Texto(q, "MD5")) return;

  auto dados = std::make_unique<F::catalogProductCreateEntity>();
  dados->Setprice(Numero(NumeroDe(q, "PRECO")));
  dados->Setweight(Numero(NumeroDe(q, "PESO")));
  dados->Setvisibility("1");
  dados->Settax_class_id("1");
  auto estoqueDados = std::make_unique<F::catalogInventoryStockItemUpdateEntity>();
  estoqueDados->Setqty(Numero(estoque));
  // A stock of 0 marks the product as out of stock.
  estoqueDados->Setis_in_stock(estoque > 0 ? 1 : 0);
  estoqueDados->Setmanage_stock(1);
  estoqueDados->Setuse_config_manage_stock(0);
  dados->Setstock_data(std::move(estoqueDados));
  if (FbExpDescProdutos) {
    const std::string nome = Texto(q, "DESCRICAO") + " " + Texto(q, "DESCOR");
    dados->Setname_(nome);
    dados->Setdescription(nome);
    dados->Setshort_description(Texto(q, "DESCRICAO2"));
  }
  try {
    if (!AtualizaProduto(id, std::move(dados))) {
      // Refused: the row stays unstamped and goes again next pass.
      Recusa("Erro na alteração do produto : " + id + ": a loja recusou a alteração", id, kEventoProduto);
      return;
    }
  } catch (const std::exception& e) {
    // A fault is treated like a refusal, so the row stays unstamped and is sent again next pass.
    RecusaSoap("Erro na alteração do produto : " + id + ": ", e, id, kEventoProduto);
    return;
  }
  RegistraLog("Produto Alterado: " + id, "I");
  const std::string nome = codigo + cor + "-" + tam;
  try {
    // The new MD5 is stamped only after the store accepted the update. A database error here is
    // logged but not rethrown, so the group still counts as sent.
    GravaIDMD5Item({codigo, cor, tam, std::nullopt, md5});
    RegistraLog("Gravado o ID / MD5 do PA_ITEN (" + nome + ")", "I");
  } catch (const db::DatabaseError& e) {
    RegistraLog("Erro na Gravação do ID / MD5 do PA_ITEN (" + nome + "): " + e.what(), "E");
  } catch (const std::exception& e) {
    RegistraLog(std::string("Erro no Processo do ID / MD5 do PA_ITEN: ") + e.what(), "E");
  }
  RegistraLog("Produto Alterado: " + codigo + " ID : " + id + " - " + " Preço: R$" +
                  Texto(q, "PRECO") + " - " + " Estoque: " + rtl::FloatToStr(estoque) + " - " +
                  " Peso: " + Texto(q, "PESO"),
              "I");
  // Only rows the store accepted make the group's configurable eligible for update.
  g.enviado = true;
}

bool TMagentoFenwa::AtualizaProduto(const std::string& id,
                                    std::unique_ptr<F::catalogProductCreateEntity> dados) {
  F::catalogProductUpdateRequestParam alteracao;
  alteracao.sessionId() = FSessionID;
  alteracao.productId() = id;
  alteracao.productData() = std::move(dados);
  // A refusal comes back as false, while a SOAP fault throws to the caller.
  return FServer->catalogProductUpdate(alteracao)->result();
}

std::string TMagentoFenwa::BuscaIDConfiguravel(const std::string& sku) const {
  // Without the cached list, as when product export is off, no id is found.
  if (!FLstProdutos) return {};
  for (const F::catalogProductEntity* produto : FLstProdutos->result())
    if (produto->type_() == "configurable" && produto->sku() == sku) return produto->product_id();
  return {};
}

void TMagentoFenwa::AtualizaConfiguravel(const Grupo& g) {
  const std::string id = BuscaIDConfiguravel(g.codAnt);
  // A group without a configurable in the store sends nothing.
  if (rtl::Trim(id).empty()) return;
  auto dados = std::make_unique<F::catalogProductCreateEntity>();
  dados->Setprice(Numero(g.preco));
  // The weight is already formatted by EnviaLinha when the group starts.
  dados->Setweight(g.peso);
  dados->Setvisibility("4");
  dados->Settax_class_id("1");
  if (FbExpDescProdutos) {
    dados->Setname_(g.descricao);
    dados->Setdescription(g.descricao);
    dados->Setshort_description(g.descricao2);
  }
  try {
    if (!AtualizaProduto(id, std::move(dados))) {
      Recusa("Erro na alteração do produto configurável : " + g.codAnt +
                 ": a loja recusou a alteração",
             g.codAnt, kEventoProduto);
      return;
    }
    RegistraLog("Produto configurável atualizado SKU " + g.codAnt + " ID " + id + " Preço " +
                    rtl::FloatToStr(g.preco),
                "I");
  } catch (const std::exception& e) {
    RecusaSoap("Erro na alteração do produto configurável : " + g.codAnt + ": ", e, g.codAnt,
               kEventoProduto);
  }
}
