// The product export: one store product per code, one variation per code and colour with
// its stock and price, and that price in every store price table that matches an exported
// ERP price region. A row is stamped (store product id and row MD5) only when all of it
// went through; a new product's id is kept even when its variation failed.
#include <algorithm>
#include <cmath>
#include <exception>

#include "integracao/RegistroMD5.h"
#include "integracao/UntFuncoes.h"
#include "jovlib/db/DatabaseError.h"
#include "jovlib/db/JovQuery.h"
#include "plataformas/kit/ExportaProdutos.h"
#include "plataformas/kit/ValorJson.h"
#include "plataformas/qcommerce/TQCommerce.h"
#include "rtl/Strings.h"

using integracao::JsonNode;
using integracao::LeCampoJSON;
using integracao::VinculoProduto;
using plataformas::Efeito;
using plataformas::Falha;
using plataformas::NumeroJson;
using plataformas::Recurso;
using plataformas::SessaoRest;

namespace {

const char* const kEnvio = "Envio de Produto";
// The statuses counted as success for the product, variation and price-table requests.
constexpr std::initializer_list<int> kAceito = {200, 201};

std::string Campo(const data::DataSet& q, const char* nome) {
  return q.FieldByName(nome).AsString();
}

// An id of the store's lists as a JSON number; a name not in the list, or an id that is no
// number, gives 0.
net::Json IdLista(const std::map<std::string, std::string>& lista, const std::string& nome) {
  // The name is upper-cased before the look-up, since the store lists are keyed in upper case. For
  // example, a brand missing from FLstMarcas sends 0.
  const auto it = lista.find(rtl::AnsiUpperCase(nome));
  return net::Json(it == lista.end() ? 0LL : rtl::StrToInt64Def(rtl::Trim(it->second), 0));
}

// A store id as it goes into a body: a number when it is one.
net::Json IdJson(const std::string& id) {
  long long n = 0;
  // For example " 123 " becomes the number 123, and "a1" stays the string "a1".
  if (rtl::TryStrToInt64(rtl::Trim(id), n)) return net::Json(n);
  return net::Json(id);
}

// A reply with a body that is no JSON.
bool Ilegivel(const SessaoRest& sessao) {
  // A reply that is empty or only whitespace is not counted as unreadable. Only a body that did
  // not parse as JSON is.
  return !sessao.DocumentoRetorno() &&
         sessao.ConteudoRetorno().find_first_not_of(" \t\r\n") != std::string::npos;
}

std::string IdResposta(const SessaoRest& sessao) {
  const JsonNode raiz = sessao.JsonRetorno();
  // The reply's id is trimmed. A reply that is not an object, or has no id, gives "".
  return raiz.IsObject() ? rtl::Trim(LeCampoJSON(raiz, "id", true)) : "";
}

// The reply names the variation's sku (an object, or a list whose first entry is one).
bool TemSku(const JsonNode& raiz) {
  // For a list, only its first entry is checked. An empty list is checked as itself and fails the
  // object test.
  const JsonNode no = raiz.IsArray() && raiz.Count() > 0 ? raiz[0] : raiz;
  return no.IsObject() && no.Value().contains("sku");
}

}  // namespace

