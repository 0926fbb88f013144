// The catalogue export: products (single mode) or products with colour and size variants,
// their prices and stock, and the write-back of the store id and row MD5 into PA_ITEN.
#include <algorithm>
#include <exception>

#include "integracao/RegistroMD5.h"
#include "integracao/UntFuncoes.h"
#include "jovlib/db/DatabaseError.h"
#include "jovlib/db/JovQuery.h"
#include "plataformas/kit/ExportaProdutos.h"
#include "plataformas/kit/ValorJson.h"
#include "plataformas/shopify/TShopify.h"
#include "rtl/Strings.h"

using integracao::LeCampoJSON;
using integracao::VinculoProduto;
using plataformas::Efeito;
using plataformas::ExportaProdutos;
using plataformas::Falha;
using plataformas::NumeroJson;
using plataformas::SessaoRest;

namespace {

// Reads every field as text, so numbers such as PRECO reach the log lines exactly as the dataset
// prints them.
std::string Campo(const data::DataSet& q, const char* nome) {
  return q.FieldByName(nome).AsString();
}

// Q + E - P: the deposits' stock, plus what is in dispatch, less what orders hold.
double Estoque(const data::DataSet& q) {
  // QUANTIDADE 10, QTDE_EXPEDICAO 2 and QTDE_PEND 5 give 7. The result can go below zero, as 1 + 0
  // - 3 = -2; the variant path clamps it to 0, but single mode sends it as it is.
  return q.FieldByName("QUANTIDADE").AsFloat() + q.FieldByName("QTDE_EXPEDICAO").AsFloat() -
         q.FieldByName("QTDE_PEND").AsFloat();
}

// Used as the event name for every product send, success and failure in this file.
const char* kEnvio = "Envio de Produto";

// The id only when there is one; colour and size only when both are given.
VinculoProduto Vinculo(const std::string& codigo, const std::string& id, const std::string& md5,
                       const std::string& cor, const std::string& tam) {
  // The MD5 is always set, even to an empty string. Vinculo("X", " ", m, "AZ", "") leaves id, cor
  // and tam all unset, because the id is blank and the size is missing.
  VinculoProduto v{codigo, std::nullopt, std::nullopt, std::nullopt, md5};
  if (!rtl::Trim(id).empty()) v.id = id;
  if (!rtl::Trim(cor).empty() && !rtl::Trim(tam).empty()) {
    v.cor = cor;
    v.tam = tam;
  }
  return v;
}

}  // namespace

// Returns false only when the query cannot be opened, and then no row is sent. Once it opens, the
// result is true even if single rows fail, since each failure is logged on its own.
bool TShopify::EnviaProdutos() {
  const std::string colecao = ColecaoPedido(false);
  bool resposta = true;
  RegistraLog("Inicia o envio de produtos para API", "I");
  SessaoRest sessao(Rest());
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
    resposta = false;
  }
  if (resposta) {
    ExportaProdutos exporta(*this, RegrasShopify());
    // In variant mode, each change of CODIGO between changed rows starts a new parent product. The
    // rows of one code are expected to come together; if they interleave, the parent is looked up
    // or created again.
    if (FbExpCoresTamanhos) {
      // Only a warning: the loop still runs. Updated variants are then left unstamped, and new
      // ones get their id with an empty MD5, so all of them come back on the next run.
      if (rtl::Trim(FDepositoAPI).empty())
        RegistraLog(
            "Estoque não enviado: sem o ID do depósito da API; as variações ficam para "
            "a próxima execução",
            "E");
      Exportacao e(exporta);
      for (query->First(); !query->Eof(); query->Next()) EnviaLinhaVariacao(sessao, *query, e);
      // NovoPrincipal flushes a parent only when the next code arrives. The last parent needs this
      // explicit update once the loop ends.
      if (!rtl::Trim(e.codigoPrincipal).empty() && e.pendente)
        EnviaProdutoPrincipal(sessao, e, true);
    } else {
      // In single mode, the kit drives the whole loop, with this object passed to it for each row.
      exporta.Executa(sessao, *query, *this);
    }
  }
  RegistraLog("Fim do envio dos produtos para API", "I");
  return resposta;
}

