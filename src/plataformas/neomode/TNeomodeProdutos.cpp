// The catalogue export: the rows of one code make one product, its changed rows its SKUs;
// the product, its price and their stock accepted stamp their digests.
#include <exception>

#include "integracao/UntFuncoes.h"
#include "jovlib/db/DatabaseError.h"
#include "jovlib/db/JovQuery.h"
#include "plataformas/kit/ColecaoPadrao.h"
#include "plataformas/kit/ColunasEstoque.h"
#include "plataformas/kit/ExportaProdutos.h"
#include "plataformas/kit/ValorJson.h"
#include "plataformas/neomode/TNeomode.h"
#include "rtl/DateTime.h"
#include "rtl/Strings.h"

using plataformas::Efeito;
using plataformas::Falha;
using plataformas::NumeroJson;
using plataformas::SessaoRest;

namespace {

// Event name shared by a row that fails to read in EnviaProdutos and a product refused in
// EnviaProduto, so both report under the same event.
const char* const kEnvio = "Envio de Produto";

// Reads a column by name as text. EnviaProdutos uses it to compare the CODIGO of consecutive rows.
std::string Campo(const data::DataSet& q, const char* nome) {
  return q.FieldByName(nome).AsString();
}

double Numero(const data::DataSet& q, const char* nome) {
  return q.FieldByName(nome).AsFloat();
}

}  // namespace

// Collects one product across the consecutive rows of one code. corpo is built from the first row,
// each changed row appends to skus, estoques and pendentes, and pendentes is stamped only after
// the product, its price and its stock are all accepted.
struct TNeomode::Produto {
  explicit Produto(plataformas::ExportaProdutos& x) : exporta(x) {}
  plataformas::ExportaProdutos& exporta;
  std::string codigo, vendedor;
  double preco = 0;
  net::Json corpo;
  net::Json estoques = net::Json::array();
  std::vector<integracao::VinculoProduto> pendentes;

  // Resets everything but vendedor and exporta, which stay for the whole pass. corpo goes back to
  // null so LeLinha rebuilds the body from the next row.
  void Novo(const std::string& c) {
    codigo = c;
    preco = 0;
    corpo = net::Json();
    estoques = net::Json::array();
    pendentes.clear();
  }
};

// Returns false only when the statement cannot be built or opened. A failing row or product is
// reported, the loop goes on, and the pass still returns true.
bool TNeomode::EnviaProdutos() {
  RegistraLog("Inicia o envio de produtos para API", "I");
  // A blank collection turns the collection filter off in MontaSQLProdutos.
  const std::string colecao = plataformas::ValorPadrao(FDadosPadraoPed, "COLECAO", false);
  auto query = NovaQuery();
  try {
    MontaSQLProdutos(*query, colecao);
    query->Open();
    RegistraLog("Quantidade de registros encontrados " + rtl::IntToStr(query->RecordCount()), "I");
  } catch (const std::exception& e) {
    RegistraLog(
        std::string("Não foi possível fazer abertura da exportação dos produtos. Exceção ") +
            e.what(),
        "E");
    return false;
  }
  plataformas::RegrasExportacao regras;
  // The stored digest and platform id columns are kept out of each row's digest; otherwise storing
  // a digest would change the digest computed at the next pass.
  regras.foraDoMD5 = {"ID_ECOM", "MD5"};
  // Called after each stamp attempt with a null error on success; a database error names the item,
  // any other error does not.
  regras.avisoCarimbo = [this](const integracao::VinculoProduto& v, const std::exception* erro) {
    if (!erro)
      RegistraLog("Gravado o ID / MD5 na PA_ITEN " + v.Nome(), "I");
    else if (dynamic_cast<const db::DatabaseError*>(erro))
      RegistraLog("Erro na gravação do ID / MD5 na PA_ITEN " + v.Nome() + " Erro: " + erro->what(),
                  "E");
    else
      RegistraLog(std::string("Erro no processo do ID / MD5 na PA_ITEN ") + erro->what(), "E");
  };
  plataformas::ExportaProdutos exporta(*this, regras);
  Produto p(exporta);
  // Only the digits of the company's CNPJ, sent as the sellerCode of every price and stock entry.
  p.vendedor = integracao::SoNumeros(BuscaCNPJEmpresa());
  // One session serves every request of the pass.
  SessaoRest sessao(Rest());
  query->First();
  while (!query->Eof()) {
    const std::string codigo = Campo(*query, "CODIGO");
    // Starts a new product on a new code, or while corpo is still null, which also covers the
    // first row. Example: codes 1001, 1001, 2001 give Novo("1001"), then append, then
    // Novo("2001").
    if (codigo != p.codigo || p.corpo.is_null()) p.Novo(codigo);
    try {
      // A throw here drops that row's SKU only. The product still goes, at its last row, with the
      // SKUs its other rows added.
      LeLinha(*query, p);
    } catch (const std::exception& e) {
      FalhaExcecao(sessao,
                   {.chave = codigo,
                    .evento = kEnvio,
                    .log = "Não foi possível integrar o produto " + codigo + " para API.",
                    .descricao = "Nao foi possivel integrar o produto na API."},
                   e.what());
    }
    query->Next();
    // Next comes first so the following row can be seen: the product is sent at its last row, when
    // the next row has another code or there is none.
    if (query->Eof() || Campo(*query, "CODIGO") != p.codigo) EnviaProduto(sessao, p);
  }
  RegistraLog("Fim do envio dos produtos para API", "I");
  return true;
}

