// An unchanged catalogue of 20,000 item rows (2,000 products, 2 colours x 5 sizes): after a
// first pass has sent and stamped every row, a pass of the Magento 2 products export must
// send nothing and cost at most 1.5 times the bare export query on the same database.
//
//   bench_magento2_export [qel] [pg]    the REST connector on Firebird embedded by default;
//                                       "qel" the Qel one, "pg" uses JOV_TEST_PG_*
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>

#include "ErpTeste.h"
#include "fakes/FakePlatformServer.h"
#include "integracao/LogServico.h"
#include "jovlib/db/JovDatabase.h"
#include "jovlib/db/JovQuery.h"
#include "net/HttpClient.h"
#include "plataformas/magento2/TMagentoQel.h"
#include "plataformas/magento2/TMagentoREST.h"

namespace {

using Relogio = std::chrono::steady_clock;

// 2,000 products times 2 colours times 5 sizes give the 20,000 PA_ITEN_001 rows. kTamanhos also
// fills the five positions of size range '09'.
const int kProdutos = 2000;
const char* const kCores[] = {"001", "002"};
const char* const kTamanhos[] = {"PP", "P", "M", "G", "GG"};

// What the bench asks of either connector.
class Exportador {
 public:
  // The virtual destructor lets the unique_ptr<Exportador> returned by Novo destroy the whole
  // Conector.
  virtual ~Exportador() = default;
  virtual bool Prepara() = 0;
  virtual bool Exporta() = 0;
  virtual int ConsultaPura() = 0;
};

// Conector derives from the connector itself, so its members are reached through this->, as a
// dependent base needs in a template. Exportador gives main one interface for either connector.
template <class Base>
class Conector : public Base, public Exportador {
 public:
  // The steps run in this order and stop at the first one that returns false.
  bool Prepara() override {
    return this->BuscaDadosINI() && this->MontaClientDataSets() && this->VerificaCampos() &&
           this->ConectaEndereco();
  }
  bool Exporta() override { return this->EnviaProdutos(); }
  // The bare export query: opened and every row fetched.
  int ConsultaPura() override {
    // The Qel connector's MontaSQLProdutos also takes the company suffixes. Because of if
    // constexpr, only the branch for the chosen Base is compiled.
    auto q = this->NovaQuery();
    if constexpr (std::is_same_v<Base, TMagentoQel>)
      this->MontaSQLProdutos(*q, this->SufixosEmpresas());
    else
      this->MontaSQLProdutos(*q);
    q->Open();
    // Walking every row makes the timing include the whole fetch, not just the open.
    int n = 0;
    for (q->First(); !q->Eof(); q->Next()) ++n;
    return n;
  }
};

void Executa(db::TJovDatabase& conexao, const std::string& sql) {
  db::TJovQuery q;
  q.SetDatabase(&conexao);
  q.SQL().SetText(sql);
  q.ExecSQL();
}

void Catalogo(db::TJovDatabase& conexao) {
  // The statements run are those ComColunasCatalogo returns for this list. They empty the
  // catalogue tables and add the promotion columns to TABPRECO_001.
  for (const std::string& sql : erpteste::ComColunasCatalogo({
           "DELETE FROM PA_ITEN_001",
           "DELETE FROM TABPRECO_001",
           "DELETE FROM PRODUTO_ECOM_001",
           "DELETE FROM PRODUTO_001",
           "ALTER TABLE TABPRECO_001 ADD PRECO_PROMO NUMERIC(15,4)",
           "ALTER TABLE TABPRECO_001 ADD DT_PROMO DATE",
       }))
    Executa(conexao, sql);
  // The deletes and schema changes are committed before the rows are inserted, and the transaction
  // stays open.
  conexao.CommitRetaining();
  Executa(conexao, "UPDATE CADCOR_001 SET CORBASE = COR");
  for (int t = 0; t < 5; ++t)
    Executa(conexao, "INSERT INTO FAIXA_ITEN_001 (FAIXA, TAMANHO, POSICAO) VALUES ('09', '" +
                         std::string(kTamanhos[t]) + "', " + std::to_string(t) + ")");
  // Each of the four queries keeps one INSERT text and is executed once per row with new parameter
  // values.
  db::TJovQuery produto, ecom, preco, item;
  for (auto* q : {&produto, &ecom, &preco, &item}) q->SetDatabase(&conexao);
  produto.SQL().SetText(
      "INSERT INTO PRODUTO_001 (CODIGO, DESCRICAO, PESO, ATIVO, FAIXA, COMP1, ORIGEM) "
      "VALUES (:CODIGO, :DESCRICAO, 0.3, 'S', '09', 'Algodao', '0')");
  ecom.SQL().SetText(
      "INSERT INTO PRODUTO_ECOM_001 (CODIGO, DESC_DETALHADA, TITULO, DETALHE, GENERO_MEDIDA, "
      "GENERO_MARKET, MARCA, INTEGRA_MARKET, DESCRICAO, PALAVRA_CHAVE, MODELAGEM) VALUES "
      "(:CODIGO, 'Texto longo', :TITULO, 'Detalhe', 'Adulto', 'Unissex', 'Jov', 'S', 'Meta', "
      "'chave', 'Reta')");
  preco.SQL().SetText(
      "INSERT INTO TABPRECO_001 (REGIAO, CODIGO, TIPO, PRECO_00, PRECO_PROMO) "
      "VALUES ('01', :CODIGO, 'P', :PRECO, 0)");
  item.SQL().SetText(
      "INSERT INTO PA_ITEN_001 (CODIGO, COR, TAM, DEPOSITO, ATIVO, QUANTIDADE, BARRA) "
      "VALUES (:CODIGO, :COR, :TAM, '01', 'S', :QTDE, '789')");
  for (int p = 0; p < kProdutos; ++p) {
    // The codes run from P10000 to P11999.
    const std::string codigo = "P" + std::to_string(10000 + p);
    produto.ParamByName("CODIGO").SetAsString(codigo);
    produto.ParamByName("DESCRICAO").SetAsString("Produto de teste " + std::to_string(p));
    produto.ExecSQL();
    ecom.ParamByName("CODIGO").SetAsString(codigo);
    ecom.ParamByName("TITULO").SetAsString("Produto " + std::to_string(p));
    ecom.ExecSQL();
    preco.ParamByName("CODIGO").SetAsString(codigo);
    // Prices run from 10.9 to 99.9: for p=95 the price is 10 + 5 + 0.9 = 15.9.
    preco.ParamByName("PRECO").SetAsFloat(10 + p % 90 + 0.9);
    preco.ExecSQL();
    for (const char* cor : kCores)
      for (const char* tam : kTamanhos) {
        item.ParamByName("CODIGO").SetAsString(codigo);
        item.ParamByName("COR").SetAsString(cor);
        item.ParamByName("TAM").SetAsString(tam);
        // Quantities run from 0 to 12: for p=2, 14 % 13 gives 1.
        item.ParamByName("QTDE").SetAsFloat((p * 7) % 13);
        item.ExecSQL();
      }
  }
  conexao.CommitRetaining();
}

double Segundos(Relogio::duration d) {
  return std::chrono::duration<double>(d).count();
}

std::unique_ptr<Exportador> Novo(bool qel) {
  if (qel) return std::make_unique<Conector<TMagentoQel>>();
  return std::make_unique<Conector<TMagentoREST>>();
}

}  // namespace

