// The catalogue export: new categories and brands, then every changed product variant
// (code, colour and size) with its price, measures, attributes and stock, the platform id
// and row MD5 written back to PA_ITEN, and each product colour linked once per pass to its
// main category and its text information.
#include <algorithm>
#include <cmath>
#include <exception>

#include "integracao/ProdutosExportaveis.h"
#include "integracao/RegistroMD5.h"
#include "integracao/UntFuncoes.h"
#include "jovlib/db/DatabaseError.h"
#include "jovlib/db/JovQuery.h"
#include "plataformas/kit/ColecaoPadrao.h"
#include "plataformas/kit/ExportaProdutos.h"
#include "plataformas/kit/ValorJson.h"
#include "plataformas/traycorp/TTrayCorp.h"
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

// Field readers for the current row of the query.
std::string Campo(const data::DataSet& q, const char* nome) {
  return q.FieldByName(nome).AsString();
}

double Numero(const data::DataSet& q, const char* nome) {
  return q.FieldByName(nome).AsFloat();
}

// The letters A to Z in lower case; every other character as it is.
std::string Minusculas(const std::string& texto) {
  return rtl::LowerCase(texto);
}

// The same folding the store's lists use as keys, so "Jovem" and "JOVEM" compare equal.
std::string ChaveLista(const std::string& texto) {
  return rtl::UpperCase(integracao::TiraAcentos(texto));
}

// The id of a created category or brand, the reply itself: a bare JSON value, its quotes
// removed.
std::string IdNoValor(const JsonNode& raiz) {
  // Objects and arrays give "". Otherwise the dumped value loses every quote, e.g. 123 gives "123"
  // and "123" in quotes gives "123".
  if (raiz.IsObject() || raiz.IsArray()) return "";
  std::string id = raiz.Value().dump();
  id.erase(std::remove(id.begin(), id.end(), '"'), id.end());
  return id;
}

// A product request's resource: the SKU (or id) goes in as a path segment.
Recurso RecursoProduto(const std::string& caminho, const std::string& sku,
                       const std::string& tipo) {
  // tipoIdentificador tells the store how to read the segment; callers pass "sku" or "Sku" as
  // written.
  return Recurso(caminho).Segmento("sku", sku).Consulta("tipoIdentificador", tipo);
}

net::Json Atributo(const char* nome, const std::string& valor) {
  // Each attribute is shown on the site.
  return net::Json{{"nome", nome}, {"valor", valor}, {"exibir", true}};
}

}  // namespace

// The product colour whose category and texts were linked last in this pass.
struct TTrayCorp::Grupo {
  // Holds "CODIGO-COR" of the last product colour whose links were tried; a new value starts a new
  // colour.
  std::string chave;
};

// ---- Categories and brands ----

bool TTrayCorp::AbreSelecao(db::TJovQuery& query, const std::string& tipo) {
  // The exportable-products rules add their conditions to the SQL and bind their parameters before
  // Open.
  const integracao::ProdutosExportaveis exportaveis = Exportaveis();
  const bool categorias = tipo == "categorias";
  auto& s = query.SQL();
  s.Clear();
  // Categories also select ID_ECOM; brands need only code and description.
  if (categorias)
    s.Add("SELECT DISTINCT ETIQUETA.CODIGO, ETIQUETA.DESCRICAO, ETIQUETA.ID_ECOM");
  else
    s.Add("SELECT DISTINCT MARCA.CODIGO, MARCA.DESCRICAO");
  s.Add("FROM " + DBLocal("TABPRECO") + " TP");
  s.Add("INNER JOIN " + DBLocal("PRODUTO") + " PRODUTO ON (TP.CODIGO = PRODUTO.CODIGO)");
  s.Add("INNER JOIN " + DBLocal("PA_ITEN") + " PA ON (TP.CODIGO = PA.CODIGO)");
  if (categorias)
    s.Add("LEFT JOIN " + DBLocal("ETQ_PROD") + " ETIQUETA ON (PRODUTO.ETIQUETA = ETIQUETA.CODIGO)");
  else
    s.Add("LEFT JOIN " + DBLocal("MARCA") + " MARCA ON (PRODUTO.MARCA = MARCA.CODIGO)");
  // The AND lines below extend the conditions that Condicao writes.
  exportaveis.Condicao(s, {"TP", "PA", ""}, false);
  if (categorias) {
    s.Add("AND ETIQUETA.CODIGO <> ''");
    // Only categories without a platform id. Once GravaIDCategoria stores one, later passes leave
    // that category out.
    s.Add("AND (ETIQUETA.ID_ECOM = '' OR ETIQUETA.ID_ECOM IS NULL)");
  } else {
    s.Add("AND MARCA.CODIGO <> ''");
  }
  try {
    // A failure while binding or opening is logged and gives false, and the caller then skips its
    // loop.
    exportaveis.Liga(query);
    query.Open();
    return true;
  } catch (const std::exception& e) {
    RegistraLog(
        "Não foi possível fazer a abertura da exportação das " + tipo + ". Exceção " + e.what(),
        "E");
    return false;
  }
}

