// The catalogue export: simple products through the kit's loop, or a variable product per
// code and colour with a variation per size; the categories they need; and invoiced orders
// set "completed".
#include <algorithm>
#include <exception>

#include "integracao/UntFuncoes.h"
#include "jovlib/db/JovQuery.h"
#include "plataformas/kit/ColecaoPadrao.h"
#include "plataformas/kit/ColunasEstoque.h"
#include "plataformas/kit/ValorJson.h"
#include "plataformas/woocommerce/TWooCommerce.h"
#include "rtl/Strings.h"

using integracao::LeCampoJSON;
using integracao::VinculoProduto;
using plataformas::Efeito;
using plataformas::ExportaProdutos;
using plataformas::Falha;
using plataformas::NumeroJson;
using plataformas::Recurso;
using plataformas::SessaoRest;

namespace {

// The event name shared by every product, parent and variation send.
const char* const kEnvio = "Envio de Produto";

std::string Campo(const data::DataSet& q, const char* nome) {
  return q.FieldByName(nome).AsString();
}

// Numbers sent as text carry "." as the decimal mark whatever the process settings are.
std::string TextoNumero(const data::DataSet& q, const char* nome) {
  return rtl::FloatToStr(q.FieldByName(nome).AsFloat(), rtl::FormatSettings::Invariant());
}

// The stock sent is QUANTIDADE + QTDE_EXPEDICAO − QTDE_PEND, so 10 + 2 − 3 gives 9. The columns
// come from ColunasEstoque.
double Estoque(const data::DataSet& q) {
  return q.FieldByName("QUANTIDADE").AsFloat() + q.FieldByName("QTDE_EXPEDICAO").AsFloat() -
         q.FieldByName("QTDE_PEND").AsFloat();
}

// The text is trimmed, passed through TiraAcentos and upper-cased. Categoria uses the result as
// the FSLCategorias key, and EnviaCategoria sends it as the name.
std::string Dobra(const std::string& texto) {
  return rtl::AnsiUpperCase(integracao::TiraAcentos(rtl::Trim(texto)));
}

}  // namespace

std::string TWooCommerce::ValorPadraoPedido(const std::string& coluna, bool ultimo) const {
  return plataformas::ValorPadrao(FDadosPadraoPed, coluna, ultimo);
}

// ID_ECOM, MD5 and ID_ECOMPA are left out of the hash, so stamping a row's id and MD5 does not
// mark it changed at the next pass.
plataformas::RegrasExportacao TWooCommerce::RegrasWoo() {
  plataformas::RegrasExportacao r;
  r.foraDoMD5 = {"ID_ECOM", "MD5", "ID_ECOMPA"};
  r.campoId = "ID_ECOM";
  r.avisoCarimbo = [this](const VinculoProduto& v, const std::exception* erro) {
    if (!erro)
      RegistraLog("Gravado o ID / MD5 do PA_ITEN (" + v.Nome() + ")", "I");
    else
      RegistraLog("Erro na Gravação do ID / MD5 do PA_ITEN (" + v.Nome() + "): " + erro->what(),
                  "E");
  };
  return r;
}

