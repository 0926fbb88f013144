// The catalogue export: colour and size options, one simple product per code, colour and
// size, and one configurable product per code with its options and children.
#include <algorithm>
#include <exception>

#include "integracao/ConsultaSQL.h"
#include "jovlib/db/JovQuery.h"
#include "plataformas/kit/ColecaoPadrao.h"
#include "plataformas/kit/ColunasEstoque.h"
#include "plataformas/kit/ExportaProdutos.h"
#include "plataformas/kit/ValorJson.h"
#include "plataformas/magento2/TMagentoREST.h"
#include "rtl/Strings.h"

using plataformas::GrupoMagento;
using plataformas::NumeroJson;
using plataformas::OpcaoNova;
using plataformas::SessaoRest;

namespace {

// PA_ITEN column holding each row's store stamp. It is both the id field of the export rules and
// one of the two columns kept out of the MD5, together with MD5 itself.
const char* const kColunaId = "ID_ECOM_MAGENTO";

std::string Campo(const data::DataSet& q, const char* nome) {
  return q.FieldByName(nome).AsString();
}

plataformas::RegrasExportacao RegrasMagento() {
  plataformas::RegrasExportacao r;
  r.foraDoMD5 = {kColunaId, "MD5"};
  r.campoId = kColunaId;
  return r;
}

// The store's option of the product's origin code; none for another code.
std::optional<std::string> OpcaoOrigem(const std::string& origem) {
  // Maps a one-character origin code to a store option. For example, "0" gives "78" and "8" gives
  // "86", while "9", "01" and "" give no option.
  const std::string o = rtl::Trim(origem);
  if (o.size() == 1 && o[0] >= '0' && o[0] <= '8') return std::to_string(78 + (o[0] - '0'));
  return std::nullopt;
}

// The configurable product of a code from the first row of its group.
net::Json Configuravel(const data::DataSet& q) {
  using plataformas::ConectorMagento2;
  // Every field is read from the current row, which EnviaProdutos passes only when a new code
  // starts.
  const std::string codigo = Campo(q, "CODIGO");
  const std::string titulo = Campo(q, "TITULO");
  // modelo is the title up to its first space. For example, "Camiseta Basica" gives "Camiseta",
  // and a title with no space gives "".
  const auto branco = titulo.find(' ');
  net::Json origem = {{"attribute_code", "origem"}};
  // With no origin option, the origem attribute is sent with its code and no value.
  if (const auto opcao = OpcaoOrigem(Campo(q, "ORIGEM"))) origem["value"] = *opcao;
  const net::Json atributos =
      net::Json::array({ConectorMagento2::Atributo("description", Campo(q, "DESC_DETALHADA")),
                        ConectorMagento2::Atributo("measurement_chart", Campo(q, "GENERO_MEDIDA")),
                        ConectorMagento2::Atributo("meta_title", titulo),
                        ConectorMagento2::Atributo("meta_keyword", Campo(q, "PALAVRA_CHAVE")),
                        ConectorMagento2::Atributo("meta_description", Campo(q, "META_DESCRICAO")),
                        ConectorMagento2::Atributo("url_key", titulo + "_" + codigo),
                        ConectorMagento2::Atributo("tecido", Campo(q, "COMP1")),
                        ConectorMagento2::Atributo("modelagem", Campo(q, "MODELAGEM")),
                        ConectorMagento2::Atributo("detalhe", Campo(q, "DETALHE")),
                        ConectorMagento2::Atributo("referencia", codigo),
                        ConectorMagento2::Atributo("marca", Campo(q, "MARCA")),
                        ConectorMagento2::Atributo("ean", ""), origem,
                        ConectorMagento2::Atributo(
                            "modelo", branco == std::string::npos ? "" : titulo.substr(0, branco)),
                        ConectorMagento2::Atributo("integrar_anymarket",
                                                   Campo(q, "INTEGRA_MARKET") == "S" ? "1" : "0"),
                        ConectorMagento2::Atributo("genero", Campo(q, "GENERO_MARKET"))});
  return {{"sku", codigo},
          {"attribute_set_id", 4},
          {"type_id", "configurable"},
          {"visibility", 4},
          {"status", 1},
          {"weight", NumeroJson(q.FieldByName("PESO").AsFloat())},
          {"custom_attributes", atributos}};
}

}  // namespace