// One row: the product's body from its first row, and when the row changed its SKU, its
// stock entry and its digest to store once the product is accepted. The last row read
// gives the product's price.
void TNeomode::LeLinha(db::TJovQuery& q, Produto& p) {
  // PRECO is read on every row, so each row of the code overwrites the one before.
  p.preco = Numero(q, "PRECO");
  // Built only on the product's first row; later rows of the code only add SKUs.
  if (p.corpo.is_null()) {
    net::Json c;
    c["name"] = Campo(q, "TITULO");
    c["code"] = p.codigo;
    c["auxCode"] = p.codigo;
    c["referenceCode"] = p.codigo;
    c["description"] = Campo(q, "DESC_DETALHADA");
    c["keywords"] = Campo(q, "PALAVRA_CHAVE");
    c["weight"] = NumeroJson(Numero(q, "PESO"));
    // The measures are sent as integers through AsInteger: COMPRI as height, LARGURA under
    // "lenght" and ESPESSURA as width.
    c["height"] = q.FieldByName("COMPRI").AsInteger();
    c["lenght"] = q.FieldByName("LARGURA").AsInteger();
    c["width"] = q.FieldByName("ESPESSURA").AsInteger();
    // A null DATA_CAD is sent as JSON null rather than as a date.
    c["releaseDate"] =
        q.FieldByName("DATA_CAD").IsNull()
            ? net::Json()
            : net::Json(rtl::FormatDateTime("yyyy-mm-dd", q.FieldByName("DATA_CAD").AsDateTime()));
    // Every product goes under the same single fixed category.
    c["categories"] =
        net::Json::array({{{"code", "1"}, {"name", "Principal"}, {"isActive", true}}});
    // Starts empty; if every row of the code is unchanged it stays empty and EnviaProduto sends
    // nothing.
    c["skus"] = net::Json::array();
    p.corpo = std::move(c);
  }
  const std::string md5 = p.exporta.MD5(q);
  // An unchanged row adds no SKU, no stock entry and nothing to stamp. In the test, after only
  // colour 002 changed, the product carried the single SKU 1001-002-M.
  if (p.exporta.Inalterada(q, md5)) return;
  const std::string cor = Campo(q, "COR"), tam = Campo(q, "TAM");
  // For example code 1001, colour 001 and size P give "1001-001-P".
  const std::string sku = p.codigo + "-" + cor + "-" + tam;
  net::Json s;
  s["code"] = sku;
  s["auxCode"] = sku;
  s["barcode"] = Campo(q, "BARRA");
  s["name"] = tam;
  s["isActive"] = true;
  s["Attributes"] = net::Json::array(
      {{{"title", "Tamanho"}, {"value", tam}}, {{"title", "Cor"}, {"value", cor}}});
  // The result can go below zero: in the test an order holding 12 of 1001/001/P leaves a quantity
  // of -2.
  const double estoque =
      Numero(q, "QUANTIDADE") + Numero(q, "QTDE_EXPEDICAO") - Numero(q, "QTDE_PEND");
  net::Json e;
  e["sellerCode"] = p.vendedor;
  e["quantity"] = NumeroJson(estoque);
  e["SkuCode"] = sku;
  p.corpo["skus"].push_back(std::move(s));
  p.estoques.push_back(std::move(e));
  // The digest waits here with no platform id; EnviaProduto stamps it only after the product, its
  // price and its stock are all accepted.
  p.pendentes.push_back({p.codigo, cor, tam, std::nullopt, md5});
}