// sParamVEN190 must already be read: when it is "S", prices join per colour group with no GROUP
// BY; otherwise the highest price per grouped row is taken.
void TWooCommerce::MontaSQLProdutos(db::TJovQuery& query, const std::string& colecao) const {
  const integracao::ProdutosExportaveis x = Exportaveis();
  const bool porCor = sParamVEN190 == "S";
  // Dispatch of every order, with or without its customer row.
  const plataformas::ColunasEstoque estoque{
      .tabela = [this](const std::string& t) { return DBLocal(t); },
      .depositos = x.Depositos(),
      .porColecao = !colecao.empty(),
      .colecao = colecao,
      .expedicaoComCliente = false};
  auto& sql = query.SQL();
  sql.Clear();
  sql.Add("SELECT DISTINCT");
  sql.Add("PROD.CODIGO, PROD.DESCRICAO, PROD.DESCRICAO2, PAITEN.COR,");
  sql.Add("CADCOR.DESCRICAO AS DESCOR, PAITEN.TAM, PROD.ETIQUETA, ETIQUETA.DESCRICAO AS CATEGORIA,");
  sql.Add("PAITEN.ID_ECOM, PAITEN.MD5, PROD.PESO, PAITEN.LOTE, PROD.UNIDADE,");
  estoque.Adiciona(sql);
  sql.Add(", FAIXA_ITEN.POSICAO ");
  sql.Add(porCor ? ",TABPRECO.PRECO_00" : ",MAX(TABPRECO.PRECO_00) AS PRECO_00 ");
  // Outside CertSSL mode, line, brand and group are added. ID_ECOMPA is the largest ID_ECOM among
  // active rows of the same code and colour in the exportable deposits; EnviaGrupo uses it to find
  // the parent.
  if (!FCertSSL) {
    sql.Add(",PROD.LINHA, LINHA.DESCRICAO AS DESLINHA, PROD.MARCA, MARCA.DESCRICAO DESMARCA,");
    sql.Add("PROD.GRUPO, GRUPO_PA.DESCRICAO DESGRUPO, ");
    sql.Add("(SELECT MAX(IDPA_ITEN.ID_ECOM) FROM " + DBLocal("PA_ITEN") + " IDPA_ITEN ");
    sql.Add("WHERE IDPA_ITEN.CODIGO = TABPRECO.CODIGO");
    sql.Add("AND IDPA_ITEN.COR = PAITEN.COR");
    sql.Add("AND TABPRECO.REGIAO IN (" + x.Tabelas() + ")");
    sql.Add("AND IDPA_ITEN.DEPOSITO IN (" + x.Depositos() + ")");
    sql.Add("AND IDPA_ITEN.ATIVO = 'S'");
    sql.Add("AND TABPRECO.TIPO = 'P') AS ID_ECOMPA ");
  }
  const std::string desc =
      "CAST(SUBSTRING(PROD_ECOM.DESC_DETALHADA FROM 1 FOR 4000) AS VARCHAR(4000))";
  sql.Add(
      ",PROD_ECOM.DETALHE, PROD_ECOM.GENERO_MEDIDA, PROD_ECOM.GENERO_MARKET, PROD_ECOM.MARCA, "
      "PROD_ECOM.INTEGRA_MARKET, ");
  sql.Add(
      "PROD_ECOM.DESCRICAO AS META_DESCRICAO, PROD_ECOM.PALAVRA_CHAVE, PROD_ECOM.TITULO, "
      "PROD_ECOM.MODELAGEM, ");
  sql.Add(desc + " AS DESC_DETALHADA ");
  sql.Add("FROM " + DBLocal("PRODUTO") + " PROD ");
  sql.Add("INNER JOIN " + DBLocal("PA_ITEN") + " PAITEN ON (PROD.CODIGO = PAITEN.CODIGO)");
  sql.Add("LEFT JOIN " + DBLocal("CADCOR") + " CADCOR ON (PAITEN.COR = CADCOR.COR)");
  sql.Add("INNER JOIN " + DBLocal("TABPRECO") + " TABPRECO ON (PROD.CODIGO = TABPRECO.CODIGO" +
          (porCor ? " AND TABPRECO.GRUPO_COR = CADCOR.GRUPO)" : ")"));
  sql.Add("LEFT JOIN " + DBLocal("ETQ_PROD") + " ETIQUETA ON (PROD.ETIQUETA = ETIQUETA.CODIGO)");
  sql.Add("LEFT JOIN " + DBLocal("FAIXA_ITEN") +
          " FAIXA_ITEN ON (PROD.FAIXA = FAIXA_ITEN.FAIXA AND PAITEN.TAM = FAIXA_ITEN.TAMANHO) ");
  sql.Add("LEFT JOIN " + DBLocal("PRODUTO_ECOM") +
          " PROD_ECOM ON (TABPRECO.CODIGO = PROD_ECOM.CODIGO)");
  if (!FCertSSL) {
    sql.Add("LEFT JOIN " + DBLocal("TABLIN") + " LINHA ON (PROD.LINHA = LINHA.CODIGO)");
    sql.Add("LEFT JOIN " + DBLocal("MARCA") + " MARCA ON (PROD.MARCA = MARCA.CODIGO)");
    sql.Add("LEFT JOIN " + DBLocal("GRUPO_PA") + " GRUPO_PA ON (PROD.GRUPO = GRUPO_PA.CODIGO)");
  }
  sql.Add("WHERE TABPRECO.REGIAO IN (" + x.Tabelas() + ")");
  sql.Add("AND PAITEN.ATIVO = 'S'");
  sql.Add("AND PAITEN.DEPOSITO IN (" + x.Depositos() + ")");
  sql.Add("AND PROD.ATIVO = 'S'");
  sql.Add("AND TABPRECO.TIPO = 'P'");
  if (x.ComColecoes()) sql.Add("AND PROD.COLECAO IN (" + x.Colecoes() + ")");
  // The GROUP BY must list every column selected without an aggregate, including the same CAST
  // expression. A column added to the SELECT must be added here too.
  if (!porCor) {
    std::string grupo =
        "GROUP BY PROD.CODIGO, PROD.DESCRICAO, PROD.DESCRICAO2, PAITEN.COR, CADCOR.DESCRICAO, "
        "PAITEN.TAM, PROD.ETIQUETA, ETIQUETA.DESCRICAO, PAITEN.ID_ECOM, PAITEN.MD5, PROD.PESO, "
        "PAITEN.LOTE, TABPRECO.CODIGO, ";
    if (!FCertSSL)
      grupo +=
          "PROD.LINHA, LINHA.DESCRICAO, PROD.MARCA, MARCA.DESCRICAO, PROD.GRUPO, "
          "GRUPO_PA.DESCRICAO, ";
    grupo +=
        "PROD.UNIDADE, FAIXA_ITEN.POSICAO, TABPRECO.TIPO, TABPRECO.REGIAO, PROD_ECOM.DETALHE, "
        "PROD_ECOM.MARCA, PROD_ECOM.INTEGRA_MARKET, PROD_ECOM.DESCRICAO, "
        "PROD_ECOM.PALAVRA_CHAVE, PROD_ECOM.TITULO, PROD_ECOM.MODELAGEM, " +
        desc + ", PROD_ECOM.GENERO_MEDIDA, PROD_ECOM.GENERO_MARKET ";
    sql.Add(grupo);
  }
  // EnviaGrupos depends on this order: the rows of one code and colour are contiguous, with sizes
  // in range order.
  sql.Add("ORDER BY PROD.CODIGO, PAITEN.COR, FAIXA_ITEN.POSICAO");
  // Parameters are bound after the SQL text is complete.
  x.Liga(query);
  estoque.Liga(query);
}