// Handles one row of the variant export. The SKU joins CODIGO, COR and TAM with dashes, so CODIGO
// 123, COR 02 and TAM M give "123-02-M". The SKU is declared outside the try so the catch can name
// it; it is still empty if the throw comes before it is built.
void TShopify::EnviaLinhaVariacao(SessaoRest& sessao, db::TJovQuery& q, Exportacao& e) {
  std::string sku;
  net::Json corpo;
  try {
    const std::string md5 = e.exporta.MD5(q);
    sku = Campo(q, "CODIGO") + "-" + Campo(q, "COR") + "-" + Campo(q, "TAM");
    // A negative stock goes to the store as 0.
    const double estoque = std::max(0.0, Estoque(q));
    // Unchanged rows return before any parent switch. If every row of a code is unchanged, its
    // parent is neither fetched nor updated.
    if (e.exporta.Inalterada(q, md5)) return;
    if (Campo(q, "CODIGO") != e.codigoPrincipal) NovoPrincipal(sessao, q, e);
    // If the parent could neither be found nor created, its variants are skipped unstamped and are
    // retried on the next run.
    if (rtl::Trim(e.idPrincipal).empty()) return;
    EnviaVariacao(sessao, q, e, md5, sku, estoque, corpo);
  } catch (const std::exception& ex) {
    FalhaExcecao(sessao,
                 {sku, kEnvio, "Não foi possível integrar o produto " + sku + " na API.",
                  "Nao foi possivel integrar o produto na API.", "EnvioProduto_" + sku},
                 ex.what());
  }
}

// First sends the previous parent's pending header update. It then takes the new parent's brand,
// group, title and description from the first changed row of this code.
void TShopify::NovoPrincipal(SessaoRest& sessao, db::TJovQuery& q, Exportacao& e) {
  if (e.pendente) EnviaProdutoPrincipal(sessao, e, true);
  e.codigoPrincipal = Campo(q, "CODIGO");
  e.marca = Campo(q, "DESC_MARCA");
  e.grupo = Campo(q, "DESC_GRUPO");
  e.titulo = Campo(q, "DESCRICAO");
  e.descricao = Campo(q, "DESC_DETALHADA");
  // The new parent is not updated at the end until at least one of its variants has gone through.
  e.pendente = false;
  e.idPrincipal.clear();
  // ID_ECOMPA is used as a variant id: the parent's product id is fetched through it. Without one,
  // a new parent is created.
  const std::string conhecida = Campo(q, "ID_ECOMPA");
  if (!conhecida.empty())
    BuscaProdutoPrincipal(sessao, conhecida, e.idPrincipal);
  else
    EnviaProdutoPrincipal(sessao, e, false);
}

