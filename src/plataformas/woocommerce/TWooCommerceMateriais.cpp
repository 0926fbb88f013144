// The material export: a variable product per material code with a variation per colour,
// the colour terms and categories they need, and the write-back into MAT_ITEN.
#include <algorithm>
#include <exception>

#include "integracao/UntFuncoes.h"
#include "jovlib/db/JovQuery.h"
#include "jovlib/db/JovTransaction.h"
#include "plataformas/kit/ValorJson.h"
#include "plataformas/woocommerce/TWooCommerce.h"
#include "rtl/Strings.h"

using integracao::JsonNode;
using integracao::LeCampoJSON;
using plataformas::Efeito;
using plataformas::ExportaProdutos;
using plataformas::Falha;
using plataformas::NumeroJson;
using plataformas::Recurso;
using plataformas::SessaoRest;

namespace {

// Event name shared by the parent, variation and per-row failure reports of the material export.
const char* const kMaterial = "Envio de Material";

std::string Campo(const data::DataSet& q, const char* nome) {
  return q.FieldByName(nome).AsString();
}

// Formats with invariant settings, so the number sent to the store does not follow the machine's
// locale.
std::string TextoNumero(double valor) {
  return rtl::FloatToStr(valor, rtl::FormatSettings::Invariant());
}

// Produces the key form used by the name lists: trimmed, accents removed, upper case. A name is
// looked up in the same form it was stored in, so " Azul " and "azul" meet at one key.
std::string Dobra(const std::string& texto) {
  return rtl::AnsiUpperCase(integracao::TiraAcentos(rtl::Trim(texto)));
}

}  // namespace

// Stock of one row, built from the parts chosen by parameter VEN 20. EnviaMaterials reads that
// parameter into sParamVEN20 before any row is priced. "S" takes all three parts; otherwise each
// of the letters E (stock), X (expedition) and P (pending, subtracted) turns its own part on. A
// value with none of these letters gives zero.
double TWooCommerce::EstoqueMaterial(const data::DataSet& q) const {
  const bool todos = sParamVEN20 == "S";
  const auto conta = [&](char letra) {
    return todos || sParamVEN20.find(letra) != std::string::npos;
  };
  // Example: with VEN 20 "EP", QUANTIDADE 10, QTDE_EXPEDICAO 3 and QTDE_PEND 12, the result is 10
  // + 0 − 12 = −2.
  const double estoque = (conta('E') ? q.FieldByName("QUANTIDADE").AsFloat() : 0) +
                         (conta('X') ? q.FieldByName("QTDE_EXPEDICAO").AsFloat() : 0) -
                         (conta('P') ? q.FieldByName("QTDE_PEND").AsFloat() : 0);
  // Never negative: the −2 above becomes 0, which the callers send as "outofstock".
  return std::max(0.0, estoque);
}

// Fills `lista` with the terms of the colour attribute FCorAtributo, name to id, walking every
// page through PaginaLista. When colours are off it returns true without touching the list, so the
// caller's retries end at once.
bool TWooCommerce::CarregaOpcoesAtributo(Lista& lista) {
  if (!FbExpCoresTamanhos) return true;
  RegistraLog("Inicio da busca das cores da API", "I");
  // Emptied first so a term removed from the store does not linger; after a failure the list may
  // hold only the pages read before it.
  lista.clear();
  bool ok = false;
  try {
    ok = PaginaLista("/products/attributes/" + std::to_string(FCorAtributo) + "/terms", "das cores",
                     [&](const JsonNode& c) {
                       // A term that is not an object throws out of the paging. That ends the
                       // paging with ok still false, so Tentativas tries again.
                       if (!c.IsObject()) throw rtl::Exception("cor não é um objeto JSON");
                       lista[LeCampoJSON(c, "name", true, "", true)] = LeCampoJSON(c, "id", true);
                     });
  } catch (const std::exception& e) {
    RegistraEvento(std::string("Não foi possível buscar as cores na API. Exceção ") + e.what(), "",
                   Plataforma(), "Busca de Cores",
                   std::string("Nao foi possivel buscar as cores na API. Excecao: ") + e.what(),
                   false);
  }
  RegistraLog(ok ? "Fim da busca das cores API" : "Fim da busca das cores na API com problemas",
              "I");
  return ok;
}