bool TWooCommerce::EnviaProdutos() {
  RegistraLog("Inicia o envio de produtos na API", "I");
  bool resposta = true;
  try {
    // The parameter is read before MontaSQLProdutos, which chooses the price join from it.
    sParamVEN190 = BuscaParametro("VEN", 190);
    const std::string colecao = ValorPadraoPedido("COLECAO", false);
    auto query = NovaQuery();
    bool aberta = true;
    try {
      MontaSQLProdutos(*query, colecao);
      query->Open();
    } catch (const std::exception& e) {
      RegistraLog(std::string("Não foi possível fazer abertura da exportação dos produtos na API. "
                              "Exceção ") +
                      e.what(),
                  "E");
      aberta = false;
    }
    if (aberta) {
      SessaoRest sessao(Rest(true));
      ExportaProdutos exporta(*this, RegrasWoo());
      // Variable mode sends groups itself. Otherwise the kit's loop drives each row through Envio,
      // Aceito and FalhaLinha on this object.
      if (ModoVariavel())
        EnviaGrupos(sessao, *query, exporta);
      else
        exporta.Executa(sessao, *query, *this);
    }
  } catch (const std::exception& e) {
    RegistraLog(std::string("Não foi possível integrar os dados da API. Exceção ") + e.what(), "E");
    resposta = false;
  }
  RegistraLog("Fim do envio dos produtos na API", "I");
  return resposta;
}

// ---- Simple products ----

std::optional<net::Json> TWooCommerce::Categoria(const std::string& nome, const std::string& slug) {
  const std::string chave = Dobra(nome);
  std::string id;
  // The cache is keyed by the folded name, so names that differ only in case or spacing share one
  // category.
  const auto it = FSLCategorias.find(chave);
  if (it != FSLCategorias.end())
    id = it->second;
  else if (!EnviaCategoria(chave, id))
    return std::nullopt;  // no category rather than another one's
  // An empty cached id means the category was created but its id was not read. The product is then
  // sent without categories.
  if (rtl::Trim(id).empty()) return std::nullopt;  // created this pass, its id not read
  // A one-element list, in the shape "categories" takes, with the id sent as a number.
  return net::Json::array({{{"id", NumeroJson(id)}, {"name", nome}, {"slug", slug}}});
}