// Builds one colour option per distinct base colour of price-table products. The option's label
// and value are both the base colour description.
bool TMagentoREST::EnviaCores() {
  return EnviaCoresERP(
      {.sql = {"SELECT DISTINCT", "CADCOR.CORBASE, ", "(SELECT CB.DESCRICAO ",
               "FROM " + DBLocal("CADCOR") + " CB ",
               "WHERE CB.COR = CADCOR.CORBASE) AS DESCCOR_BASE",
               "FROM " + DBLocal("TABPRECO") + " TP ",
               "INNER JOIN " + DBLocal("PA_ITEN") + " PA ON (TP.CODIGO = PA.CODIGO)",
               "LEFT JOIN " + DBLocal("CADCOR") + " CADCOR ON (PA.COR = CADCOR.COR)"},
       .extra = {"AND ((CADCOR.CORBASE <> '') OR (CADCOR.CORBASE IS NOT NULL))"},
       .opcao =
           [](const data::DataSet& q) {
             const std::string d = Campo(q, "DESCCOR_BASE");
             return OpcaoNova{d, d};
           },
       .erro = "Não foi possível fazer abertura da exportação das cores "});
}

// Builds one row per code, colour and size, with the highest PRECO_00 and the stock columns of
// ColunasEstoque. The ORDER BY keeps each code's rows together, colours in turn and sizes by their
// range position, and EnviaProdutos relies on this to group rows by code.
void TMagentoREST::MontaSQLProdutos(db::TJovQuery& query) const {
  const integracao::ProdutosExportaveis exportaveis = Exportaveis();
  const std::string colecao = plataformas::ColecaoPadrao(FDadosPadraoPed);
  const plataformas::ColunasEstoque estoque{
      .tabela = [this](const std::string& t) { return DBLocal(t); },
      .depositos = exportaveis.Depositos(),
      .porColecao = !rtl::Trim(colecao).empty(),
      .colecao = colecao,
      .expedicao = false};
  const std::string baseCor =
      "(SELECT CB.DESCRICAO FROM " + DBLocal("CADCOR") + " CB WHERE CB.COR = CADCOR.CORBASE)";
  // The same expression appears in the select list, the filter and the GROUP BY, so all three must
  // stay identical.
  const std::string detalhada =
      "CAST(SUBSTRING(PROD_ECOM.DESC_DETALHADA FROM 1 FOR 4000) AS VARCHAR(4000))";
  auto& s = query.SQL();
  s.Clear();
  s.Add("SELECT DISTINCT TABPRECO.CODIGO, MAX(TABPRECO.PRECO_00) AS PRECO, ");
  s.Add(
      "PRODUTO.DESCRICAO, PRODUTO.COMP1, PRODUTO.PESO, PRODUTO.UNIDADE, PAITEN.COR, PAITEN.TAM, "
      "PAITEN.ID_ECOM_MAGENTO, ");
  s.Add("PAITEN.MD5, CADCOR.DESCRICAO AS DESCOR, ETQPROD.DESCRICAO AS CATEGORIA, PAITEN.BARRA, ");
  estoque.Adiciona(s);
  s.Add(", ");
  s.Add(baseCor + " AS DESCCOR_BASE, ");
  s.Add(
      "PROD_ECOM.DETALHE, PROD_ECOM.GENERO_MEDIDA, PROD_ECOM.GENERO_MARKET, PROD_ECOM.MARCA, "
      "PROD_ECOM.INTEGRA_MARKET, ");
  s.Add(
      "PROD_ECOM.DESCRICAO AS META_DESCRICAO, PROD_ECOM.PALAVRA_CHAVE, PROD_ECOM.TITULO, "
      "PROD_ECOM.MODELAGEM, ");
  s.Add(detalhada + " AS DESC_DETALHADA, PRODUTO.ORIGEM, ");
  s.Add("FAIXA_ITEN.POSICAO ");
  s.Add("FROM " + DBLocal("TABPRECO") + " TABPRECO ");
  s.Add("INNER JOIN " + DBLocal("PRODUTO") + " PRODUTO ON (TABPRECO.CODIGO = PRODUTO.CODIGO) ");
  s.Add("INNER JOIN " + DBLocal("PA_ITEN") + " PAITEN ON (TABPRECO.CODIGO = PAITEN.CODIGO) ");
  s.Add("LEFT JOIN " + DBLocal("CADCOR") + " CADCOR ON (PAITEN.COR = CADCOR.COR) ");
  s.Add("LEFT JOIN " + DBLocal("ETQ_PROD") + " ETQPROD ON (PRODUTO.ETIQUETA = ETQPROD.CODIGO) ");
  s.Add("LEFT JOIN " + DBLocal("PRODUTO_ECOM") +
        " PROD_ECOM ON (TABPRECO.CODIGO = PROD_ECOM.CODIGO)");
  s.Add("LEFT JOIN " + DBLocal("FAIXA_ITEN") +
        " FAIXA_ITEN ON (PRODUTO.FAIXA = FAIXA_ITEN.FAIXA AND PAITEN.TAM = FAIXA_ITEN.TAMANHO)");
  // The conditions that follow all begin with AND, so they rely on Condicao having opened the
  // WHERE clause.
  exportaveis.Condicao(s, {"TABPRECO", "PAITEN", "PRODUTO"}, true);
  // A column compared with '' excludes NULL too, since NULL <> '' is not true in SQL. Any row
  // missing one of these e-commerce fields or its base colour is therefore not exported.
  s.Add("AND " + baseCor + " <> ''");
  for (const char* c :
       {"PROD_ECOM.GENERO_MEDIDA", "PROD_ECOM.TITULO", "PROD_ECOM.PALAVRA_CHAVE",
        "PROD_ECOM.DESCRICAO", "PRODUTO.COMP1", "PROD_ECOM.MODELAGEM", "PROD_ECOM.DETALHE",
        "PROD_ECOM.MARCA", "PRODUTO.ORIGEM", "PROD_ECOM.GENERO_MARKET"})
    s.Add(std::string("AND ") + c + " <> ''");
  s.Add("AND " + detalhada + " <> ''");
  // MAX(PRECO_00) is the only aggregate, so each plain column added to the select list must be
  // added to the GROUP BY as well.
  s.Add(
      "GROUP BY TABPRECO.CODIGO,PRODUTO.DESCRICAO, PRODUTO.COMP1, PRODUTO.PESO, "
      "PRODUTO.UNIDADE, ");
  s.Add(
      "PAITEN.COR, PAITEN.TAM, PAITEN.ID_ECOM_MAGENTO, PAITEN.MD5, CADCOR.DESCRICAO, "
      "ETQPROD.DESCRICAO, ");
  s.Add(
      "CADCOR.CORBASE, PAITEN.BARRA, PROD_ECOM.DETALHE, PROD_ECOM.MARCA, "
      "PROD_ECOM.INTEGRA_MARKET, ");
  s.Add("PROD_ECOM.DESCRICAO, PROD_ECOM.PALAVRA_CHAVE, PROD_ECOM.TITULO, PROD_ECOM.MODELAGEM, ");
  s.Add(detalhada + ", PRODUTO.ORIGEM, PROD_ECOM.GENERO_MEDIDA, ");
  s.Add("PROD_ECOM.GENERO_MARKET, FAIXA_ITEN.POSICAO ");
  s.Add("ORDER BY TABPRECO.CODIGO, PAITEN.COR, FAIXA_ITEN.POSICAO ");
  // Parameters are bound only after the text is complete.
  exportaveis.Liga(query);
  estoque.Liga(query);
}

