// The product export: one platform product per code, colour and size, its unit created on
// the platform first when the platform does not know it.
#include <exception>

#include "integracao/UntFuncoes.h"
#include "jovlib/data/DataSet.h"
#include "jovlib/db/DatabaseError.h"
#include "jovlib/db/JovQuery.h"
#include "plataformas/kit/ExportaProdutos.h"
#include "plataformas/varejoonline/TVarejoOnline.h"
#include "rtl/Exceptions.h"
#include "rtl/Strings.h"

using integracao::JsonNode;
using net::Json;
using plataformas::SessaoRest;

namespace {

// Passed to Rest only for the session that sends the products. The SKU lookup and the unit send
// build their sessions with Rest() and no pause.
constexpr int kPausaEnvio = 500;

// A reply member's JSON text, cleaned; "" when the member is missing.
std::string Membro(const JsonNode& objeto, const char* nome) {
  // Reads the member through LimpaValorJSON, so a member whose text is null reads as "", the same
  // as a missing one.
  const JsonNode no = objeto[nome];
  return no.IsNil() ? "" : LimpaValorJSON(net::JsonText(no.Value()));
}

// The names given here must be column aliases of MontaSQLProdutos, such as CODIGOSISTEMA or
// DESC_UNIDADE, not the base column names.
std::string Campo(const data::DataSet& linha, const char* nome) {
  return linha.FieldByName(nome).AsString();
}

// Used for cost, price, commission and stock levels; the body sends these as JSON numbers.
double Numero(const data::DataSet& linha, const char* nome) {
  return linha.FieldByName(nome).AsFloat();
}

// Builds one row per PA_ITEN item (code, colour, size) joined to its price. `tabela` turns each
// base table name into the local database's name, while the aliases keep the column references
// fixed. The columns holding literals (METODOCONTROLE, CLASSIFICACAO, COMISSAO, ESTOQUEMAXIMO)
// give the same value on every row.
void MontaSQLProdutos(db::TJovQuery& q, const integracao::ProdutosExportaveis& x,
                      const std::function<std::string(const std::string&)>& tabela) {
  auto& sql = q.SQL();
  sql.Add("SELECT DISTINCT");
  sql.Add("'' AS cnpjFornecedores, PRODUTO.DESCRICAO AS DESCRICAO, ");
  sql.Add("PRODUTO.DESCRICAO2 AS ESPECIFICACAO, 'ESTOCAVEL' AS METODOCONTROLE,");
  sql.Add("TABFIS.DESCRICAO AS CODIGONCM, PA_ITEN.BARRA AS CODIGOBARRAS,");
  sql.Add("PRODUTO.CODIGO AS CODIGOSISTEMA, PRODUTO.UNIDADE, UND.DESCRICAO AS DESC_UNIDADE,");
  sql.Add("'REVENDA' AS CLASSIFICACAO,");
  // A cost of 0, a negative cost or a NULL cost makes the CASE false, so the row reads 1. For
  // example, CUSTO 0 gives CUSTOREFERENCIAL 1.
  sql.Add("CASE WHEN (PRODUTO.CUSTO > 0) THEN PRODUTO.CUSTO ELSE 1 END AS CUSTOREFERENCIAL,");
  sql.Add("TABPRECO.PRECO_00 AS PRECO, 0 AS DESCONTOMAXIMO, ");
  sql.Add(
      "0 AS COMISSAO, 0 AS ESTOQUEMAXIMO, PRODUTO.MINIMO AS ESTOQUEMINIMO, PA_ITEN.COR AS "
      "COR_ATRIBUTO,");
  sql.Add(
      "CADCOR.DESCRICAO AS DESC_COR_ATRIBUTO, PA_ITEN.TAM AS TAM_ATRIBUTO, PRODUTO.ATIVO AS "
      "ativo,");
  sql.Add(
      "PRODUTO.GRUPO, GRUPO.DESCRICAO AS DESC_GRUPO, PRODUTO.MARCA, MARCA.DESCRICAO AS "
      "DESC_MARCA,");
  sql.Add(
      "PRODUTO.LINHA, LINHA.DESCRICAO AS DESC_LINHA, PRODUTO.ETIQUETA, ETIQUETA.DESCRICAO AS "
      "DESC_ETIQUETA,");
  sql.Add(
      "PRODUTO.COLECAO, COLECAO.DESCRICAO AS DESC_COLECAO, PRODUTO.FAMILIA, FAMILIA.DESCRICAO AS "
      "DESC_FAMILIA,");
  // ID_ECOM is the stored platform id and MD5 is the stored digest of the item's last send.
  // RegrasProdutos keeps both out of the digest.
  sql.Add("PA_ITEN.ID_ECOM, PA_ITEN.MD5");
  sql.Add("FROM " + tabela("PRODUTO") + " PRODUTO ");
  sql.Add("LEFT JOIN " + tabela("TABFIS") + " TABFIS ON (PRODUTO.CODFIS = TABFIS.CODIGO)");
  sql.Add("LEFT JOIN " + tabela("TABTRI") + " TABTRIB ON (PRODUTO.CODTRIB = TABTRIB.CODIGO)");
  // Both joins are INNER, so an item row and a price row are each needed. A product without them
  // yields no row and is never sent.
  sql.Add("INNER JOIN " + tabela("PA_ITEN") + " PA_ITEN ON (PRODUTO.CODIGO = PA_ITEN.CODIGO)");
  sql.Add("INNER JOIN " + tabela("TABPRECO") + " TABPRECO ON (PRODUTO.CODIGO = TABPRECO.CODIGO)");
  sql.Add("LEFT JOIN " + tabela("GRUPO_PA") + " GRUPO ON (PRODUTO.GRUPO = GRUPO.CODIGO)");
  sql.Add("LEFT JOIN " + tabela("MARCA") + " MARCA ON (PRODUTO.MARCA = MARCA.CODIGO)");
  sql.Add("LEFT JOIN " + tabela("TABLIN") + " LINHA ON (PRODUTO.LINHA = LINHA.CODIGO)");
  sql.Add("LEFT JOIN " + tabela("ETQ_PROD") + " ETIQUETA ON (PRODUTO.ETIQUETA = ETIQUETA.CODIGO)");
  sql.Add("LEFT JOIN " + tabela("COLECAO") + " COLECAO ON (PRODUTO.COLECAO = COLECAO.CODIGO)");
  sql.Add("LEFT JOIN " + tabela("FAMILIA") + " FAMILIA ON (PRODUTO.FAMILIA = FAMILIA.CODIGO)");
  sql.Add("LEFT JOIN " + tabela("CADCOR") + " CADCOR ON (PA_ITEN.COR = CADCOR.COR)");
  sql.Add("LEFT JOIN " + tabela("UNIDADE") + " UND ON (PRODUTO.UNIDADE = UND.UNIDADE)");
  // The filter's condition is added after every join. Liga then works on the finished query.
  x.Condicao(sql, {"TABPRECO", "PA_ITEN", "PRODUTO"}, true);
  x.Liga(q);
}

}  // namespace