bool TWooCommerce::EnviaCategoria(const std::string& nome, std::string& id) {
  SessaoRest sessao(Rest(true));
  const net::Json corpo = {{"name", nome}};
  const Falha falha{.chave = nome,
                    .evento = "Envio de Categoria",
                    .log = "Não foi possível integrar a categoria na API " + nome + ".",
                    .descricao = "Nao foi possivel integrar a categoria na API.",
                    .dump = "EnvioCategoria_" + nome};
  const Falha excecao{.chave = nome,
                      .evento = "Envio de Categoria",
                      .log = "Não foi possível integrar categoria " + nome + " para API.",
                      .descricao = "Nao foi possivel integrar categoria para API."};
  // Found by its name in the store's list at the next pass when its id is not read here.
  if (Envia(sessao, net::HttpMethod::Post, Efeito::Criacao, "/products/categories", &corpo,
            {200, 201}, falha, &excecao) != Resultado::Aceito)
    return false;
  // The reply was accepted, but the id can still be missing from its body.
  id = LeCampoJSON(sessao.JsonRetorno(), "id", true);
  if (rtl::Trim(id).empty()) {
    FalhaRetorno(sessao, {nome, "Envio de Categoria",
                          "Não foi possível enviar a categoria " + nome + " para API.",
                          "Nao foi possivel enviar a categoria para API."});
    // Not created again this pass; the store's list names it at the next one.
    FSLCategorias[nome] = "";
    return false;
  }
  Sucesso("Envio da categoria " + nome + " para API", nome, "Envio de Categoria",
          "Envio de categoria para API.");
  FSLCategorias[nome] = id;
  return true;
}

plataformas::EnvioProduto TWooCommerce::Envio(const data::DataSet& q, bool novo) {
  const std::string codigo = Campo(q, "CODIGO");
  net::Json p = net::Json::object();
  // TITULO wins over DESCRICAO when it is not blank.
  p["name"] = rtl::Trim(Campo(q, "TITULO")).empty() ? Campo(q, "DESCRICAO") : Campo(q, "TITULO");
  p["type"] = "simple";
  p["price"] = NumeroJson(q.FieldByName("PRECO_00").AsFloat());
  p["regular_price"] = TextoNumero(q, "PRECO_00");
  p["description"] = rtl::Trim(Campo(q, "DESC_DETALHADA")).empty() ? Campo(q, "DESCRICAO")
                                                                   : Campo(q, "DESC_DETALHADA");
  p["short_description"] = rtl::Trim(Campo(q, "META_DESCRICAO")).empty()
                               ? Campo(q, "DESCRICAO2")
                               : Campo(q, "META_DESCRICAO");
  p["manage_stock"] = "true";
  // The status uses QUANTIDADE alone, while the quantity sent is the stock computed by Estoque.
  p["stock_status"] = q.FieldByName("QUANTIDADE").AsFloat() <= 0 ? "outofstock" : "instock";
  p["stock_quantity"] = NumeroJson(Estoque(q));
  p["weight"] = TextoNumero(q, "PESO");
  // The sku "code|colour|size" is the form LeItens splits back when matching an order line by sku.
  p["sku"] = codigo + "|" + Campo(q, "COR") + "|" + Campo(q, "TAM");
  if (FbExpCategorias && !rtl::Trim(Campo(q, "ETIQUETA")).empty())
    if (auto c = Categoria(Campo(q, "CATEGORIA"), Campo(q, "CATEGORIA"))) p["categories"] = *c;
  p["attributes"] = net::Json::array({{{"name", "Cor"},
                                       {"visible", "true"},
                                       {"variation", "true"},
                                       {"options", net::Json::array({Campo(q, "DESCOR")})}},
                                      {{"name", "Tam"},
                                       {"visible", "true"},
                                       {"variation", "true"},
                                       {"options", net::Json::array({Campo(q, "TAM")})}}});

  plataformas::EnvioProduto e;
  e.metodo = novo ? net::HttpMethod::Post : net::HttpMethod::Put;
  // A row without a store id is created; a row with one is updated under that id.
  e.recurso = novo ? "/products" : "/products/" + Campo(q, "ID_ECOM");
  e.corpo = std::move(p);
  // The status decides: a reply of 200 or 201 is accepted whatever its text holds.
  e.esperados = {200, 201};
  e.falha = {codigo, kEnvio, "Não foi possível integrar o produto " + codigo + " na API.",
             "Nao foi possivel integrar o produto na API.", "EnvioProduto_" + codigo};
  return e;
}

