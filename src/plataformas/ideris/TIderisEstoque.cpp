// The stock export: every active item row of the selected tables, deposits and collections
// whose stock figures changed since the last send, one request each; the row digest is
// written back to PA_ITEN once the hub accepted it.
#include <algorithm>
#include <exception>

#include "jovlib/db/JovQuery.h"
#include "plataformas/ideris/TIderis.h"
#include "plataformas/kit/ColecaoPadrao.h"
#include "plataformas/kit/ColunasEstoque.h"
#include "plataformas/kit/ExportaProdutos.h"
#include "plataformas/kit/ValorJson.h"
#include "rtl/Strings.h"

using plataformas::SessaoRest;

namespace {

// Event name for every stock log line: each row's success and refusal, and the failure to open the
// statement.
const char* const kEvento = "Envio de Estoque";

std::string Campo(const data::DataSet& q, const char* nome) {
  return q.FieldByName(nome).AsString();
}

// The hub's SKU joins code, colour and size with dashes, so 1001, 001, P gives "1001-001-P". It
// keys the request, the log lines and the dump name.
std::string SKU(const data::DataSet& q) {
  return Campo(q, "CODIGO") + "-" + Campo(q, "COR") + "-" + Campo(q, "TAM");
}

}  // namespace

// With VEN 20 "EXP", quantity 10, dispatch 3 and pending 5 the stock is 10 + 3 - 5 = 8. With "E"
// alone it is 10. With an empty parameter every term is 0. With "EP", quantity 2 and pending 5 the
// -3 is raised to 0.
double TIderis::Estoque(const std::string& paramVEN20, double quantidade, double expedicao,
                        double pendente) {
  // Only the exact text "S" counts all three columns. Any other text is searched for each letter,
  // so "ES" counts the quantity alone.
  const bool todas = paramVEN20 == "S";
  const auto conta = [&](char letra, double valor) {
    return todas || paramVEN20.find(letra) != std::string::npos ? valor : 0.0;
  };
  return std::max(0.0, conta('E', quantidade) + conta('X', expedicao) - conta('P', pendente));
}

bool TIderis::EnviaProdutos() {
  return EnviaEstoque();
}

// One row of the export: its request, and after the hub accepted it, the digest to store.
class EstoqueIderis : public plataformas::ProdutoExportado {
 public:
  EstoqueIderis(TIderis& conector, std::string paramVEN20)
      : conector_(conector), paramVEN20_(std::move(paramVEN20)) {}

  // The figure is kept in estoque_ so that Aceito logs the same number. Aceito therefore reads
  // whatever the latest Envio computed.
  plataformas::EnvioProduto Envio(const data::DataSet& q, bool) override {
    const std::string sku = SKU(q);
    estoque_ = TIderis::Estoque(paramVEN20_, q.FieldByName("QUANTIDADE").AsFloat(),
                                q.FieldByName("QTDE_EXPEDICAO").AsFloat(),
                                q.FieldByName("QTDE_PEND").AsFloat());
    net::Json variacao;
    variacao["skuVariacao"] = sku;
    variacao["quantidadeVariacao"] = plataformas::NumeroJson(estoque_);
    plataformas::EnvioProduto envio;
    envio.metodo = net::HttpMethod::Put;
    envio.recurso = "/Produto";
    envio.corpo["Variacao"] = net::Json::array({variacao});
    // Only status 200 counts as accepted. Any other reply, such as a 400, falls to the failure
    // below: it is logged under the SKU and dumped under a name starting "EnvioEstoque_" and the
    // SKU.
    envio.esperados = {200};
    envio.falha = {.chave = sku,
                   .evento = kEvento,
                   .descricao = "Nao foi possivel atualizar o estoque do produto na API.",
                   .dump = "EnvioEstoque_" + sku};
    return envio;
  }

  std::optional<integracao::VinculoProduto> Aceito(const SessaoRest&, const data::DataSet& q,
                                                   const std::string& md5) override {
    conector_.GravaLogIntegracao(
        SKU(q), "Ideris", kEvento,
        "Estoque " + rtl::FloatToStr(estoque_) + " integrado do produto na API.", 0);
    // The link has no hub id and carries the digest passed in. Code, colour and size come from the
    // row's own columns, not split back out of the SKU.
    return integracao::VinculoProduto{Campo(q, "CODIGO"), Campo(q, "COR"), Campo(q, "TAM"),
                                      std::nullopt, md5};
  }

