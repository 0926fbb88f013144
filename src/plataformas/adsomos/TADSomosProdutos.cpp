// The catalogue export: the rows of one code and colour make one platform product, each of
// its ERP batches a value of the batch option ("Lote") with the batch's stock, and the
// wholesale price of each batch a differentiated price. A product's digests are stored
// only once the platform took the product and its wholesale prices.
#include <exception>
#include <stdexcept>

#include "integracao/UntFuncoes.h"
#include "jovlib/db/JovQuery.h"
#include "plataformas/adsomos/TADSomos.h"
#include "plataformas/kit/ColecaoPadrao.h"
#include "plataformas/kit/ExportaProdutos.h"
#include "plataformas/kit/ValorJson.h"
#include "rtl/DateTime.h"
#include "rtl/Strings.h"

using integracao::LeCampoJSON;
using integracao::VinculoProduto;
using plataformas::Efeito;
using plataformas::Falha;
using plataformas::NumeroJson;
using plataformas::Recurso;
using plataformas::SessaoRest;

namespace {

const char* const kEnvio = "Envio de Produto";
const char* const kEnvioPreco = "Envio de Preco";
const char* const kAtualizaPreco = "Atualiza Preco";
// The picture a new product is created with, on the platform's own host.
const char* const kImagemPadrao = "/image/catalog/no_image.png";

std::string Campo(const data::DataSet& q, const char* nome) {
  return q.FieldByName(nome).AsString();
}

double Numero(const data::DataSet& q, const char* nome) {
  return q.FieldByName(nome).AsFloat();
}

// "scheme://host[:port]" of an address.
std::string Origem(const std::string& endereco) {
  const auto esquema = endereco.find("://");
  const auto inicio = esquema == std::string::npos ? 0 : esquema + 3;
  return endereco.substr(0, endereco.find('/', inicio));
}

// The same day twelve months on (28 February for 29 February).
rtl::TDateTime UmAnoDepois(rtl::TDateTime data) {
  int ano = 0, mes = 0, dia = 0;
  rtl::DecodeDate(data, ano, mes, dia);
  rtl::TDateTime depois{};
  if (!rtl::TryEncodeDate(ano + 1, mes, dia, depois)) depois = rtl::EncodeDate(ano + 1, mes, 28);
  return depois;
}

}  // namespace

struct TADSomos::Produto {
  explicit Produto(plataformas::ExportaProdutos& x) : exporta(x) {}
  plataformas::ExportaProdutos& exporta;
  std::string codigo, cor, idLotePrincipal;
  net::Json corpo;
  net::Json opcoes = net::Json::array();
  net::Json atacado = net::Json::array();
  double estoque = 0;
  bool alterado = false;
  std::vector<VinculoProduto> pendentes;

  void Novo(const std::string& c, const std::string& k) {
    codigo = c;
    cor = k;
    idLotePrincipal.clear();
    corpo = net::Json();
    opcoes = net::Json::array();
    atacado = net::Json::array();
    estoque = 0;
    alterado = false;
    pendentes.clear();
  }
};

