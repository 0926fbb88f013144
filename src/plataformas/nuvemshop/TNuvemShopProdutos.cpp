// The catalogue export: one store product per ERP code, found through a variant it already
// has or created, and one variant per colour and size, updated or created with price, stock,
// measures and barcode; the product's description and categories go again after one of its
// variants was sent.
#include <algorithm>
#include <exception>

#include "integracao/ConsultaSQL.h"
#include "integracao/UntFuncoes.h"
#include "jovlib/db/DatabaseError.h"
#include "jovlib/db/JovQuery.h"
#include "plataformas/kit/ColecaoPadrao.h"
#include "plataformas/kit/ColunasEstoque.h"
#include "plataformas/kit/ExportaProdutos.h"
#include "plataformas/kit/ValorJson.h"
#include "plataformas/nuvemshop/TNuvemShop.h"
#include "rtl/Strings.h"

using integracao::LeCampoJSON;
using integracao::VinculoProduto;
using plataformas::ExportaProdutos;
using plataformas::Efeito;
using plataformas::Falha;
using plataformas::NumeroJson;

namespace {

const char* const kEnvio = "Envio de Produto";

std::string Campo(const data::DataSet& q, const char* nome) {
  return q.FieldByName(nome).AsString();
}

double Numero(const data::DataSet& q, const char* nome) {
  return q.FieldByName(nome).AsFloat();
}

// Store names and ERP descriptions compare folded and upper-cased.
std::string Chave(const std::string& texto) {
  return rtl::AnsiUpperCase(integracao::TiraAcentos(texto));
}

// Colour, then size: the store tells two sizes of one colour apart by their values.
net::Json Atributos() {
  return net::Json::array({{{"pt", "Cor"}}, {{"pt", "Tamanho"}}});
}

}  // namespace

// The product being sent, kept across its rows.
struct TNuvemShop::Exportacao {
  explicit Exportacao(ExportaProdutos& x) : exporta(x) {}
  ExportaProdutos& exporta;
  std::string codigo, titulo, descricao, linha, familia;
  std::string produto;         // the store's product id; empty: neither found nor created
  std::string variantePadrao;  // the variant the store made with a product created now
  bool enviada = false;        // a variant of the product was accepted in this pass
};

bool TNuvemShop::EnviaProdutos() {
  RegistraLog("Inicia o envio de produtos para API", "I");
  plataformas::RegrasExportacao regras;
  // ID_ECOMPA is another row's store id: a product's first variants would otherwise all
  // count as changed again at the next pass.
  regras.foraDoMD5 = {"ID_ECOM", "MD5", "ID_ECOMPA"};
  regras.campoId = "ID_ECOM";
  regras.avisoCarimbo = [this](const VinculoProduto& v, const std::exception* erro) {
    const std::string nome = v.codigo + "-" + v.cor.value_or("");
    if (!erro)
      RegistraLog("Gravado o ID / MD5 na PA_ITEN " + nome, "I");
    else if (dynamic_cast<const db::DatabaseError*>(erro))
      RegistraLog("Erro na gravação do ID / MD5 na PA_ITEN " + nome + " Erro: " + erro->what(),
                  "E");
    else
      RegistraLog(std::string("Erro no processo do ID / MD5 na PA_ITEN ") + erro->what(), "E");
  };
  plataformas::SessaoNoEscopo escopo(sessao_, Rest());
  auto query = NovaQuery();
  try {
    MontaSQLProdutos(*query, plataformas::ColecaoPadrao(FDadosPadraoPed));
    query->Open();
  } catch (const std::exception& e) {
    RegistraLog(
        std::string("Não foi possível fazer abertura da exportação dos produtos. Exceção ") +
            e.what(),
        "E");
    return false;
  }
  RegistraLog("Quantidade de registros encontrados " + std::to_string(query->RecordCount()), "I");
  ExportaProdutos exporta(*this, regras);
  Exportacao e(exporta);
  for (query->First(); !query->Eof(); query->Next()) EnviaLinha(*query, e);
  if (!rtl::Trim(e.codigo).empty() && e.enviada) EnviaProdutoPrincipal(e, true);
  return true;
}

