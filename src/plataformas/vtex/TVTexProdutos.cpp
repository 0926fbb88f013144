// The catalogue export: one VTEX product per ERP code and one SKU per code, colour and size,
// each changed SKU with its stock and price. A created product's id is kept in PRODUTO and a
// created SKU's in PA_ITEN at once; a row's MD5 only once its SKU, stock and price and then
// its product's update were all accepted.
#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

#include "integracao/RegistroMD5.h"
#include "integracao/UntFuncoes.h"
#include "jovlib/db/DatabaseError.h"
#include "jovlib/db/JovQuery.h"
#include "plataformas/kit/ExportaProdutos.h"
#include "plataformas/kit/ValorJson.h"
#include "plataformas/vtex/TVTex.h"
#include "rtl/DateTime.h"
#include "rtl/Strings.h"

using integracao::LeCampoJSON;
using integracao::VinculoProduto;
using plataformas::Efeito;
using plataformas::Falha;
using plataformas::NumeroJson;
using plataformas::SessaoRest;

namespace {

const char* const kEnvio = "Envio de Produto";

std::string Campo(const data::DataSet& q, const char* nome) {
  return q.FieldByName(nome).AsString();
}

double Numero(const data::DataSet& q, const char* nome) {
  return q.FieldByName(nome).AsFloat();
}

std::string Referencia(const data::DataSet& q) {
  return Campo(q, "CODIGO") + "-" + Campo(q, "COR") + "-" + Campo(q, "TAM");
}

// The deposits' stock less what orders hold, never below 0.
double Estoque(const data::DataSet& q) {
  return std::max(0.0, Numero(q, "QUANTIDADE") - Numero(q, "QTDE_PEND"));
}

// A looked-up id as a JSON number; none found: null, which the store refuses with its reason.
net::Json IdJson(const std::string& id) {
  return rtl::Trim(id).empty() ? net::Json() : NumeroJson(id);
}

std::string NomeLista(const std::string& nome) {
  return rtl::UpperCase(integracao::TiraAcentos(rtl::Trim(nome)));
}

}  // namespace

struct TVTex::Exportacao {
  explicit Exportacao(plataformas::ExportaProdutos& x) : exporta(x) {}
  plataformas::ExportaProdutos& exporta;
  std::string codigo, id;  // the current product: ERP code and VTEX id
  net::Json produto;       // its body, from its first changed row
  bool pendente = false;   // a SKU of the current product was sent: the product is updated
};

bool TVTex::EnviaProdutos() {
  RegistraLog("Inicia o envio de produtos para API", "I");
  std::string colecao;
  if (const TStrObj* padrao = FDadosPadraoPed.Find("COLECAO")) colecao = padrao->Value;
  bool resposta = true;
  SessaoRest sessao(Rest());
  auto query = NovaQuery();
  try {
    MontaSQLProdutos(*query, colecao);
    query->Open();
    RegistraLog(
        "Quantidade de registros encontrados para integrar " + rtl::IntToStr(query->RecordCount()),
        "I");
  } catch (const std::exception& e) {
    RegistraLog(
        std::string("Não foi possível fazer abertura da exportação dos produtos. Exceção ") +
            e.what(),
        "E");
    resposta = false;
  }
  if (resposta) {
    plataformas::RegrasExportacao regras;
    regras.foraDoMD5 = {"ID_ECOM", "MD5", "ID_ECOMPA", "ID_ECOM_PRODUTO"};
    regras.campoId = "ID_ECOM";
    regras.avisoCarimbo = [this](const VinculoProduto& v, const std::exception* erro) {
      if (!erro)
        RegistraLog("Gravado o ID / MD5 na PA_ITEN (" + v.codigo + ")", "I");
      else if (dynamic_cast<const db::DatabaseError*>(erro))
        RegistraLog("Erro na Gravação do ID / MD5 na PA_ITEN (" + v.codigo + "): " + erro->what(),
                    "E");
      else
        RegistraLog(std::string("Erro no Processo do ID / MD5 na PA_ITEN ") + erro->what(), "E");
    };
    if (rtl::Trim(FDepositoAPI).empty())
      RegistraLog(
          "Estoque não enviado: sem o ID do depósito da API; os SKUs ficam para a "
          "próxima execução",
          "E");
    plataformas::ExportaProdutos exporta(*this, regras);
    Exportacao e(exporta);
    for (query->First(); !query->Eof(); query->Next()) ExportaLinha(sessao, *query, e);
    FechaProduto(sessao, e);
  }
  RegistraLog("Fim do envio dos produtos para API", "I");
  return resposta;
}

