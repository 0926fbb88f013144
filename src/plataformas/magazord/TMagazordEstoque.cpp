// Stock and price out: every ERP item whose raw quantities (or price) changed since the
// last accepted send, its stock to the store's deposit and, with the price tables on, its
// sale price; the row MD5 written back to PA_ITEN once the store took the stock.
#include <algorithm>
#include <exception>

#include "integracao/RegistroMD5.h"
#include "jovlib/db/JovQuery.h"
#include "plataformas/kit/ColecaoPadrao.h"
#include "plataformas/kit/ColunasEstoque.h"
#include "plataformas/kit/ExportaProdutos.h"
#include "plataformas/kit/ValorJson.h"
#include "plataformas/magazord/TMagazord.h"
#include "rtl/Strings.h"

using plataformas::Efeito;
using plataformas::Falha;
using plataformas::NumeroJson;
using plataformas::SessaoRest;

namespace {

std::string Campo(const data::DataSet& q, const char* nome) {
  return q.FieldByName(nome).AsString();
}

double Numero(const data::DataSet& q, const char* nome) {
  return q.FieldByName(nome).AsFloat();
}

bool FormaSKUValida(const std::string& param) {
  return param == "0" || param == "1" || param == "2" || param == "3";
}

}  // namespace

bool TMagazord::EnviaProdutos() {
  RegistraLog("Inicio da atualização do estoque dos produtos ", "I");
  const bool resposta = EnviaEstoque();
  RegistraLog("Fim da atualização do estoque dos produtos ", "I");
  return resposta;
}

std::string TMagazord::SKU(const std::string& codigo, const std::string& cor,
                           const std::string& tam) const {
  const std::string param = rtl::Trim(FParamPRO100);
  if (param == "3") return codigo + "-" + cor + "-" + tam;
  if (param == "2") return codigo + "-" + cor;
  if (param == "1") return codigo + "-" + tam;
  if (param == "0") return codigo;
  return "";
}

// VEN 20 and PRO 100 decide every stock and every SKU: without them the export is refused
// rather than zeroing every stock or sending SKUs the store cannot match.
bool TMagazord::ParametrosEstoque() {
  FParamVEN20 = BuscaParametro("VEN", 20);
  FParamPRO100 = BuscaParametro("PRO", 100);
  std::string falta, descricao;
  if (rtl::Trim(FParamVEN20).empty()) {
    falta = "VEN 20 (composição do estoque)";
    descricao = "VEN 20 (composicao do estoque)";
  } else if (!FormaSKUValida(rtl::Trim(FParamPRO100))) {
    falta = "PRO 100 (formação do SKU: 0, 1, 2 ou 3)";
    descricao = "PRO 100 (formacao do SKU: 0, 1, 2 ou 3)";
  }
  if (falta.empty()) return true;
  RegistraEventoUmaVez("Atualização do estoque não realizada: o parâmetro " + falta +
                           " não está cadastrado no ERP (EMP_PARAM da empresa 001).",
                       "", Plataforma(), "Atualiza Estoque",
                       "Atualizacao do estoque nao realizada: o parametro " + descricao +
                           " nao esta cadastrado no ERP.");
  return false;
}