void TNuvemShop::EnviaLinha(db::TJovQuery& q, Exportacao& e) {
  std::string sku;
  try {
    const std::string md5 = e.exporta.MD5(q);
    sku = Campo(q, "CODIGO") + "-" + Campo(q, "COR") + "-" + Campo(q, "TAM");
    const double estoque = std::max(
        0.0, Numero(q, "QUANTIDADE") + Numero(q, "QTDE_EXPEDICAO") - Numero(q, "QTDE_PEND"));
    if (e.exporta.Inalterada(q, md5)) return;
    if (Campo(q, "CODIGO") != e.codigo) NovoProduto(q, e);
    if (rtl::Trim(e.produto).empty()) return;
    EnviaVariacao(q, e, md5, sku, estoque);
  } catch (const std::exception& ex) {
    FalhaExcecao(*sessao_,
                 {.chave = sku,
                  .evento = kEnvio,
                  .log = "Não foi possível integrar o produto SKU " + sku + " na API.",
                  .descricao = "Nao foi possivel incluir o produto na API."},
                 ex.what());
  }
}

// The first changed row of a product: the product before it is brought up to date, and this
// one is found in the store through a variant it has, or created.
void TNuvemShop::NovoProduto(db::TJovQuery& q, Exportacao& e) {
  if (e.enviada) EnviaProdutoPrincipal(e, true);
  e.codigo = Campo(q, "CODIGO");
  e.titulo = Campo(q, "TITULO");
  e.descricao = Campo(q, "DESC_DETALHADA");
  e.linha = Campo(q, "DESC_LINHA");
  e.familia = Campo(q, "DESC_FAMILIA");
  e.enviada = false;
  e.produto.clear();
  e.variantePadrao.clear();
  const std::string conhecida = rtl::Trim(Campo(q, "ID_ECOMPA"));
  if (!conhecida.empty())
    e.produto = BuscaProdutoPrincipal(conhecida);
  else
    EnviaProdutoPrincipal(e, false);
}

void TNuvemShop::EnviaVariacao(db::TJovQuery& q, Exportacao& e, const std::string& md5,
                               const std::string& sku, double estoque) {
  net::Json v;
  v["id"] = NumeroJson(e.produto);
  v["price"] = NumeroJson(Numero(q, "PRECO"));
  v["stock"] = NumeroJson(estoque);
  v["weight"] = NumeroJson(Numero(q, "PESO"));
  v["width"] = NumeroJson(Numero(q, "LARGURA"));
  v["height"] = NumeroJson(Numero(q, "ESPESSURA"));
  v["depth"] = NumeroJson(Numero(q, "COMPRI"));
  v["sku"] = sku;
  v["values"] = net::Json::array({{{"pt", Campo(q, "DESCOR")}}, {{"pt", Campo(q, "TAM")}}});
  v["barcode"] = Campo(q, "BARRA");
  const std::string resumo = " - Preço R$ " + rtl::FloatToStr(Numero(q, "PRECO")) + " - Estoque " +
                             rtl::FloatToStr(estoque) + " - Peso " +
                             rtl::FloatToStr(Numero(q, "PESO"));
  const std::string idEcom = rtl::Trim(Campo(q, "ID_ECOM"));
  const VinculoProduto vinculo{Campo(q, "CODIGO"), Campo(q, "COR"), Campo(q, "TAM"), std::nullopt,
                               md5};
  if (!idEcom.empty()) {
    const Falha falha{.chave = sku,
                      .evento = kEnvio,
                      .log = "Não foi possível alterar o produto " + sku + " na API.",
                      .descricao = "Nao foi possivel alterar o produto na API.",
                      .dump = "EnvioProduto_" + sku};
    if (!Requisita(
            *sessao_, net::HttpMethod::Put, Efeito::Atualizacao,
            Caminho("/products/{p}/variants/{v}").Segmento("p", e.produto).Segmento("v", idEcom),
            &v, {200}, falha))
      return;
    Sucesso("Produto Alterado SKU " + sku + " ID " + idEcom + resumo, sku, kEnvio,
            "Produto alterado na API.");
    e.exporta.Carimba(vinculo);
    e.enviada = true;
    return;
  }
  const Falha falha{.chave = sku,
                    .evento = kEnvio,
                    .log = "Não foi possível incluir o produto " + sku + " na API.",
                    .descricao = "Nao foi possivel incluir o produto na API.",
                    .dump = "EnvioProduto_" + sku};
  const Criacao registro{sku, kEnvio, "A variação " + sku};
  if (CriadoSemIdAntes(registro.chave, registro.evento, registro.nome)) return;
  if (Cria(*sessao_, net::HttpMethod::Post,
           Caminho("/products/{p}/variants").Segmento("p", e.produto), &v, {201}, falha,
           registro) != Resultado::Aceito)
    return;
  const std::optional<std::string> criado = IdCriado(*sessao_, registro, IdNaRaiz);
  if (!criado) return;
  const std::string& id = *criado;
  Sucesso("Produto Incluido SKU " + sku + " ID " + id + resumo, sku, kEnvio,
          "Produto inserido na API.");
  VinculoProduto novo = vinculo;
  novo.id = id;
  if (e.exporta.Carimba(novo)) CriacaoGravada(registro);
  if (!e.variantePadrao.empty() && !e.enviada) {
    ExcluiVariacao(e.produto, e.variantePadrao);
    e.variantePadrao.clear();
  }
  e.enviada = true;
}