// Creates in the store each colour that FSLCores lacks, drawn from active material items priced in
// type 'M' tables, in the exported deposits, and in the exported collections when those are set.
// FSLCores must be loaded first, which EnviaMateriais does.
void TWooCommerce::EnviaCoresMateriais() {
  if (!FbExpCoresTamanhos) return;
  RegistraLog("Inicio do envio de cores novas para API", "I");
  try {
    const integracao::ProdutosExportaveis x = Exportaveis();
    auto q = NovaQuery();
    q->SQL().Add("SELECT DISTINCT MAT_ITEN.COR, CR.DESCRICAO AS DESCOR");
    q->SQL().Add("FROM " + DBLocal("TABPRECO") + " TP ");
    q->SQL().Add("INNER JOIN " + DBLocal("MAT_ITEN") +
                 " MAT_ITEN ON (TP.CODIGO = MAT_ITEN.CODIGO) ");
    q->SQL().Add("LEFT JOIN " + DBLocal("CADCOR") + " CR ON (MAT_ITEN.COR = CR.COR) ");
    // MATERIAL is joined only when collections filter the export, since only that condition reads
    // it.
    if (x.ComColecoes())
      q->SQL().Add("INNER JOIN " + DBLocal("MATERIAL") +
                   " MATERIAL ON (MATERIAL.CODIGO = MAT_ITEN.CODIGO) ");
    q->SQL().Add("WHERE TP.REGIAO IN (" + x.Tabelas() + ")");
    q->SQL().Add("AND MAT_ITEN.ATIVO = 'S'");
    q->SQL().Add("AND MAT_ITEN.DEPOSITO IN (" + x.Depositos() + ")");
    q->SQL().Add("AND TP.TIPO = 'M'");
    if (x.ComColecoes()) q->SQL().Add("AND MATERIAL.GRUPO IN (" + x.Colecoes() + ")");
    // Binds the parameters that the Exportaveis fragments placed in the text, so it must come
    // after the last Add.
    x.Liga(*q);
    q->Open();
    SessaoRest sessao(Rest(false));
    const std::string recurso = "/products/attributes/" + std::to_string(FCorAtributo) + "/terms";
    for (; !q->Eof(); q->Next()) {
      const std::string cor = Campo(*q, "DESCOR");
      // Skipped when already in the store or created earlier in this pass; the key is folded the
      // same way the list was filled.
      if (FSLCores.count(Dobra(cor))) continue;
      const net::Json corpo = {{"name", cor}, {"slug", rtl::AnsiLowerCase(cor)}};
      const Falha falha{.chave = cor,
                        .evento = "Envio de Cores",
                        .log = "Não foi possível fazer o envio da cor " + cor + " para API.",
                        .descricao = "Nao foi possivel fazer o envio da cor para API.",
                        .dump = "EnvioCores_" + cor};
      const Falha excecao{.chave = cor,
                          .evento = "Envio de Cores",
                          .log = "Não foi possível enviar a cor " + cor + " para API.",
                          .descricao = "Nao foi possivel enviar a cor para API."};
      // Found by its name in the store's list at the next pass when its id is not read.
      if (Envia(sessao, net::HttpMethod::Post, Efeito::Criacao, recurso, &corpo, {201}, falha,
                &excecao) != Resultado::Aceito)
        continue;
      const std::string id = rtl::Trim(LeCampoJSON(sessao.JsonRetorno(), "id", true));
      // Not created again this pass even when its id was not read.
      if (id.empty()) FalhaLeitura(sessao, falha, "Resposta sem o id da cor");
      // Stored under the folded key, so a later row with the same colour in another case or with
      // accents is skipped too.
      FSLCores[Dobra(cor)] = id;
    }
  } catch (const std::exception& e) {
    // An exception ends the loop for all remaining colours. It is only reported, and
    // EnviaMateriais still goes on to send the materials.
    RegistraEvento(std::string("Não foi possível enviar as cores para API. Exceção ") + e.what(),
                   "", Plataforma(), "Envio de Cores",
                   std::string("Nao foi possivel enviar as cores para API. Exececao: ") + e.what(),
                   false);
  }
  RegistraLog("Fim do envio de cores novas para API", "I");
}