bool TADSomos::EnviaProdutos() {
  const std::string colecao = plataformas::ValorPadrao(FDadosPadraoPed, "COLECAO", false);
  auto query = NovaQuery();
  try {
    if (FParamVEN190 != "S" && FParamVEN190 != "N")
      throw std::runtime_error("o parametro VEN 190 da empresa deve ser S ou N, e esta '" +
                               rtl::ValueExcerpt(FParamVEN190) + "'");
    MontaSQLProdutos(*query, colecao);
    query->Open();
  } catch (const std::exception& e) {
    GravaLogIntegracao(
        "", Plataforma(), "Envio de Produtos",
        std::string("Nao foi possivel fazer abertura da exportacao dos produtos. Excecao: ") +
            e.what(),
        1);
    return false;
  }
  plataformas::RegrasExportacao regras;
  regras.foraDoMD5 = {"ID_ECOM", "MD5", "ID_ECOMPA"};
  regras.avisoCarimbo = [this](const VinculoProduto& v, const std::exception* erro) {
    const std::string nome = v.codigo + "-" + v.cor.value_or("") + "-" + v.lote.value_or("");
    if (!erro) {
      GravaLogIntegracao("", Plataforma(), "Grava MD5", "Gravado o ID / MD5 na PA_ITEN " + nome, 0);
      return;
    }
    GravaLogIntegracao(
        "", Plataforma(), "Grava MD5",
        "Erro na gravação do ID / MD5 na PA_ITEN " + nome + ". Excecao: " + erro->what(), 1);
  };
  plataformas::ExportaProdutos exporta(*this, regras);
  Produto p(exporta);
  SessaoRest sessao(Rest());
  bool novo = true;
  query->First();
  while (!query->Eof()) {
    if (novo) p.Novo(Campo(*query, "CODIGO"), Campo(*query, "COR"));
    try {
      LeLinha(sessao, *query, p);
    } catch (const std::exception& e) {
      GravaLogIntegracao(
          p.codigo, Plataforma(), kEnvio,
          std::string("Nao foi possivel integrar o produto na API. Excecao: ") + e.what(), 1);
    }
    query->Next();
    novo = query->Eof() || Campo(*query, "CODIGO") != p.codigo || Campo(*query, "COR") != p.cor;
    if (novo) EnviaProduto(sessao, p);
  }
  // Refused products were reported; the order import still runs.
  return true;
}

// One row (one batch): its stock counts for the product whether it changed or not; a
// changed row becomes an option value (its batch created first when the platform lacks it)
// and, with a wholesale price, a differentiated price.
void TADSomos::LeLinha(SessaoRest& sessao, db::TJovQuery& q, Produto& p) {
  const double estoque =
      Numero(q, "QUANTIDADE") + Numero(q, "QTDE_EXPEDICAO") - Numero(q, "QTDE_PED_RESERVA");
  p.estoque += estoque;
  const data::Field* minimo = q.FindField("ESTOQUE_PRECO_ATACADO");
  const double minimoAtacado = minimo ? minimo->AsFloat() : 0;
  const std::string md5 = p.exporta.MD5(q);
  if (p.corpo.is_null()) {
    p.idLotePrincipal = rtl::Trim(Campo(q, "ID_ECOMPA"));
    p.corpo = CorpoProduto(q);
  }
  if (p.exporta.Inalterada(q, md5)) return;
  p.alterado = true;
  const std::string tam = Campo(q, "TAM"), lote = Campo(q, "LOTE");
  std::string id = rtl::Trim(Campo(q, "ID_ECOM"));
  if (id.empty()) {
    id = EnviaLote(sessao, q);
    // The new batch's id at once (so it is never created twice); without one, the digest
    // is cleared so the row is tried again.
    VinculoProduto criado{p.codigo, p.cor, tam, std::nullopt, "", lote};
    if (!id.empty()) criado.id = id;
    if (p.exporta.Carimba(criado) && !id.empty()) CriacaoGravada(CriacaoLote(lote));
    if (id.empty()) return;
  }
  const double preco = Numero(q, "PRECO");
  const net::Json idOpcao = NumeroJson(id);
  p.opcoes.push_back({{"option_value_id", idOpcao},
                      {"price_variation", NumeroJson(preco)},
                      {"quantity", NumeroJson(estoque)},
                      {"subtract", true},
                      {"ean", Campo(q, "CODIGONCM")}});
  p.pendentes.push_back({p.codigo, p.cor, tam, id, md5, lote});
  const double precoAtacado = Numero(q, "PRECO_ATACADO");
  if (precoAtacado <= 0) return;
  const rtl::TDateTime hoje = rtl::Date();
  p.atacado.push_back({{"customer_group_id", 1},
                       {"quantity", NumeroJson(minimoAtacado > 0 ? minimoAtacado : estoque)},
                       {"multiplo", false},
                       {"option_id", FTamAtributo},
                       {"option_value_id", idOpcao},
                       {"price", NumeroJson(precoAtacado)},
                       {"percentual", false},
                       {"somar", false},
                       {"date_start", rtl::FormatDateTime("yyyy-mm-dd", hoje)},
                       {"date_end", rtl::FormatDateTime("yyyy-mm-dd", UmAnoDepois(hoje))}});
}