bool TTrayCorp::EnviaCategorias() {
  RegistraLog("Inicio do envio de categorias novas para API", "I");
  bool resposta = true;
  {
    // The session sits in an inner block, so it ends before the closing log line.
    SessaoRest sessao(Rest());
    auto query = NovaQuery();
    resposta = AbreSelecao(*query, "categorias");
    int enviadas = 0;
    // The loop runs only when the selection opened. resposta reflects only the opening; failures
    // of single categories leave it true.
    for (; resposta && !query->Eof(); query->Next()) {
      const std::string codigo = Campo(*query, "CODIGO");
      const std::string descricao = Campo(*query, "DESCRICAO");
      const Falha falha{.chave = descricao,
                        .evento = "Envio de Categorias",
                        .log = "Não foi possível enviar a categoria " + descricao + " para API.",
                        .descricao = "Nao foi possivel enviar a categoria para API.",
                        .dump = "EnvioCategorias_" + descricao};
      try {
        const net::Json corpo{
            {"nome", descricao}, {"categoriaERPId", codigo}, {"ativo", true}, {"exibeMenu", true}};
        const Criacao registro{codigo, falha.evento, "A categoria " + descricao};
        // Anything but Aceito moves on to the next row; the id is read only after an accepted
        // creation.
        if (CriaSemRepetir(sessao, net::HttpMethod::Post, "/categorias", &corpo, {201}, falha,
                           registro) != Resultado::Aceito)
          continue;
        const std::optional<std::string> id = IdCriado(sessao, registro, IdNoValor);
        // A category counts as sent only once its id was read and written back to the ERP; after
        // that the creation record is marked as done.
        if (!id || !GravaIDCategoria(codigo, descricao, *id)) continue;
        CriacaoGravada(registro);
        ++enviadas;
      } catch (const std::exception& e) {
        FalhaExcecao(sessao, falha, e.what());
      }
    }
    if (enviadas > 0)
      RegistraLog(std::to_string(enviadas) + " categorias novas enviadas com sucesso para API.",
                  "I");
  }
  RegistraLog("Fim do envio das categorias novas para API", "I");
  return resposta;
}

bool TTrayCorp::EnviaMarcas() {
  RegistraLog("Inicio do envio de marcas novas para API", "I");
  bool resposta = true;
  {
    SessaoRest sessao(Rest());
    auto query = NovaQuery();
    resposta = AbreSelecao(*query, "marcas");
    int enviadas = 0;
    for (; resposta && !query->Eof(); query->Next()) {
      const std::string descricao = Campo(*query, "DESCRICAO");
      // Brands compare by name with the store's list, accents and case aside.
      const std::string chave = ChaveLista(rtl::Trim(descricao));
      // A brand the store already lists, under the folded name, is not sent.
      if (!BuscaIDLista(chave, FLstMarcas).empty()) continue;
      const Falha falha{.chave = descricao,
                        .evento = "Envio de Marcas",
                        .log = "Não foi possível enviar a marca " + descricao + " para API.",
                        .descricao = "Nao foi possivel enviar a marca para API.",
                        .dump = "EnvioMarcas_" + descricao};
      try {
        const net::Json corpo{
            {"nome", descricao}, {"urlLogoTipo", ""}, {"urlLink", ""}, {"urlCarrossel", ""}};
        const Criacao registro{chave, falha.evento, "A marca " + descricao};
        if (CriaSemRepetir(sessao, net::HttpMethod::Post, "/fabricantes", &corpo, {201}, falha,
                           registro) != Resultado::Aceito)
          continue;
        const std::optional<std::string> id = IdCriado(sessao, registro, IdNoValor);
        if (!id) continue;
        // Found again by name in the store's list: nothing to write to the ERP.
        CriacaoGravada(registro);
        // Added to the list so that later rows in this pass whose names fold to the same key, e.g.
        // "Jovem" and "JOVEM", are skipped.
        FLstMarcas.Add(chave, {*id});
        ++enviadas;
      } catch (const std::exception& e) {
        FalhaExcecao(sessao, falha, e.what());
      }
    }
    if (enviadas > 0)
      RegistraLog(std::to_string(enviadas) + " marcas novas enviadas com sucesso para API.", "I");
  }
  RegistraLog("Fim do envio das marcas novas para API", "I");
  return resposta;
}