int main(int argc, char** argv) {
  bool pg = false, qel = false;
  // Arguments may come in any order, and anything else is ignored.
  for (int i = 1; i < argc; ++i) {
    pg = pg || std::strcmp(argv[i], "pg") == 0;
    qel = qel || std::strcmp(argv[i], "qel") == 0;
  }
  net::HttpClient::SetPauseOverride(std::chrono::milliseconds(0));
  // Every log line is discarded, so only the figures are printed.
  integracao::SetServiceLogWriter([](const std::string&, const std::string&) {});
  erpteste::Home home("bench_magento2");
  const erpteste::BaseErp base = erpteste::Cria(
      pg ? erpteste::Tipo::PostgreSQL : erpteste::Tipo::FirebirdEmbarcado, "bench_magento2");
  base.GravaJovIni(home.Pasta());
  {
    auto conexao = base.Conecta();
    Catalogo(*conexao);
  }
  fakes::FakePlatformServer loja;
  // The fake server answers the token request, the option lists of attributes 80 and 133, and
  // product creation and update. The size labels of attribute 133 match kTamanhos.
  loja.On("POST", "/rest/V1/integration/admin/token", {200, "\"t0ken\""});
  loja.On("GET", "/rest/default/V1/products/attributes/80/options",
          {200, R"([{"label":"Preto","value":"11"},{"label":"Branco","value":"12"}])"});
  loja.On("GET", "/rest/default/V1/products/attributes/133/options",
          {200, R"([{"label":"PP","value":"20"},{"label":"P","value":"21"},)"
                R"({"label":"M","value":"22"},{"label":"G","value":"23"},)"
                R"({"label":"GG","value":"24"}])"});
  loja.On("POST", "/rest/all/V1/products", {200, R"({"id":9001})"});
  // Children lookups get 404.
  loja.On("GET", "/rest/default/V1/configurable-products/{sku}/children", {404, "{}"});
  loja.On("POST", "/rest/all/V1/products/", {200, R"({"id":7001})"});
  loja.On("POST", "/rest/default/V1/configurable-products/{sku}/options", {200, "1"});
  loja.On("POST", "/rest/default/V1/configurable-products/{sku}/child", {200, "true"});
  loja.On("PUT", "/rest/all/V1/products/{sku}", {200, R"({"id":7001})"});
  // The settings point the connector at the fake server's base URL and select 20 or 12 as Opcao.
  // Deposito is '01', the DEPOSITO of every item row.
  home.GravaConfiguracao(std::string("[OPCAO]\r\nOpcao=") + (qel ? "20" : "12") +
                         "\r\n[Site]\r\nEndereco=" + loja.BaseUrl() +
                         "\r\nUsuario=u\r\nSenha=s\r\n[Exporta]\r\nTabela=01\r\nDeposito=01\r\n"
                         "Produtos=S\r\n");

  // The first pass is timed with its Prepara included. It only prints its figures and is not part
  // of the check.
  auto inicio = Relogio::now();
  {
    auto c = Novo(qel);
    if (!c->Prepara() || !c->Exporta()) return 1;
  }
  std::printf("first pass (sends and stamps every row): %.2f s, %zu requests\n",
              Segundos(Relogio::now() - inicio), loja.RequestCount());

  double consulta = 1e9, exportacao = 1e9;
  int linhas = 0;
  size_t enviados = 0;
  // Each round uses a fresh connector, prepared outside the timing, and keeps the lower time of
  // the query and of the export.
  for (int rodada = 0; rodada < 3; ++rodada) {  // the best of three of each
    auto c = Novo(qel);
    if (!c->Prepara()) return 1;
    inicio = Relogio::now();
    linhas = c->ConsultaPura();
    consulta = std::min(consulta, Segundos(Relogio::now() - inicio));
    // Requests are cleared before each export, so enviados counts only export requests. It is
    // summed over the three rounds, so a request in any round fails the check.
    loja.ClearRequests();
    inicio = Relogio::now();
    if (!c->Exporta()) return 1;
    exportacao = std::min(exportacao, Segundos(Relogio::now() - inicio));
    enviados += loja.RequestCount();
  }
  std::printf("%s %s, %d item rows unchanged\n", qel ? "Qel" : "REST",
              pg ? "PostgreSQL" : "Firebird embedded", linhas);
  std::printf("bare export query: %.3f s\nproducts export:   %.3f s (%.2fx), %zu requests sent\n",
              consulta, exportacao, exportacao / consulta, enviados);
  // For example, a bare query of 0.2 s allows an export of up to 0.3 s, so 0.31 s is over budget.
  const bool ok = enviados == 0 && exportacao <= 1.5 * consulta;
  std::printf("%s\n", ok ? "OK" : "OVER BUDGET");
  return ok ? 0 : 1;
}