// Sends the row's variant (update or create), then its stock; the row is stamped with its
// new MD5 only when both went through, so a failed stock update is sent again next pass.
bool TShopify::EnviaVariacao(SessaoRest& sessao, db::TJovQuery& q, Exportacao& e,
                             const std::string& md5, const std::string& sku, double estoque,
                             net::Json& corpo) {
  const std::string codigo = Campo(q, "CODIGO");
  const std::string idEcom = Campo(q, "ID_ECOM");
  // The choice between update and creation rests only on a non-blank ID_ECOM.
  const bool atualiza = !rtl::Trim(idEcom).empty();
  const std::string descCor =
      rtl::Trim(Campo(q, "DESCCOR_BASE")).empty() ? Campo(q, "DESC_COR") : Campo(q, "DESCCOR_BASE");
  net::Json variacao;
  // The size goes in option1 and the colour in option2, matching the Tamanho and Cor order given
  // when a parent is created. DESCCOR_BASE wins over DESC_COR when it is filled.
  variacao["option1"] = Campo(q, "TAM");
  variacao["option2"] = descCor;
  variacao["price"] = NumeroJson(q.FieldByName("PRECO").AsFloat());
  variacao["sku"] = sku;
  variacao["weight"] = NumeroJson(q.FieldByName("PESO").AsFloat());
  // The title is sent on creation, and on update only when FbExpDescProdutos is set.
  if (!atualiza || FbExpDescProdutos) variacao["title"] = Campo(q, "DESCRICAO");
  corpo["variant"] = variacao;
  const std::string preco = " - Preço R$" + Campo(q, "PRECO");

  if (atualiza) {
    const Falha falha{.chave = sku,
                      .evento = kEnvio,
                      .log = "Não foi possível atualizar o produto SKU " + sku + " na API.",
                      .descricao = "Nao foi possivel atualizar o produto na API.",
                      .dump = "EnvioProduto_" + sku};
    // A 200 reply that is not a JSON object still counts as a failure.
    if (!Requisita(sessao, net::HttpMethod::Put, Efeito::Atualizacao,
                   "/variants/" + idEcom + ".json", &corpo, {200}, falha) ||
        !sessao.JsonRetorno().IsObject())
      return false;
    const std::string item = LeCampoJSON(sessao.JsonRetorno(), "variant.inventory_item_id");
    Sucesso("Produto Alterado " + codigo + " ID " + idEcom + preco, codigo, kEnvio,
            "Produto alterado na API. ID: " + idEcom);
    // No id is passed because the row already holds one; only the MD5, colour and size are written
    // back.
    if (AtualizaEstoque(sessao, sku, item, estoque))
      e.exporta.Carimba(Vinculo(codigo, "", md5, Campo(q, "COR"), Campo(q, "TAM")));
    // Set even when the stock failed, so the parent still gets its final update.
    e.pendente = true;
    return true;
  }
  const Falha falha{.chave = sku,
                    .evento = kEnvio,
                    .log = "Não foi possível enviar o produto SKU " + sku + " para API.",
                    .descricao = "Nao foi possivel enviar o produto para API.",
                    .dump = "EnvioProduto_" + sku};
  const Criacao registro{sku, kEnvio, "A variação " + sku};
  // Any result other than Aceito leaves the row unstamped.
  if (CriaSemRepetir(sessao, net::HttpMethod::Post, "/products/" + e.idPrincipal + "/variants.json",
                     &corpo, {201}, falha, registro) != Resultado::Aceito)
    return false;
  const std::optional<std::string> criado =
      IdCriado(sessao, registro,
               [](const integracao::JsonNode& raiz) { return LeCampoJSON(raiz, "variant.id"); });
  // Without a readable variant.id, nothing is stamped.
  if (!criado) return false;
  const std::string& novoId = *criado;
  const std::string item = LeCampoJSON(sessao.JsonRetorno(), "variant.inventory_item_id");
  Sucesso("Produto inserido " + codigo + " ID " + novoId + preco, codigo, kEnvio,
          "Produto inserido na API. ID: " + novoId);
  // The new id is kept whatever happens to the stock, or the variant would be created
  // again; without the stock the MD5 stays empty so the row counts as changed.
  const bool estoqueEnviado = AtualizaEstoque(sessao, sku, item, estoque);
  // The creation is recorded as saved only when the write-back succeeded.
  if (e.exporta.Carimba(
          Vinculo(codigo, novoId, estoqueEnviado ? md5 : "", Campo(q, "COR"), Campo(q, "TAM"))))
    CriacaoGravada(registro);
  // A !pendente here means this is the parent's first variant since the switch. The provisional
  // variant is deleted then, and its id dropped whatever the DELETE returns.
  if (!rtl::Trim(e.idProvisorio).empty() && !e.pendente) {
    ExcluiVariacao(sessao, e.idPrincipal, e.idProvisorio);
    e.idProvisorio.clear();
  }
  e.pendente = true;
  return true;
}