// Missing parameters or a deposit the store did not name were reported; nothing can be
// sent, and the order import still runs.
bool TMagazord::EnviaEstoque() {
  if (!ParametrosEstoque() || rtl::Trim(FDepositoAPI).empty()) return true;
  const std::string colecao = plataformas::ColecaoPadrao(FDadosPadraoPed);
  SessaoRest sessao(Rest());
  auto query = NovaQuery();
  try {
    MontaSQLEstoque(*query, colecao);
    query->Open();
    RegistraLog("Quantidade de registros encontrados " + rtl::IntToStr(query->RecordCount()), "I");
  } catch (const std::exception& e) {
    RegistraLog(std::string("Não foi possível fazer abertura do SQL da atualização do estoque dos "
                            "produtos. Exceção ") +
                    e.what(),
                "E");
    return false;
  }
  plataformas::RegrasExportacao regras;
  regras.foraDoMD5 = {"ID_ECOM", "MD5"};
  regras.avisoCarimbo = [this](const integracao::VinculoProduto& v, const std::exception* erro) {
    const std::string rotulo = SKU(v.codigo, v.cor.value_or(""), v.tam.value_or(""));
    if (!erro)
      RegistraLog("Gravado o MD5 do estoque do produto " + rotulo, "I");
    else
      RegistraLog("Não foi possível gravar o MD5 do estoque do produto " + rotulo + ". Exceção " +
                      erro->what(),
                  "E");
  };
  plataformas::ExportaProdutos exporta(*this, regras);
  std::string sku;
  try {
    for (query->First(); !query->Eof(); query->Next()) {
      sku = SKU(Campo(*query, "CODIGO"), Campo(*query, "COR"), Campo(*query, "TAM"));
      ExportaLinha(sessao, *query, exporta, sku);
    }
  } catch (const std::exception& e) {
    FalhaExcecao(sessao,
                 {.chave = sku,
                  .evento = "Atualiza Estoque/Preco",
                  .log = "Não foi possível atualizar o estoque/preço do produto.",
                  .descricao = "Nao foi possivel atualizar o estoque/preco do produto na API."},
                 e.what());
    return false;
  }
  return true;
}

// One row: when its figures changed, the stock, and the price whatever the stock send gave;
// the row is stamped when both were accepted.
void TMagazord::ExportaLinha(SessaoRest& sessao, db::TJovQuery& q,
                             plataformas::ExportaProdutos& exporta, const std::string& sku) {
  try {
    const std::string md5 = exporta.MD5(q);
    if (exporta.Inalterada(q, md5)) return;
    const bool todas = FParamVEN20 == "S";
    auto conta = [&](const char* coluna, char letra) {
      return todas || FParamVEN20.find(letra) != std::string::npos ? Numero(q, coluna) : 0.0;
    };
    const double estoque = std::max(
        0.0, conta("QUANTIDADE", 'E') + conta("QTDE_EXPEDICAO", 'X') - conta("QTDE_PEND", 'P'));
    net::Json corpo;
    corpo["produto"] = sku;
    corpo["deposito"] = NumeroJson(FDepositoAPI);
    corpo["quantidade"] = NumeroJson(estoque);
    corpo["tipo"] = 1;
    corpo["tipoOperacao"] = 0;
    const Falha falha{.chave = sku,
                      .evento = "Atualiza Estoque",
                      .log = "Não foi possível atualizar o estoque do produto SKU " + sku + ".",
                      .descricao = "Nao foi possivel atualizar o estoque do produto na API.",
                      .dump = "AtualizaEstoque_" + sku};
    const bool estoqueAceito = Requisita(sessao, net::HttpMethod::Post, Efeito::Atualizacao,
                                         "/v1/estoque", &corpo, {200}, falha);
    if (estoqueAceito) {
      const std::string texto = rtl::FloatToStr(estoque);
      Sucesso("Estoque integrado do produto SKU " + sku + " Estoque " + texto, sku,
              "Atualiza Estoque", "Estoque integrado no produto da API. Estoque: " + texto);
    }
    const bool precoAceito = !FbExpTabPrecos || EnviaPreco(sessao, q, sku);
    // Stamped once stock and price both went in: otherwise the row is sent again.
    if (!estoqueAceito || !precoAceito) return;
    integracao::VinculoProduto vinculo;
    vinculo.codigo = Campo(q, "CODIGO");
    vinculo.cor = Campo(q, "COR");
    vinculo.tam = Campo(q, "TAM");
    vinculo.md5 = md5;
    exporta.Carimba(vinculo);
  } catch (const std::exception& e) {
    FalhaExcecao(sessao,
                 {.chave = sku,
                  .evento = "Atualiza Estoque/Preco",
                  .log = "Não foi possível atualizar o estoque/preço do produto SKU " + sku + ".",
                  .descricao = "Nao foi possivel atualizar o estoque/preco do produto na API."},
                 e.what());
  }
}