void TNeomode::EnviaProduto(SessaoRest& sessao, Produto& p) {
  // Nothing is sent when no row of the code changed.
  if (p.corpo.is_null() || p.corpo["skus"].empty()) return;
  const Falha falha{.chave = p.codigo,
                    .evento = kEnvio,
                    .log = "Não foi possível integrar o produto " + p.codigo + " na API.",
                    .descricao = "Nao foi possivel integrar o produto na API.",
                    .dump = "EnvioProduto_" + p.codigo};
  // The endpoint takes an array; it holds just this one product.
  const net::Json corpo = net::Json::array({p.corpo});
  // Only 204 counts as accepted. A refused product returns here, so it sends neither price nor
  // stock and stamps nothing.
  if (!Requisita(sessao, net::HttpMethod::Put, Efeito::Atualizacao,
                 "/cp/management/catalog/products", &corpo, {204}, falha))
    return;
  Sucesso("Produto Integrado " + p.codigo, p.codigo, kEnvio, "Produto Integrado.");
  // Both are called whichever way the other goes, so a refused price still lets the stock go.
  // Price goes before stock.
  const bool preco = AtualizaPreco(sessao, p);
  const bool estoque = AtualizaEstoque(sessao, p);
  // Stamped only when the product, its price and its stock all went in: otherwise the
  // rows stay changed and are sent again at the next pass.
  if (!preco || !estoque) return;
  for (const integracao::VinculoProduto& v : p.pendentes) p.exporta.Carimba(v);
}

// One price per product, not per SKU, taken from the last row read; oldPrice is always 0.
bool TNeomode::AtualizaPreco(SessaoRest& sessao, const Produto& p) {
  RegistraLog("Inicia o envio do preço do produto " + p.codigo, "I");
  net::Json preco;
  preco["sellerCode"] = p.vendedor;
  preco["ProductCode"] = p.codigo;
  preco["price"] = NumeroJson(p.preco);
  preco["oldPrice"] = 0;
  const net::Json corpo = net::Json::array({preco});
  const Falha falha{.chave = p.codigo,
                    .evento = "Envio de Preco Produto",
                    .log = "Não foi possível integrar o preço no produto " + p.codigo + ".",
                    .descricao = "Nao foi possivel integrar o preco no produto.",
                    .dump = "EnvioPrecoProduto_" + p.codigo};
  const bool aceito = Requisita(sessao, net::HttpMethod::Put, Efeito::Atualizacao,
                                "/cp/management/catalog/prices", &corpo, {204}, falha);
  if (aceito)
    Sucesso("Preço Integrado no produto " + p.codigo, p.codigo, "Envio de Preco Produto",
            "Preco integrado no produto na API.");
  RegistraLog("Fim do envio do preço do produto " + p.codigo, "I");
  return aceito;
}

// Sends only the entries of this product's changed SKUs, as one batch.
bool TNeomode::AtualizaEstoque(SessaoRest& sessao, const Produto& p) {
  RegistraLog("Inicia o envio do estoque do produto " + p.codigo, "I");
  const Falha falha{.chave = p.codigo,
                    .evento = "Envio de Estoque Produto",
                    .log = "Não foi possível integrar o estoque do produto " + p.codigo + ".",
                    .descricao = "Nao foi possivel integrar o estoque do produto na API.",
                    .dump = "EnvioEstoqueProduto_" + p.codigo};
  const bool aceito =
      Requisita(sessao, net::HttpMethod::Put, Efeito::Atualizacao,
                "/cp/management/catalog/skus/stocks/batch", &p.estoques, {204}, falha);
  if (aceito)
    Sucesso("Estoque Integrado no produto " + p.codigo, p.codigo, "Envio de Estoque Produto",
            "Estoque Integrado no produto.");
  RegistraLog("Fim do envio do estoque do produto " + p.codigo, "I");
  return aceito;
}