// With atualiza true, only the header is sent by PUT. With it false, the product is created with
// one provisional variant and empty Tamanho and Cor options, so real variants can be added beneath
// it later.
void TShopify::EnviaProdutoPrincipal(SessaoRest& sessao, Exportacao& e, bool atualiza) {
  net::Json produto;
  produto["vendor"] = e.marca;
  produto["product_type"] = e.grupo;
  produto["status"] = "active";
  produto["body_html"] = e.descricao;
  if (!atualiza) {
    produto["variants"] = net::Json::array({{{"title", "Default Title"}, {"option2", "teste"}}});
    produto["options"] = net::Json::array({{{"name", "Tamanho"}, {"values", net::Json::array()}},
                                           {{"name", "Cor"}, {"values", net::Json::array()}}});
  }
  if (!atualiza || FbExpDescProdutos) produto["title"] = e.titulo;
  net::Json corpo;
  corpo["product"] = produto;
  const std::string& codigo = e.codigoPrincipal;
  const Falha falha{.chave = codigo,
                    .evento = kEnvio,
                    .log = "Não foi possível integrar o produto principal " + codigo + " na API.",
                    .descricao = "Nao foi possivel integrar o produto principal na API.",
                    .dump = "EnvioProduto_" + codigo};
  const Criacao registro{codigo, kEnvio, "O produto " + codigo};
  try {
    const bool ok =
        atualiza ? Requisita(sessao, net::HttpMethod::Put, Efeito::Atualizacao,
                             "/products/" + e.idPrincipal + ".json", &corpo, {200, 201}, falha)
                 : CriaSemRepetir(sessao, net::HttpMethod::Post, "/products.json", &corpo,
                                  {200, 201}, falha, registro) == Resultado::Aceito;
    if (!ok) return;
    const integracao::JsonNode resposta = sessao.JsonRetorno();
    if (atualiza) {
      // On update, the id is read again from the reply.
      e.idPrincipal = LeCampoJSON(resposta, "product.id");
    } else {
      const std::optional<std::string> id = IdCriado(
          sessao, registro,
          [](const integracao::JsonNode& raiz) { return LeCampoJSON(raiz, "product.id"); });
      if (!id) return;  // held: its variants wait for its id
      e.idPrincipal = *id;
    }
    // Its id goes to the ERP with its variants' rows.
    if (!atualiza) CriacaoGravada(registro);
    Sucesso("Produto principal " + codigo + " integrado na API. ID " + e.idPrincipal, codigo,
            kEnvio, "Produto principal integrado na API. ID: " + e.idPrincipal);
    // Updates stop here: the provisional variant is tracked only for a parent that was just
    // created.
    if (atualiza) return;
    e.idProvisorio.clear();
    // The first returned variant is kept as provisional only when its option1 reads "Default
    // Title"; EnviaVariacao deletes it later.
    const integracao::JsonNode variante = resposta["product"]["variants"][0];
    if (!variante.IsNil() && rtl::SameText(LeCampoJSON(variante, "option1"), "Default Title"))
      e.idProvisorio = LeCampoJSON(variante, "id");
  } catch (const std::exception& ex) {
    FalhaExcecao(sessao, falha, ex.what());
  }
}