std::optional<VinculoProduto> TWooCommerce::Aceito(const SessaoRest& sessao, const data::DataSet& q,
                                                   const std::string& md5) {
  const std::string id = LeCampoJSON(sessao.JsonRetorno(), "id", true);
  // A reply without an id returns nothing, so the row is not stamped.
  if (rtl::Trim(id).empty()) return std::nullopt;
  const bool novo = rtl::Trim(Campo(q, "ID_ECOM")).empty();
  const std::string codigo = Campo(q, "CODIGO");
  Sucesso(std::string(novo ? "Produto inserido na API " : "Produto atualizado na API ") + codigo +
              "-" + Campo(q, "COR") + "-" + Campo(q, "TAM"),
          codigo, kEnvio, novo ? "Produto inserido na API." : "Produto atualizado na API.");
  // The link carries the row's code, colour and size with the store id and the new MD5, for the
  // kit to stamp.
  return VinculoProduto{codigo, Campo(q, "COR"), Campo(q, "TAM"), id, md5};
}

void TWooCommerce::FalhaLinha(const SessaoRest& sessao, const data::DataSet& q,
                              const std::exception& e) {
  const std::string codigo = Campo(q, "CODIGO");
  FalhaExcecao(sessao,
               {codigo, kEnvio, "Não foi possível integrar o produto " + codigo + " na API.",
                "Nao foi possivel integrar o produto na API."},
               e.what());
}

// ---- Variable products ----

void TWooCommerce::EnviaGrupos(SessaoRest& sessao, data::DataSet& q, ExportaProdutos& exporta) {
  // Each pass of the loop finds the half-open run [inicio, fim) of 1-based records sharing code
  // and colour. With 5 rows, three A/001 then two A/002, the runs are [1,4) and [4,6), and 6 is
  // RecordCount + 1 at the end.
  q.First();
  while (!q.Eof()) {
    const int inicio = q.RecNo();
    const std::string codigo = Campo(q, "CODIGO"), cor = Campo(q, "COR");
    while (!q.Eof() && Campo(q, "CODIGO") == codigo && Campo(q, "COR") == cor) q.Next();
    const int fim = q.Eof() ? q.RecordCount() + 1 : q.RecNo();
    EnviaGrupo(sessao, q, exporta, static_cast<std::size_t>(inicio), static_cast<std::size_t>(fim));
    // The loop stops here instead of seeking past the last record.
    if (fim > q.RecordCount()) break;
    q.SetRecNo(fim);
  }
}

void TWooCommerce::EnviaGrupo(SessaoRest& sessao, data::DataSet& q, ExportaProdutos& exporta,
                              std::size_t inicio, std::size_t fim) {
  std::vector<std::string> tamanhos;
  double estoque = 0;
  bool alterado = false;
  for (std::size_t r = inicio; r < fim; ++r) {
    q.SetRecNo(static_cast<int>(r));
    // Only consecutive repeats are dropped, which works because sizes arrive grouped and ordered
    // by range position.
    if (tamanhos.empty() || tamanhos.back() != Campo(q, "TAM")) tamanhos.push_back(Campo(q, "TAM"));
    estoque += Estoque(q);
    // One changed row is enough to resend the whole group.
    alterado = alterado || !exporta.Inalterada(q, exporta.MD5(q));
  }
  q.SetRecNo(static_cast<int>(inicio));
  std::string idPai;
  const std::string conhecida = rtl::Trim(Campo(q, "ID_ECOMPA"));
  // A known ID_ECOMPA resolves the parent through that variation's parent_id. If the lookup yields
  // nothing, the group is skipped. This lookup runs even when the group is unchanged.
  if (!conhecida.empty()) {
    idPai = rtl::Trim(ExecutaRequisicaoVariacao("/products/" + conhecida, "parent_id"));
    if (idPai.empty()) return;
  }
  if (!alterado) return;
  // Without a parent, one is found by sku or created first. If that fails, no variation is sent.
  if (idPai.empty() && !EnviaProdutoPrincipal(sessao, q, tamanhos, estoque, idPai)) return;
  bool enviado = false;
  for (std::size_t r = inicio; r < fim; ++r) {
    q.SetRecNo(static_cast<int>(r));
    enviado = EnviaVariacao(sessao, q, exporta, idPai) || enviado;
  }
  q.SetRecNo(static_cast<int>(inicio));
  // After any variation is sent, the parent is sent again, now as an update, so its stock and size
  // options follow.
  if (enviado) EnviaProdutoPrincipal(sessao, q, tamanhos, estoque, idPai);
}