bool TQCommerce::EnviaProdutos() {
  RegistraLog("Inicia o envio de produtos para API", "I");
  auto query = NovaQuery();
  try {
    DadosProduto(*query);
    query->Open();
  } catch (const std::exception& e) {
    // When the export query cannot be opened, the error is logged and the pass still returns true.
    RegistraLog(std::string("Não foi possível fazer abertura do SQL da exportação dos produtos. "
                            "Exceção ") +
                    e.what(),
                "E");
    RegistraLog("Fim do envio dos produtos para API", "I");
    return true;
  }
  // Prices are loaded only when there is at least one row to export.
  if (!query->Eof()) CarregaPrecos();

  plataformas::RegrasExportacao regras;
  // PRODUCT_ID and MD5 are what the export stamps, so they are kept out of the digest that decides
  // whether a row changed.
  regras.foraDoMD5 = {"PRODUCT_ID", "MD5"};
  regras.campoId = "PRODUCT_ID";
  regras.avisoCarimbo = [this](const VinculoProduto& v, const std::exception* erro) {
    if (!erro)
      RegistraLog("Gravado o ID / MD5 na PA_ITEN " + v.Nome(), "I");
    else
      RegistraLog("Erro na gravação do ID / MD5 na PA_ITEN " + v.Nome() + " Erro: " + erro->what(),
                  "E");
  };
  plataformas::ExportaProdutos exporta(*this, regras);
  SessaoRest sessao(Rest());
  // produto lives across rows. Because rows come ordered by code, a code's product is sent once,
  // and its variations are read once, for all its rows.
  ProdutoLoja produto;
  for (query->First(); !query->Eof(); query->Next()) {
    try {
      ExportaLinha(sessao, *query, exporta, produto);
    } catch (const std::exception& e) {
      const std::string codigo = Campo(*query, "CODIGO");
      FalhaExcecao(sessao,
                   {codigo, kEnvio, "Não foi possível enviar o produto " + codigo + ".",
                    "Nao foi possivel enviar o produto para API.", "EnvioProduto_" + codigo},
                   e.what());
    }
  }
  // The prices are dropped so the next export loads them fresh.
  FPrecos.clear();
  RegistraLog("Fim do envio dos produtos para API", "I");
  return true;
}

// The export rows, ordered by code, colour and size: each code's product is sent once.
void TQCommerce::DadosProduto(db::TJovQuery& query) {
  const integracao::ProdutosExportaveis exportaveis = Exportaveis();
  const std::string pa = DBLocal("PA_ITEN");
  const std::string mesmoItem = "PA1.CODIGO = PA.CODIGO AND PA1.COR = PA.COR AND PA1.TAM = PA.TAM";
  // The quantity, id and digest subqueries only look at the deposits configured for export.
  const std::string deposito = "PA1.DEPOSITO IN (" + exportaveis.Depositos() + ")";
  auto& sql = query.SQL();
  sql.Add("SELECT DISTINCT");
  sql.Add("PR.CODIGO, PR.DESCRICAO, PR.COMPRI AS COMPRIMENTO, PR.LARGURA, PR.ESPESSURA AS ALTURA,");
  sql.Add("PA.COR, PA.TAM, PR.PESO, PR.MARCA, MARCA.DESCRICAO AS DESMARCA, PR.LINHA,");
  sql.Add("TABLIN.DESCRICAO AS DESLINHA, CR.DESCRICAO AS DESCOR,");
  // The sum of the exported regions' prices, for the colour and colour '0', goes into the row and
  // so into its digest. A price change alone then makes the row be sent again.
  sql.Add("(SELECT SUM(COALESCE(TP1.PRECO_00,0)) FROM " + DBLocal("TABPRECO") + " TP1");
  sql.Add(" WHERE TP1.CODIGO = PR.CODIGO AND TP1.COR IN (PA.COR, '0') AND TP1.TIPO = 'P'");
  sql.Add(" AND TP1.REGIAO IN (" + exportaveis.Tabelas() + ")) AS PRECOS_MD5,");
  sql.Add("(SELECT SUM(COALESCE(PA1.QUANTIDADE,0)) FROM " + pa + " PA1");
  sql.Add(" WHERE " + mesmoItem + " AND " + deposito + ") AS QUANTIDADE,");
  // The store product is one per code: any row of the code that holds its id names it.
  sql.Add("(SELECT MAX(PA1.ID_ECOM) FROM " + pa + " PA1");
  sql.Add(" WHERE PA1.CODIGO = PA.CODIGO AND " + deposito);
  sql.Add(" AND PA1.ID_ECOM IS NOT NULL AND PA1.ID_ECOM <> '') AS PRODUCT_ID,");
  // When rows of the same item in the exported deposits hold different digests, MD5 comes out
  // NULL, so the row is never seen as unchanged.
  sql.Add("CASE WHEN EXISTS (SELECT 1 FROM " + pa + " PA1");
  sql.Add(" WHERE " + mesmoItem + " AND " + deposito);
  sql.Add(" AND COALESCE(PA1.MD5,'') <> COALESCE(PA.MD5,''))");
  sql.Add(" THEN NULL ELSE PA.MD5 END AS MD5");
  sql.Add("FROM " + DBLocal("PRODUTO") + " PR");
  sql.Add("INNER JOIN " + pa + " PA ON (PR.CODIGO = PA.CODIGO)");
  // The inner join drops products with no price row. DISTINCT folds the duplicates the join makes.
  sql.Add("INNER JOIN " + DBLocal("TABPRECO") + " TP ON (PR.CODIGO = TP.CODIGO)");
  sql.Add("LEFT JOIN " + DBLocal("CADCOR") + " CR ON (PA.COR = CR.COR)");
  sql.Add("LEFT JOIN " + DBLocal("MARCA") + " MARCA ON (PR.MARCA = MARCA.CODIGO)");
  sql.Add("LEFT JOIN " + DBLocal("TABLIN") + " TABLIN ON (PR.LINHA = TABLIN.CODIGO)");
  exportaveis.Condicao(sql, {}, false);
  // ExportaLinha depends on this ordering, because it sends a product whenever the code changes
  // from the previous row.
  sql.Add("ORDER BY PR.CODIGO, PA.COR, PA.TAM");
  exportaveis.Liga(query);
}

