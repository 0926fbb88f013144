// The catalogue export of the Qel store: colour and size options, one simple product per
// code, colour and size with its stock over every company, one configurable product per
// code and colour, and the sibling colours of each code.
#include <algorithm>
#include <exception>

#include "integracao/ConsultaSQL.h"
#include "integracao/LogServico.h"
#include "jovlib/db/JovQuery.h"
#include "plataformas/kit/ColecaoPadrao.h"
#include "plataformas/kit/ExportaProdutos.h"
#include "plataformas/kit/ValorJson.h"
#include "plataformas/magento2/TMagentoQel.h"
#include "rtl/DateTime.h"
#include "rtl/Strings.h"

using plataformas::GrupoMagento;
using plataformas::NumeroJson;
using plataformas::OpcaoNova;
using plataformas::SessaoRest;

namespace {

// Column of PA_ITEN that holds each row's store id; RegrasQel names it as the id field and keeps
// it out of the row hash, and every kit call in this file gets it as the column to write.
const char* const kColunaId = "ID_ECOM";

// Every column in this file is read here as text, so values such as PRECO and PESO reach the
// payloads and the detail line in the database's own text form.
std::string Campo(const data::DataSet& q, const char* nome) {
  return q.FieldByName(nome).AsString();
}

// The id and MD5 columns are left out of the hash, so writing a new id or hash onto a row does not
// itself change the hash that the next pass compares.
plataformas::RegrasExportacao RegrasQel() {
  plataformas::RegrasExportacao r;
  r.foraDoMD5 = {kColunaId, "MD5"};
  r.campoId = kColunaId;
  return r;
}

// The configurable product of a code and colour from the first row of its group.
net::Json Configuravel(const data::DataSet& q, const std::string& sku) {
  using plataformas::ConectorMagento2;
  // The title is used twice: as meta_title, and as the start of url_key joined to the colour
  // description, e.g. "Camiseta Basica" and "Branco" give "Camiseta Basica-Branco".
  const std::string titulo = Campo(q, "TITULO");
  const net::Json atributos =
      net::Json::array({ConectorMagento2::Atributo("description", Campo(q, "DESC_DETALHADA")),
                        ConectorMagento2::Atributo("meta_keyword", Campo(q, "PALAVRA_CHAVE")),
                        ConectorMagento2::Atributo("meta_title", titulo),
                        ConectorMagento2::Atributo("meta_description", Campo(q, "META_DESCRICAO")),
                        ConectorMagento2::Atributo("genero_anymarket", Campo(q, "GENERO_MARKET")),
                        ConectorMagento2::Atributo("genero", Campo(q, "GENERO_MEDIDA")),
                        ConectorMagento2::Atributo("marca", Campo(q, "MARCA")),
                        ConectorMagento2::Atributo("url_key", titulo + "-" + Campo(q, "DESCOR")),
                        ConectorMagento2::Atributo("volume_length", Campo(q, "COMPRI")),
                        ConectorMagento2::Atributo("volume_height", Campo(q, "ESPESSURA")),
                        ConectorMagento2::Atributo("volume_width", Campo(q, "LARGURA"))});
  // Attribute set, visibility and status are the same fixed numbers for every configurable
  // product; only sku, weight and the custom attributes come from the row.
  return {{"sku", sku},
          {"attribute_set_id", 4},
          {"type_id", "configurable"},
          {"visibility", 4},
          {"status", 1},
          {"weight", NumeroJson(q.FieldByName("PESO").AsFloat())},
          {"custom_attributes", atributos}};
}

}  // namespace

// Pass state that EnviaProdutos shares with NovoGrupo, EnviaLinha and FechaGrupo: grupo,
// configuravel and nome describe the current code-and-colour group, while codigo and
// produtoEnviado follow the current code so its sibling colours can be sent once its rows end.
struct TMagentoQel::Exportacao {
  explicit Exportacao(TMagentoQel& conector) : exporta(conector, RegrasQel()) {}
  plataformas::ExportaProdutos exporta;
  GrupoMagento grupo;
  net::Json configuravel;
  std::string nome;
  std::string codigo;  // the product code being read
  // Set only when EnviaFilho accepts a simple product of the current code; a code with none sent
  // gets no references.
  bool produtoEnviado = false;
};

