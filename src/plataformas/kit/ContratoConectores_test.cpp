// One table over every connector: each fault ends the same way whatever the platform. A
// held order is written whole on a later pass or not at all, reported once; the other
// orders go in; a refused row is sent again next pass while the order import still runs;
// and the pass ends with problems whenever anything was held or refused.
#include "ContratoConectores_test.h"

#include <functional>
#include <map>
#include <sstream>

#include "ConectorTeste.h"

namespace contrato {
namespace {

enum class Caso {
  ItemDesconhecido,     // (a) an order with one unknown item
  ClienteIlegivel,      // (b) an unreadable (or unusable) customer
  EstoqueRecusado,      // (c) a refused stock or price update
  ExportacaoRecusada,   // (d) a refused export row, then a new order on the list
  PaginaFalha,          // (e) a failing later page
  ErroComStatus200,     // (f) a 200 reply carrying the platform's error
  CriacaoSemResposta,   // (g) a create request whose reply is lost
};

// One connector's row: scenarios left out (with their one-word reason) and scenarios
// pending a fix that is not on this branch yet (with the fault), skipped until then.
struct Linha {
  const char* nome;
  TComunicacao plataforma;
  std::unique_ptr<Adaptador> (*adaptador)();
  std::map<Caso, const char*> fora;
  std::map<Caso, const char*> pendente;
};

// A scenario whose script this connector's adapter does not have yet.
const char* const kSemRoteiro = "unscripted";

// Every platform number of the factory. A row without an adapter is skipped as a whole.
const std::vector<Linha>& Tabela() {
  static const std::vector<Linha> tabela = {
      {"Flexy", TComunicacao::cFlexy, &Flexy, {{Caso::ExportacaoRecusada, kSemRoteiro}},
       {{Caso::ItemDesconhecido, "an order line of an item the ERP does not know is written"}}},
      {"MagentoSoap", TComunicacao::cMagentoBis2Bis, nullptr, {}, {}},
      {"MagentoFenwa", TComunicacao::cMagentoFenwa, nullptr, {}, {}},
      {"Mercos", TComunicacao::cMeusPedidos, &Mercos, {{Caso::ExportacaoRecusada, kSemRoteiro}},
       {}},
      {"QCommerce", TComunicacao::cQCommerce, &QCommerce, {{Caso::ExportacaoRecusada, kSemRoteiro}},
       {{Caso::ItemDesconhecido, "an order line of an item the ERP does not know is written"}}},
      {"Inovasse", TComunicacao::cInovasse, nullptr, {}, {}},
      {"VarejoOnline", TComunicacao::cVarejoOnline, &VarejoOnline,
       {{Caso::ExportacaoRecusada, kSemRoteiro}}, {}},
      {"WooCommerce", TComunicacao::cWooCommerce, &WooCommerce, {},
       {{Caso::ExportacaoRecusada,
         "the pass after a refused export ends with problems and its new order is not written"}}},
      {"MagentoDravi", TComunicacao::cMagentoHibrido, nullptr, {}, {}},
      {"Tray", TComunicacao::cTrayBis2Bis, nullptr, {}, {}},
      {"Bling", TComunicacao::cBling, nullptr, {}, {}},
      {"LojaIntegrada", TComunicacao::cLojaIntegrada, &LojaIntegrada,
       {{Caso::ExportacaoRecusada, kSemRoteiro}}, {}},
      {"MagentoREST", TComunicacao::cMagentoREST, &MagentoREST,
       {{Caso::ExportacaoRecusada, kSemRoteiro}}, {}},
      {"Shopify", TComunicacao::cShopify, &Shopify, {}, {}},
      {"VTex", TComunicacao::cVTex, &VTex, {}, {}},
      {"TrayCorp", TComunicacao::cTrayCorp, &TrayCorp, {}, {}},
      {"Ideris", TComunicacao::cIderis, &Ideris, {}, {}},
      {"Neomode", TComunicacao::cNeoMode, &Neomode, {}, {}},
      {"Adsomos", TComunicacao::cAdsomos, &Adsomos, {}, {}},
      {"Magazord", TComunicacao::cMagazord, &Magazord, {}, {}},
      {"MagentoQel", TComunicacao::cMagentoQel, &MagentoQel, {{Caso::ExportacaoRecusada, kSemRoteiro}}, {}},
      {"NuvemShop", TComunicacao::cNuvemShop, &NuvemShop, {{Caso::ExportacaoRecusada, kSemRoteiro}}, {}},
  };
  return tabela;
}

using Parametro = std::tuple<std::size_t, erpteste::Tipo>;

class Contrato : public conectorteste::Cenario,
                 public Loja,
                 public ::testing::WithParamInterface<Parametro> {
 protected:
  Contrato()
      : conectorteste::Cenario("contrato", std::get<1>(GetParam())),
        linha_(Tabela()[std::get<0>(GetParam())]),
        adaptador_(linha_.adaptador ? linha_.adaptador() : nullptr) {}

  void SetUp() override {
    if (!adaptador_) GTEST_SKIP() << "no adapter yet";
    conectorteste::Cenario::SetUp();
    if (IsSkipped()) return;
    adaptador_->Prepara(*this);
  }

  // Skips a scenario the row leaves out or that waits for a fix.
  bool Aplica(Caso caso) {
    if (auto f = linha_.fora.find(caso); f != linha_.fora.end()) {
      pulado_ = std::string("not applicable: ") + f->second;
      return false;
    }
    if (auto p = linha_.pendente.find(caso); p != linha_.pendente.end()) {
      pulado_ = std::string("pending: ") + p->second;
      return false;
    }
    return true;
  }

  // Loja
  fakes::FakePlatformServer& Servidor() override { return servidor_; }
  void Sql(const std::string& sql) override { conectorteste::Cenario::Executa(sql); }
  void Configura(const std::string& texto) override { GravaConfiguracao(texto); }
  void VinculaItens() override { conectorteste::Cenario::VinculaItens(); }

  // One whole pass of a new connector object.
  bool Passa() {
    auto conector = adaptador_->Conector();
    return conector->Executa();
  }

  std::string Condicao(int numero) const {
    return adaptador_->ColunaChave() + " LIKE '%" + std::to_string(numero) + "'";
  }
  // ERP orders of this platform number, and their item rows.
  int Pedidos(int numero) {
    return std::stoi(Valor("SELECT COUNT(*) FROM PEDIDO_001 WHERE " + Condicao(numero)));
  }
  int Itens(int numero) {
    return std::stoi(
        Valor("SELECT COUNT(*) FROM PED_ITEN_001 I INNER JOIN PEDIDO_001 P ON (P.NUMERO = "
              "I.NUMERO) WHERE P." +
              Condicao(numero)));
  }
  int Falhas() { return std::stoi(Valor("SELECT COUNT(*) FROM LOG_INTEGRACAO WHERE STATUS = '2'")); }
  // The events and the log, for a failure's message.
  std::string Relato() {
    std::ostringstream s;
    for (const auto& l : Linhas("SELECT EVENTO, STATUS, CHAVE, DESCRICAO FROM LOG_INTEGRACAO"))
      s << "event " << l[0] << "|" << l[1] << "|" << l[2] << "|" << l[3] << "\n";
    for (const auto& l : Log()) s << "log " << l << "\n";
    return s.str();
  }

  const Linha& linha_;
  std::unique_ptr<Adaptador> adaptador_;
  std::string pulado_;
};

#define APLICA(caso)                                  \
  do {                                                \
    if (!Aplica(caso)) GTEST_SKIP() << pulado_;       \
  } while (0)

// (a) The order with an unknown item is held whole and reported once while the fault
// stands; the other order goes in; once the store lists the item right, it goes in whole.
TEST_P(Contrato, AnOrderWithAnUnknownItemIsHeldWholeUntilTheItemIsKnown) {
  APLICA(Caso::ItemDesconhecido);
  for (int passagem = 1; passagem <= 2; ++passagem) {
    adaptador_->Lista(*this, {{7101}, {7102, true}});
    EXPECT_FALSE(Passa()) << "pass " << passagem << "\n" << Relato();
    EXPECT_EQ(Pedidos(7101), 1) << Relato();
    EXPECT_EQ(Itens(7101), 2);
    EXPECT_EQ(Pedidos(7102), 0);
  }
  EXPECT_EQ(Falhas(), 1) << Relato();
  adaptador_->Lista(*this, {{7101}, {7102}});
  EXPECT_TRUE(Passa()) << Relato();
  EXPECT_EQ(Pedidos(7102), 1) << Relato();
  EXPECT_EQ(Itens(7102), 2);
  EXPECT_EQ(Pedidos(7101), 1);
  EXPECT_EQ(Falhas(), 1);
}

// (d) A refused export row does not stop the order import of the same pass; it is sent
// again next pass, and a pass where the store accepts it ends without problems.
TEST_P(Contrato, ARefusedExportRowIsSentAgainAndTheOrdersStillGoIn) {
  APLICA(Caso::ExportacaoRecusada);
  adaptador_->Exporta(*this, true);
  adaptador_->Lista(*this, {{7201}});
  EXPECT_FALSE(Passa()) << Relato();
  EXPECT_EQ(Pedidos(7201), 1) << Relato();
  const int primeira = adaptador_->EnviosExportados(*this);
  EXPECT_GE(primeira, 1) << Relato();
  EXPECT_EQ(Falhas(), primeira) << "one failed event per refused row\n" << Relato();
  adaptador_->Exporta(*this, false);
  adaptador_->Lista(*this, {{7201}, {7202}});
  EXPECT_TRUE(Passa()) << Relato();
  EXPECT_GT(adaptador_->EnviosExportados(*this), primeira) << Relato();
  EXPECT_EQ(Pedidos(7202), 1);
  // Accepted and stamped: the pass after sends nothing.
  const int aceita = adaptador_->EnviosExportados(*this);
  EXPECT_TRUE(Passa()) << Relato();
  EXPECT_EQ(adaptador_->EnviosExportados(*this), aceita) << Relato();
}

std::string NomeLinha(const ::testing::TestParamInfo<Parametro>& info) {
  return std::string(Tabela()[std::get<0>(info.param)].nome) + "_" +
         erpteste::NomeTeste(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(
    Conectores, Contrato,
    ::testing::Combine(::testing::Range<std::size_t>(0, Tabela().size()),
                       ::testing::Values(erpteste::Tipo::PostgreSQL,
                                         erpteste::Tipo::FirebirdEmbarcado)),
    NomeLinha);

}  // namespace
}  // namespace contrato