// The price of each exported code and colour in each exported region.
void TQCommerce::CarregaPrecos() {
  FPrecos.clear();
  try {
    const integracao::ProdutosExportaveis exportaveis = Exportaveis();
    auto query = NovaQuery();
    auto& sql = query->SQL();
    sql.Add("SELECT DISTINCT");
    sql.Add("TP.REGIAO, REGIAO.DESCRICAO AS DESTABELA, TP.CODIGO, TP.COR, TP.PRECO_00");
    sql.Add("FROM " + DBLocal("TABPRECO") + " TP");
    sql.Add("INNER JOIN " + DBLocal("PRODUTO") + " PR ON (TP.CODIGO = PR.CODIGO)");
    sql.Add("INNER JOIN " + DBLocal("PA_ITEN") + " PA ON (TP.CODIGO = PA.CODIGO)");
    sql.Add("LEFT JOIN " + DBLocal("REGIAO") + " REGIAO ON (TP.REGIAO = REGIAO.REGIAO)");
    // The same filter and parameters as the export query, so prices are loaded only for the
    // exported products.
    exportaveis.Condicao(sql, {}, false);
    exportaveis.Liga(*query);
    query->Open();
    const auto& tabelas = exportaveis.ListaTabelas();
    for (query->First(); !query->Eof(); query->Next()) {
      // Prices are grouped by code and colour. A colour '0' entry is kept under its own key for
      // PrecosDe's fallback.
      auto& lista = FPrecos[{Campo(*query, "CODIGO"), Campo(*query, "COR")}];
      lista.push_back({Campo(*query, "REGIAO"), Campo(*query, "DESTABELA"),
                       query->FieldByName("PRECO_00").AsFloat()});
    }
    // The variation's own price is that of the first selected table.
    auto ordem = [&tabelas](const PrecoRegiao& p) {
      // The rank is the region's position among the selected tables. A region not in the list gets
      // the list's size and sorts last.
      return std::find(tabelas.begin(), tabelas.end(), p.regiao) - tabelas.begin();
    };
    for (auto& [chave, lista] : FPrecos)
      std::stable_sort(lista.begin(), lista.end(), [&](const PrecoRegiao& a, const PrecoRegiao& b) {
        // For example, with selected tables {"3","1"}, prices loaded as regions 1, 3 and 7 sort to
        // 3, 1, 7, and region 3's price becomes the variation's own price. stable_sort keeps the
        // query order among equal ranks.
        return ordem(a) < ordem(b);
      });
  } catch (const std::exception& e) {
    // When loading fails, FPrecos may be empty or partial. The export still runs, and a variation
    // without prices is sent with price 0 and no table prices.
    RegistraLog(std::string("Não foi possível fazer a abertura do SQL da exportação dos produtos. "
                            "Exceção ") +
                    e.what(),
                "E");
  }
}