// Works like the colours, for categories: when categories are exported, subgroup descriptions of
// the exported materials that are missing from FSLCategorias are created under
// /products/categories.
void TWooCommerce::EnviaCategoriasMateriais() {
  if (!FbExpCategorias) return;
  RegistraLog("Inicio do envio de categorias novas para API", "I");
  try {
    const integracao::ProdutosExportaveis x = Exportaveis();
    auto q = NovaQuery();
    q->SQL().Add("SELECT DISTINCT MATERIAL.SUB_GRUPO, SUBGRUPO_MA.DESCRICAO");
    q->SQL().Add("FROM " + DBLocal("TABPRECO") + " TABPRECO ");
    q->SQL().Add("INNER JOIN " + DBLocal("MATERIAL") +
                 " MATERIAL ON (TABPRECO.CODIGO = MATERIAL.CODIGO) ");
    q->SQL().Add("INNER JOIN " + DBLocal("MAT_ITEN") +
                 " MAT_ITEN ON (TABPRECO.CODIGO = MAT_ITEN.CODIGO)  ");
    q->SQL().Add("LEFT JOIN " + DBLocal("SUBGRUPO_MA") +
                 " SUBGRUPO_MA ON (MATERIAL.SUB_GRUPO = SUBGRUPO_MA.CODIGO)");
    q->SQL().Add("WHERE TABPRECO.REGIAO IN (" + x.Tabelas() + ")");
    q->SQL().Add("AND MAT_ITEN.ATIVO = 'S'");
    q->SQL().Add("AND MAT_ITEN.DEPOSITO IN (" + x.Depositos() + ")");
    q->SQL().Add("AND TABPRECO.TIPO = 'M'");
    if (x.ComColecoes()) q->SQL().Add("AND MATERIAL.GRUPO IN (" + x.Colecoes() + ")");
    x.Liga(*q);
    q->Open();
    SessaoRest sessao(Rest(false));
    for (; !q->Eof(); q->Next()) {
      const std::string nome = Campo(*q, "DESCRICAO");
      // The LEFT JOIN yields no description for a subgroup without a SUBGRUPO_MA row; such blank
      // names are never sent.
      if (rtl::Trim(nome).empty() || FSLCategorias.count(Dobra(nome))) continue;
      const net::Json corpo = {{"name", nome}, {"slug", rtl::AnsiLowerCase(nome)}};
      const Falha falha{.chave = nome,
                        .evento = "Envio de Categorias",
                        .log = "Não foi possível enviar a categoria " + nome + " para API.",
                        .descricao = "Nao foi possivel enviar a categoria para API.",
                        .dump = "EnvioCategorias_" + nome};
      if (Envia(sessao, net::HttpMethod::Post, Efeito::Criacao, "/products/categories", &corpo,
                {201}, falha) != Resultado::Aceito)
        continue;
      const std::string id = rtl::Trim(LeCampoJSON(sessao.JsonRetorno(), "id", true));
      if (id.empty()) FalhaLeitura(sessao, falha, "Resposta sem o id da categoria");
      // An empty id is stored too, so the category is not created twice in this pass.
      // EnviaMaterialPrincipal leaves categories with an empty id out of the product.
      FSLCategorias[Dobra(nome)] = id;
    }
  } catch (const std::exception& e) {
    RegistraEvento(
        std::string("Não foi possível enviar as categorias para API. Exceção ") + e.what(), "",
        Plataforma(), "Envio de Categorias",
        std::string("Nao foi possivel enviar as categorias para API. Excecao: ") + e.what(), false);
  }
  RegistraLog("Fim do envio de categorias novas para API", "I");
}