namespace {

// Every product failure and the CriacaoAssentada call in Aceito share this event name.
const char* const kEventoProduto = "Envio de Produto";

// For example, code 1001, colour 001 and size M give "1001-001-M". This text is the platform's
// codigoSistema and the key of the product's failures.
std::string Sku(const data::DataSet& linha) {
  return Campo(linha, "CODIGOSISTEMA") + "-" + Campo(linha, "COR_ATRIBUTO") + "-" +
         Campo(linha, "TAM_ATRIBUTO");
}

// A product send that failed, its line "Não foi possível integrar o produto <sku><fim>".
plataformas::Falha FalhaProduto(const std::string& sku, const std::string& fim = " na API.") {
  // Envio passes "." as `fim` for a refusal. Exceptions keep the default " na API.".
  return {.chave = sku,
          .evento = kEventoProduto,
          .log = "Não foi possível integrar o produto " + sku + fim,
          .descricao = "Nao foi possivel integrar o produto na API."};
}

}  // namespace

// Stamping ID_ECOM and MD5 after a send must not change the row's own digest, so both are listed
// in foraDoMD5. avisoCarimbo logs how each stamp went.
plataformas::RegrasExportacao TVarejoOnline::RegrasProdutos() {
  plataformas::RegrasExportacao regras;
  regras.foraDoMD5 = {"ID_ECOM", "MD5"};
  regras.campoId = "ID_ECOM";
  // A null `erro` is a stamp that was written. A DatabaseError is logged with the item's name. Any
  // other exception is logged without it.
  regras.avisoCarimbo = [this](const integracao::VinculoProduto& v, const std::exception* erro) {
    if (!erro)
      RegistraLog("Gravado o ID / MD5 do PA_ITEN (" + v.Nome() + ")", "I");
    else if (dynamic_cast<const db::DatabaseError*>(erro))
      RegistraLog("Erro na Gravação do ID / MD5 do PA_ITEN (" + v.Nome() + "): " + erro->what(),
                  "E");
    else
      RegistraLog(std::string("Erro no Processo do ID / MD5 do PA_ITEN ") + erro->what(), "E");
  };
  return regras;
}