// One row per item (code, colour, size) of the selected tables, deposits and collections,
// in code, colour and size-range order. The item rows of several deposits share one stored
// digest only while they agree, so rows that disagree count as changed.
void TNeomode::MontaSQLProdutos(db::TJovQuery& query, const std::string& colecao) const {
  const integracao::ProdutosExportaveis exportaveis = Exportaveis();
  // The collection filter applies only when the collection is not blank.
  const plataformas::ColunasEstoque estoque{
      .tabela = [this](const std::string& t) { return DBLocal(t); },
      .depositos = exportaveis.Depositos(),
      .porColecao = !rtl::Trim(colecao).empty(),
      .colecao = colecao};
  // The same cast expression appears in the select list and in GROUP BY, so the text can be
  // grouped; it keeps at most the first 4000 characters.
  const std::string descricao =
      "CAST(SUBSTRING(PROD_ECOM.DESC_DETALHADA FROM 1 FOR 4000) AS VARCHAR(4000))";
  auto& s = query.SQL();
  s.Clear();
  s.Add("SELECT TABPRECO.CODIGO, PRODUTO.DESCRICAO, ");
  // Yields the group's digest only when all its deposit rows agree, with null counted as ''. For
  // 'abc' and 'abc' it gives 'abc'. For 'abc' and null, MIN '' differs from MAX 'abc', so the
  // result is NULL and the item counts as changed.
  s.Add("CASE WHEN MIN(COALESCE(PAITEN.MD5, '')) = MAX(COALESCE(PAITEN.MD5, '')) ");
  s.Add("THEN MAX(PAITEN.MD5) END AS MD5, MAX(PAITEN.ID_ECOM) AS ID_ECOM, ");
  s.Add("PAITEN.COR, PAITEN.TAM, MAX(TABPRECO.PRECO_00) AS PRECO, PRODUTO.PESO, ");
  s.Add("PROD_ECOM.PALAVRA_CHAVE, PROD_ECOM.TITULO, PROD_ECOM.DESCRICAO AS META_DESCRICAO, ");
  s.Add("PRODUTO.LARGURA, PRODUTO.COMPRI, PRODUTO.ESPESSURA, MAX(PAITEN.BARRA) AS BARRA, ");
  s.Add("PRODUTO.DATA_CAD, FAIXA_ITEN.POSICAO, CADCOR.DESCRICAO AS DESCOR, ");
  s.Add(descricao + " AS DESC_DETALHADA, ");
  estoque.Adiciona(s);
  s.Add("FROM " + DBLocal("TABPRECO") + " TABPRECO ");
  s.Add("INNER JOIN " + DBLocal("PRODUTO") + " PRODUTO ON (TABPRECO.CODIGO = PRODUTO.CODIGO)");
  s.Add("INNER JOIN " + DBLocal("PA_ITEN") + " PAITEN ON (TABPRECO.CODIGO = PAITEN.CODIGO)");
  s.Add("LEFT JOIN " + DBLocal("PRODUTO_ECOM") +
        " PROD_ECOM ON (TABPRECO.CODIGO = PROD_ECOM.CODIGO)");
  s.Add("LEFT JOIN " + DBLocal("FAIXA_ITEN") +
        " FAIXA_ITEN ON (PRODUTO.FAIXA = FAIXA_ITEN.FAIXA AND PAITEN.TAM = FAIXA_ITEN.TAMANHO)");
  s.Add("LEFT JOIN " + DBLocal("CADCOR") + " CADCOR ON (PAITEN.COR = CADCOR.COR)");
  exportaveis.Condicao(s, {"TABPRECO", "PAITEN", "PRODUTO"}, true);
  s.Add("GROUP BY TABPRECO.CODIGO, PRODUTO.DESCRICAO, PAITEN.COR, PAITEN.TAM, PRODUTO.PESO, ");
  s.Add("PROD_ECOM.PALAVRA_CHAVE, PROD_ECOM.TITULO, PROD_ECOM.DESCRICAO, PRODUTO.LARGURA, ");
  s.Add("PRODUTO.COMPRI, PRODUTO.ESPESSURA, PRODUTO.DATA_CAD, FAIXA_ITEN.POSICAO, ");
  s.Add("CADCOR.DESCRICAO, " + descricao);
  // Ordering by code keeps a product's rows consecutive, which the loop in EnviaProdutos needs to
  // send each product once; colour and size position set the SKU order.
  s.Add("ORDER BY TABPRECO.CODIGO, PAITEN.COR, FAIXA_ITEN.POSICAO");
  exportaveis.Liga(query);
  estoque.Liga(query);
}