// The export rows (`codigo` empty), or the colours of one code with their stock parts.
void TWooCommerce::MontaSQLMateriais(db::TJovQuery& query, const std::string& colecao,
                                     const std::string& codigo) const {
  // Builds two shapes from one text. With `codigo` empty it gives a row per code and colour with
  // description, price, unit, weight, category, the colour's ID_ECOM and MD5, and ID_ECOMPA. With
  // a code it gives only that code's colours. Both shapes carry the three stock parts read by
  // EstoqueMaterial.
  const integracao::ProdutosExportaveis x = Exportaveis();
  const bool todos = codigo.empty();
  // With a collection, the two order sub-selects count only orders of that collection, bound below
  // as COLECAOPED.
  const std::string colecaoPedido = colecao.empty() ? "" : "AND PEDIDO.COLECAO = :COLECAOPED";
  auto& sql = query.SQL();
  sql.Clear();
  // Skips empty strings, so an empty colecaoPedido adds no line.
  const auto add = [&](const std::string& l) {
    if (!l.empty()) sql.Add(l);
  };
  if (todos) {
    add("SELECT DISTINCT TABPRECO.CODIGO, MATERIAL.DESCRICAO, MAX(TABPRECO.PRECO_00) AS PRECO, "
        "MATERIAL.UNIDADE, ");
    add("MATITEN.COR, CADCOR.DESCRICAO AS DESC_COR, MATITEN.ID_ECOM, MATITEN.MD5, MATERIAL.PESO, "
        "MATERIAL.DESCRICAO2, ");
    add("MATERIAL.SUB_GRUPO, SUBGRUPO_MA.DESCRICAO AS DESC_CATEGORIA, ");
  } else {
    add("SELECT DISTINCT TABPRECO.CODIGO, MATITEN.COR, CADCOR.DESCRICAO AS DESC_COR, ");
  }
  // QUANTIDADE: the item's quantity for this code and colour, summed over the exported deposits.
  add("COALESCE((SELECT SUM(COALESCE(MAT_ITEN.QTDE,0))");
  add("FROM " + DBLocal("MAT_ITEN") + " MAT_ITEN ");
  add("WHERE MAT_ITEN.CODIGO = TABPRECO.CODIGO");
  add("AND MAT_ITEN.COR = MATITEN.COR");
  add("AND MAT_ITEN.DEPOSITO IN (" + x.Depositos() + ")),0) AS QUANTIDADE, ");
  // QTDE_EXPEDICAO: positive PEDIDO3 quantities for this code and colour.
  add("COALESCE((SELECT SUM(PEDIDO3.QTDE) AS QTDE");
  add("FROM " + DBLocal("PEDIDO3") + " PEDIDO3 ");
  add("INNER JOIN " + DBLocal("PEDIDO") + " PEDIDO ON (PEDIDO.NUMERO = PEDIDO3.NUMERO)");
  add("INNER JOIN " + DBLocal("ENTIDADE") + " E ON (PEDIDO.CODCLI = E.CODCLI)");
  add("WHERE PEDIDO3.CODIGO = TABPRECO.CODIGO");
  add("AND PEDIDO3.COR = MATITEN.COR");
  add("AND PEDIDO3.QTDE > 0");
  add(colecaoPedido);
  add(" ),0) AS QTDE_EXPEDICAO, ");
  // QTDE_PEND: positive PED_ITEN quantities for this code and colour. Its closing line comes below
  // because what follows it differs by shape.
  add("COALESCE((SELECT SUM(COALESCE(PED_ITEN.QTDE,0))");
  add("FROM " + DBLocal("PEDIDO") + " PEDIDO ");
  add("INNER JOIN " + DBLocal("PED_ITEN") + " PED_ITEN ON (PEDIDO.NUMERO = PED_ITEN.NUMERO)");
  add("WHERE PED_ITEN.CODIGO = TABPRECO.CODIGO ");
  add("AND PED_ITEN.COR = MATITEN.COR ");
  add("AND PED_ITEN.QTDE > 0");
  add(colecaoPedido);
  if (todos) {
    add("),0) AS QTDE_PEND, ");
    // ID_ECOMPA: the greatest ID_ECOM among the code's active items in the exported deposits, of
    // any colour. EnviaMaterialPrincipal uses it to reach the parent through one stored variation.
    add("(SELECT MAX(IDMATITEN.ID_ECOM) ");
    add("FROM " + DBLocal("MAT_ITEN") + " IDMATITEN ");
    add("WHERE IDMATITEN.CODIGO = TABPRECO.CODIGO ");
    add("AND TABPRECO.REGIAO IN (" + x.Tabelas() + ")");
    add("AND IDMATITEN.DEPOSITO IN (" + x.Depositos() + ")");
    add("AND IDMATITEN.ATIVO = 'S'");
    add("AND TABPRECO.TIPO = 'M') AS ID_ECOMPA ");
  } else {
    // In the one-code shape this is the last column, so it has no trailing comma.
    add("),0) AS QTDE_PEND ");
  }
  add("FROM " + DBLocal("TABPRECO") + " TABPRECO ");
  add("INNER JOIN " + DBLocal("MATERIAL") + " MATERIAL ON (TABPRECO.CODIGO = MATERIAL.CODIGO) ");
  add("INNER JOIN " + DBLocal("MAT_ITEN") + " MATITEN ON (TABPRECO.CODIGO = MATITEN.CODIGO) ");
  add("LEFT JOIN " + DBLocal("CADCOR") + " CADCOR ON (MATITEN.COR = CADCOR.COR) ");
  // The category description is only needed by the export rows.
  if (todos)
    add("LEFT JOIN " + DBLocal("SUBGRUPO_MA") +
        " SUBGRUPO_MA ON (MATERIAL.SUB_GRUPO = SUBGRUPO_MA.CODIGO) ");
  add("WHERE TABPRECO.REGIAO IN (" + x.Tabelas() + ")");
  add("AND MATITEN.DEPOSITO IN (" + x.Depositos() + ")");
  add("AND MATITEN.ATIVO = 'S'");
  add("AND MATERIAL.ATIVO = 'S'");
  add("AND TABPRECO.TIPO = 'M'");
  // The collection filter applies only to the export rows; the one-code query is not limited by
  // collection.
  if (todos && x.ComColecoes()) add("AND MATERIAL.GRUPO IN (" + x.Colecoes() + ")");
  if (todos) {
    add("GROUP BY TABPRECO.CODIGO, MATERIAL.DESCRICAO, TABPRECO.PRECO_00, MATERIAL.UNIDADE, "
        "MATITEN.COR, ");
    add("CADCOR.DESCRICAO, MATITEN.ID_ECOM, MATITEN.MD5, MATERIAL.PESO, TABPRECO.TIPO, "
        "TABPRECO.REGIAO, ");
    add("MATERIAL.DESCRICAO2, MATERIAL.SUB_GRUPO, SUBGRUPO_MA.DESCRICAO ");
  } else {
    // The code filter must come before GROUP BY, because WHERE conditions precede grouping.
    add("AND TABPRECO.CODIGO = :CODIGO");
    add("GROUP BY TABPRECO.CODIGO, MATITEN.COR, CADCOR.DESCRICAO ");
  }
  // Rows come sorted by code, then colour. EnviaMateriais sends a parent when the code changes,
  // and EnviaMaterialPrincipal drops repeated colours by comparing each row with the previous one;
  // both rely on this order.
  add("ORDER BY TABPRECO.CODIGO, MATITEN.COR ");
  x.Liga(query);
  // Each parameter is bound only when its placeholder was written into the text.
  if (!colecao.empty()) query.ParamByName("COLECAOPED").SetAsString(colecao);
  if (!todos) query.ParamByName("CODIGO").SetAsString(codigo);
}