// The product's own members, from its first row.
net::Json TADSomos::CorpoProduto(const db::TJovQuery& q) const {
  const std::string codigo = Campo(q, "CODIGO");
  net::Json c;
  c["model"] = codigo;
  c["sku"] = codigo;
  c["ean"] = Campo(q, "CODIGONCM");
  c["measurement_unit"] = Campo(q, "UNIDADE");
  c["price"] = NumeroJson(Numero(q, "PRECO"));
  c["weight"] = NumeroJson(Numero(q, "PESO"));
  c["name"] = Campo(q, "TITULO") + " - " + Campo(q, "DESCOR");
  c["meta_title"] = Campo(q, "META_DESCRICAO");
  c["meta_description"] = Campo(q, "DETALHE");
  c["categories"] = net::Json::array({{{"category_id", Campo(q, "ID_ECOM_CATEGORIA")}}});
  if (FParamPRO70 == "S") {
    c["length"] = NumeroJson(Numero(q, "COMPRI"));
    c["width"] = NumeroJson(Numero(q, "LARGURA"));
    c["height"] = NumeroJson(Numero(q, "ESPESSURA"));
  }
  return c;
}

plataformas::ConectorRest::Criacao TADSomos::CriacaoLote(const std::string& lote) {
  return {lote, "Envio de Lote", "O lote " + lote};
}

// A batch as a new value of the batch option; its id, or "" when it was not created (its
// mark, when created, goes once its id is stamped).
std::string TADSomos::EnviaLote(SessaoRest& sessao, const db::TJovQuery& q) {
  const std::string lote = Campo(q, "LOTE");
  const Falha falha{.chave = lote,
                    .evento = "Envio de Lote",
                    .descricao = "Nao foi possivel integrar o lote na API.",
                    .dump = "EnvioLote" + lote};
  const net::Json corpo = {{"name", lote}, {"sort_order", 0}};
  const Criacao registro = CriacaoLote(lote);
  if (CriaSemRepetir(sessao, net::HttpMethod::Post,
                     Recurso("/options/{id}/values").Segmento("id", rtl::IntToStr(FTamAtributo)),
                     &corpo, {201}, falha, registro) != Resultado::Aceito)
    return "";
  const std::optional<std::string> id = IdCriado(
      sessao, registro,
      [](const integracao::JsonNode& raiz) { return LeCampoJSON(raiz, "option_value_id"); });
  if (!id) return "";
  Sucesso("", lote, "Envio de Lote", "Lote integrado na API.");
  return *id;
}

// The platform product that holds the batch `idLote`: true when the platform answered
// (`idProduto` empty when none holds it, or when there is no batch id: a new product).
bool TADSomos::BuscaProdutoPrincipal(SessaoRest& sessao, const std::string& idLote,
                                     std::string& idProduto) {
  idProduto.clear();
  if (idLote.empty()) return true;
  const Falha falha{
      .chave = idLote,
      .evento = "Busca de Produto",
      .descricao = "Nao foi possivel buscar o ID do produto principal do Lote na API."};
  if (!Requisita(sessao, net::HttpMethod::Get,
                 Recurso("/options/{id}/products").Segmento("id", idLote), nullptr, {200}, falha))
    return false;
  const auto lista = LeResposta(sessao, plataformas::Forma::Lista, falha);
  if (!lista) return false;
  if (lista->Count() > 0) idProduto = rtl::Trim(LeCampoJSON((*lista)[0], "product_id"));
  return true;
}