// ---- Products ----

bool TTrayCorp::EnviaProdutos() {
  RegistraLog("Inicia o envio de produtos para API", "I");
  const std::string colecao = plataformas::ValorPadrao(FDadosPadraoPed, "COLECAO", false);
  SessaoRest sessao(Rest());
  auto query = NovaQuery();
  try {
    MontaSQLProdutos(*query, colecao);
    query->Open();
    // Only a failure to build or open the query gives false; after that the method returns true,
    // even when every product failed.
    RegistraLog("Quantidade de registros encontrados " + rtl::IntToStr(query->RecordCount()), "I");
  } catch (const std::exception& e) {
    RegistraLog(
        std::string("Não foi possível fazer abertura da exportação dos produtos. Exceção ") +
            e.what(),
        "E");
    return false;
  }
  plataformas::RegrasExportacao regras;
  // ID_ECOM and MD5 never enter the digest. DESCRICAO and CATEGORIA also stay out when they are
  // not exported, so a change only there sends nothing.
  regras.foraDoMD5 = {"ID_ECOM", "MD5"};
  if (!FbExpDescProdutos) regras.foraDoMD5.push_back("DESCRICAO");
  if (!FbExpCategorias) regras.foraDoMD5.push_back("CATEGORIA");
  regras.campoId = "ID_ECOM";
  // Called after each stamp attempt, with a null error on success; database errors are logged
  // apart from other exceptions.
  regras.avisoCarimbo = [this](const VinculoProduto& v, const std::exception* erro) {
    if (!erro)
      RegistraLog("Gravado o ID / MD5 do PA_ITEN (" + v.Nome() + ")", "I");
    else if (dynamic_cast<const db::DatabaseError*>(erro))
      RegistraLog("Erro na Gravação do ID / MD5 do PA_ITEN (" + v.Nome() + "): " + erro->what(),
                  "E");
    else
      RegistraLog(std::string("Erro no Processo do ID / MD5 do PA_ITEN. Exceção ") + erro->what(),
                  "E");
  };
  plataformas::ExportaProdutos exporta(*this, regras);
  // Shared by every row of the pass. A colour is linked again whenever its rows are not next to
  // each other in the query's order.
  Grupo grupo;
  for (query->First(); !query->Eof(); query->Next()) EnviaProduto(sessao, *query, exporta, grupo);
  return true;
}