// The order matters here. Colour terms and categories are loaded first, each retried through
// Tentativas, and the missing ones are created next. All of this happens before the rows, so
// parents can name their category ids and colour options. The method returns false early when
// either lookup gives up.
bool TWooCommerce::EnviaMateriais() {
  if (!Tentativas([this] { return CarregaOpcoesAtributo(FSLCores); },
                  "Tentando uma reconexão, para a busca do atributo cor na API", "", ""))
    return false;
  if (!Tentativas(
          [this] {
            return BuscaCategorias(FSLCategorias,
                                   "Nao foi possivel buscar as categorias na API. Exececao: ");
          },
          "Tentando uma reconexão, para a busca das categorias na API", "", ""))
    return false;
  EnviaCoresMateriais();
  EnviaCategoriasMateriais();
  bool resposta = true;
  RegistraLog("Inicia o envio de materiais para API", "I");
  try {
    // Read before the first row, since EstoqueMaterial uses this member for every row.
    sParamVEN20 = BuscaParametro("VEN", 20);
    const std::string colecao = ValorPadraoPedido("COLECAO", false);
    auto q = NovaQuery();
    try {
      // Only a failure here, or an exception outside the rows, gives false. Failures of single
      // materials are reported and the loop goes on.
      MontaSQLMateriais(*q, colecao, "");
      q->Open();
    } catch (const std::exception& e) {
      RegistraLog(
          std::string("Não foi possível fazer abertura da exportação dos materiais. Exceção ") +
              e.what(),
          "E");
      RegistraLog("Fim do envio dos materiais para API", "I");
      return false;
    }
    plataformas::RegrasExportacao regras;
    // ID_ECOM and MD5 are written back by CarimbaMaterial, so they are left out of the hash;
    // writing them back then does not change it.
    regras.foraDoMD5 = {"ID_ECOM", "MD5"};
    regras.campoId = "ID_ECOM";
    ExportaProdutos exporta(*this, regras);
    SessaoRest sessao(Rest(false));
    // codigoAtual and idPai carry over between rows of one code, so the parent is sent once per
    // code and each of its rows reuses its id.
    std::string codigoAtual, idPai;
    for (; !q->Eof(); q->Next()) {
      const std::string codigo = Campo(*q, "CODIGO");
      try {
        const std::string md5 = exporta.MD5(*q);
        // An unchanged row is skipped before the parent check. A code's parent is therefore sent
        // at its first changed colour, and not at all when no colour changed.
        if (exporta.Inalterada(*q, md5)) continue;
        // codigoAtual moves on only after EnviaMaterialPrincipal returns; if that call throws, the
        // next row of the same code tries the parent again.
        if (codigo != codigoAtual) {
          EnviaMaterialPrincipal(sessao, *q, idPai);
          codigoAtual = codigo;
        }
        // With no parent id, whether not found or not created, the code's colours are not sent in
        // this pass.
        if (!rtl::Trim(idPai).empty()) EnviaVariacaoMaterial(sessao, *q, idPai, md5);
      } catch (const std::exception& e) {
        RegistraEvento(
            "Não foi possível integrar o material " + codigo + " na API. Exceção " + e.what(),
            codigo, Plataforma(), kMaterial,
            std::string("Nao foi possivel integrar o material na API. Excecao: ") + e.what(),
            false);
      }
    }
  } catch (const std::exception& e) {
    RegistraEvento(
        std::string("Não foi possível integrar os materiais para API. Exceção ") + e.what(), "",
        Plataforma(), kMaterial,
        std::string("Nao foi possivel integrar os materiais na API. Excecao: ") + e.what(), false);
    resposta = false;
  }
  RegistraLog("Fim do envio dos materiais para API", "I");
  return resposta;
}