// Colour options come from the colour of each priced stock item, with the description as label and
// PANTONE as value; the test expects a post only for the colour the store lacks.
bool TMagentoQel::EnviaCores() {
  return EnviaCoresERP(
      {.sql = {"SELECT DISTINCT CADCOR.DESCRICAO, CADCOR.PANTONE ",
               "FROM " + DBLocal("TABPRECO") + " TP ",
               "INNER JOIN " + DBLocal("PA_ITEN") + " PA ON (TP.CODIGO = PA.CODIGO)",
               "LEFT JOIN " + DBLocal("CADCOR") + " CADCOR ON (PA.COR = CADCOR.COR)"},
       .opcao =
           [](const data::DataSet& q) {
             return OpcaoNova{Campo(q, "DESCRICAO"), Campo(q, "PANTONE")};
           },
       .erro = "Não foi possível fazer abertura da exportação das cores "});
}

// Trims each EMP_PAT and drops blank ones; when none are left it throws, and EnviaProdutos turns
// that into a logged error and an early end.
std::vector<std::string> TMagentoQel::SufixosEmpresas() {
  auto query = NovaQuery();
  integracao::DefineSQL(*query, {"SELECT EMP_PAT AS EMPRESA FROM EMPRESA"});
  std::vector<std::string> sufixos;
  for (query->Open(); !query->Eof(); query->Next()) {
    const std::string sufixo = rtl::Trim(Campo(*query, "EMPRESA"));
    if (!sufixo.empty()) sufixos.push_back(sufixo);
  }
  if (sufixos.empty()) throw db::DatabaseError("A tabela EMPRESA não tem empresas");
  return sufixos;
}

std::string TMagentoQel::TabelaEmpresa(const std::string& tabela, const std::string& sufixo) const {
  // The company in use keeps its own names (ARQLOCAL); the others are checked names.
  if (sufixo == DBLocal("")) return DBLocal(tabela);
  // Other companies use the table name plus their suffix, e.g. PED_ITEN and "_002" give
  // PED_ITEN_002; a suffix such as "_0 X" fails the name check and throws, so the products query
  // cannot open.
  return integracao::ChecaIdentificador(tabela + sufixo);
}