// Returns true only after a 200 reply. Every other outcome, including a blank location, returns
// false, so the caller keeps the row's MD5 unset.
bool TShopify::AtualizaEstoque(SessaoRest& sessao, const std::string& sku, const std::string& item,
                               double estoque) {
  // Without the location (reported where it was looked up) no stock can go in.
  if (rtl::Trim(FDepositoAPI).empty()) return false;
  const std::string texto = rtl::FloatToStr(estoque);
  const std::string ref =
      " do produto ID " + item + " Estoque " + texto + " SKU " + sku + " na API";
  const std::string desc = "do produto na API. Estoque: " + texto + " SKU: " + sku;
  // Failures are keyed by the inventory item, not by the SKU.
  const Falha falha{.chave = item,
                    .evento = "Atualiza Estoque",
                    .log = "Não foi possível atualizar o estoque" + ref + ".",
                    .descricao = "Nao foi possivel atualizar o estoque " + desc + ".",
                    .dump = "AtualizaEstoque_" + sku};
  try {
    net::Json corpo;
    corpo["location_id"] = FDepositoAPI;
    corpo["inventory_item_id"] = item;
    corpo["available"] = NumeroJson(estoque);
    // Sets the level the location holds: safe to send again.
    if (!Requisita(sessao, net::HttpMethod::Post, Efeito::Atualizacao, "/inventory_levels/set.json",
                   &corpo, {200}, falha))
      return false;
    Sucesso("Atualizado o estoque" + ref, item, "Atualiza Estoque", "Atualizado o estoque " + desc);
    return true;
  } catch (const std::exception& ex) {
    FalhaExcecao(sessao, falha, ex.what());
    return false;
  }
}

void TShopify::ExcluiVariacao(SessaoRest& sessao, const std::string& produto,
                              const std::string& variacao) {
  // No status is checked. The caller clears the provisional id whatever the reply.
  sessao.Executa(net::HttpMethod::Delete,
                 "/products/" + produto + "/variants/" + variacao + ".json");
}

// On any failure, produto stays as it was; NovoPrincipal has already emptied it, so the code's
// variants are then skipped.
void TShopify::BuscaProdutoPrincipal(SessaoRest& sessao, const std::string& variacao,
                                     std::string& produto) {
  RegistraLog("Inicio da busca dos dados da variação " + variacao + " na API ", "I");
  const Falha falha{.chave = variacao,
                    .evento = "Busca de Produto",
                    .log = "Não foi possível buscar o ID do produto principal na API.",
                    .descricao = "Nao foi possivel buscar o ID do produto principal na API."};
  try {
    if (Requisita(sessao, net::HttpMethod::Get, "/variants/" + variacao + ".json", nullptr, {200},
                  falha))
      produto = LeCampoJSON(sessao.JsonRetorno(), "variant.product_id");
  } catch (const std::exception& ex) {
    FalhaExcecao(sessao, falha, ex.what());
  }
  RegistraLog("Fim da busca dos dados da variação " + variacao + " na API ", "I");
}

plataformas::RegrasExportacao TShopify::RegrasShopify() {
  plataformas::RegrasExportacao r;
  // The write-back fills ID_ECOM and MD5, so keeping them out of the hash makes a stamped row hash
  // the same on the next run.
  r.foraDoMD5 = {"ID_ECOM", "MD5", "ID_ECOMPA", "POSICAO_FAIXA"};
  r.campoId = "ID_ECOM";
  // A null error means the write-back succeeded. Database errors are logged with the product code;
  // other errors are logged without it.
  r.avisoCarimbo = [this](const VinculoProduto& v, const std::exception* erro) {
    if (!erro)
      RegistraLog("Gravado o ID / MD5 na PA_ITEN " + v.codigo, "I");
    else if (dynamic_cast<const db::DatabaseError*>(erro))
      RegistraLog("Erro na gravação do ID / MD5 na PA_ITEN " + v.codigo + " Erro: " + erro->what(),
                  "E");
    else
      RegistraLog(std::string("Erro no processo do ID / MD5 na PA_ITEN ") + erro->what(), "E");
  };
  return r;
}

// --- Single mode: one store product per code, through the kit's export loop. ---