// The ids of the store categories named like the product's line and family.
net::Json TNuvemShop::Categorias(const Exportacao& e) const {
  net::Json ids = net::Json::array();
  for (const std::string& descricao : {e.linha, e.familia}) {
    const std::string chave = Chave(descricao);
    if (rtl::Trim(chave).empty()) continue;
    for (const auto& [nome, categoria] : FLstCategorias)
      if (nome == chave) ids.push_back(categoria.Value);
  }
  return ids;
}

void TNuvemShop::EnviaProdutoPrincipal(Exportacao& e, bool atualiza) {
  net::Json p;
  p["description"] = e.descricao;
  if (FbExpCategorias) p["categories"] = Categorias(e);
  const std::string dump = "EnvioProduto_" + e.codigo;
  const Falha excecao{
      .chave = e.codigo,
      .evento = kEnvio,
      .log = "Não foi possível integrar o produto principal " + e.codigo + " na API.",
      .descricao = "Nao foi possivel integrar o produto principal na API.",
      .dump = dump};
  if (atualiza) {
    if (FbExpDescProdutos) p["name"] = e.titulo;
    p["attributes"] = Atributos();
    const Falha falha{
        .chave = e.produto,
        .evento = kEnvio,
        .log = "Não foi possível alterar o produto principal " + e.codigo + " na API.",
        .descricao = "Nao foi possivel alterar o produto principal na API.",
        .dump = dump};
    if (Envia(*sessao_, net::HttpMethod::Put, Efeito::Atualizacao,
              Caminho("/products/{id}").Segmento("id", e.produto), &p, {200}, falha,
              &excecao) == Resultado::Aceito)
      Sucesso("Produto principal " + e.codigo + " alterado na API. ID " + e.produto, e.produto,
              kEnvio, "Produto principal " + e.codigo + " alterado na API.");
    return;
  }
  p["name"] = e.titulo;
  p["attributes"] = Atributos();
  const Falha falha{.chave = e.codigo,
                    .evento = kEnvio,
                    .log = "Nao foi possivel incluir o produto principal " + e.codigo + " na API.",
                    .descricao = "Nao foi possivel incluir o produto principal na API.",
                    .dump = dump};
  const Criacao registro{e.codigo, kEnvio, "O produto principal " + e.codigo};
  if (CriadoSemIdAntes(registro.chave, registro.evento, registro.nome)) return;
  if (Cria(*sessao_, net::HttpMethod::Post, Caminho("/products"), &p, {201}, falha, registro,
           &excecao) != Resultado::Aceito)
    return;
  const integracao::JsonNode resposta = sessao_->JsonRetorno();
  e.produto = IdCriado(*sessao_, registro, IdNaRaiz).value_or("");
  if (e.produto.empty()) return;  // held: its variants wait for its id
  // Its id goes to the ERP with its variants' rows.
  CriacaoGravada(registro);
  Sucesso("Produto principal " + e.codigo + " incluido na API. ID " + e.produto, e.produto,
          "Envio do Produto", "Produto principal incluido na API.");
  const integracao::JsonNode variantes = resposta["variants"];
  if (variantes.IsArray() && variantes.Count() > 0)
    e.variantePadrao = rtl::Trim(LeCampoJSON(variantes[0], "id", true));
}