// One variant: created or updated when its row changed, its product colour linked at its
// first accepted variant, and stamped when all of that was accepted.
void TTrayCorp::EnviaProduto(SessaoRest& sessao, db::TJovQuery& q,
                             plataformas::ExportaProdutos& exporta, Grupo& grupo) {
  const std::string codigo = Campo(q, "CODIGO");
  const std::string cor = Campo(q, "COR");
  const std::string tam = Campo(q, "TAM");
  // e.g. CODIGO 1001, COR 001 and TAM P give "1001-001-P".
  const std::string sku = codigo + "-" + cor + "-" + tam;
  const Falha falha{.chave = sku,
                    .evento = "Envio de Produto",
                    .log = "Não foi possível integrar o produto " + sku + " na API.",
                    .descricao = "Nao foi possivel integrar o produto na API.",
                    .dump = "EnvioProduto_" + sku};
  try {
    const std::string md5 = exporta.MD5(q);
    // Stock is QUANTIDADE + QTDE_EXPEDICAO - QTDE_PEND, floored at zero, e.g. 5 + 1 - 8 gives 0.
    const double estoque = std::max(
        0.0, Numero(q, "QUANTIDADE") + Numero(q, "QTDE_EXPEDICAO") - Numero(q, "QTDE_PEND"));
    // An unchanged row sends no request at all.
    if (exporta.Inalterada(q, md5)) return;
    const std::string id = rtl::Trim(Campo(q, "ID_ECOM"));
    const bool novo = exporta.Nova(q);
    net::Json corpo = CorpoProduto(q, estoque);
    // e.g. TITULO "CAMISA" with DESCOR "AZUL" gives "CAMISA azul".
    const std::string nomePai = Campo(q, "TITULO") + " " + Minusculas(Campo(q, "DESCOR"));
    if (novo) {
      // New variants are created hidden from the site.
      corpo["exibirSite"] = false;
      corpo["nomeProdutoPai"] = nomePai;
    } else if (FbExpDescProdutos) {
      corpo["nomeProdutoPai"] = nomePai;
    }
    // An update addresses the variant by its stored platform id.
    const Recurso recurso = novo ? Recurso("/produtos")
                                 : Recurso("/produtos/{id}")
                                       .Segmento("id", id)
                                       .Consulta("tipoIdentificador", "ProdutoVarianteId");
    const Criacao registro{sku, falha.evento, "O produto " + sku};
    // A creation already recorded without an id stops here, so the variant is not posted a second
    // time.
    if (novo && CriadoSemIdAntes(registro.chave, registro.evento, registro.nome)) return;
    const bool aceito = novo ? Cria(sessao, net::HttpMethod::Post, recurso, &corpo, {201}, falha,
                                    registro) == Resultado::Aceito
                             : Requisita(sessao, net::HttpMethod::Put, Efeito::Atualizacao, recurso,
                                         &corpo, {200}, falha);
    if (!aceito) return;
    // A new variant's id is the reply body as the store wrote it.
    const std::string idEnviado = novo ? IdCriadoNoCorpo(sessao, registro).value_or("") : id;
    // No id means no success message, no links and no stamp.
    if (idEnviado.empty()) return;
    const std::string texto = std::string(novo ? "Produto Inserido" : "Produto Alterado") +
                              " SKU " + sku + " - ID " + idEnviado + " - Preço R$ " +
                              Campo(q, "PRECO") + " - Estoque " + rtl::FloatToStr(estoque) +
                              " - Peso " + rtl::FloatToStr(Numero(q, "PESO"));
    // The event name differs between an insertion and an update.
    Sucesso(texto, sku, novo ? "Envio de Produtos" : "Envio de Produto", texto);

    bool vinculado = true;
    // The key is updated before linking, so a link that fails is not tried again for the colour's
    // later variants in this pass.
    if (codigo + "-" + cor != grupo.chave) {
      grupo.chave = codigo + "-" + cor;
      if (novo) {
        // A new variant tries both links, category first. The && puts the call first so the second
        // link runs even when the first failed.
        vinculado = VinculaCategoria(sessao, q, sku);
        vinculado = VinculaInformacoes(sessao, q, sku) && vinculado;
      } else {
        // An existing variant always updates its texts, and changes its category only when
        // categories are exported.
        vinculado = VinculaInformacoes(sessao, q, sku);
        if (FbExpCategorias) vinculado = VinculaCategoria(sessao, q, sku) && vinculado;
      }
    }
    // The digest once the variant and its links went in; a new variant keeps its id either
    // way, so that the next pass updates it instead of creating it again.
    if (!vinculado && !novo) return;
    VinculoProduto vinculo{codigo, cor, tam, std::nullopt, vinculado ? md5 : ""};
    if (novo && !idEnviado.empty()) vinculo.id = idEnviado;
    // The creation record is marked as done only for a new variant whose stamp was written.
    if (exporta.Carimba(vinculo) && novo) CriacaoGravada(registro);
  } catch (const std::exception& e) {
    FalhaExcecao(sessao, falha, e.what());
  }
}