// Returns false only when the query cannot be opened. Failures of single rows are logged and the
// loop goes on.
bool TMagentoREST::EnviaProdutos() {
  RegistraLog("Inicia o envio de produtos para API", "I");
  SessaoRest sessao(Rest());
  auto query = NovaQuery();
  if (!AbreProdutos(*query, [&] { MontaSQLProdutos(*query); })) return false;
  const plataformas::ExportaProdutos exporta(*this, RegrasMagento());
  GrupoMagento grupo;
  for (query->First(); !query->Eof(); query->Next()) {
    const std::string codigo = Campo(*query, "CODIGO");
    // A new code first closes the previous group, which sends its configurable product, and then
    // replaces FConfiguravel and FNomeConfiguravel. Reversing these steps would send the previous
    // code with the new code's data.
    if (codigo != grupo.sku) {
      FechaGrupo(sessao, grupo);
      grupo.Limpa(codigo);
      FConfiguravel = Configuravel(*query);
      FNomeConfiguravel = Campo(*query, "TITULO");
    }
    EnviaLinha(sessao, *query, grupo, exporta);
  }
  // Closes the last code's group, which the loop never reaches.
  FechaGrupo(sessao, grupo);
  RegistraLog("Fim do envio dos produtos para API", "I");
  return true;
}