void TVTex::ExportaLinha(SessaoRest& sessao, db::TJovQuery& q, Exportacao& e) {
  const std::string referencia = Referencia(q);
  try {
    const std::string md5 = e.exporta.MD5(q);
    if (e.exporta.Inalterada(q, md5)) return;
    if (Campo(q, "CODIGO") != e.codigo) NovoProduto(sessao, q, e);
    // A product that could not be created: its SKUs wait for the next pass.
    if (rtl::Trim(e.id).empty()) return;
    EnviaSKU(sessao, q, e, md5);
  } catch (const std::exception& ex) {
    FalhaExcecao(
        sessao,
        {referencia, kEnvio, "Não foi possível enviar o produto " + referencia + " para API.",
         "Nao foi possivel enviar o produto para API.", "EnvioProduto_" + referencia},
        ex.what());
  }
}

// The first changed row of a code: the previous product is closed, and this one is found on
// VTEX through a SKU it already has, or by the id kept when it was created, or created.
void TVTex::NovoProduto(SessaoRest& sessao, db::TJovQuery& q, Exportacao& e) {
  FechaProduto(sessao, e);
  e.id.clear();
  e.codigo = Campo(q, "CODIGO");
  net::Json p;
  p["Name"] = Campo(q, "TITULO");
  p["DepartmentId"] = 1;
  p["CategoryId"] = IdJson(BuscaIDLista(NomeLista(Campo(q, "CATEGORIA")), FLstCategorias));
  p["BrandId"] = IdJson(BuscaIDLista(NomeLista(Campo(q, "DESC_MARCA")), FLstMarcas));
  p["LinkId"] = integracao::TiraAcentos(Campo(q, "TITULO")) + "_" + e.codigo;
  p["RefId"] = e.codigo;
  p["IsVisible"] = true;
  p["Description"] = Campo(q, "DESC_DETALHADA");
  p["DescriptionShort"] = Campo(q, "DETALHE");
  p["ReleaseDate"] =
      q.FieldByName("DATA_CAD").IsNull()
          ? net::Json()
          : net::Json(rtl::FormatDateTime("yyyy-mm-dd", q.FieldByName("DATA_CAD").AsDateTime()) +
                      "T00:00:00");
  p["KeyWords"] = Campo(q, "PALAVRA_CHAVE");
  p["Title"] = Campo(q, "DETALHE");
  p["IsActive"] = true;
  p["TaxCode"] = Campo(q, "CODIGONCM");
  p["MetaTagDescription"] = Campo(q, "META_DESCRICAO");
  p["SupplierId"] = 1;
  p["ShowWithoutStock"] = false;
  p["AdWordsRemarketingCode"] = nullptr;
  p["LomadeeCampaignCode"] = nullptr;
  p["Score"] = 1;
  e.produto = std::move(p);
  const std::string conhecido = rtl::Trim(Campo(q, "ID_ECOMPA"));
  const std::string guardado = rtl::Trim(Campo(q, "ID_ECOM_PRODUTO"));
  if (!conhecido.empty())
    e.id = BuscaProdutoPrincipal(sessao, conhecido);
  else if (!guardado.empty())
    e.id = guardado;
  else
    EnviaProdutoPrincipal(sessao, e, false);
}

// After the last changed row of a product: the product is updated when a SKU of it was
// sent, and the digests its rows hold back are written only when that update went in too.
void TVTex::FechaProduto(SessaoRest& sessao, Exportacao& e) {
  e.exporta.Libera(e.pendente && EnviaProdutoPrincipal(sessao, e, true));
  e.pendente = false;
}