void TMagentoQel::MontaSQLProdutos(db::TJovQuery& query,
                                   const std::vector<std::string>& sufixos) const {
  const integracao::ProdutosExportaveis exportaveis = Exportaveis();
  const std::string colecao = plataformas::ColecaoPadrao(FDadosPadraoPed);
  // A blank default collection drops the collection clause from both order sums and skips the
  // parameter binding at the end.
  const bool porColecao = !rtl::Trim(colecao).empty();
  // The detailed description is cut to its first 4000 characters; the same expression appears in
  // the SELECT, the GROUP BY and the non-blank condition.
  const std::string detalhada =
      "CAST(SUBSTRING(PROD_ECOM.DESC_DETALHADA FROM 1 FOR 4000) AS VARCHAR(4000))";
  // The sum over every company of one quantity of the row's code, colour and size.
  const auto porEmpresas = [&](const std::string& tabela, const std::string& apelido,
                               const std::string& nome) {
    std::string soma;
    for (std::size_t i = 0; i < sufixos.size(); ++i) {
      const std::string pedido = TabelaEmpresa("PEDIDO", sufixos[i]);
      const std::string itens = TabelaEmpresa(tabela, sufixos[i]);
      // One COALESCE term per suffix, joined by " + ", e.g. two companies give two terms, the
      // second reading the item table and PEDIDO with the second suffix; only positive QTDE
      // counts, and each term gets its own parameter, such as :COLECAO_PEND1.
      soma +=
          std::string(i ? " + " : "") + "COALESCE((SELECT SUM(" + apelido + ".QTDE) FROM " + itens +
          " " + apelido + " INNER JOIN " + pedido + " PEDIDO ON (PEDIDO.NUMERO = " + apelido +
          ".NUMERO) WHERE " + apelido + ".CODIGO = TABPRECO.CODIGO AND " + apelido +
          ".COR = PAITEN.COR AND " + apelido + ".TAM = PAITEN.TAM AND " + apelido + ".QTDE > 0" +
          (porColecao ? " AND PEDIDO.COLECAO = :COLECAO_" + nome + std::to_string(i) : "") + "),0)";
    }
    return soma;
  };
  auto& s = query.SQL();
  s.Clear();
  s.Add("SELECT DISTINCT TABPRECO.CODIGO, MAX(TABPRECO.PRECO_00) AS PRECO, PRODUTO.DESCRICAO, ");
  s.Add("PRODUTO.COMP1, PRODUTO.PESO, PRODUTO.UNIDADE, PAITEN.COR, PAITEN.TAM, PAITEN.ID_ECOM, ");
  s.Add("PAITEN.MD5, CADCOR.DESCRICAO AS DESCOR, ETQPROD.DESCRICAO AS CATEGORIA, PAITEN.BARRA, ");
  s.Add("PRODUTO.LARGURA, PRODUTO.ESPESSURA, PRODUTO.COMPRI, ");
  // Stock on hand: the sum of PA_ITEN.QUANTIDADE for the row's code, colour and size over the
  // deposits that Exportaveis lists, 0 when nothing matches.
  s.Add("COALESCE((SELECT SUM(COALESCE(PA_ITEN.QUANTIDADE,0)) FROM " + DBLocal("PA_ITEN") +
        " PA_ITEN WHERE PA_ITEN.CODIGO = TABPRECO.CODIGO AND PA_ITEN.COR = PAITEN.COR "
        "AND PA_ITEN.TAM = PAITEN.TAM AND PA_ITEN.DEPOSITO IN (" +
        exportaveis.Depositos() + ")),0) AS QUANTIDADE, ");
  s.Add(
      "PROD_ECOM.DETALHE, PROD_ECOM.GENERO_MEDIDA, PROD_ECOM.GENERO_MARKET, PROD_ECOM.MARCA, "
      "PROD_ECOM.INTEGRA_MARKET, ");
  s.Add(
      "PROD_ECOM.DESCRICAO AS META_DESCRICAO, PROD_ECOM.PALAVRA_CHAVE, PROD_ECOM.TITULO, "
      "PROD_ECOM.MODELAGEM, ");
  s.Add(detalhada + " AS DESC_DETALHADA, PRODUTO.ORIGEM, 0 AS PRECO_TOTAL, FAIXA_ITEN.POSICAO, ");
  s.Add("TABPRECO.PRECO_PROMO, TABPRECO.DT_PROMO, ");
  // QTDE_PEND and QTDE_EXPEDICAO feed the stock computed in EnviaLinha as QUANTIDADE +
  // QTDE_EXPEDICAO - QTDE_PEND.
  s.Add(porEmpresas("PED_ITEN", "PED_ITEN", "PEND") + " AS QTDE_PEND, ");
  s.Add(porEmpresas("PEDIDO3", "PEDIDO3", "EXP") + " AS QTDE_EXPEDICAO ");
  s.Add("FROM " + DBLocal("TABPRECO") + " TABPRECO ");
  s.Add("INNER JOIN " + DBLocal("PRODUTO") + " PRODUTO ON (TABPRECO.CODIGO = PRODUTO.CODIGO) ");
  s.Add("INNER JOIN " + DBLocal("PA_ITEN") + " PAITEN ON (TABPRECO.CODIGO = PAITEN.CODIGO) ");
  s.Add("LEFT JOIN " + DBLocal("CADCOR") + " CADCOR ON (PAITEN.COR = CADCOR.COR) ");
  s.Add("LEFT JOIN " + DBLocal("ETQ_PROD") + " ETQPROD ON (PRODUTO.ETIQUETA = ETQPROD.CODIGO) ");
  s.Add("LEFT JOIN " + DBLocal("PRODUTO_ECOM") +
        " PROD_ECOM ON (TABPRECO.CODIGO = PROD_ECOM.CODIGO)");
  s.Add("LEFT JOIN " + DBLocal("FAIXA_ITEN") +
        " FAIXA_ITEN ON (PRODUTO.FAIXA = FAIXA_ITEN.FAIXA AND PAITEN.TAM = FAIXA_ITEN.TAMANHO)");
  exportaveis.Condicao(s, {"TABPRECO", "PAITEN", "PRODUTO"}, true);
  // A NULL also fails "<> ''", so rows without a PRODUTO_ECOM match, or with an empty detailed
  // description or any empty field of the five below, are left out.
  s.Add("AND " + detalhada + " <> ''");
  for (const char* c : {"PROD_ECOM.GENERO_MEDIDA", "PROD_ECOM.TITULO", "PROD_ECOM.PALAVRA_CHAVE",
                        "PROD_ECOM.GENERO_MARKET", "PROD_ECOM.MARCA"})
    s.Add(std::string("AND ") + c + " <> ''");
  // Every selected column except the MAX price and the correlated sums is grouped, so each row is
  // one code, colour and size.
  s.Add(
      "GROUP BY TABPRECO.CODIGO, PRODUTO.DESCRICAO, PRODUTO.COMP1, PRODUTO.PESO, "
      "PRODUTO.UNIDADE, PAITEN.COR, PAITEN.TAM, PAITEN.ID_ECOM, PAITEN.MD5, CADCOR.DESCRICAO, "
      "ETQPROD.DESCRICAO, PAITEN.BARRA, PRODUTO.LARGURA, PRODUTO.ESPESSURA, PRODUTO.COMPRI, ");
  s.Add(
      "PROD_ECOM.DETALHE, PROD_ECOM.GENERO_MEDIDA, PROD_ECOM.GENERO_MARKET, PROD_ECOM.MARCA, "
      "PROD_ECOM.INTEGRA_MARKET, PROD_ECOM.DESCRICAO, PROD_ECOM.PALAVRA_CHAVE, "
      "PROD_ECOM.TITULO, PROD_ECOM.MODELAGEM, ");
  s.Add(detalhada +
        ", PRODUTO.ORIGEM, FAIXA_ITEN.POSICAO, TABPRECO.PRECO_PROMO, "
        "TABPRECO.DT_PROMO ");
  // EnviaProdutos relies on this order: each code, and each colour within it, must arrive as one
  // unbroken run of rows, because a change of key closes the previous group.
  s.Add("ORDER BY TABPRECO.CODIGO, PAITEN.COR, FAIXA_ITEN.POSICAO");
  exportaveis.Liga(query);
  // Binds each parameter that porEmpresas named, one per suffix for each of the two sums, all set
  // to the same collection.
  if (porColecao)
    for (std::size_t i = 0; i < sufixos.size(); ++i)
      for (const char* nome : {"PEND", "EXP"})
        query.ParamByName(std::string("COLECAO_") + nome + std::to_string(i)).SetAsString(colecao);
}