// One product: changed and known to the platform, PUT; unknown with batches to send, POST.
// Its rows' digests are stored only after the product and its wholesale prices went
// through; otherwise they are sent again at the next pass.
void TADSomos::EnviaProduto(SessaoRest& sessao, Produto& p) {
  if (p.corpo.is_null()) return;
  try {
    net::Json corpo = p.corpo;
    if (!p.opcoes.empty())
      corpo["options"] =
          net::Json::array({{{"option_id", FTamAtributo}, {"name", "Lote"}, {"values", p.opcoes}}});
    corpo["quantity"] = NumeroJson(p.estoque);
    std::string id;
    if (!BuscaProdutoPrincipal(sessao, p.idLotePrincipal, id)) return;
    const bool novo = id.empty();
    if (novo ? p.opcoes.empty() : !p.alterado) return;
    const std::string resumo =
        " -  Preço R$ " + corpo["price"].dump() + " -  Estoque " + corpo["quantity"].dump();
    if (novo) {
      corpo["image"] = Origem(FEnderECommerce) + kImagemPadrao;
      const Falha falha{.chave = p.codigo,
                        .evento = kEnvio,
                        .descricao = "Nao foi possivel enviar o produto na API.",
                        .dump = "ProdutoIncluido_"};
      const std::string chave = p.codigo + "-" + p.cor;
      const Criacao registro{chave, kEnvio, "O produto " + chave};
      if (CriaSemRepetir(sessao, net::HttpMethod::Post, "/products", &corpo, {201}, falha,
                         registro) != Resultado::Aceito)
        return;
      const std::optional<std::string> criado = IdCriado(
          sessao, registro,
          [](const integracao::JsonNode& raiz) { return LeCampoJSON(raiz, "product_id"); });
      if (!criado) return;
      // Found again through its batches, whose ids the ERP holds already.
      CriacaoGravada(registro);
      id = *criado;
      Sucesso("", p.codigo, kEnvio, "Produto inserido na API. ID: " + id + resumo);
    } else {
      const Falha falha{.chave = p.codigo,
                        .evento = kEnvio,
                        .descricao = "Nao foi possivel enviar o produto para API.",
                        .dump = "ProdutoAlterado_" + id};
      if (!Requisita(sessao, net::HttpMethod::Put, Efeito::Atualizacao,
                     Recurso("/products/{id}").Segmento("id", id), &corpo, {200}, falha))
        return;
      Sucesso("", p.codigo, kEnvio, "Produto alterado na API. ID: " + id + resumo);
    }
    if (!PrecosAtacado(sessao, p, id, novo)) return;
    for (const VinculoProduto& v : p.pendentes) p.exporta.Carimba(v);
  } catch (const std::exception& e) {
    GravaLogIntegracao(p.codigo, Plataforma(), kEnvio,
                       std::string("Nao foi possivel enviar o produto. Excecao: ") + e.what(), 1);
  }
}

// The wholesale prices of the product's changed batches: all added to a new product;
// on a known one, each updated when the platform has it, else added.
bool TADSomos::PrecosAtacado(SessaoRest& sessao, const Produto& p, const std::string& id,
                             bool novo) {
  if (p.atacado.empty()) return true;
  if (id.empty()) {
    GravaLogIntegracao(p.codigo, Plataforma(), kEnvioPreco,
                       "Nao foi possivel vincular os precos do atacado no produto na API. "
                       "Retorno: a API nao informou o ID do produto.",
                       1);
    return false;
  }
  if (novo) return EnviaPrecoAtacado(sessao, id, {{"differentiated_prices", p.atacado}});
  return AtualizaPrecoAtacado(sessao, p, id);
}