// The store's product id of a variant it has, through the SKU of the item row holding it.
std::string TNuvemShop::BuscaProdutoPrincipal(const std::string& variante) {
  RegistraLog("Inicio da busca dos dados da variação " + variante + " na API ", "I");
  std::string produto;
  const Falha falha{
      .chave = variante,
      .evento = "Busca de Produto",
      .log = "Não foi possível buscar o ID " + variante + " do produto principal na API.",
      .descricao = "Nao foi possivel buscar o produto principal na API."};
  Falha excecao = falha;
  excecao.log = "Não foi possível buscar o ID do produto principal na API.";
  try {
    auto query = NovaQuery();
    integracao::DefineSQL(*query, {"SELECT CODIGO, COR, TAM ", "FROM " + DBLocal("PA_ITEN"),
                                   "WHERE ID_ECOM = :ID_ECOM", "ORDER BY CODIGO, COR, TAM"});
    query->ParamByName("ID_ECOM").SetAsString(variante);
    query->Open();
    if (!query->Eof()) {
      const std::string sku =
          Campo(*query, "CODIGO") + "-" + Campo(*query, "COR") + "-" + Campo(*query, "TAM");
      if (Requisita(*sessao_, net::HttpMethod::Get,
                    Caminho("/products/sku/{sku}").Segmento("sku", sku), nullptr, {200}, falha,
                    &excecao)) {
        const integracao::JsonNode variantes = sessao_->JsonRetorno()["variants"];
        if (variantes.IsArray() && variantes.Count() > 0)
          produto = rtl::Trim(LeCampoJSON(variantes[0], "product_id", true));
      }
    }
  } catch (const std::exception& e) {
    FalhaExcecao(*sessao_, excecao, e.what());
  }
  RegistraLog("Fim da busca dos dados da variação " + variante + " na API ", "I");
  return produto;
}

// The variant the store made with a new product; what the store answers is not examined.
void TNuvemShop::ExcluiVariacao(const std::string& produto, const std::string& variante) {
  try {
    sessao_->Executa(
        net::HttpMethod::Delete,
        Caminho("/products/{p}/variants/{v}").Segmento("p", produto).Segmento("v", variante));
  } catch (const std::exception& e) {
    RegistraLog(std::string("Não foi possível excluir a variação ") + variante +
                    " na API. Exceção " + sessao_->Mascara(e.what()),
                "E");
  }
}