// The prices of the code and colour; without any, those of the code in colour '0'.
std::vector<TQCommerce::PrecoRegiao> TQCommerce::PrecosDe(const std::string& codigo,
                                                          const std::string& cor) const {
  auto it = FPrecos.find({codigo, cor});
  // For example, code "10" in colour "05" with no entry falls back to ("10","0"). Without either,
  // the list is empty.
  if (it == FPrecos.end()) it = FPrecos.find({codigo, "0"});
  return it == FPrecos.end() ? std::vector<PrecoRegiao>{} : it->second;
}

void TQCommerce::ExportaLinha(SessaoRest& sessao, db::TJovQuery& q,
                              plataformas::ExportaProdutos& exporta, ProdutoLoja& produto) {
  const std::string md5 = exporta.MD5(q);
  // An unchanged row is skipped before any request is made.
  if (exporta.Inalterada(q, md5)) return;
  const std::string codigo = Campo(q, "CODIGO");
  const std::string idGuardado = rtl::Trim(Campo(q, "PRODUCT_ID"));
  if (codigo != produto.codigo) {
    // A new code starts a fresh product from the id stored in the ERP. When sending it fails, the
    // id is cleared, and every later row of that code is skipped.
    produto = ProdutoLoja{codigo, idGuardado, std::nullopt};
    if (!EnviaProduto(sessao, q, produto)) produto.id.clear();
  }
  if (produto.id.empty()) return;
  const std::vector<PrecoRegiao> precos = PrecosDe(codigo, Campo(q, "COR"));
  const std::string variacao = EnviaVariacao(sessao, q, produto, precos);
  // Prices are sent only once the variation has a store id.
  const bool inteiro =
      !variacao.empty() &&
      EnviaPrecos(sessao, Campo(q, "CODIGO") + "-" + Campo(q, "COR"), variacao, precos);
  VinculoProduto v{codigo, Campo(q, "COR"), Campo(q, "TAM"), produto.id, md5};
  // criado is true when the product was created now, or when an update replied with an id
  // different from the stored one.
  const bool criado = produto.id != idGuardado;
  // A product created now keeps its id, so it is not created again; without the whole row
  // sent, the row's digest stays as it was, so the row is sent again.
  if (!inteiro) v.md5 = Campo(q, "MD5");
  // The row is stamped only when fully sent, or when its product was just created. The creation is
  // marked as recorded only once that stamp was written.
  if ((inteiro || criado) && exporta.Carimba(v) && criado) CriacaoGravada(CriacaoProduto(codigo));
}

plataformas::ConectorRest::Criacao TQCommerce::CriacaoProduto(const std::string& codigo) {
  return {codigo, kEnvio, "O produto " + codigo};
}