void TMagentoREST::FechaGrupo(SessaoRest& sessao, GrupoMagento& grupo) {
  // Skips the empty group before the first row, and groups where no simple product was sent. The
  // site id is "1" when FPlataforma is "1" and "2" for anything else.
  if (rtl::Trim(grupo.sku).empty() || !grupo.enviado) return;
  EnviaConfiguravel(sessao, grupo, FConfiguravel, FNomeConfiguravel, FPlataforma == "1" ? "1" : "2",
                    kColunaId);
}

void TMagentoREST::EnviaLinha(SessaoRest& sessao, db::TJovQuery& q, GrupoMagento& grupo,
                              const plataformas::ExportaProdutos& exporta) {
  LinhaSimples l{.codigo = Campo(q, "CODIGO"), .cor = Campo(q, "COR"), .tam = Campo(q, "TAM")};
  const std::string sku = l.sku = l.codigo + "-" + l.cor + "-" + l.tam;
  try {
    // Stock is QUANTIDADE minus QTDE_PEND. For example, 10 − 15 = −5 leaves emEstoque untouched
    // and shows as 0 in the log detail. Any row with positive stock marks its whole group in
    // stock.
    const double estoque =
        q.FieldByName("QUANTIDADE").AsFloat() - q.FieldByName("QTDE_PEND").AsFloat();
    if (estoque > 0) grupo.emEstoque = true;
    const std::string base = l.rotuloCor = Campo(q, "DESCCOR_BASE");
    const std::string idCor = FLstCores.Busca(base), idTam = FLstTamanhos.Busca(l.tam);
    // A row whose base colour or size has no option id in the store is logged and skipped before
    // PreparaSimples.
    if (rtl::Trim(idCor).empty() || rtl::Trim(idTam).empty()) {
      RegistraLog("Não foi possível integrar o produto SKU " + sku + " Cor/Tam sem chave ", "E");
      return;
    }
    if (!PreparaSimples(q, grupo, exporta, kColunaId, l)) return;
    net::Json produto =
        Simples(q, sku,
                net::Json::array({Atributo("cor", idCor), Atributo("tamanho", idTam),
                                  Atributo("ean", Campo(q, "BARRA"))}));
    // A row with no stored id is created, so it gets a name and website_ids. An update sends the
    // name only when FbExpDescProdutos is set.
    if (l.id.empty() || FbExpDescProdutos) produto["name"] = Campo(q, "DESCRICAO") + " " + base;
    net::Json extensao = {{"stock_item", ItemEstoque(estoque)}};
    if (l.id.empty()) extensao["website_ids"] = net::Json::array({FPlataforma == "1" ? "1" : "2"});
    produto["extension_attributes"] = extensao;
    const std::string detalhe = " -  Preço R$" + Campo(q, "PRECO") + " -  Estoque " +
                                rtl::FloatToStr(std::max(0.0, estoque)) + " -  Peso " +
                                Campo(q, "PESO");
    EnviaFilho(sessao, grupo, l, produto, detalhe, kColunaId);
  } catch (const std::exception& e) {
    FalhaExcecao(sessao,
                 {.chave = sku,
                  .evento = "Envio de Produto",
                  .log = "Não foi possível integrar o produto SKU " + sku + " na API.",
                  .descricao = "Nao foi possivel integrar o produto na API."},
                 e.what());
  }
}