bool TWooCommerce::EnviaProdutoPrincipal(SessaoRest& sessao, const data::DataSet& q,
                                         const std::vector<std::string>& tamanhos, double estoque,
                                         std::string& idPai) {
  const std::string codigo = Campo(q, "CODIGO");
  // The parent sku is "code-colour", e.g. "M10-001".
  const std::string sku = codigo + "-" + Campo(q, "COR");
  try {
    // A product created at an earlier pass whose variations were never stamped is taken
    // over by its sku instead of created again; without that look-up nothing is created.
    if (idPai.empty()) {
      const auto achados = ExecutaRequisicao(sessao, Recurso("/products").Consulta("sku", sku));
      // A failed lookup creates nothing, so a parent whose id was lost is never duplicated. The
      // first product found by sku is taken over.
      if (!achados) return false;
      if (achados->Count() > 0) idPai = LeCampoJSON((*achados)[0], "id", true);
    }
    const bool novo = rtl::Trim(idPai).empty();
    net::Json p = net::Json::object();
    p["manage_stock"] = "true";
    p["stock_status"] = estoque <= 0 ? "outofstock" : "instock";
    // Negative stock is sent as 0 with outofstock: −2 becomes 0.
    p["stock_quantity"] = NumeroJson(std::max(0.0, estoque));
    p["weight"] = TextoNumero(q, "PESO");
    p["sku"] = sku;
    p["type"] = "variable";
    if (FbExpCategorias && !rtl::Trim(Campo(q, "ETIQUETA")).empty())
      if (auto c = Categoria(Campo(q, "CATEGORIA"), Campo(q, "CATEGORIA"))) p["categories"] = *c;
    p["attributes"] = net::Json::array({{{"id", FIDTam},
                                         {"visible", "true"},
                                         {"variation", "true"},
                                         {"position", 0},
                                         {"options", tamanhos}}});
    // The name and descriptions go on creation, and on updates only when their export options are
    // on.
    if (novo || FbExpDescProdutos) p["name"] = Campo(q, "DESCRICAO");
    if (novo || FbExpOBSProduto) {
      p["description"] = Campo(q, "DESCRICAO");
      p["short_description"] = Campo(q, "DESCRICAO2");
    }
    if (!novo) {
      const Falha falha{.chave = sku,
                        .evento = kEnvio,
                        .log = "Não foi possível atualizar o produto principal " + sku + " na API.",
                        .descricao = "Nao foi possivel atualizar o produto principal na API.",
                        .dump = "EnvioProduto_" + codigo};
      // An update expects exactly 200, a creation exactly 201.
      if (!Requisita(sessao, net::HttpMethod::Put, Efeito::Atualizacao, "/products/" + idPai, &p,
                     {200}, falha))
        return false;
      Sucesso("Produto principal atualizado na API SKU " + sku + " ID " + idPai, sku, kEnvio,
              "Prduto principal atualizado na API. ID: " + idPai);
      return true;
    }
    const Falha falha{.chave = sku,
                      .evento = kEnvio,
                      .log = "Não foi possível incluir o produto principal SKU " + sku + " na API.",
                      .descricao = "Nao foi possivel incluir o produto principal na API.",
                      .dump = "EnvioProduto_" + codigo};
    // Found by its sku above at the next pass when its id is not read here.
    if (!Requisita(sessao, net::HttpMethod::Post, Efeito::Criacao, "/products", &p, {201}, falha))
      return false;
    idPai = rtl::Trim(LeCampoJSON(sessao.JsonRetorno(), "id", true));
    if (idPai.empty()) {
      FalhaLeitura(sessao, falha, "Resposta sem o id do produto principal");
      return false;
    }
    Sucesso("Produto principal inserido na API SKU " + sku + " ID " + idPai, sku, kEnvio,
            "Produto principal inserido na API");
    return true;
  } catch (const std::exception& e) {
    RegistraEvento(
        "Não foi possivel enviar o produto principal " + codigo + " na API. Exceção " + e.what(),
        codigo, Plataforma(), kEnvio,
        std::string("Nao foi possivel enviar o produto principal na API. Excecao: ") + e.what(),
        false);
    return false;
  }
}