bool TVTex::EnviaProdutoPrincipal(SessaoRest& sessao, Exportacao& e, bool atualiza) {
  const Falha retorno{.chave = e.codigo,
                      .evento = kEnvio,
                      .log = "Não foi possível integrar o produto principal " + e.codigo + ".",
                      .descricao = "Nao foi possivel integraro produto principal na API.",
                      .dump = "EnvioProduto_" + e.codigo,
                      .umaVez = true};
  Falha excecao = retorno;
  excecao.log = "Não foi possível integrar o produto " + e.codigo + ".";
  excecao.descricao = "Nao foi possivel integrar o produto na API.";
  try {
    const Criacao registro{e.codigo, kEnvio, "O produto principal " + e.codigo};
    if (!atualiza && CriadoSemIdAntes(registro.chave, registro.evento, registro.nome)) return false;
    const bool aceito =
        atualiza ? Requisita(sessao, net::HttpMethod::Put, Efeito::Atualizacao,
                             plataformas::Recurso("/catalog/pvt/product/{id}").Segmento("id", e.id),
                             &e.produto, {200}, retorno, &excecao)
                 : Cria(sessao, net::HttpMethod::Post, "/catalog/pvt/product", &e.produto, {200},
                        retorno, registro, &excecao) == Resultado::Aceito;
    if (!aceito) return false;
    if (!atualiza) {
      e.id = IdVTex(sessao, registro);
      if (e.id.empty()) return false;
      if (GuardaIdProduto(e.codigo, e.id)) CriacaoGravada(registro);
    }
    Sucesso("Produto principal " + e.codigo + " integrado. ID " + e.id, e.codigo, kEnvio,
            "Produto principal integrado na API.");
    return true;
  } catch (const std::exception& ex) {
    FalhaExcecao(sessao, excecao, ex.what());
    return false;
  }
}

// The id VTEX gave a record it just created (its "Id"); none: the record is held.
std::string TVTex::IdVTex(const SessaoRest& sessao, const Criacao& registro) {
  return IdCriado(sessao, registro,
                  [](const integracao::JsonNode& raiz) { return LeCampoJSON(raiz, "Id", true); })
      .value_or("");
}

// The product's id goes to PRODUTO at once: should its first SKU be refused, the next pass
// finds the product by it instead of creating another. False when the ERP refused it (the
// create's mark then stays).
bool TVTex::GuardaIdProduto(const std::string& codigo, const std::string& id) {
  try {
    GravaIdEcom("PRODUTO", "CODIGO", codigo, id);
    return true;
  } catch (const std::exception& ex) {
    RegistraLog("Não foi possível gravar o ID " + id + " do produto principal " + codigo +
                    " em PRODUTO.ID_ECOM. Exceção " + ex.what(),
                "E");
    return false;
  }
}