// Returns false only when the query cannot be built or opened, or when the export throws. A query
// with no rows returns true without opening a session.
bool TVarejoOnline::EnviaProdutos() {
  RegistraLog("Inicia o envio de produtos para API", "I");
  auto query = NovaQuery();
  try {
    MontaSQLProdutos(*query, Exportaveis(), [this](const std::string& t) { return DBLocal(t); });
    query->Open();
  } catch (const std::exception& e) {
    RegistraLog(std::string("Não foi possível fazer a abertura da exportação dos produtos. "
                            "Exceção ") +
                    e.what(),
                "E");
    return false;
  }
  // Checked right after Open: an empty result ends the step as a success.
  if (query->Eof()) return true;
  plataformas::ExportaProdutos exporta(*this, RegrasProdutos());
  // One session, with the send pause, serves every row of this pass.
  SessaoRest sessao(Rest(kPausaEnvio));
  try {
    exporta.Executa(sessao, *query, *this);
  } catch (const std::exception& e) {
    Erro(sessao, std::string("Não foi possível fazer o envio dos produtos para API. ") + e.what());
    return false;
  }
  RegistraLog("Fim do envio dos produtos para API", "I");
  return true;
}

// A row never linked takes the id the platform already has for its SKU; one the platform
// has and whose digest is the stored one is not sent.
bool TVarejoOnline::Prepara(data::DataSet& linha) {
  // FProduto is the current row's state. Envio, CorpoProduto, ProcessaRetornoProduto and Aceito
  // read it and never fill it, so this must run first for each row.
  FProduto = {Campo(linha, "CODIGOSISTEMA"), Campo(linha, "COR_ATRIBUTO"),
              Campo(linha, "TAM_ATRIBUTO"), Sku(linha), rtl::Trim(Campo(linha, "ID_ECOM"))};
  // Only a row with no stored id asks the platform by SKU. If an id is found and the recomputed
  // digest equals the stored MD5, the row is skipped. If the digests differ, the found id makes
  // Envio use PUT instead of POST.
  if (FProduto.id.empty()) {
    FProduto.id = rtl::Trim(BuscaIDProduto(FProduto.sku));
    const std::string md5 = Campo(linha, "MD5");
    if (!FProduto.id.empty() && !md5.empty() &&
        plataformas::ExportaProdutos(*this, RegrasProdutos()).MD5(linha) == md5)
      return false;
  }
  // The SQL already turns a cost of 0 or NULL into 1.
  if (Numero(linha, "CUSTOREFERENCIAL") <= 0) {
    RegistraLog("Não foi possível integrar o produto " + FProduto.sku + " com custo zerado. ", "E");
    return false;
  }
  return true;
}