bool TQCommerce::EnviaProduto(SessaoRest& sessao, const db::TJovQuery& q, ProdutoLoja& produto) {
  const std::string& codigo = produto.codigo;
  net::Json corpo;
  corpo["nome"] = Campo(q, "DESCRICAO");
  corpo["descricao"] = Campo(q, "DESCRICAO");
  corpo["caracteristicas"] = Campo(q, "DESCRICAO");
  // Dimensions are rounded to whole numbers, and the weight is multiplied by 1000 and truncated,
  // for example 0.2345 becomes 234.
  corpo["altura"] = NumeroJson(std::round(q.FieldByName("ALTURA").AsFloat()));
  corpo["largura"] = NumeroJson(std::round(q.FieldByName("LARGURA").AsFloat()));
  corpo["comprimento"] = NumeroJson(std::round(q.FieldByName("COMPRIMENTO").AsFloat()));
  corpo["peso"] = NumeroJson(std::trunc(q.FieldByName("PESO").AsFloat() * 1000));
  corpo["publicado"] = 1;
  // The product itself carries price and stock 0. The real values go on each variation.
  corpo["preco"] = 0;
  corpo["preco_promocional"] = 0;
  corpo["sku"] = codigo;
  corpo["estoque"] = 0;
  // The brand and category are matched by their ERP descriptions. An unknown name sends id 0.
  corpo["marca"] = IdLista(FLstMarcas, Campo(q, "DESMARCA"));
  corpo["categorias"] = net::Json::array({IdLista(FLstCategorias, Campo(q, "DESLINHA"))});

  const bool novo = produto.id.empty();
  const Falha falha{.chave = codigo,
                    .evento = kEnvio,
                    .log = "Não foi possível atualizar o produto na API " + codigo + ".",
                    .descricao = "Nao foi possivel atualizar o produto na API.",
                    .dump = "EnvioProduto_" + codigo};
  const Falha falhaExcecao{.chave = codigo,
                           .evento = kEnvio,
                           .log = "Não foi possível enviar o produto " + codigo + ".",
                           .descricao = "Nao foi possivel enviar o produto para API.",
                           .dump = "EnvioProduto_" + codigo};
  const Criacao registro = CriacaoProduto(codigo);
  const bool aceito =
      novo ? CriaSemRepetir(sessao, net::HttpMethod::Post, "/produtos", &corpo, kAceito, falha,
                            registro, &falhaExcecao) == Resultado::Aceito
           : Requisita(sessao, net::HttpMethod::Put, Efeito::Atualizacao,
                       Recurso("/produtos/{id}").Segmento("id", produto.id), &corpo, kAceito, falha,
                       &falhaExcecao);
  if (!aceito) return false;
  const std::string id =
      novo ? IdCriado(sessao, registro, IdNaRaiz).value_or("") : IdResposta(sessao);
  if (id.empty()) {
    // An update whose reply has no id is reported as a failed reply.
    if (!novo) FalhaRetorno(sessao, falha);
    return false;
  }
  // The product takes the id from the reply, which may differ from the one stored in the ERP.
  produto.id = id;
  Sucesso("Produto atualizado na API " + codigo, codigo, kEnvio, "Produto atualizado na API.");
  return true;
}

// The product's variations, sku -> id; false when they could not be read.
bool TQCommerce::BuscaVariacoes(SessaoRest& sessao, ProdutoLoja& produto) {
  // The list is reset first, so a failed read leaves it empty and EnviaVariacao reads it again on
  // the next row.
  produto.variacoes.reset();
  const Falha falha{
      .chave = produto.codigo,
      .evento = kEnvio,
      .log = "Não foi possível buscar as variações do produto " + produto.codigo + ".",
      .descricao = "Nao foi possivel buscar as variacoes do produto na API."};
  if (!Requisita(sessao, net::HttpMethod::Get, Recurso("/produtos/{id}").Segmento("id", produto.id),
                 nullptr, {200}, falha))
    return false;
  std::map<std::string, std::string> variacoes;
  const JsonNode raiz = sessao.JsonRetorno();
  // A reply that is not an object, or has no "variacoes" list, still counts as read and gives an
  // empty map.
  const JsonNode lista = raiz.IsObject() ? raiz["variacoes"] : JsonNode();
  for (std::size_t i = 0; lista.IsArray() && i < lista.Count(); ++i)
    variacoes[LeCampoJSON(lista[i], "sku", true)] = LeCampoJSON(lista[i], "id", true);
  produto.variacoes = std::move(variacoes);
  return true;
}