// The price of the row's region, as a list of one; true when the store accepted it.
bool TMagazord::EnviaPreco(SessaoRest& sessao, db::TJovQuery& q, const std::string& sku) {
  const std::string regiao = rtl::Trim(Campo(q, "ID_ECOM_REGIAO"));
  if (regiao.empty())
    throw std::runtime_error("A tabela de preço não tem o ID da API (REGIAO.ID_ECOM)");
  const double preco = Numero(q, "PRECO");
  net::Json item;
  item["produto"] = sku;
  item["tabelaPreco"] = NumeroJson(regiao);
  item["precoVenda"] = NumeroJson(preco);
  const net::Json corpo = net::Json::array({item});
  const Falha falha{.chave = sku,
                    .evento = "Atualiza Preco",
                    .log = "Não possível atualizar o preço do produto SKU " + sku + ".",
                    .descricao = "Nao foi possivel atualizar o preco do produto na API.",
                    .dump = "AtualizaPreco_" + sku};
  if (!Requisita(sessao, net::HttpMethod::Post, Efeito::Atualizacao, "/v1/preco", &corpo, {200},
                 falha))
    return false;
  const std::string texto = rtl::FloatToStr(preco);
  Sucesso("Preco integrado do produto SKU " + sku + " Preco " + texto, sku, "Atualiza Preco",
          "Preco integrado no produto na API. Preco: " + texto);
  return true;
}

// One row per item (code, colour, size) with its raw quantities: on hand in the selected
// deposits, pending in orders and in dispatch; with the price tables, its price in the first
// selected table that prices it and that region's store id. Its column list and order fix the row
// MD5.
void TMagazord::MontaSQLEstoque(db::TJovQuery& query, const std::string& colecaoPedido) const {
  const integracao::ProdutosExportaveis exportaveis = Exportaveis();
  const plataformas::ColunasEstoque estoque{
      .tabela = [this](const std::string& t) { return DBLocal(t); },
      .depositos = exportaveis.Depositos(),
      .porColecao = !rtl::Trim(colecaoPedido).empty(),
      .colecao = colecaoPedido};
  const bool preco = FbExpTabPrecos;
  auto& s = query.SQL();
  s.Clear();
  s.Add("SELECT DISTINCT TABPRECO.CODIGO, PAITEN.MD5, PAITEN.ID_ECOM, PAITEN.COR, PAITEN.TAM, ");
  if (preco) s.Add("TABPRECO.PRECO_00 AS PRECO, REGIAO.ID_ECOM AS ID_ECOM_REGIAO, ");
  estoque.Adiciona(s);
  s.Add("FROM " + DBLocal("TABPRECO") + " TABPRECO ");
  s.Add("INNER JOIN " + DBLocal("PRODUTO") + " PRODUTO ON (TABPRECO.CODIGO = PRODUTO.CODIGO) ");
  s.Add("INNER JOIN " + DBLocal("PA_ITEN") + " PAITEN ON (TABPRECO.CODIGO = PAITEN.CODIGO) ");
  if (preco)
    s.Add("LEFT JOIN " + DBLocal("REGIAO") + " REGIAO ON (TABPRECO.REGIAO = REGIAO.REGIAO) ");
  exportaveis.Condicao(s, {"TABPRECO", "PAITEN", "PRODUTO"}, true);
  // One row per item: priced by the first selected table that prices it.
  if (preco)
    s.Add("AND TABPRECO.REGIAO = " + exportaveis.PrimeiraTabela("TABPRECO", DBLocal("TABPRECO")));
  s.Add("GROUP BY TABPRECO.CODIGO, PAITEN.MD5, PAITEN.ID_ECOM, PAITEN.COR, PAITEN.TAM");
  if (preco) s.Add(", TABPRECO.PRECO_00, REGIAO.ID_ECOM");
  s.Add("ORDER BY TABPRECO.CODIGO, PAITEN.COR, PAITEN.TAM");
  exportaveis.Liga(query);
  estoque.Liga(query);
}