// The row's SKU (update of a known one, or creation), then its stock and price. A new SKU's
// id is written at once, so that the next pass updates it instead of creating it again; the
// row's digest waits for its product's update once VTEX accepted all three.
void TVTex::EnviaSKU(SessaoRest& sessao, db::TJovQuery& q, Exportacao& e, const std::string& md5) {
  const std::string referencia = Referencia(q);
  std::string id = rtl::Trim(Campo(q, "ID_ECOM"));
  const bool novo = id.empty();
  const double peso = Numero(q, "PESO") * 1000;
  net::Json sku;
  sku["ProductId"] = e.id;
  sku["Name"] = Campo(q, "DESCOR") + " " + Campo(q, "TAM");
  sku["RefId"] = referencia;
  sku["PackagedHeight"] = NumeroJson(Numero(q, "COMPRI"));
  sku["PackagedLength"] = NumeroJson(Numero(q, "ESPESSURA"));
  sku["PackagedWidth"] = NumeroJson(Numero(q, "LARGURA"));
  sku["PackagedWeightKg"] = NumeroJson(peso);
  sku["Height"] = NumeroJson(Numero(q, "COMPRI"));
  sku["Length"] = NumeroJson(Numero(q, "ESPESSURA"));
  sku["Width"] = NumeroJson(Numero(q, "LARGURA"));
  sku["HeighCubicWeightt"] = 0;
  sku["IsKit"] = false;
  sku["RewardValue"] = 0;
  sku["KitItensSellApart"] = false;
  sku["ActivateIfPossible"] = false;
  sku["WeightKg"] = NumeroJson(peso);
  sku["IsActive"] = !novo;

  Falha falha{.chave = referencia,
              .evento = kEnvio,
              .log = "Não foi possível integrar o produto SKU " + referencia + " na API.",
              .descricao = "Nao foi possivel integrar o produto na API.",
              .umaVez = true};
  if (novo) falha.dump = "EnvioProduto_" + referencia;
  const Criacao registro{referencia, kEnvio, "O SKU " + referencia};
  if (novo && CriadoSemIdAntes(registro.chave, registro.evento, registro.nome)) return;
  const bool enviado =
      novo
          ? Cria(sessao, net::HttpMethod::Post, "/catalog/pvt/stockkeepingunit", &sku, {200}, falha,
                 registro) == Resultado::Aceito
          : Requisita(sessao, net::HttpMethod::Put, Efeito::Atualizacao,
                      plataformas::Recurso("/catalog/pvt/stockkeepingunit/{id}").Segmento("id", id),
                      &sku, {200}, falha);
  if (!enviado) return;
  VinculoProduto vinculo{Campo(q, "CODIGO"), Campo(q, "COR"), Campo(q, "TAM"), std::nullopt, ""};
  if (novo) {
    id = IdVTex(sessao, registro);
    if (id.empty()) return;
    Sucesso("Produto Inserido SKU " + referencia + " ID " + id + " na API", referencia, kEnvio,
            "Produto inserido na API");
    vinculo.id = id;
    if (e.exporta.Carimba(vinculo)) CriacaoGravada(registro);
  } else {
    Sucesso("Produto Alterado SKU " + referencia + " ID " + id, referencia, kEnvio,
            "Produto alterado na API. ID: " + id);
  }
  e.pendente = true;
  bool aceito = AtualizaEstoque(sessao, referencia, id, Estoque(q));
  const double preco = Numero(q, "PRECO");
  if (preco <= 0) {
    RegistraEvento("Não foi possível atualizar o preço do produto ID " + id + " Preço zerado SKU " +
                       referencia + (novo ? "" : " na API"),
                   id, Plataforma(), kEnvio,
                   "Nao foi possivel atualizar o preco do produto na API. Retorno: " +
                       sessao.Mascara(sessao.ConteudoRetorno()),
                   false);
  } else {
    aceito = AtualizaPreco(sessao, referencia, id, !novo, preco) && aceito;
  }
  if (!aceito) return;
  vinculo.id = id;
  vinculo.md5 = md5;
  e.exporta.Retem(std::move(vinculo));
}

bool TVTex::AtualizaEstoque(SessaoRest& sessao, const std::string& referencia,
                            const std::string& sku, double estoque) {
  // Without the warehouse (reported where it was looked up) no stock can go in.
  if (rtl::Trim(FDepositoAPI).empty()) return false;
  const std::string texto = rtl::FloatToStr(estoque);
  const Falha falha{
      .chave = sku,
      .evento = "Atualiza Estoque",
      .log = "Não foi possível atualizar o estoque do produto ID " + sku + " Estoque " + texto +
             " SKU " + referencia + ".",
      .descricao = "Nao foi possivel atualizar o estoque do produto na API. Estoque: " + texto +
                   " SKU: " + referencia + ".",
      .umaVez = true};
  net::Json corpo;
  corpo["quantity"] = NumeroJson(estoque);
  if (!Requisita(sessao, net::HttpMethod::Put, Efeito::Atualizacao,
                 plataformas::Recurso("/logistics/pvt/inventory/skus/{sku}/warehouses/{deposito}")
                     .Segmento("sku", sku)
                     .Segmento("deposito", FDepositoAPI),
                 &corpo, {200}, falha))
    return false;
  Sucesso("Atualizado o estoque do produto ID " + sku + " Estoque " + texto + " SKU " + referencia,
          sku, "Atuaza Estoque",
          "Atualizado o estoque do produto na API. Estoque: " + texto + " SKU: " + referencia);
  return true;
}