plataformas::EnvioProduto TVarejoOnline::Envio(const data::DataSet& linha, bool) {
  // The unit is compared upper-cased: "un" and "UN" are the same entry.
  const std::string unidade = rtl::AnsiUpperCase(Campo(linha, "UNIDADE"));
  // EnviaUnidade's result is ignored, and the product is sent either way. A refused unit is not
  // added to FLstUnidades, so the next row with that unit tries again. An uncertain unit is added
  // and is not tried again.
  if (!ProcuraLista(FLstUnidades, unidade))
    EnviaUnidade(rtl::AnsiUpperCase(Campo(linha, "DESC_UNIDADE")), unidade);
  plataformas::EnvioProduto envio;
  const bool novo = FProduto.id.empty();
  // The method depends on whether the row has an id. With no id it POSTs /produtos. With an id
  // from ID_ECOM or from the SKU lookup it PUTs /produtos/{id}.
  envio.metodo = novo ? net::HttpMethod::Post : net::HttpMethod::Put;
  envio.recurso = novo ? "/produtos"
                       : plataformas::Recurso("/produtos/{id}").Segmento("id", FProduto.id).Texto();
  envio.corpo = CorpoProduto(linha);
  envio.esperados = {200, 201};
  // A refusal (a status or a message code other than 0) is dumped; a failed exchange is not.
  envio.falha = FalhaProduto(FProduto.sku, ".");
  envio.falha.dump = "EnvioProduto_" + FProduto.sku;
  envio.falhaExcecao = FalhaProduto(FProduto.sku);
  // The SKU is copied into the lambda, so a later row's Prepara, which rewrites FProduto, cannot
  // change the SKU this refusal reports.
  envio.recusa = [this, sku = FProduto.sku](const SessaoRest& sessao) {
    return ProcessaRetornoProduto(sessao, sku);
  };
  return envio;
}

// Sends the SKU as codigoSistema and groups variants under produtoBase by code. With DESCRICAO
// "Camisa" and SKU 1001-001-M, the result is descricao "Camisa(1001-001-M)" and a base named
// "Camisa(1001)".
Json TVarejoOnline::CorpoProduto(const data::DataSet& linha) const {
  const Produto& p = FProduto;
  const std::string descricao = Campo(linha, "DESCRICAO");
  Json c;
  c["descricao"] = descricao + "(" + p.sku + ")";
  c["especificacao"] = Campo(linha, "ESPECIFICACAO");
  c["metodoControle"] = Campo(linha, "METODOCONTROLE");
  c["codigoNcm"] = Campo(linha, "CODIGONCM");
  c["origem"] = 0;
  c["codigoBarras"] = Campo(linha, "CODIGOBARRAS");
  c["codigoSistema"] = p.sku;
  c["unidade"] = Campo(linha, "UNIDADE");
  c["classificacao"] = Campo(linha, "CLASSIFICACAO");
  c["preco"] = Numero(linha, "PRECO");
  // Fixed at 99.99; the query's DESCONTOMAXIMO column is not read.
  c["descontoMaximo"] = 99.99;
  c["comissao"] = Numero(linha, "COMISSAO");
  c["estoqueMaximo"] = Numero(linha, "ESTOQUEMAXIMO");
  c["estoqueMinimo"] = Numero(linha, "ESTOQUEMINIMO");
  c["produtoBase"] = {{"nome", descricao + "(" + p.codigo + ")"}, {"codigoSistema", p.codigo}};
  c["valorAtributos"] = Json::array(
      {Json{{"nome", "COR"}, {"valor", Campo(linha, "DESC_COR_ATRIBUTO")}, {"codigo", p.cor}},
       Json{{"nome", "TAMANHO"}, {"valor", p.tam}, {"codigo", p.tam}}});
  // Categories are sent only when levels are listed. Each level adds one entry, with the level
  // name as "nivel".
  if (!FLstNiveisCategorias.empty()) {
    Json categorias = Json::array();
    for (const auto& nivel : FLstNiveisCategorias)
      categorias.push_back({{"nome", NomeCategoria(linha, nivel.first)}, {"nivel", nivel.first}});
    c["categorias"] = std::move(categorias);
  }
  // Sent as the text "true" whatever PRODUTO.ATIVO holds.
  c["ativo"] = "true";
  c["custoReferencial"] = Numero(linha, "CUSTOREFERENCIAL");
  return c;
}