// Finds or creates the variable product of one material code and leaves its id in idPai, empty
// when there is none. It first follows the stored variation id ID_ECOMPA to its parent_id, then
// searches with the code as sku.
void TWooCommerce::EnviaMaterialPrincipal(SessaoRest& sessao, const data::DataSet& linha,
                                          std::string& idPai) {
  const std::string codigo = Campo(linha, "CODIGO");
  // Cleared so the previous code's id is never reused.
  idPai.clear();
  const std::string conhecida = rtl::Trim(Campo(linha, "ID_ECOMPA"));
  if (!conhecida.empty())
    idPai = rtl::Trim(ExecutaRequisicaoVariacao("/products/" + conhecida, "parent_id"));
  if (idPai.empty()) {
    // A product created at an earlier pass is taken over by its sku.
    if (const auto achados =
            ExecutaRequisicao(sessao, Recurso("/products").Consulta("sku", codigo)))
      if (achados->Count() > 0) idPai = LeCampoJSON((*achados)[0], "id", true);
  }
  // Options and stock come from a separate query of this code alone, so they cover every colour
  // even when only some rows changed.
  std::vector<std::string> cores;
  double estoque = 0;
  {
    auto cq = NovaQuery();
    try {
      MontaSQLMateriais(*cq, ValorPadraoPedido("COLECAO", false), codigo);
      cq->Open();
    } catch (const std::exception& e) {
      RegistraLog(std::string("Não foi possível carregar a estrutura do SQL das cores ") + e.what(),
                  "E");
      // Returns with idPai as found: the parent itself is not sent, but variations of an existing
      // parent still go.
      return;
    }
    std::string anterior;
    for (; !cq->Eof(); cq->Next()) {
      // Consecutive rows of one colour add its description once, which relies on the query's order
      // by colour. Colours "01", "01", "02" give two options.
      if (cores.empty() || Campo(*cq, "COR") != anterior) cores.push_back(Campo(*cq, "DESC_COR"));
      anterior = Campo(*cq, "COR");
      // Stock is summed over all rows: colours holding 5 and 0 give 5, sent as "instock".
      estoque += EstoqueMaterial(*cq);
    }
  }
  // No id found means a POST that creates the product; otherwise a PUT to /products/{idPai}.
  const bool novo = idPai.empty();
  net::Json p = net::Json::object();
  p["manage_stock"] = "true";
  p["stock_status"] = estoque <= 0 ? "outofstock" : "instock";
  p["stock_quantity"] = NumeroJson(estoque);
  p["weight"] = TextoNumero(linha.FieldByName("PESO").AsFloat());
  p["sku"] = codigo;
  p["type"] = "variable";
  const std::string categoria = Campo(linha, "DESC_CATEGORIA");
  const auto cat = FSLCategorias.find(Dobra(categoria));
  // The category goes only when categories are exported and its folded description maps to a
  // non-empty id in FSLCategorias.
  if (FbExpCategorias && cat != FSLCategorias.end() && !rtl::Trim(cat->second).empty())
    p["categories"] = net::Json::array({{{"id", NumeroJson(cat->second)},
                                         {"name", categoria},
                                         {"slug", rtl::AnsiLowerCase(categoria)}}});
  // The colour attribute is marked for variations, with every colour description found as its
  // options.
  p["attributes"] = net::Json::array({{{"id", std::to_string(FCorAtributo)},
                                       {"visible", "true"},
                                       {"variation", "true"},
                                       {"position", 0},
                                       {"options", cores}}});
  // A new product is created as pending. On an existing one, name and descriptions are overwritten
  // only when their flags are on.
  if (novo) p["status"] = "pending";
  if (novo || FbExpDescProdutos) p["name"] = Campo(linha, "DESCRICAO");
  if (novo || FbExpOBSProduto) {
    p["description"] = Campo(linha, "DESCRICAO");
    p["short_description"] = Campo(linha, "DESCRICAO2");
  }
  const Falha falha{
      .chave = codigo,
      .evento = kMaterial,
      .log = "Não foi possível integrar o material principal SKU " + codigo + " na API.",
      .descricao = "Nao foi possivel integrar o material na API."};
  const Falha excecao{
      .chave = codigo,
      .evento = kMaterial,
      .log = "Não foi possível integrar o material principal SKU " + codigo + " na API.",
      .descricao = "Nao foi possivel integrar o material principal na API."};
  // A new one is found by its sku at the next pass when its id is not read here.
  if (Envia(sessao, novo ? net::HttpMethod::Post : net::HttpMethod::Put,
            novo ? Efeito::Criacao : Efeito::Atualizacao, novo ? "/products" : "/products/" + idPai,
            &p, {200, 201}, falha, &excecao) != Resultado::Aceito)
    return;
  // A failed send has already returned with idPai unchanged. For a new product that id is empty,
  // so its variations are skipped; for an existing one it is the found id, so they are still sent.
  // Only a new product needs its id read back.
  if (novo) {
    idPai = rtl::Trim(LeCampoJSON(sessao.JsonRetorno(), "id", true));
    if (idPai.empty()) {
      FalhaLeitura(sessao, falha, "Resposta sem o id do material");
      return;
    }
  }
  Sucesso("Material principal integrado SKU " + codigo + " na API", codigo, kMaterial,
          "Material principal integrado na API.");
}