plataformas::EnvioProduto TShopify::Envio(const data::DataSet& q, bool novo) {
  // Builds a one-variant product for single mode. A new row is sent by POST to /products.json and
  // expects 201; a known one is sent by PUT to /products/ID_ECOM.json and expects 200.
  const std::string codigo = Campo(q, "CODIGO");
  net::Json variante;
  variante["option1"] = "Default Title";
  variante["price"] = NumeroJson(q.FieldByName("PRECO").AsFloat());
  variante["sku"] = codigo;
  variante["inventory_quantity"] = NumeroJson(Estoque(q));
  variante["weight"] = NumeroJson(q.FieldByName("PESO").AsFloat());
  variante["inventory_management"] = "shopify";
  net::Json produto;
  produto["vendor"] = Campo(q, "DESC_MARCA");
  produto["product_type"] = Campo(q, "DESC_GRUPO");
  produto["body_html"] = Campo(q, "DESC_DETALHADA");
  produto["variants"] = net::Json::array({variante});
  // As with variants, the title is sent on update only when FbExpDescProdutos is set.
  if (novo || FbExpDescProdutos) produto["title"] = Campo(q, "DESCRICAO");
  plataformas::EnvioProduto envio;
  envio.corpo["product"] = produto;
  if (novo) {
    envio.metodo = net::HttpMethod::Post;
    envio.recurso = "/products.json";
    envio.esperados = {201};
    envio.falha = {codigo, kEnvio, "Não foi possível enviar o produto " + codigo + " para API.",
                   "Nao foi possivel enviar o produto para API.", "EnvioProduto_" + codigo};
  } else {
    envio.metodo = net::HttpMethod::Put;
    envio.recurso = "/products/" + Campo(q, "ID_ECOM") + ".json";
    envio.esperados = {200};
    envio.falha = {codigo, kEnvio, "Não foi possível atualizar o produto " + codigo + " na API.",
                   "Nao foi possivel atualizar o produto na API.", "EnvioProduto_" + codigo};
  }
  return envio;
}

// A row that already had an ID_ECOM is accepted without reading the reply and keeps its id. A new
// row needs an id in the reply text and a product object; otherwise it returns nullopt.
std::optional<VinculoProduto> TShopify::Aceito(const SessaoRest& sessao, const data::DataSet& q,
                                               const std::string& md5) {
  const std::string codigo = Campo(q, "CODIGO");
  const std::string resumo = " - " + std::string(" Preço R$") + Campo(q, "PRECO") + " - " +
                             " Estoque " + rtl::FloatToStr(Estoque(q));
  const std::string idEcom = Campo(q, "ID_ECOM");
  if (!rtl::Trim(idEcom).empty()) {
    Sucesso("Produto Alterado " + codigo + " ID " + idEcom + resumo, codigo, kEnvio,
            "Produto alterado na API. ID: " + idEcom);
    return Vinculo(codigo, idEcom, md5, "", "");
  }
  const integracao::JsonNode resposta = sessao.JsonRetorno();
  // A cheap text search for an id runs before the parsed reply is inspected.
  if (sessao.ConteudoRetorno().find("\"id") == std::string::npos || resposta.IsNil() ||
      !resposta["product"].IsObject())
    return std::nullopt;
  const std::string id = LeCampoJSON(resposta, "product.id");
  Sucesso("Produto inserido " + codigo + " ID " + id + resumo, codigo, kEnvio,
          "Produto inserido na API. ID: " + id);
  return Vinculo(codigo, id, md5, "", "");
}

// Per-row exceptions in single mode are logged and keyed by CODIGO, not by SKU.
void TShopify::FalhaLinha(const SessaoRest& sessao, const data::DataSet& q,
                          const std::exception& e) {
  const std::string codigo = Campo(q, "CODIGO");
  FalhaExcecao(sessao,
               {codigo, kEnvio, "Não foi possível integrar o produto " + codigo + " na API.",
                "Nao foi possivel integrar o produto para API.", "EnvioProduto_" + codigo},
               e.what());
}