// Matches the level name exactly, accents and case included. For example, "MARCA" with a blank
// DESC_MARCA gives "PADRÃO". A level missing from the table gives "PADRÃO" as well, except "CONF.
// TRIBUTÁRIA", which has a fixed name.
std::string TVarejoOnline::NomeCategoria(const data::DataSet& linha,
                                         const std::string& nivel) const {
  static const std::pair<const char*, const char*> kNiveis[] = {
      {"GRUPO", "DESC_GRUPO"},
      {"SUBGRUPO (LINHA)", "DESC_LINHA"},
      {"LINHA (ETIQUETA)", "DESC_ETIQUETA"},
      {"MARCA", "DESC_MARCA"},
      {"COLEÇÃO", "DESC_COLECAO"},
      {"FAMILIA", "DESC_FAMILIA"}};
  for (const auto& [nome, coluna] : kNiveis)
    if (nivel == nome) {
      const std::string descricao = Campo(linha, coluna);
      return rtl::Trim(descricao).empty() ? "PADRÃO" : descricao;
    }
  return nivel == "CONF. TRIBUTÁRIA" ? "TRI - TRIBUTADO INTEGRALMENTE" : "PADRÃO";
}

// Returns "" on every failure: a status other than 200, a reply that is not a list, an empty list,
// a first element that is not an object, or an exception. Only the first element's id is read.
std::string TVarejoOnline::BuscaIDProduto(const std::string& sku) {
  SessaoRest sessao(Rest());
  try {
    sessao.Executa(net::HttpMethod::Get,
                   plataformas::Recurso("/produtos").Consulta("codigoSistema", sku));
    if (!sessao.StatusRetorno(200)) {
      Erro(sessao,
           "Não foi possível buscar ID do produto " + sku + ". Retorno " + sessao.TrechoRetorno());
      return "";
    }
    const JsonNode lista = sessao.JsonRetorno();
    // Thrown so that the catch below logs it with the exception text and returns "".
    if (!lista.IsArray()) throw rtl::Exception("A resposta não é uma lista JSON");
    if (lista.Count() == 0) return "";
    if (!lista[0].IsObject()) {
      RegistraLog("Não foi possível buscar o ID do produto " + sku, "E");
      return "";
    }
    return integracao::LeCampoJSON(lista[0], "id", true);
  } catch (const std::exception& e) {
    Erro(sessao, "Não foi possível buscar ID do produto " + sku + ". Exceção " + e.what());
    return "";
  }
}

// POSTs the name and code to /unidades. Only message code "0" adds the unit to FLstUnidades as
// accepted. Code "1" is logged with the whole reply, and codes above 11 with the reply's message.
// Any other code, including text that StrToIntDef reads as 0, returns false with no line.
bool TVarejoOnline::EnviaUnidade(const std::string& nome, const std::string& sigla) {
  RegistraLog("Envio da unidade " + sigla + " para API", "I");
  SessaoRest sessao(Rest());
  const std::string falha = "Não foi possível integrar a unidade na API " + nome;
  try {
    const Json corpo{{"nome", nome}, {"sigla", sigla}};
    sessao.Executa(net::HttpMethod::Post, "/unidades", &corpo);
    const JsonNode retorno = sessao.JsonRetorno();
    // With no readable reply it cannot be known whether the platform created the unit. The unit is
    // therefore kept from being sent again in this pass.
    if (retorno.IsNil()) {
      UnidadeIncerta(sigla);
      Erro(sessao, falha);
      return false;
    }
    const std::string texto = net::JsonText(retorno.Value());
    // The reply must be an object carrying both "mensagem" and "codigoMensagem" to be judged by
    // its code.
    if (!retorno.IsObject() || retorno["mensagem"].IsNil() || retorno["codigoMensagem"].IsNil()) {
      UnidadeIncerta(sigla);
      Erro(sessao, falha + " na API. Retorno " + texto);
      return false;
    }
    const std::string codigo = rtl::Trim(Membro(retorno, "codigoMensagem"));
    if (codigo == "0") {
      // Mascara is applied to the reply text before it is logged.
      RegistraLog("Unidade inserida na API " + nome + " na API. Retorno " + sessao.Mascara(texto),
                  "I");
      FLstUnidades.emplace_back(sigla, "");
      return true;
    }
    if (codigo == "1")
      Erro(sessao, "Não foi possível integrar a unidade " + nome + " na API. Retorno " + texto);
    else if (rtl::StrToIntDef(codigo, 0) > 11)
      Erro(sessao, falha + " na API. Retorno " + Membro(retorno, "mensagem"));
    return false;
  } catch (const std::exception& e) {
    // Only an exception that TalvezRecebida accepts marks the unit uncertain. Any other lets a
    // later row send the unit again.
    if (TalvezRecebida(e)) UnidadeIncerta(sigla);
    Erro(sessao, std::string("Não foi possível integrar a unidade na API. Exceção ") + e.what());
    return false;
  }
}