bool TWooCommerce::EnviaVariacao(SessaoRest& sessao, const data::DataSet& q,
                                 ExportaProdutos& exporta, const std::string& idPai) {
  const std::string codigo = Campo(q, "CODIGO");
  const std::string sku = codigo + "-" + Campo(q, "COR") + "-" + Campo(q, "TAM");
  try {
    const std::string md5 = exporta.MD5(q);
    // An unchanged row sends nothing and returns false, so EnviaGrupo counts only rows actually
    // sent.
    if (exporta.Inalterada(q, md5)) return false;
    const double estoque = Estoque(q);
    net::Json v = net::Json::object();
    v["manage_stock"] = "true";
    v["stock_status"] = estoque <= 0 ? "outofstock" : "instock";
    // Negative stock is sent as 0, just as for the parent.
    v["stock_quantity"] = NumeroJson(std::max(0.0, estoque));
    v["regular_price"] = TextoNumero(q, "PRECO_00");
    v["attributes"] =
        net::Json::array({{{"id", FIDTam}, {"name", "Tamanho"}, {"option", Campo(q, "TAM")}}});
    std::string id = rtl::Trim(Campo(q, "ID_ECOM"));
    // A variation of this size already in the store is taken over, never created twice;
    // without that look-up nothing is created.
    if (id.empty()) {
      const auto lista = ExecutaRequisicao(
          sessao, Recurso("/products/" + idPai + "/variations").Consulta("per_page", "100"));
      if (!lista) return false;
      // Only the first 100 variations are searched. A match compares attributes[0].option with the
      // upper-cased size.
      for (std::size_t i = 0; i < lista->Count() && id.empty(); ++i)
        if (LeCampoJSON((*lista)[i], "attributes[0].option", true) ==
            rtl::AnsiUpperCase(Campo(q, "TAM")))
          id = LeCampoJSON((*lista)[i], "id", true);
    }
    const bool novo = id.empty();
    const Falha falha{.chave = sku,
                      .evento = kEnvio,
                      .log = (novo ? "Não foi possível incluir a variação "
                                   : "Não foi possível atualizar a variação ") +
                             sku + " na API.",
                      .descricao = novo ? "Nao foi possivel incluir a variacao na API."
                                        : "Nao foi possivel atualizar a variacao na API.",
                      .dump = "EnvioProduto_" + codigo};
    if (novo) {
      // Found by its size above at the next pass when its id is not read here.
      if (!Requisita(sessao, net::HttpMethod::Post, Efeito::Criacao,
                     "/products/" + idPai + "/variations", &v, {201}, falha))
        return false;
      id = rtl::Trim(LeCampoJSON(sessao.JsonRetorno(), "id", true));
      if (id.empty()) {
        FalhaLeitura(sessao, falha, "Resposta sem o id da variação");
        return false;
      }
      Sucesso("Variação incluida na API SKU " + sku + " ID " + id, sku, kEnvio,
              "Variacao incluida na API.");
    } else {
      if (!Requisita(sessao, net::HttpMethod::Put, Efeito::Atualizacao,
                     "/products/" + idPai + "/variations/" + id, &v, {200}, falha))
        return false;
      Sucesso("Variação atualizada na API SKU " + sku + " ID " + id, sku, kEnvio,
              "Variacao atualizada na API. ID: " + id);
    }
    // The id is stamped only when the row had none and one was obtained. Otherwise no id is
    // passed, and only the MD5 travels.
    const bool temId = rtl::Trim(Campo(q, "ID_ECOM")).empty() && !rtl::Trim(id).empty();
    exporta.Carimba(VinculoProduto{codigo, Campo(q, "COR"), Campo(q, "TAM"),
                                   temId ? std::optional<std::string>(id) : std::nullopt, md5});
    return true;
  } catch (const std::exception& e) {
    RegistraEvento(
        "Não foi possível enviar a variação produto " + codigo + " na API. Exceção " + e.what(),
        codigo, Plataforma(), kEnvio,
        std::string("Nao foi possivel enviar a variacao do produto para API. Excecao: ") + e.what(),
        false);
    return false;
  }
}