// One row per code, colour and size of the selected tables and deposits whose e-commerce
// title and detailed description are filled: the price of the first selected table that
// prices the code (an item in two tables is one row, not two that undo each other), the
// stock of the selected deposits with what orders hold and what is in dispatch, and the link
// its item rows keep (the digest only while every deposit's row holds the same one).
void TNuvemShop::MontaSQLProdutos(db::TJovQuery& query, const std::string& colecaoPedido) const {
  const integracao::ProdutosExportaveis exportaveis = Exportaveis();
  const plataformas::ColunasEstoque estoque{
      .tabela = [this](const std::string& t) { return DBLocal(t); },
      .depositos = exportaveis.Depositos(),
      .porColecao = !colecaoPedido.empty(),
      .colecao = colecaoPedido,
      .expedicaoComCliente = false};
  const std::string descricao =
      "CAST(SUBSTRING(PROD_ECOM.DESC_DETALHADA FROM 1 FOR 4000) AS VARCHAR(4000))";
  auto& s = query.SQL();
  s.Clear();
  s.Add("SELECT DISTINCT TABPRECO.CODIGO, " +
        exportaveis.PrecoPrimeiraTabela("TABPRECO.CODIGO", DBLocal("TABPRECO")) + " AS PRECO, ");
  s.Add("PRODUTO.DESCRICAO, PRODUTO.COMP1, PRODUTO.PESO, PRODUTO.UNIDADE, ");
  s.Add("PAITEN.COR, PAITEN.TAM, MAX(PAITEN.ID_ECOM) AS ID_ECOM, ");
  s.Add("CASE WHEN MIN(COALESCE(PAITEN.MD5, '')) = MAX(COALESCE(PAITEN.MD5, '')) ");
  s.Add("AND MIN(COALESCE(PAITEN.ID_ECOM, '')) = MAX(COALESCE(PAITEN.ID_ECOM, '')) ");
  s.Add("THEN MAX(PAITEN.MD5) END AS MD5, ");
  s.Add("CADCOR.DESCRICAO AS DESCOR, MAX(PAITEN.BARRA) AS BARRA, ");
  s.Add("PRODUTO.LARGURA, PRODUTO.ESPESSURA, PRODUTO.COMPRI, ");
  s.Add("TABLIN.DESCRICAO AS DESC_LINHA, FAMILIA.DESCRICAO AS DESC_FAMILIA, ");
  estoque.Adiciona(s);
  s.Add(", ");
  s.Add("(SELECT MAX(IDPA_ITEN.ID_ECOM)");
  s.Add("FROM " + DBLocal("PA_ITEN") + " IDPA_ITEN ");
  s.Add("WHERE IDPA_ITEN.CODIGO = TABPRECO.CODIGO");
  s.Add("AND " + exportaveis.CondicaoItem("IDPA_ITEN") + ") AS ID_ECOMPA, ");
  s.Add("PROD_ECOM.DETALHE, PROD_ECOM.GENERO_MEDIDA, PROD_ECOM.GENERO_MARKET, ");
  s.Add("PROD_ECOM.MARCA, PROD_ECOM.INTEGRA_MARKET, PROD_ECOM.DESCRICAO AS META_DESCRICAO, ");
  s.Add("PROD_ECOM.PALAVRA_CHAVE, PROD_ECOM.TITULO, PROD_ECOM.MODELAGEM, ");
  s.Add(descricao + " AS DESC_DETALHADA, ");
  s.Add("PRODUTO.ORIGEM, 0 AS PRECO_TOTAL, MAX(TABPRECO.PRECO_PROMO) AS PRECO_PROMO ");
  s.Add("FROM " + DBLocal("TABPRECO") + " TABPRECO ");
  s.Add("INNER JOIN " + DBLocal("PRODUTO") + " PRODUTO ON (TABPRECO.CODIGO = PRODUTO.CODIGO) ");
  s.Add("INNER JOIN " + DBLocal("PA_ITEN") + " PAITEN ON (TABPRECO.CODIGO = PAITEN.CODIGO) ");
  s.Add("LEFT JOIN " + DBLocal("CADCOR") + " CADCOR ON (PAITEN.COR = CADCOR.COR) ");
  s.Add("LEFT JOIN " + DBLocal("TABLIN") + " TABLIN ON (PRODUTO.LINHA = TABLIN.CODIGO) ");
  s.Add("LEFT JOIN " + DBLocal("FAMILIA") + " FAMILIA ON (PRODUTO.FAMILIA = FAMILIA.CODIGO) ");
  s.Add("LEFT JOIN " + DBLocal("PRODUTO_ECOM") +
        " PROD_ECOM ON (TABPRECO.CODIGO = PROD_ECOM.CODIGO) ");
  exportaveis.Condicao(s, {"TABPRECO", "PAITEN", "PRODUTO"}, true);
  s.Add("AND " + descricao + " <> ''");
  s.Add("AND PROD_ECOM.TITULO <> ''");
  s.Add("GROUP BY TABPRECO.CODIGO, PRODUTO.DESCRICAO, PRODUTO.COMP1, PRODUTO.PESO, ");
  s.Add("PRODUTO.UNIDADE, PAITEN.COR, PAITEN.TAM, CADCOR.DESCRICAO, PRODUTO.LARGURA, ");
  s.Add("PRODUTO.ESPESSURA, PRODUTO.COMPRI, TABLIN.DESCRICAO, FAMILIA.DESCRICAO, ");
  s.Add("PROD_ECOM.DETALHE, PROD_ECOM.GENERO_MEDIDA, PROD_ECOM.GENERO_MARKET, PROD_ECOM.MARCA, ");
  s.Add("PROD_ECOM.INTEGRA_MARKET, PROD_ECOM.DESCRICAO, PROD_ECOM.PALAVRA_CHAVE, ");
  s.Add("PROD_ECOM.TITULO, PROD_ECOM.MODELAGEM, " + descricao + ", PRODUTO.ORIGEM ");
  s.Add("ORDER BY TABPRECO.CODIGO, PAITEN.COR, PAITEN.TAM");
  exportaveis.Liga(query);
  estoque.Liga(query);
}