// A unit sent whose reply did not say whether the store made it: not sent again in this
// pass; the next one finds it in the store's units (BuscaUnidades) or sends it once more.
void TVarejoOnline::UnidadeIncerta(const std::string& sigla) {
  // The entry is added just as an accepted unit is, so ProcuraLista in Envio treats both alike.
  FLstUnidades.emplace_back(sigla, "");
}

// The reply of a product send must carry its message code (ErroNoCorpo reads it): one
// without it is not an acceptance, so the row is reported and sent again at the next pass.
// A new product's reply that cannot be read leaves its create of unknown outcome: Aceito
// finds no id and the row is held, never created again.
std::optional<plataformas::Falha> TVarejoOnline::ProcessaRetornoProduto(
    const SessaoRest& sessao, const std::string& sku) const {
  const JsonNode retorno = sessao.JsonRetorno();
  // Any object with "codigoMensagem" is not refused here; ErroNoCorpo judges the code's value.
  if (retorno.IsObject() && !retorno["codigoMensagem"].IsNil()) return std::nullopt;
  // A POST whose reply has no document is left to Aceito, which finds no id and holds the row.
  if (FProduto.id.empty() && !sessao.DocumentoRetorno()) return std::nullopt;
  return FalhaProduto(sku);
}

std::optional<integracao::VinculoProduto> TVarejoOnline::Aceito(const SessaoRest& sessao,
                                                                const data::DataSet& linha,
                                                                const std::string& md5) {
  // The platform's id for the product, as the reply's idRecurso names it.
  std::string id = rtl::Trim(Membro(sessao.JsonRetorno(), "idRecurso"));
  // A create whose reply names no id: held (the kit's unknown outcome), never sent again.
  if (id.empty() && FProduto.id.empty()) return std::nullopt;
  // A row the store was found to hold by its SKU: the mark of an earlier create of unknown
  // outcome, if any, goes.
  if (!FProduto.id.empty() && rtl::Trim(Campo(linha, "ID_ECOM")).empty())
    CriacaoAssentada({FProduto.sku, kEventoProduto, "O produto " + FProduto.sku});
  // An update whose reply has no idRecurso keeps the id it was sent under. From here on, `id` is
  // never empty.
  if (id.empty()) id = FProduto.id;
  RegistraLog("Produto integrado " + FProduto.sku + " ID " + id, "I");
  integracao::VinculoProduto v{.codigo = FProduto.codigo,
                               .cor = FProduto.cor,
                               .tam = FProduto.tam,
                               .id = std::nullopt,
                               .md5 = md5};
  if (!id.empty()) v.id = id;
  return v;
}

void TVarejoOnline::FalhaLinha(const SessaoRest& sessao, const data::DataSet& linha,
                               const std::exception& e) {
  // The SKU is rebuilt from the row rather than read from FProduto.
  FalhaExcecao(sessao, FalhaProduto(Sku(linha)), e.what());
}

// A message code ("codigoMensagem") other than 0: the send was refused, its "mensagem" says
// why. A code that is no number is a refusal too.
std::optional<std::string> TVarejoOnline::ErroNoCorpo(const JsonNode& raiz) const {
  // With no message code, this gives no body error. For example,
  // {"codigoMensagem":3,"mensagem":"x"} gives "3 x", and a code that reads "0" after cleaning is
  // accepted.
  if (raiz["codigoMensagem"].IsNil()) return std::nullopt;
  const std::string codigo = rtl::Trim(Membro(raiz, "codigoMensagem"));
  if (codigo == "0") return std::nullopt;
  return codigo + " " + Membro(raiz, "mensagem");
}