bool TMagentoQel::EnviaProdutos() {
  RegistraLog("Inicia o envio de produtos para API", "I");
  SessaoRest sessao(Rest());
  std::vector<std::string> sufixos;
  try {
    sufixos = SufixosEmpresas();
  } catch (const std::exception& e) {
    // Without the quantities of every company no stock can be sent as known.
    RegistraLog(std::string("Nao foi possivel executar o SQL para a consulta das Quantidades Pend. "
                            "Pedido e Expedicao. Excecao: ") +
                    e.what(),
                "E");
    RegistraLog("Fim do envio dos produtos para API", "I");
    // A missing company list still returns true, while a products query that fails to open returns
    // false; the test checks both outcomes.
    return true;
  }
  auto query = NovaQuery();
  if (!AbreProdutos(*query, [&] { MontaSQLProdutos(*query, sufixos); })) return false;
  Exportacao e(*this);
  // A change of code-and-colour closes the previous configurable group before a change of code
  // sends references, so the configurable products that EnviaReferencias PUTs onto are sent first;
  // on the first row the group has no sku yet and FechaGrupo does nothing.
  for (query->First(); !query->Eof(); query->Next()) {
    const std::string codigo = Campo(*query, "CODIGO");
    if (codigo + "-" + Campo(*query, "COR") != e.grupo.sku) {
      FechaGrupo(sessao, e);
      NovoGrupo(*query, e);
    }
    if (codigo != e.codigo) {
      if (e.produtoEnviado) EnviaReferencias(sessao, e.codigo);
      e.codigo = codigo;
      e.produtoEnviado = false;
    }
    EnviaLinha(sessao, *query, e);
  }
  // After the last row, the final group and the final code are closed in the same order as inside
  // the loop.
  FechaGrupo(sessao, e);
  if (e.produtoEnviado) EnviaReferencias(sessao, e.codigo);
  RegistraLog("Fim do envio dos produtos para API", "I");
  return true;
}