// ---- Order status ----

bool TWooCommerce::GravaRetorno() {
  // With tracking export off, the step does nothing and succeeds.
  if (!FbExpRastreamento) return true;
  RegistraLog("Inicio da atualização do status/rastreamento no pedido do API", "I");
  bool resposta = true;
  try {
    RegistraLog("Inicio da atualização do status do pedido no site para faturado", "I");
    SessaoRest sessao(Rest(false));
    auto q = NovaQuery();
    bool aberta = true;
    try {
      const std::string colecao = ValorPadraoPedido("COLECAO", true);
      q->SQL().Add("SELECT P.PED_CLI, N.FATURA, N.CHAVE_NFE, P.NUMERO ");
      q->SQL().Add("FROM " + DBLocal("PEDIDO") + " P ");
      q->SQL().Add("JOIN " + DBLocal("NOTA") + " N ON P.NOTA = N.FATURA");
      q->SQL().Add("WHERE P.PED_CLI LIKE 'EC%'");
      q->SQL().Add("AND N.IMPRESSO <> 'C'");
      q->SQL().Add("AND N.DT_EMISSAO >= :DATA");
      q->SQL().Add("AND N.CHAVE_NFE IS NOT NULL");
      // The query selects EC orders with an NF-e key, an invoice not marked 'C', issued from the
      // day before FDataInicial, and no tracking yet.
      q->SQL().Add("AND COALESCE(P.RASTREIO_ECOM,'') = ''");
      if (!colecao.empty()) q->SQL().Add("AND P.COLECAO = :COLECAO");
      q->ParamByName("DATA").SetAsDate(rtl::IncDay(rtl::DateOf(FDataInicial), -1));
      if (!colecao.empty()) q->ParamByName("COLECAO").SetAsString(colecao);
      q->Open();
    } catch (const std::exception& e) {
      RegistraLog(
          std::string("Não foi possível carregar a estrutura do SQL de status pago ") + e.what(),
          "E");
      aberta = false;
    }
    for (; aberta && !q->Eof(); q->Next()) {
      const std::string numero = Campo(*q, "NUMERO");
      // Characters from the fourth on drop the "EC_" prefix: "EC_501" gives store order "501".
      const std::string site = rtl::Copy(Campo(*q, "PED_CLI"), 4, 30);
      const std::string pedido = " Pedido API " + site + " para faturado.";
      const Falha falha{
          .chave = numero,
          .evento = "Atualiza Status",
          .log = "Não foi possível atualizar o status do pedido ERP " + numero + pedido,
          .descricao =
              "Nao foi possivel atualizar o status do pedido para faturado na API. "
              "Pedido API: " +
              site + "."};
      try {
        const net::Json corpo = {{"status", "completed"}};
        if (!Requisita(sessao, net::HttpMethod::Put, Efeito::Atualizacao,
                       Recurso("/orders/{n}").Segmento("n", site), &corpo, {200}, falha))
          continue;
        Sucesso("Atualizado o status do pedido ERP " + numero + pedido + " ", numero,
                "Atualiza Status",
                "Atualizado o status do pedido para faturado na API. Pedido API: " + site);
        // The ERP order is marked "FAT" only after the store accepted the new status.
        AtualizaStatusPedido(numero, "FAT");
      } catch (const std::exception& e) {
        // An exception on one order is recorded, and the remaining orders are still processed.
        FalhaExcecao(sessao, falha, e.what());
      }
    }
    RegistraLog("Fim da atualização do status do pedido no site de pago para faturado", "I");
  } catch (const std::exception& e) {
    RegistraEvento(std::string("Não foi possível atualizar o status dos pedidos e enviar o "
                               "rastreio. Exceção ") +
                       e.what(),
                   "", Plataforma(), "Atualiza Status",
                   std::string("Nao foi possivel atualizar o status dos pedidos e enviar o "
                               "rastreio para API. Excecao: ") +
                       e.what(),
                   false);
    resposta = false;
  }
  RegistraLog("Fim da atualização do status/rastreamento do pedido na API", "I");
  return resposta;
}