// The variant's body. Numbers written from text must be numbers, or the body is not made.
net::Json TTrayCorp::CorpoProduto(const data::DataSet& q, double estoque) const {
  const std::string codigo = Campo(q, "CODIGO");
  const std::string cor = Campo(q, "COR");
  const std::string descor = Minusculas(Campo(q, "DESCOR"));
  const double preco = Numero(q, "PRECO");
  net::Json c = net::Json::object();
  // idPaiExterno groups the sizes of one product colour; idVinculoExterno groups the colours of
  // one product.
  c["idPaiExterno"] = codigo + "-" + cor;
  c["idVinculoExterno"] = codigo;
  c["sku"] = codigo + "-" + cor + "-" + Campo(q, "TAM");
  c["nome"] = Minusculas(Campo(q, "TITULO") + " " + descor);
  c["fabricante"] = Campo(q, "DESC_MARCA");
  // One member of this name: the value a reader keeps when a body names it twice.
  c["freteGratis"] = "Neutro";
  c["precoCusto"] = NumeroJson(preco);
  c["precoDe"] = NumeroJson(preco);
  c["precoPor"] = NumeroJson(preco);
  c["valido"] = true;
  // PESO times 1000, rounded to three decimals, e.g. 0.2504567 becomes 250.457.
  c["peso"] = NumeroJson(std::round(Numero(q, "PESO") * 1000 * 1000) / 1000);
  c["condicao"] = "Novo";
  c["ean"] = Campo(q, "BARRA");
  c["paginaProduto"] = true;
  c["largura"] = NumeroJson(Numero(q, "LARGURA"));
  c["comprimento"] = NumeroJson(Numero(q, "COMPRI"));
  c["altura"] = NumeroJson(Numero(q, "ALTURA"));
  // true only for "S".
  c["marketplace"] = Campo(q, "INTEGRA_MARKET") == "S";
  c["listaAtributos"] =
      net::Json::array({Atributo("Cor", descor), Atributo("Tamanho", Campo(q, "TAM")),
                        Atributo("Gênero", Campo(q, "DESC_LINHA")),
                        Atributo("Tipo Produto", Campo(q, "CATEGORIA"))});
  c["estoque"] = net::Json::array({net::Json{{"estoqueFisico", NumeroJson(estoque)},
                                             {"estoqueReservado", 0},
                                             {"centroDistribuicaoId", NumeroJson(FDepositoAPI)}}});
  return c;
}

// Makes the row's category the product's main one, then removes its other categories;
// true when the link was accepted.
bool TTrayCorp::VinculaCategoria(SessaoRest& sessao, const data::DataSet& q,
                                 const std::string& sku) {
  const std::string codigo = Campo(q, "CODIGO");
  const std::string categoria = Campo(q, "CATEGORIA");
  const Falha vincula{
      .chave = categoria,
      .evento = "Vincula Categoria",
      .log = "Não foi possível vincular a categoria " + categoria + " ao produto " + codigo +
             " na API.",
      .descricao = "Nao foi possivel vincular a categoria ao produto " + codigo + " na API.",
      .dump = "VinculaCategoria_" + categoria};
  bool vinculada = false;
  try {
    // The category's platform id, as stored in the ERP row, sent as a number.
    const net::Json corpo{{"categoriaPrincipalId", NumeroJson(Campo(q, "ID_ECOM_CATEGORIA"))}};
    // The product keeps one main category: sent again, it is the same link.
    vinculada =
        Requisita(sessao, net::HttpMethod::Post, Efeito::Atualizacao,
                  RecursoProduto("/produtos/{sku}/categorias", sku, "sku"), &corpo, {200}, vincula);
    if (vinculada)
      Sucesso("Categoria " + categoria + " vinculada ao produto " + codigo + " na API.", categoria,
              "Vincula Categoria", "Categoria vinculada ao produto " + codigo + " na API.");
  } catch (const std::exception& e) {
    FalhaExcecao(sessao, vincula, e.what());
  }

  // The list of the product's categories is read even when the link above failed; the method's
  // result still comes only from the link.
  const Falha busca{
      .chave = codigo,
      .evento = "Vincula Categoria",
      .log = "Não foi possível buscar as categorias vinculadas ao produto " + codigo + " na API.",
      .descricao = "Nao foi possivel buscar as categorias vinculadas ao produto na API."};
  try {
    if (!Requisita(sessao, net::HttpMethod::Get,
                   RecursoProduto("/produtos/{sku}/categorias", sku, "Sku"), nullptr, {200}, busca))
      return vinculada;
    const JsonNode lista = sessao.JsonRetorno();
    if (!lista.IsArray())
      throw std::runtime_error("A resposta não é uma lista JSON: " + sessao.TrechoRetorno());
    std::vector<std::string> outras;
    // Only entries whose categoriaPrincipal reads "false" are removed, so the main category stays.
    for (std::size_t i = 0; i < lista.Count(); ++i)
      if (lista[i].IsObject() && LeCampoJSON(lista[i], "categoriaPrincipal") == "false")
        outras.push_back(LeCampoJSON(lista[i], "id", true));
    // Removals do not check the status; a throw stops the rest and is reported under the listing's
    // failure.
    for (const std::string& id : outras)
      sessao.Executa(
          net::HttpMethod::Delete,
          RecursoProduto("/produtos/{sku}/categorias/{id}", sku, "Sku").Segmento("id", id));
  } catch (const std::exception& e) {
    FalhaExcecao(sessao, busca, e.what());
  }
  return vinculada;
}