// The configurable payload and name come from the first row of the group; later rows of the same
// code and colour do not change them.
void TMagentoQel::NovoGrupo(const db::TJovQuery& q, Exportacao& e) {
  e.grupo.Limpa(Campo(q, "CODIGO") + "-" + Campo(q, "COR"));
  e.configuravel = Configuravel(q, e.grupo.sku);
  e.nome = Campo(q, "TITULO");
}

void TMagentoQel::FechaGrupo(SessaoRest& sessao, Exportacao& e) {
  // A group whose rows were all skipped or unchanged sends no configurable product; the test's
  // second pass relies on this and expects no writes.
  if (rtl::Trim(e.grupo.sku).empty() || !e.grupo.enviado) return;
  EnviaConfiguravel(sessao, e.grupo, e.configuravel, e.nome, std::nullopt, kColunaId);
}

void TMagentoQel::EnviaLinha(SessaoRest& sessao, db::TJovQuery& q, Exportacao& e) {
  LinhaSimples l{.codigo = Campo(q, "CODIGO"), .cor = Campo(q, "COR"), .tam = Campo(q, "TAM")};
  const std::string& tam = l.tam;
  // e.g. code 1001, colour 001 and size P give sku "1001-001-P".
  const std::string sku = l.sku = l.codigo + "-" + l.cor + "-" + tam;
  try {
    // Worked example from the test: 10 on hand + 2 in dispatch - (3 + 1) in open orders of two
    // companies = 8.
    const double estoque = q.FieldByName("QUANTIDADE").AsFloat() +
                           q.FieldByName("QTDE_EXPEDICAO").AsFloat() -
                           q.FieldByName("QTDE_PEND").AsFloat();
    // Any row with positive stock marks the whole group in stock; this code never clears the flag
    // for later rows.
    if (estoque > 0) e.grupo.emEstoque = true;
    const std::string descor = l.rotuloCor = Campo(q, "DESCOR"), titulo = Campo(q, "TITULO");
    const std::string idCor = FLstCores.Busca(descor), idTam = FLstTamanhos.Busca(tam);
    // A row whose colour description or size has no option id in the store lists is skipped
    // without a log or an event.
    if (rtl::Trim(idCor).empty() || rtl::Trim(idTam).empty()) return;
    if (!PreparaSimples(q, e.grupo, e.exporta, kColunaId, l)) return;
    const double promo = q.FieldByName("PRECO_PROMO").AsFloat();
    net::Json atributos =
        net::Json::array({Atributo("cor", idCor),
                          Atributo("tamanho", idTam),
                          Atributo("gtin", Campo(q, "BARRA")),
                          Atributo("url_key", titulo + "-" + descor + "-" + tam),
                          {{"attribute_code", "special_price"},
                           {"value", promo > 0 ? NumeroJson(promo) : net::Json(nullptr)}}});
    if (promo > 0) {
      const data::Field& data = q.FieldByName("DT_PROMO");
      // The end date is added only with a promotion; a NULL DT_PROMO passes an empty string to
      // ConverteData.
      atributos.push_back(Atributo(
          "special_to_date",
          ConverteData(data.IsNull() ? "" : rtl::FormatDateTime("dd/mm/yyyy", data.AsDateTime()))));
    }
    net::Json produto = Simples(q, sku, std::move(atributos));
    // The name, e.g. "Preto-Camiseta Basica", is set for rows without a store id yet, or for every
    // row when description export is on.
    if (l.id.empty() || FbExpDescProdutos) produto["name"] = descor + "-" + titulo;
    produto["extension_attributes"] = {{"stock_item", ItemEstoque(estoque)}};
    // The detail text shows the stock clamped at zero, while ItemEstoque receives the raw value.
    const std::string detalhe = " -  Preço R$ " + Campo(q, "PRECO") + " -  Estoque " +
                                rtl::FloatToStr(std::max(0.0, estoque)) + " -  Peso " +
                                Campo(q, "PESO");
    if (EnviaFilho(sessao, e.grupo, l, produto, detalhe, kColunaId)) e.produtoEnviado = true;
  } catch (const std::exception& ex) {
    // A failure is recorded under the row's sku and the caller moves on to the next row.
    FalhaExcecao(sessao,
                 {.chave = sku,
                  .evento = "Envio de Produto",
                  .log = "Não foi possível integrar o produto SKU " + sku + " na API.",
                  .descricao = "Nao foi possivel integrar o produto na API."},
                 ex.what());
  }
}