bool TVTex::AtualizaPreco(SessaoRest& sessao, const std::string& referencia, const std::string& sku,
                          bool comPrecoLista, double preco) {
  const std::string texto = rtl::FloatToStr(preco);
  const Falha falha{.chave = sku,
                    .evento = "Atualiza Preco Produto",
                    .log = "Não foi possível atualizar o preço do produto ID " + sku + " Preço " +
                           texto + " SKU " + referencia + ".",
                    .descricao = "Nao foi possivel atualizar o preco do produto na API. Preco: " +
                                 texto + " SKU: " + referencia + ".",
                    .umaVez = true};
  try {
    // A list price that could not be read is not sent as 0: the price waits for the next
    // pass rather than wipe the store's list price.
    const std::optional<double> lista =
        comPrecoLista ? BuscaPrecoLista(sessao, sku) : std::optional<double>(0.0);
    if (!lista) return false;
    net::Json corpo;
    corpo["costPrice"] = NumeroJson(preco);
    corpo["basePrice"] = NumeroJson(preco);
    corpo["listPrice"] = NumeroJson(*lista);
    if (!Requisita(sessao, net::HttpMethod::Put, Efeito::Atualizacao,
                   plataformas::Recurso("/pricing/prices/{sku}").Segmento("sku", sku), &corpo,
                   {200}, falha))
      return false;
  } catch (const std::exception& e) {
    FalhaExcecao(sessao, falha, e.what());
    return false;
  }
  Sucesso("Atualizado o preço do produto ID " + sku + " Preço R$ " + texto + " SKU " + referencia,
          sku, "Atualiza Preco Produto",
          "Atualizado o preco do produto na API. Preco: " + texto + " SKU: " + referencia);
  return true;
}

std::optional<double> TVTex::BuscaPrecoLista(SessaoRest& sessao, const std::string& sku) {
  const Falha falha{
      .chave = sku,
      .evento = "Busca Preco Produto",
      .log = "Não foi possível buscar o Preço de Lista da variação " + sku + " na API.",
      .descricao = "Nao foi possivel buscar o preco de lista da variacao na API.",
      .umaVez = true};
  // 404: the SKU has no price on VTEX yet, so there is no list price to keep.
  if (Envia(sessao, net::HttpMethod::Get,
            plataformas::Recurso("/pricing/prices/{sku}").Segmento("sku", sku), nullptr, {200, 404},
            falha) != Resultado::Aceito)
    return std::nullopt;
  if (sessao.StatusRetorno(404)) return 0.0;
  const integracao::JsonNode resposta = sessao.JsonRetorno();
  if (!resposta.IsObject()) {
    FalhaRetorno(sessao, falha);
    return std::nullopt;
  }
  return integracao::LeValorJSON(resposta, "listPrice");
}

std::string TVTex::BuscaProdutoPrincipal(SessaoRest& sessao, const std::string& sku) {
  RegistraLog("Inicio da busca dos dados da variação " + sku + " na API ", "I");
  std::string produto;
  const Falha falha{.chave = sku,
                    .evento = "Busca de Produto",
                    .log = "Não foi possível buscar o ID do produto principal na API.",
                    .descricao = "Nao foi possivel buscar o ID do produto principal na API.",
                    .umaVez = true};
  if (Requisita(sessao, net::HttpMethod::Get,
                plataformas::Recurso("/catalog/pvt/stockkeepingunit/{id}").Segmento("id", sku),
                nullptr, {200}, falha) &&
      sessao.JsonRetorno().IsObject())
    produto = rtl::Trim(LeCampoJSON(sessao.JsonRetorno(), "ProductId", true));
  RegistraLog("Fim da busca dos dados da variação " + sku + " na API", "I");
  return produto;
}