// Looks among the first 100 variations of idPai for one whose sku equals `sku` in upper case, and
// puts its id in `id`. It returns false on a failed request or no match, leaving `id` untouched;
// variations past the first hundred are never seen.
bool TWooCommerce::BuscaVariacao(SessaoRest& sessao, const std::string& idPai,
                                 const std::string& sku, std::string& id) {
  const Falha falha{.chave = sku,
                    .evento = "Existe Variacao",
                    .log = "Não foi possível buscar a variação " + sku + " na API.",
                    .descricao = "Nao foi possivel buscar a variacao na API."};
  if (!Requisita(sessao, net::HttpMethod::Get,
                 Recurso("/products/" + idPai + "/variations").Consulta("per_page", "100"), nullptr,
                 {200}, falha))
    return false;
  const JsonNode lista = sessao.JsonRetorno();
  // A reply that is not an array yields no match.
  for (std::size_t i = 0; lista.IsArray() && i < lista.Count(); ++i)
    if (LeCampoJSON(lista[i], "sku", true) == rtl::AnsiUpperCase(sku)) {
      id = LeCampoJSON(lista[i], "id", true);
      return true;
    }
  return false;
}

// Creates or updates the colour variation of one row under idPai, then writes the id and hash back
// to the row.
void TWooCommerce::EnviaVariacaoMaterial(SessaoRest& sessao, const data::DataSet& linha,
                                         const std::string& idPai, const std::string& md5) {
  const std::string codigo = Campo(linha, "CODIGO"), cor = Campo(linha, "COR");
  // The variation sku joins code and colour with no separator: code "M10" and colour "02" give
  // "M1002".
  const std::string sku = codigo + cor;
  const double estoque = EstoqueMaterial(linha);
  net::Json v = net::Json::object();
  v["sku"] = sku;
  v["manage_stock"] = "true";
  v["stock_quantity"] = NumeroJson(estoque);
  v["stock_status"] = estoque <= 0 ? "outofstock" : "instock";
  v["regular_price"] = TextoNumero(linha.FieldByName("PRECO").AsFloat());
  v["attributes"] = net::Json::array({{{"id", std::to_string(FCorAtributo)},
                                       {"name", "Cor"},
                                       {"option", Campo(linha, "DESC_COR")}}});
  // This text is only appended to the success logs.
  const std::string dados = " - " + std::string(" Preço R$") + Campo(linha, "PRECO") + " - " +
                            " Estoque " + rtl::FloatToStr(estoque) + " - " + " Peso " +
                            Campo(linha, "PESO");
  // Without a stored id, the variation is first looked up by sku. When it exists, its id and the
  // row's hash are stamped at once, and it is then updated below like a known one.
  std::string id = rtl::Trim(Campo(linha, "ID_ECOM"));
  if (id.empty() && BuscaVariacao(sessao, idPai, sku, id)) CarimbaMaterial(codigo, cor, id, md5);
  // Still no id, so the variation is created.
  if (id.empty()) {
    const Falha falha{.chave = sku,
                      .evento = kMaterial,
                      .log = "Não foi possível incluir o material " + sku + " na API.",
                      .descricao = "Nao foi possivel incluir o material na API.",
                      .dump = "EnvioMaterial_" + sku};
    // Found by its sku at the next pass when its id is not read here.
    if (!Requisita(sessao, net::HttpMethod::Post, Efeito::Criacao,
                   "/products/" + idPai + "/variations", &v, {201}, falha))
      return;
    id = rtl::Trim(LeCampoJSON(sessao.JsonRetorno(), "id", true));
    if (id.empty()) {
      FalhaLeitura(sessao, falha, "Resposta sem o id da variação");
      return;
    }
    Sucesso("Material Inserido SKU " + sku + " ID " + id + dados, sku, kMaterial,
            "Material Inserido na API.");
    // Stamps the new id with the hash, so the next pass updates this variation instead of creating
    // another.
    CarimbaMaterial(codigo, cor, id, md5);
    return;
  }
  const Falha falha{.chave = sku,
                    .evento = "Atualiza Material",
                    .log = "Não foi possível atualizar o material " + sku + " na API.",
                    .descricao = "Nao foi possivel atualizar o material na API."};
  // A failed update returns without stamping the hash.
  if (!Requisita(sessao, net::HttpMethod::Put, Efeito::Atualizacao,
                 "/products/" + idPai + "/variations/" + id, &v, {200}, falha))
    return;
  Sucesso("Material Alterado SKU " + sku + " ID " + id + dados, sku, "Atualiza Material",
          "Material alterado na API.");
  // An empty id keeps the stored ID_ECOM; only the hash is written.
  CarimbaMaterial(codigo, cor, "", md5);
}