// Sends the row's variation; its store id, or "" when it did not go through.
std::string TQCommerce::EnviaVariacao(SessaoRest& sessao, const db::TJovQuery& q,
                                      ProdutoLoja& produto,
                                      const std::vector<PrecoRegiao>& precos) {
  const std::string codigo = Campo(q, "CODIGO");
  const std::string sku = codigo + "-" + Campo(q, "COR");
  // The variations are read once per product, on its first row that reaches this point.
  if (!produto.variacoes && !BuscaVariacoes(sessao, produto)) return "";
  std::string id;
  // The sku is upper-cased to look up the variation's id.
  if (const auto it = produto.variacoes->find(rtl::AnsiUpperCase(sku));
      it != produto.variacoes->end())
    id = it->second;

  const Falha falha{.chave = sku,
                    .evento = kEnvio,
                    .log = "Não foi possível atualizar o produto na API " + sku + ".",
                    .descricao = "Nao foi possivel atualizar o produto na API.",
                    .dump = "EnvioProduto_" + sku};
  const Falha falhaExcecao{.chave = codigo,
                           .evento = kEnvio,
                           .log = "Não foi possível enviar o produto " + codigo + " para API.",
                           .descricao = "Nao foi possivel enviar o produto para API.",
                           .dump = "EnvioProduto_" + sku};
  net::Json variacao;
  // The id is sent only for an existing variation. Without it, the store creates the variation.
  if (!id.empty()) variacao["id"] = IdJson(id);
  // The price is that of the first region after CarregaPrecos' sort, or 0 without prices.
  variacao["preco"] = NumeroJson(precos.empty() ? 0.0 : precos.front().preco);
  variacao["preco_promocional"] = 0;
  // Negative stock is sent as 0 and fractions are truncated, for example 4.7 becomes 4.
  variacao["estoque"] =
      NumeroJson(std::trunc(std::max(0.0, q.FieldByName("QUANTIDADE").AsFloat())));
  variacao["sku"] = sku;
  variacao["atributos"] =
      net::Json::array({net::Json{{"nome", "Cor"}, {"valor", Campo(q, "DESCOR")}}});
  const net::Json corpo = net::Json::array({variacao});
  // Keyed by its sku: a new one is found in the product's variations at the next pass.
  if (!Requisita(sessao, net::HttpMethod::Put, Efeito::Atualizacao,
                 Recurso("/produtos/{id}/variacoes").Segmento("id", produto.id), &corpo, kAceito,
                 falha, &falhaExcecao))
    return "";
  const JsonNode resposta = sessao.JsonRetorno();
  // A reply with no JSON body counts as a failure, even after an accepted status.
  if (resposta.IsNil()) {
    FalhaRetorno(sessao, falha);
    return "";
  }
  if (id.empty()) {
    // A new variation: its id is read from the product's variations.
    if (BuscaVariacoes(sessao, produto))
      if (const auto it = produto.variacoes->find(rtl::AnsiUpperCase(sku));
          it != produto.variacoes->end())
        id = it->second;
  } else if (!TemSku(resposta)) {
    // For an existing variation, a reply that does not name the sku is treated as failed.
    id.clear();
  }
  if (rtl::Trim(id).empty()) {
    FalhaRetorno(sessao, falha);
    return "";
  }
  Sucesso("Produto atualizado na API " + sku, sku, kEnvio, "Produto atualizado na API.");
  return id;
}

// The variation's price in every store price table of its regions; false when one failed.
bool TQCommerce::EnviaPrecos(SessaoRest& sessao, const std::string& sku,
                             const std::string& variacao, const std::vector<PrecoRegiao>& precos) {
  bool todos = true;
  // Regions whose description has no store price table are skipped without failing. Every price is
  // still tried after one fails.
  for (const PrecoRegiao& preco : precos) {
    const auto tabela = FLstTabPreco.find(rtl::AnsiUpperCase(preco.destabela));
    if (tabela == FLstTabPreco.end()) continue;
    if (!EnviaPreco(sessao, sku, variacao, preco, tabela->second)) todos = false;
  }
  return todos;
}