bool TADSomos::BuscaIDsPrecoAtacado(SessaoRest& sessao, const std::string& id,
                                    std::map<std::string, std::string>& precos) {
  const Falha falha{
      .chave = id,
      .evento = "Busca Preco Atacado",
      .descricao = "Nao foi possivel buscar os IDs do produto do preco atacado na API."};
  if (!Requisita(sessao, net::HttpMethod::Get,
                 Recurso("/products/{id}/price/differentiated").Segmento("id", id), nullptr, {200},
                 falha))
    return false;
  const auto lista = LeResposta(sessao, plataformas::Forma::Lista, falha);
  if (!lista) return false;
  for (std::size_t i = 0; i < lista->Count(); ++i) {
    const integracao::JsonNode preco = (*lista)[i];
    precos[rtl::Trim(LeCampoJSON(preco, "option_value_id"))] =
        rtl::Trim(LeCampoJSON(preco, "product_discount_id"));
  }
  return true;
}

bool TADSomos::EnviaPrecoAtacado(SessaoRest& sessao, const std::string& id,
                                 const net::Json& corpo) {
  const Falha falha{
      .chave = id,
      .evento = kEnvioPreco,
      .descricao = "Nao foi possivel vincular os precos do atacado no produto na API.",
      .dump = "EnviaPrecoAtacado" + id};
  // Adds entries: accepted on its status; the next pass finds them in the product's list.
  if (!Requisita(sessao, net::HttpMethod::Post, Efeito::Criacao,
                 Recurso("/products/{id}/price/differentiated").Segmento("id", id), &corpo, {201},
                 falha))
    return false;
  Sucesso("", id, kEnvioPreco, "Vinculado os precos do atacado no produto na API.");
  return true;
}

bool TADSomos::AtualizaPrecoAtacado(SessaoRest& sessao, const Produto& p, const std::string& id) {
  std::map<std::string, std::string> precos;
  if (!BuscaIDsPrecoAtacado(sessao, id, precos)) return false;
  bool resposta = true;
  for (const net::Json& entrada : p.atacado) {
    const std::string lote = entrada["option_value_id"].dump();
    const auto conhecido = precos.find(lote);
    if (conhecido == precos.end()) {
      const net::Json corpo = {{"differentiated_prices", net::Json::array({entrada})}};
      resposta &= EnviaPrecoAtacado(sessao, id, corpo);
      continue;
    }
    const std::string ids = "ID Lote: " + lote + " ID Preco: " + conhecido->second;
    const Falha falha{
        .chave = p.codigo,
        .evento = kAtualizaPreco,
        .descricao =
            "Nao foi possivel atualizar os precos do atacado no produto na API. " + ids + ".",
        .dump = "AtualizaPrecoAtacado" + p.codigo};
    if (Requisita(sessao, net::HttpMethod::Put, Efeito::Atualizacao,
                  Recurso("/products/price/differentiated/{id}").Segmento("id", conhecido->second),
                  &entrada, {201}, falha))
      Sucesso("", p.codigo, kAtualizaPreco,
              "Atualizado o preco do atacado no produto na API. " + ids);
    else
      resposta = false;
  }
  return resposta;
}