// Writes the variation id, when given, and the hash back to the MAT_ITEN rows of this code and
// colour, limited to the exported items by CondicaoItem. CommitRetaining commits each stamp on its
// own.
void TWooCommerce::CarimbaMaterial(const std::string& codigo, const std::string& cor,
                                   const std::string& id, const std::string& md5) {
  // The "(code-colour)" label is used only in the logs.
  const std::string nome = "(" + codigo + "-" + cor + ")";
  try {
    const integracao::ProdutosExportaveis x = Exportaveis();
    auto q = NovaQuery();
    q->SQL().Add("UPDATE " + DBLocal("MAT_ITEN") + " SET ");
    // The comma belongs to this optional line, so without an id the SET holds only MD5.
    if (!rtl::Trim(id).empty()) q->SQL().Add("ID_ECOM = :ID_ECOM,");
    q->SQL().Add("MD5 = :MD5");
    q->SQL().Add("WHERE CODIGO = :CODIGO");
    q->SQL().Add("AND COR = :COR");
    q->SQL().Add("AND " + x.CondicaoItem(""));
    x.Liga(*q);
    if (!rtl::Trim(id).empty()) q->ParamByName("ID_ECOM").SetAsString(id);
    q->ParamByName("MD5").SetAsString(md5);
    q->ParamByName("CODIGO").SetAsString(codigo);
    q->ParamByName("COR").SetAsString(cor);
    try {
      q->ExecSQL();
      FTransaction->CommitRetaining();
    } catch (const std::exception& e) {
      // Errors are only logged, and the row is left with its previous id and hash.
      RegistraLog("Erro na Gravação do ID / MD5 do MAT_ITEN " + nome + ": " + e.what(), "E");
      return;
    }
    RegistraLog("Gravado o ID / MD5 do MAT_ITEN " + nome, "I");
  } catch (const std::exception& e) {
    RegistraLog(std::string("Erro no Processo do ID / MD5 do MAT_ITEN ") + e.what(), "E");
  }
}