void TMagentoQel::EnviaReferencias(SessaoRest& sessao, const std::string& codigo) {
  std::vector<std::string> cores;
  try {
    const integracao::ProdutosExportaveis exportaveis = Exportaveis();
    auto query = NovaQuery();
    // Lists every colour of the code that passes the export filter, ordered by colour, as
    // code-colour skus; a failed query logs an error and sends nothing.
    integracao::DefineSQL(*query, {"SELECT DISTINCT TABPRECO.CODIGO, PAITEN.COR ",
                                   "FROM " + DBLocal("TABPRECO") + " TABPRECO ",
                                   "INNER JOIN " + DBLocal("PA_ITEN") +
                                       " PAITEN ON (TABPRECO.CODIGO = PAITEN.CODIGO)"});
    exportaveis.Condicao(query->SQL(), {"TABPRECO", "PAITEN", ""}, false);
    query->SQL().Add("AND PAITEN.CODIGO = :CODIGO");
    query->SQL().Add("ORDER BY PAITEN.COR");
    exportaveis.Liga(*query);
    query->ParamByName("CODIGO").SetAsString(codigo);
    for (query->Open(); !query->Eof(); query->Next())
      cores.push_back(Campo(*query, "CODIGO") + "-" + Campo(*query, "COR"));
  } catch (const std::exception& ex) {
    RegistraLog(std::string("Não foi possível buscar as referencias no ERP. Execeção ") + ex.what(),
                "E");
    return;
  }
  // A code with a single colour has no siblings, so nothing is PUT; the test expects none for
  // 2001.
  if (cores.size() < 2) return;
  // Each colour receives the others joined by commas, e.g. colours 001, 002 and 003 of 1001 give
  // 1001-001 the value "1001-002,1001-003".
  for (const std::string& sku : cores) {
    std::string outras;
    for (const std::string& outra : cores)
      if (outra != sku) outras += (outras.empty() ? "" : ",") + outra;
    const net::Json corpo = {
        {"product",
         {{"custom_attributes",
           net::Json::array({{{"attribute_code", "referencia"}, {"value", outras}}})}}}};
    try {
      // One PUT per colour; a failure is logged and the remaining colours are still sent.
      sessao.Executa(net::HttpMethod::Put,
                     plataformas::Recurso("/rest/all/V1/products/{sku}").Segmento("sku", sku),
                     &corpo);
      // Success needs status 200 and no error in the body; the error log shows a masked excerpt of
      // the store's message, or of the raw body when there is no message.
      if (sessao.StatusRetorno(200) && !ErroNaResposta(sessao))
        RegistraLog("Referencias integradas no produto configurável " + sku, "I");
      else
        RegistraLog("Não foi possível integrar as referencias no produto configurável. Retorno " +
                        integracao::TrechoResposta(sessao.Mascara(
                            MensagemRetorno(sessao).value_or(sessao.ConteudoRetorno()))),
                    "E");
    } catch (const std::exception& ex) {
      RegistraLog("Não foi possível integrar as referencias no produto configurável. Exceção " +
                      sessao.Mascara(ex.what()),
                  "E");
    }
  }
}