// Creates the product's text information, or replaces the one it has; true when the
// store accepted it (or there was none to replace).
bool TTrayCorp::VinculaInformacoes(SessaoRest& sessao, const data::DataSet& q,
                                   const std::string& sku) {
  const std::string codigo = Campo(q, "CODIGO");
  const Recurso informacoes = RecursoProduto("/produtos/{sku}/informacoes", sku, "Sku");
  bool achou = false;
  std::string info;
  try {
    // A status other than 200, or a reply that is not a list, leaves achou false, and the texts
    // are then created with POST.
    if (sessao.Executa(net::HttpMethod::Get, informacoes).StatusCode() == 200) {
      const JsonNode lista = sessao.JsonRetorno();
      if (lista.IsArray()) {
        achou = true;
        // Only the first entry's informacaoId is used.
        if (lista.Count() > 0 && lista[0].IsObject()) info = LeCampoJSON(lista[0], "informacaoId");
      }
    }
  } catch (const std::exception& e) {
    FalhaExcecao(
        sessao,
        {.chave = codigo,
         .evento = "Vincula Informacoes",
         .log = "Não foi possível buscar o ID das informações de texto do produto " + codigo +
                " na API.",
         .descricao = "Nao foi possivel buscar o ID das informacoes de texto do produto na API."},
        e.what());
  }
  // A list with no usable id, empty or lacking informacaoId, counts as done and sends nothing.
  if (achou && info.empty()) return true;

  const Falha falha{
      .chave = codigo,
      .evento = "Vincula Informacoes",
      .log = "Não foi possível vincular as informações de texto do produto " + codigo + " na API.",
      .descricao =
          "Nao foi possivel vincular as informacoes de texto do produto "
          "na API.",
      .dump = "VinculaInformacoes_" + Campo(q, "CATEGORIA")};
  try {
    const net::Json corpo{{"titulo", Campo(q, "DETALHE")},
                          {"texto", Campo(q, "DESC_DETALHADA")},
                          {"tipoInformacao", "Informacoes"}};
    // The texts are created when the store listed none: their reply is no more than "true".
    const bool enviado =
        achou ? Requisita(sessao, net::HttpMethod::Put, Efeito::Atualizacao,
                          RecursoProduto("/produtos/{sku}/informacoes/{id}", sku, "Sku")
                              .Segmento("id", info),
                          &corpo, {200}, falha)
              : Requisita(sessao, net::HttpMethod::Post, Efeito::Criacao,
                          Recurso(informacoes).Consulta("tipoRetorno", "Booleano"), &corpo, {200},
                          falha);
    if (enviado)
      Sucesso("Informações de texto vinculadas ao produto " + codigo + " na API.", codigo,
              "Vincula Informacoes", "Informacoes de texto vinculadas ao produto na API.");
    return enviado;
  } catch (const std::exception& e) {
    FalhaExcecao(sessao, falha, e.what());
    return false;
  }
}