// Updates the variation's price in the table; when the table does not hold it yet, adds it.
bool TQCommerce::EnviaPreco(SessaoRest& sessao, const std::string& sku, const std::string& variacao,
                            const PrecoRegiao& preco, const std::string& tabela) {
  const std::string& regiao = preco.regiao;
  try {
    net::Json corpo;
    corpo["produto_variacao_id"] = IdJson(variacao);
    corpo["valor_base"] = NumeroJson(preco.preco);
    corpo["valor_promocional"] = 0;
    // The price is first updated in place. A POST is used only when this PUT does not return a
    // usable reply.
    const int status =
        sessao
            .Executa(net::HttpMethod::Put,
                     Recurso("/tabelaprecos/{id}/variacao").Segmento("id", tabela), &corpo)
            .StatusCode();
    // An update counts only with a 2xx status, an id in the reply and no error in its body.
    if ((status == 200 || status == 201) && !IdResposta(sessao).empty() &&
        !ErroNaResposta(sessao)) {
      Sucesso("Tabela de preço alterado na API Produto " + sku + " Tabela " + regiao, sku, kEnvio,
              "Tabela de preco alterada na API.");
      return true;
    }
    // The price may be set: it is sent again next pass, never added a second time.
    if ((status == 200 || status == 201) && Ilegivel(sessao)) {
      FalhaLeitura(sessao,
                   {.chave = regiao,
                    .evento = kEnvio,
                    .log = "Não foi possível alterar a tabela de preço. Produto " + sku +
                           " Tabela " + regiao + ".",
                    .descricao = "Nao foi possivel alterar a tabela de preco na API. Produto: " +
                                 sku + ".",
                    .dump = "EnvioProduto_" + sku},
                   "Resposta HTTP " + std::to_string(status) + " ilegível");
      return false;
    }
  } catch (const std::exception& e) {
    FalhaExcecao(sessao,
                 {regiao, kEnvio, "Não foi possível enviar o produto.",
                  "Nao foi possivel enviar o produto para API.", ""},
                 e.what());
    return false;
  }

  // Any other status, or a readable reply without an id, falls through to adding the price with a
  // POST.
  const Falha falha{
      .chave = regiao,
      .evento = kEnvio,
      .log =
          "Não foi possível gravar a tabela de preço. Produto " + sku + " Tabela " + regiao + ".",
      .descricao = "Nao foi possivel gravar a tabela de preco na API. Produto: " + sku + ".",
      .dump = "EnvioProduto_" + sku};
  const Falha falhaExcecao{
      .chave = regiao,
      .evento = kEnvio,
      .log = "Não foi possível gravar a tabela de preço " + regiao + ".",
      .descricao = "Nao foi possivel gravar a tabela de preco na API. Produto: " + sku + ".",
      .dump = "EnvioProduto_" + sku};
  try {
    net::Json corpo;
    corpo["produto_variacao_id"] = IdJson(variacao);
    corpo["tabela_preco_id"] = IdJson(tabela);
    corpo["valor_base"] = NumeroJson(preco.preco);
    corpo["valor_promocional"] = 0;
    // The creation key joins the sku and the region, for example "10-05_3", so one price is
    // created once per table region.
    const Criacao registro{sku + "_" + regiao, kEnvio,
                           "O preço da variação " + sku + " na tabela " + regiao};
    if (CriaSemRepetir(sessao, net::HttpMethod::Post, "/tabelaprecos/variacaos", &corpo, kAceito,
                       falha, registro, &falhaExcecao) != Resultado::Aceito)
      return false;
    CriacaoGravada(registro);  // found in the table's prices from now on
  } catch (const std::exception& e) {
    FalhaExcecao(sessao, falhaExcecao, e.what());
    return false;
  }
  // An accepted creation whose reply has no id is reported as a failed reply.
  if (IdResposta(sessao).empty()) {
    FalhaRetorno(sessao, falha);
    return false;
  }
  Sucesso("Tabela de preço inserido na API. Produto " + sku + " Tabela " + regiao, regiao, kEnvio,
          "Tabela de preco inserida na API. Produto: " + sku);
  return true;
}