// One row per batch (code, colour, size, batch) of the selected tables, deposits and
// collections, in code and colour order. A batch kept in several deposits is one row: its
// stock summed over them, its stored digest taken only while they agree. With VEN 190 "S"
// the price row of the colour's group in the first selected table that has one, with its
// wholesale price; with "N" the highest price over the tables.
void TADSomos::MontaSQLProdutos(db::TJovQuery& query, const std::string& colecaoPedido) const {
  const bool atacado = FParamVEN190 == "S";
  const bool dimensoes = FParamPRO70 == "S";
  const bool porColecao = !rtl::Trim(colecaoPedido).empty();
  const integracao::ProdutosExportaveis x = Exportaveis();
  const std::string depositos = x.Depositos();
  const std::string descricao =
      "CAST(SUBSTRING(PROD_ECOM.DESC_DETALHADA FROM 1 FOR 4000) AS VARCHAR(4000))";
  // The rows of `apelido` of the same item and batch as the current row.
  auto doLote = [](const std::string& a) {
    return a + ".CODIGO = TABPRECO.CODIGO AND " + a + ".COR = PAITEN.COR AND " + a +
           ".TAM = PAITEN.TAM AND " + a + ".LOTE = PAITEN.LOTE";
  };
  auto& s = query.SQL();
  s.Clear();
  s.Add("SELECT TABPRECO.CODIGO, PRODUTO.DESCRICAO, ");
  s.Add("CASE WHEN MIN(COALESCE(PAITEN.MD5, '')) = MAX(COALESCE(PAITEN.MD5, '')) ");
  s.Add("THEN MAX(PAITEN.MD5) END AS MD5, ");
  s.Add("PAITEN.COR, PAITEN.TAM, PRODUTO.PESO, PROD_ECOM.PALAVRA_CHAVE, PROD_ECOM.TITULO, ");
  s.Add("PROD_ECOM.DESCRICAO AS META_DESCRICAO, PRODUTO.LARGURA, PRODUTO.COMPRI, ");
  s.Add("PRODUTO.ESPESSURA, MAX(PAITEN.BARRA) AS BARRA, PRODUTO.DATA_CAD, ");
  s.Add("MAX(PAITEN.ID_ECOM) AS ID_ECOM, CADCOR.DESCRICAO AS DESCOR, ");
  s.Add(descricao + " AS DESC_DETALHADA, PROD_ECOM.MODELAGEM, TABFIS.DESCRICAO AS CODIGONCM, ");
  s.Add("PRODUTO.UNIDADE, PROD_ECOM.DETALHE, PAITEN.LOTE, ETQPROD.DESCRICAO AS CATEGORIA, ");
  s.Add("ETQPROD.ID_ECOM AS ID_ECOM_CATEGORIA, ");
  if (atacado)
    s.Add(
        "TABPRECO.PRECO_00 AS PRECO, TABPRECO.PRECO_07 AS PRECO_ATACADO, "
        "TABPRECO.QTDE_MIN AS ESTOQUE_PRECO_ATACADO, ");
  else
    s.Add("MAX(TABPRECO.PRECO_00) AS PRECO, 0 AS PRECO_ATACADO, ");
  s.Add("COALESCE((SELECT SUM(COALESCE(PA_ITEN.QUANTIDADE,0))");
  s.Add("FROM " + DBLocal("PA_ITEN") + " PA_ITEN ");
  s.Add("WHERE " + doLote("PA_ITEN") + " AND PA_ITEN.DEPOSITO IN (" + depositos +
        ")),0) AS QUANTIDADE,");
  s.Add("COALESCE((SELECT SUM(COALESCE(PED_RESERVA.QTDE,0))");
  s.Add("FROM " + DBLocal("PEDIDO") + " PEDIDO ");
  s.Add("INNER JOIN " + DBLocal("PED_RESERVA") +
        " PED_RESERVA ON (PEDIDO.NUMERO = PED_RESERVA.NUMERO)");
  s.Add("WHERE " + doLote("PED_RESERVA") + " AND PED_RESERVA.QTDE > 0");
  if (porColecao) s.Add("AND PEDIDO.COLECAO = :COLECAO_RESERVA");
  s.Add("),0) AS QTDE_PED_RESERVA,");
  s.Add("COALESCE((SELECT SUM(PEDIDO3.QTDE)");
  s.Add("FROM " + DBLocal("PEDIDO3") + " PEDIDO3 ");
  s.Add("INNER JOIN " + DBLocal("PEDIDO") + " PEDIDO ON (PEDIDO.NUMERO = PEDIDO3.NUMERO) ");
  s.Add("INNER JOIN " + DBLocal("ENTIDADE") + " E ON (PEDIDO.CODCLI = E.CODCLI)");
  s.Add("WHERE " + doLote("PEDIDO3") + " AND PEDIDO3.QTDE > 0");
  if (porColecao) s.Add("AND PEDIDO.COLECAO = :COLECAO_EXPEDICAO");
  s.Add("),0) AS QTDE_EXPEDICAO,");
  s.Add("(SELECT MAX(IDPA_ITEN.ID_ECOM) FROM " + DBLocal("PA_ITEN") + " IDPA_ITEN ");
  s.Add("WHERE IDPA_ITEN.CODIGO = TABPRECO.CODIGO AND IDPA_ITEN.COR = PAITEN.COR ");
  s.Add("AND IDPA_ITEN.DEPOSITO IN (" + depositos + ") AND IDPA_ITEN.ATIVO = 'S' ");
  s.Add("AND IDPA_ITEN.LOTE <> '000000') AS ID_ECOMPA");
  if (dimensoes) s.Add(", PRODUTO.COMPRI, PRODUTO.LARGURA, PRODUTO.ESPESSURA");
  s.Add("FROM " + DBLocal("TABPRECO") + " TABPRECO ");
  s.Add("INNER JOIN " + DBLocal("PRODUTO") + " PRODUTO ON (TABPRECO.CODIGO = PRODUTO.CODIGO)");
  s.Add("INNER JOIN " + DBLocal("PA_ITEN") + " PAITEN ON (TABPRECO.CODIGO = PAITEN.CODIGO)");
  s.Add("LEFT JOIN " + DBLocal("PRODUTO_ECOM") +
        " PROD_ECOM ON (TABPRECO.CODIGO = PROD_ECOM.CODIGO)");
  s.Add("LEFT JOIN " + DBLocal("FAIXA_ITEN") +
        " FAIXA_ITEN ON (PRODUTO.FAIXA = FAIXA_ITEN.FAIXA AND PAITEN.TAM = FAIXA_ITEN.TAMANHO)");
  s.Add("LEFT JOIN " + DBLocal("CADCOR") + " CADCOR ON (PAITEN.COR = CADCOR.COR)");
  s.Add("LEFT JOIN " + DBLocal("TABFIS") + " TABFIS ON (PRODUTO.CODFIS = TABFIS.CODIGO)");
  s.Add("LEFT JOIN " + DBLocal("ETQ_PROD") + " ETQPROD ON (PRODUTO.ETIQUETA = ETQPROD.CODIGO)");
  x.Condicao(s, {"TABPRECO", "PAITEN", "PRODUTO"}, true);
  s.Add("AND PAITEN.QUANTIDADE >= 0 AND PAITEN.LOTE <> '000000'");
  // One price row per batch: that of the first selected table pricing the colour's group.
  if (atacado)
    s.Add("AND TABPRECO.GRUPO_COR = CADCOR.GRUPO AND TABPRECO.REGIAO = " +
          x.PrimeiraTabela("TABPRECO", DBLocal("TABPRECO"), {"GRUPO_COR"}));
  s.Add("GROUP BY TABPRECO.CODIGO, PRODUTO.DESCRICAO, PAITEN.COR, PAITEN.TAM, PRODUTO.PESO, ");
  s.Add("PROD_ECOM.PALAVRA_CHAVE, PROD_ECOM.TITULO, PROD_ECOM.DESCRICAO, PRODUTO.LARGURA, ");
  s.Add("PRODUTO.COMPRI, PRODUTO.ESPESSURA, PRODUTO.DATA_CAD, CADCOR.DESCRICAO, " + descricao +
        ", ");
  s.Add("PROD_ECOM.MODELAGEM, TABFIS.DESCRICAO, PRODUTO.UNIDADE, PROD_ECOM.DETALHE, ");
  s.Add("PAITEN.LOTE, ETQPROD.DESCRICAO, ETQPROD.ID_ECOM");
  if (atacado) s.Add(", TABPRECO.PRECO_00, TABPRECO.PRECO_07, TABPRECO.QTDE_MIN");
  s.Add("ORDER BY TABPRECO.CODIGO, PAITEN.COR");
  x.Liga(query);
  if (porColecao) {
    query.ParamByName("COLECAO_RESERVA").SetAsString(colecaoPedido);
    query.ParamByName("COLECAO_EXPEDICAO").SetAsString(colecaoPedido);
  }
}