 private:
  TIderis& conector_;
  std::string paramVEN20_;
  double estoque_ = 0;
};

bool TIderis::EnviaEstoque() {
  const std::string colecao = plataformas::ValorPadrao(FDadosPadraoPed, "COLECAO", false);
  auto query = NovaQuery();
  try {
    MontaSQLEstoque(*query, colecao);
    query->Open();
  } catch (const std::exception& e) {
    GravaLogIntegracao("", Plataforma(), kEvento,
                       std::string("Nao foi possivel fazer abertura do SQL do envio de estoque "
                                   "dos produtos. Excecao: ") +
                           e.what(),
                       1);
    return false;
  }
  plataformas::RegrasExportacao regras;
  // ID_ECOM and the digest column stay out of the computed digest. If MD5 were part of it, writing
  // the digest back would change the next pass's digest and every row would be sent again.
  regras.foraDoMD5 = {"ID_ECOM", "MD5"};
  regras.avisoCarimbo = [this](const integracao::VinculoProduto& v, const std::exception* erro) {
    if (!erro) {
      GravaLogIntegracao("", Plataforma(), "Grava MD5",
                         "Gravado o MD5 do estoque do produto " + v.Nome(), 0);
      return;
    }
    GravaLogIntegracao("", Plataforma(), "Grava MD5",
                       "Nao foi possivel gravar o MD5 do estoque do produto " + v.Nome() +
                           ". Excecao: " + erro->what(),
                       1);
  };
  plataformas::ExportaProdutos exporta(*this, regras);
  EstoqueIderis estoque(*this, FParamVEN20);
  try {
    // The session is built inside the try, so a failure to set it up is logged and the step
    // returns false. A row the hub refuses does not come here; the step still returns true.
    SessaoRest sessao(Rest());
    exporta.Executa(sessao, *query, estoque);
  } catch (const std::exception& e) {
    GravaLogIntegracao(
        "", Plataforma(), kEvento,
        std::string("Nao foi possivel atualizar o estoque do produto na API. Excecao: ") + e.what(),
        1);
    return false;
  }
  return true;
}

// One row per item (code, colour, size) of the selected deposits with its stock figures.
// The item rows of several deposits share one stored digest only while they agree, so rows
// that disagree count as changed and are stamped alike by the next send.
void TIderis::MontaSQLEstoque(db::TJovQuery& query, const std::string& colecao) const {
  const integracao::ProdutosExportaveis exportaveis = Exportaveis();
  const plataformas::ColunasEstoque estoque{
      .tabela = [this](const std::string& t) { return DBLocal(t); },
      .depositos = exportaveis.Depositos(),
      .porColecao = !rtl::Trim(colecao).empty(),
      .colecao = colecao};
  auto& s = query.SQL();
  s.Clear();
  s.Add("SELECT TABPRECO.CODIGO, ");
  // The deposits' digests agree only when MIN equals MAX after NULL is turned into ''. One NULL
  // next to a stored digest compares '' against that digest, so the column comes out NULL.
  s.Add("CASE WHEN MIN(COALESCE(PAITEN.MD5, '')) = MAX(COALESCE(PAITEN.MD5, '')) ");
  s.Add("THEN MAX(PAITEN.MD5) END AS MD5, MAX(PAITEN.ID_ECOM) AS ID_ECOM, ");
  s.Add("PAITEN.COR, PAITEN.TAM, ");
  estoque.Adiciona(s);
  s.Add("FROM " + DBLocal("TABPRECO") + " TABPRECO ");
  s.Add("INNER JOIN " + DBLocal("PRODUTO") + " PRODUTO ON (TABPRECO.CODIGO = PRODUTO.CODIGO)");
  s.Add("INNER JOIN " + DBLocal("PA_ITEN") + " PAITEN ON (TABPRECO.CODIGO = PAITEN.CODIGO)");
  exportaveis.Condicao(s, {"TABPRECO", "PAITEN", "PRODUTO"}, true);
  // Grouping by code, colour and size folds the deposits into one row per SKU. This is why MD5 and
  // ID_ECOM above need aggregates.
  s.Add("GROUP BY TABPRECO.CODIGO, PAITEN.COR, PAITEN.TAM");
  s.Add("ORDER BY TABPRECO.CODIGO, PAITEN.COR, PAITEN.TAM");
  // Values for the parameters that the filter and the stock columns put into the text are bound
  // only now, after the whole statement is built.
  exportaveis.Liga(query);
  estoque.Liga(query);
}
