// One table over every connector: each fault ends the same way whatever the platform. A
// held order is written whole on a later pass or not at all, reported once; the other
// orders go in; a refused row is sent again next pass while the order import still runs;
// and the pass ends with problems whenever anything was held or refused.
#include "ContratoConectores_test.h"

#include <functional>
#include <map>
#include <memory>
#include <sstream>

#include "ConectorTeste.h"
#include "rtl/DateTime.h"
#include "rtl/IniFile.h"
#include "rtl/Strings.h"

namespace contrato {
namespace {

enum class Caso {
  ItemDesconhecido,    // (a) an order with one unknown item
  ClienteIlegivel,     // (b) an unreadable (or unusable) customer
  EstoqueRecusado,     // (c) a refused stock or price update
  ExportacaoRecusada,  // (d) a refused export row, then a new order on the list
  PaginaFalha,         // (e) a failing later page
  ErroComStatus200,    // (f) a 200 reply carrying the platform's error
  CriacaoSemResposta,  // (g) a create request whose reply is lost
  MapeamentoFalha,     // (h) an order whose mapping fails
  CriacaoReusada,      // (i) a create whose reply is lost on a re-used connection
  ErroNoCorpo,         // (ii) (c) and (d) refused by the platform's error in an accepted reply
  ProximoNaoUltimo,    // (iii) an order list whose next link is not the last
  Utf8Invalido,        // (iv) a byte that is not UTF-8 in a customer's name
  PedidoAParte,        // (v) an order whose own request after the list fails
  ListaCortada,        // (vi) an order list answered 200 with half its JSON
  CriacaoMeia,         // (vii) a create answered 2xx with half its body
  CriacaoSemId,        // (vii) a create answered 2xx with a readable body without the id
  AtualizacaoMeia,     // (viii) an update answered 2xx with half its body
  ConsultaDoPedido,    // (ix) a request an order's mapping depends on fails
  EscritaIlegivel,     // (x) writes answered with their status and a body that cannot be read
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
// Why a scenario does not fit a platform.
const char* const kClienteNoPedido = "the customer comes inside the order, never asked apart";
const char* const kClienteDoErp = "the customer is the ERP's store customer, never asked";
const char* const kSemPaginas = "the order list comes in one reply, without pages";
const char* const kSemLink =
    "the order list pages by number, offset or time stamp, not by a Link header: (e)";
const char* const kEstoqueNoProduto = "stock and price go in the product's own request: (d)";
const char* const kSemChamadaEstoque =
    "a row is stamped after its stock call, which the reference SOAP description lacks";
const char* const kNadaCriado = "creates nothing on the platform: stock of linked products only";
const char* const kSaldoEstoque =
    "creates nothing on the platform: the stock sent is the balance of a linked product";
const char* const kSoapSemReuso =
    "each SOAP call goes on a connection of its own, never on a re-used one";
const char* const kPorPut =
    "products, prices and stock go by PUT keyed by the ERP code: nothing is created twice";
const char* const kPedidoNaLista = "each order comes whole in the list, never asked apart";
const char* const kSoapSemCaminho =
    "SOAP: an order's own call goes to the endpoint every call shares, not a path of its own";
const char* const kSoapLojaPropria =
    "its store is a PHP SOAP server of its own, out of reach of the fake store's reply switch";
const char* const kSoapEscritaIlegivel =
    "its store is a PHP SOAP server of its own, out of reach of the fake store's reply switch: "
    "its writes answered 200 with a body that cannot be read are tested with the connector";
const char* const kFaltaSoap =
    "SOAP: the platform's error is a fault, never the body of an accepted reply";
const char* const kSemIdNaCriacao =
    "the create's outcome is its status: no id is read from its reply";
const char* const kRespostaSoap = "SOAP: the create's reply comes from the store's own script";
const char* const kSemCorpo = "its updates are accepted as 204 No Content, a reply without a body";
const char* const kNadaAlemDaLista =
    "each order comes whole in the list, customer and payment inside: nothing more is asked";
const char* const kNadaAlemDoPedido =
    "the order's own fetch brings it whole, customer and payment inside: (v)";

// Every platform number of the factory. A row without an adapter is skipped as a whole.
const std::vector<Linha>& Tabela() {
  static const std::vector<Linha> tabela = {
      {"Flexy",
       TComunicacao::cFlexy,
       &Flexy,
       {{Caso::ConsultaDoPedido, kNadaAlemDaLista},
        {Caso::PedidoAParte, kPedidoNaLista},
        {Caso::ClienteIlegivel, kClienteNoPedido},
        {Caso::EstoqueRecusado, kEstoqueNoProduto},
        {Caso::ProximoNaoUltimo, kSemLink},
        {Caso::CriacaoMeia, kSemIdNaCriacao},
        {Caso::CriacaoSemId, kSemIdNaCriacao}},
       {}},
      {"MagentoSoap",
       TComunicacao::cMagentoBis2Bis,
       &MagentoSoap,
       {{Caso::ConsultaDoPedido, kSoapSemCaminho},
        {Caso::ListaCortada, kSoapLojaPropria},
        {Caso::PedidoAParte, kSoapSemCaminho},
        {Caso::EstoqueRecusado, kEstoqueNoProduto},
        {Caso::PaginaFalha, kSemPaginas},
        {Caso::CriacaoReusada, kSoapSemReuso},
        {Caso::ErroNoCorpo, kFaltaSoap},
        {Caso::ProximoNaoUltimo, kSemPaginas},
        {Caso::CriacaoMeia, kRespostaSoap},
        {Caso::CriacaoSemId, kRespostaSoap},
        {Caso::AtualizacaoMeia, kSoapLojaPropria},
        {Caso::EscritaIlegivel, kSoapEscritaIlegivel}},
       {}},
      {"MagentoFenwa",
       TComunicacao::cMagentoFenwa,
       &MagentoFenwa,
       {{Caso::ConsultaDoPedido, kSoapSemCaminho},
        {Caso::ListaCortada, kSoapLojaPropria},
        {Caso::PedidoAParte, kSoapSemCaminho},
        {Caso::EstoqueRecusado, kEstoqueNoProduto},
        {Caso::PaginaFalha, kSemPaginas},
        {Caso::CriacaoSemResposta,
         "creates nothing on the platform: updates of linked products only"},
        {Caso::ErroNoCorpo, kFaltaSoap},
        {Caso::ProximoNaoUltimo, kSemPaginas},
        {Caso::AtualizacaoMeia, kSoapLojaPropria},
        {Caso::EscritaIlegivel, kSoapEscritaIlegivel}},
       {}},
      {"Mercos",
       TComunicacao::cMeusPedidos,
       &Mercos,
       {{Caso::PedidoAParte, kPedidoNaLista},
        {Caso::ProximoNaoUltimo, kSemLink},
        {Caso::CriacaoMeia, "the created id comes in a reply header: the body is not read"},
        {Caso::AtualizacaoMeia,
         "its updates are answered 200 without a body, an acceptance: nothing to cut"}},
       {}},
      {"QCommerce",
       TComunicacao::cQCommerce,
       &QCommerce,
       {{Caso::PedidoAParte, kPedidoNaLista},
        {Caso::PaginaFalha, kSemPaginas},
        {Caso::ProximoNaoUltimo, kSemPaginas}},
       {}},
      {"Inovasse",
       TComunicacao::cInovasse,
       &Inovasse,
       {{Caso::ConsultaDoPedido, kNadaAlemDaLista},
        {Caso::PedidoAParte, kPedidoNaLista},
        {Caso::ClienteIlegivel, kClienteNoPedido},
        {Caso::ExportacaoRecusada, "no catalogue, only stock: (c)"},
        {Caso::PaginaFalha, kSemPaginas},
        {Caso::CriacaoSemResposta, kNadaCriado},
        {Caso::ProximoNaoUltimo, kSemPaginas}},
       {}},
      {"VarejoOnline",
       TComunicacao::cVarejoOnline,
       &VarejoOnline,
       {{Caso::ConsultaDoPedido, kNadaAlemDaLista},
        {Caso::PedidoAParte, kPedidoNaLista},
        {Caso::ClienteIlegivel, kClienteDoErp},
        {Caso::Utf8Invalido, kClienteDoErp},
        {Caso::EstoqueRecusado,
         "no stock is sent; the price goes in the product's own request: (d)"},
        {Caso::PaginaFalha, kSemPaginas},
        {Caso::ErroNoCorpo, "(d) is already refused in the body of a 200 reply: its message code"},
        {Caso::ProximoNaoUltimo, kSemPaginas}},
       {}},
      {"WooCommerce",
       TComunicacao::cWooCommerce,
       &WooCommerce,
       {{Caso::ConsultaDoPedido, kNadaAlemDaLista},
        {Caso::PedidoAParte, kPedidoNaLista},
        {Caso::ClienteIlegivel, kClienteNoPedido},
        {Caso::EstoqueRecusado, kEstoqueNoProduto},
        {Caso::ProximoNaoUltimo, kSemLink}},
       {}},
      {"MagentoDravi",
       TComunicacao::cMagentoHibrido,
       &MagentoDravi,
       {{Caso::ConsultaDoPedido, kSoapSemCaminho},
        {Caso::ListaCortada, kSoapLojaPropria},
        {Caso::PedidoAParte, kSoapSemCaminho},
        {Caso::EstoqueRecusado, kSemChamadaEstoque},
        {Caso::ExportacaoRecusada, kSemChamadaEstoque},
        {Caso::PaginaFalha, kSemPaginas},
        {Caso::CriacaoSemResposta,
         "a new row's stock call, which the reference SOAP description lacks, is reported: "
         "a lost create is tested with the connector"},
        {Caso::ErroNoCorpo, kFaltaSoap},
        {Caso::ProximoNaoUltimo, kSemPaginas},
        {Caso::AtualizacaoMeia, kSoapLojaPropria},
        {Caso::EscritaIlegivel, kSoapEscritaIlegivel}},
       {}},
      {"Tray",
       TComunicacao::cTrayBis2Bis,
       &Tray,
       {{Caso::EstoqueRecusado, "stock goes in the product's own request: (d)"},
        {Caso::ProximoNaoUltimo, kSemLink}},
       {}},
      {"Bling",
       TComunicacao::cBling,
       &Bling,
       {{Caso::PedidoAParte, kPedidoNaLista},
        {Caso::ClienteIlegivel, kClienteNoPedido},
        {Caso::ExportacaoRecusada, "no catalogue, only stock: (c)"},
        {Caso::CriacaoSemResposta, kSaldoEstoque},
        {Caso::ProximoNaoUltimo, kSemLink}},
       {}},
      {"LojaIntegrada",
       TComunicacao::cLojaIntegrada,
       &LojaIntegrada,
       {{Caso::ConsultaDoPedido, kNadaAlemDoPedido},
        {Caso::ClienteIlegivel, kClienteNoPedido},
        {Caso::ProximoNaoUltimo, kSemLink}},
       {}},
      {"MagentoREST",
       TComunicacao::cMagentoREST,
       &MagentoREST,
       {{Caso::ConsultaDoPedido,
         "guest orders carry their customer; a member's account is read by the code "
         "MagentoQel's row runs"},
        {Caso::PedidoAParte, kPedidoNaLista},
        {Caso::ClienteIlegivel, "guest orders carry their customer"},
        {Caso::EstoqueRecusado, kEstoqueNoProduto},
        {Caso::ProximoNaoUltimo, kSemLink},
        {Caso::AtualizacaoMeia,
         "its catalogue is created here; the Magento 2 updates it shares are MagentoQel's row"}},
       {}},
      {"Shopify",
       TComunicacao::cShopify,
       &Shopify,
       {{Caso::PedidoAParte, kPedidoNaLista}, {Caso::ClienteIlegivel, kClienteNoPedido}},
       {}},
      {"VTex",
       TComunicacao::cVTex,
       &VTex,
       {{Caso::ConsultaDoPedido, kNadaAlemDoPedido},
        {Caso::ClienteIlegivel, kClienteNoPedido},
        {Caso::ProximoNaoUltimo, kSemLink}},
       {}},
      {"TrayCorp",
       TComunicacao::cTrayCorp,
       &TrayCorp,
       {{Caso::PedidoAParte, kPedidoNaLista},
        {Caso::ClienteIlegivel, kClienteNoPedido},
        {Caso::EstoqueRecusado, "stock and price go in the product's own request: (d)"},
        {Caso::ProximoNaoUltimo, kSemLink},
        {Caso::CriacaoMeia, "the reply is a bare number: half of one is still one"}},
       {}},
      {"Ideris",
       TComunicacao::cIderis,
       &Ideris,
       {{Caso::ConsultaDoPedido, kNadaAlemDoPedido},
        {Caso::ClienteIlegivel, "the buyer comes inside the order's detail"},
        {Caso::EstoqueRecusado, "the stock update is the export row itself: (d)"},
        {Caso::ProximoNaoUltimo, kSemLink},
        {Caso::CriacaoMeia, kSemIdNaCriacao},
        {Caso::CriacaoSemId, kSemIdNaCriacao}},
       {}},
      {"Neomode",
       TComunicacao::cNeoMode,
       &Neomode,
       {{Caso::ConsultaDoPedido, kNadaAlemDaLista},
        {Caso::PedidoAParte, kPedidoNaLista},
        {Caso::ClienteIlegivel, kClienteNoPedido},
        {Caso::CriacaoSemResposta, kPorPut},
        {Caso::ErroNoCorpo, kSemCorpo},
        {Caso::AtualizacaoMeia, kSemCorpo},
        {Caso::EscritaIlegivel, kSemCorpo},
        {Caso::ProximoNaoUltimo, kSemLink}},
       {}},
      {"Adsomos",
       TComunicacao::cAdsomos,
       &Adsomos,
       {{Caso::PedidoAParte, kPedidoNaLista}, {Caso::ProximoNaoUltimo, kSemLink}},
       {}},
      {"Magazord",
       TComunicacao::cMagazord,
       &Magazord,
       {{Caso::ProximoNaoUltimo, kSemLink},
        {Caso::CriacaoMeia, kSemIdNaCriacao},
        {Caso::CriacaoSemId, kSemIdNaCriacao}},
       {}},
      {"MagentoQel",
       TComunicacao::cMagentoQel,
       &MagentoQel,
       {{Caso::PedidoAParte, kPedidoNaLista},
        {Caso::EstoqueRecusado, kEstoqueNoProduto},
        {Caso::ProximoNaoUltimo, kSemLink}},
       {}},
      {"NuvemShop",
       TComunicacao::cNuvemShop,
       &NuvemShop,
       {{Caso::PedidoAParte, kPedidoNaLista},
        {Caso::EstoqueRecusado, kEstoqueNoProduto},
        {Caso::ProximoNaoUltimo, kSemLink}},
       {}},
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
    // A scenario the row leaves out is skipped before an ERP is made for it, and so is one
    // that repeats the script of a scenario left out.
    const auto [caso, repete] = CasoDoTeste();
    if (!Aplica(caso) || !Aplica(repete)) GTEST_SKIP() << pulado_;
    conectorteste::Cenario::SetUp();
    if (IsSkipped()) return;
    adaptador_->Prepara(*this);
  }

  // The scenario of the running test, by its name, and the scenario whose script it
  // repeats (itself when none).
  static std::pair<Caso, Caso> CasoDoTeste() {
    static const std::map<std::string, std::pair<Caso, Caso>> casos = {
        {"AnOrderWithAnUnknownItemIsHeldWholeUntilTheItemIsKnown",
         {Caso::ItemDesconhecido, Caso::ItemDesconhecido}},
        {"ARefusedExportRowIsSentAgainAndTheOrdersStillGoIn",
         {Caso::ExportacaoRecusada, Caso::ExportacaoRecusada}},
        {"AnOrderWhoseCustomerCannotBeReadIsHeldUntilTheReplyIsGood",
         {Caso::ClienteIlegivel, Caso::ClienteIlegivel}},
        {"ARefusedStockUpdateIsSentAgainUntilAccepted",
         {Caso::EstoqueRecusado, Caso::EstoqueRecusado}},
        {"AFailingLaterPageKeepsTheStartDateAndNoOrderIsWrittenTwice",
         {Caso::PaginaFalha, Caso::PaginaFalha}},
        {"AnErrorInA200ReplyKeepsTheStartDate", {Caso::ErroComStatus200, Caso::ErroComStatus200}},
        {"ACreateWhoseReplyIsLostIsReportedOnceAndNotSentAgain",
         {Caso::CriacaoSemResposta, Caso::CriacaoSemResposta}},
        {"ACreateAnsweredIsSentOnce", {Caso::CriacaoSemResposta, Caso::CriacaoSemResposta}},
        {"AnOrderWhoseMappingFailsIsHeldWholeAndReportedOnce",
         {Caso::MapeamentoFalha, Caso::MapeamentoFalha}},
        {"AnErrorInTheBodyOfAnAcceptedStockReplyIsNotStamped",
         {Caso::ErroNoCorpo, Caso::EstoqueRecusado}},
        {"AnErrorInTheBodyOfAnAcceptedExportReplyIsNotStamped",
         {Caso::ErroNoCorpo, Caso::ExportacaoRecusada}},
        {"ACreateWhoseReplyIsLostOnAReusedConnectionIsNotSentAgain",
         {Caso::CriacaoReusada, Caso::CriacaoSemResposta}},
        {"AnOrderListWhoseNextLinkIsNotTheLastIsReadToItsEnd",
         {Caso::ProximoNaoUltimo, Caso::ProximoNaoUltimo}},
        {"AByteThatIsNotUtf8InACustomerNameHoldsNoOrder", {Caso::Utf8Invalido, Caso::Utf8Invalido}},
        {"AnOrderWhoseOwnFetchFailsKeepsTheStartDate", {Caso::PedidoAParte, Caso::PedidoAParte}},
        {"AnOrderListAnsweredWithHalfItsJsonKeepsTheStartDate",
         {Caso::ListaCortada, Caso::ListaCortada}},
        {"ACreateAnsweredWithHalfItsBodyIsHeldAndNotSentAgain",
         {Caso::CriacaoMeia, Caso::CriacaoSemResposta}},
        {"ACreateAnsweredWithoutItsIdIsHeldAndNotSentAgain",
         {Caso::CriacaoSemId, Caso::CriacaoSemResposta}},
        {"AnUpdateAnsweredWithHalfItsBodyIsNotStampedAndSentAgain",
         {Caso::AtualizacaoMeia, Caso::AtualizacaoMeia}},
        {"AnOrderWhoseLookUpFailsIsHeldWholeUntilTheStoreAnswers",
         {Caso::ConsultaDoPedido, Caso::ConsultaDoPedido}},
        {"AWriteAnsweredWithHalfItsJsonIsJudgedByWhatItDoes",
         {Caso::EscritaIlegivel, Caso::EscritaIlegivel}},
        {"AWriteAnsweredWithAPhpNoticeIsJudgedByWhatItDoes",
         {Caso::EscritaIlegivel, Caso::EscritaIlegivel}},
        {"AWriteAnsweredWithAnHtmlPageIsJudgedByWhatItDoes",
         {Caso::EscritaIlegivel, Caso::EscritaIlegivel}},
    };
    const std::string nome = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    return casos.at(nome.substr(0, nome.find('/')));
  }

  // Whether the row takes part in scenario `caso` (else pulado_ says why).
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
  // The ways a request an order needs fails: refused, cut, or the platform's error in a 200.
  using FalhaDeConsulta = std::function<void(fakes::CannedReply&)>;
  std::vector<std::pair<const char*, FalhaDeConsulta>> FalhasDeConsulta() const {
    std::vector<std::pair<const char*, FalhaDeConsulta>> falhas = {
        {"500",
         [](fakes::CannedReply& r) {
           r = {500, R"({"erro":"interno"})"};
         }},
        {"cut body", &fakes::FakePlatformServer::CutInHalf}};
    if (const std::string erro = adaptador_->CorpoDeErro(); !erro.empty())
      falhas.emplace_back("error in a 200 reply",
                          [erro](fakes::CannedReply& r) { r = {200, erro}; });
    return falhas;
  }
  // A start date ([Site] Data) of some days ago, as a pass that moved it left it.
  std::string DataPassada() {
    const std::string data = rtl::DateToStr(rtl::IncDay(rtl::Date(), -3));
    rtl::IniFile(home_->Programa() + "JovECommerce.INI").WriteString("Site", "Data", data);
    return data;
  }
  static std::string Hoje() { return rtl::DateToStr(rtl::Date()); }
  // "E" lines of the log that name `texto`.
  int Erros(const std::string& texto) {
    int n = 0;
    for (const auto& l : Log()) n += l.rfind("E ", 0) == 0 && l.find(texto) != std::string::npos;
    return n;
  }
  int Falhas() {
    return std::stoi(Valor("SELECT COUNT(*) FROM LOG_INTEGRACAO WHERE STATUS = '2'"));
  }
  // The body of (g) and (i), the adapter's create scripted to lose its reply.
  void CriacaoPerdida();
  // ERP rows stamped with an empty platform id (a table without ID_ECOM holds none).
  int IdsVazios() {
    int n = 0;
    for (const char* tabela : {"PA_ITEN_001", "ENTIDADE_001", "PRODUTO_001", "REGIAO_001"}) {
      try {
        n += std::stoi(Valor(std::string("SELECT COUNT(*) FROM ") + tabela +
                             " WHERE ID_ECOM IS NOT NULL AND TRIM(ID_ECOM) = ''"));
      } catch (const std::exception&) {
      }
    }
    return n;
  }

  // The platform ids and digests PA_ITEN holds (empty when it has none or no such columns).
  std::string Carimbos() {
    std::string carimbos;
    try {
      for (const auto& l : Linhas("SELECT CODIGO, COR, TAM, ID_ECOM, MD5 FROM PA_ITEN_001 "
                                  "ORDER BY CODIGO, COR, TAM, DEPOSITO"))
        if (!l[3].empty() || !l[4].empty())
          carimbos += l[0] + "-" + l[1] + "-" + l[2] + " " + l[3] + " " + l[4] + "\n";
    } catch (const std::exception&) {
      // No such columns yet: nothing stamped.
    }
    return carimbos;
  }

  // The events and the log, for a failure's message.
  std::string Relato() {
    std::ostringstream s;
    for (const auto& l : Linhas("SELECT EVENTO, STATUS, CHAVE, DESCRICAO FROM LOG_INTEGRACAO"))
      s << "event " << l[0] << "|" << l[1] << "|" << l[2] << "|" << l[3] << "\n";
    for (const auto& l : Log()) s << "log " << l << "\n";
    return s.str();
  }

  // The body of (x): the writes of the adapter's script answered with their expected
  // status and a body `ilegivel` makes unreadable, then by a healed store.
  void EscritaIlegivel(const std::function<void(fakes::CannedReply&)>& ilegivel);

  // The scripts of (c) and (d), which (ii) runs again with another refusal.
  void EstoqueRecusado();
  void ExportacaoRecusada();

  const Linha& linha_;
  std::unique_ptr<Adaptador> adaptador_;
  std::string pulado_;
};

// An adapter without the scenario's script leaves it out.
#define ROTEIRO(tem)                                               \
  do {                                                             \
    if (!(tem)) GTEST_SKIP() << "not applicable: " << kSemRoteiro; \
  } while (0)

// (a) The order with an unknown item is held whole and reported once while the fault
// stands; the other order goes in; once the store lists the item right, it goes in whole.
TEST_P(Contrato, AnOrderWithAnUnknownItemIsHeldWholeUntilTheItemIsKnown) {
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
// again next pass, reported once while the refusal stands, and a pass where the store
// accepts it ends without problems.
TEST_P(Contrato, ARefusedExportRowIsSentAgainAndTheOrdersStillGoIn) {
  ExportacaoRecusada();
}

void Contrato::ExportacaoRecusada() {
  adaptador_->Exporta(*this, true);
  adaptador_->Lista(*this, {{7201}});
  EXPECT_FALSE(Passa()) << Relato();
  EXPECT_EQ(Pedidos(7201), 1) << Relato();
  const int primeira = adaptador_->EnviosExportados(*this);
  EXPECT_GE(primeira, 1) << Relato();
  // One failed event per refused record (rows an event names by their product, one).
  const int falhas = Falhas();
  EXPECT_GE(falhas, 1) << Relato();
  EXPECT_LE(falhas, primeira) << "at most one failed event per refused row\n" << Relato();
  EXPECT_FALSE(Passa()) << Relato();
  EXPECT_GT(adaptador_->EnviosExportados(*this), primeira) << "sent again\n" << Relato();
  EXPECT_EQ(Falhas(), falhas) << "reported once while the refusal stands\n" << Relato();
  adaptador_->Exporta(*this, false);
  adaptador_->Lista(*this, {{7201}, {7202}});
  const int recusados = adaptador_->EnviosExportados(*this);
  EXPECT_TRUE(Passa()) << Relato();
  EXPECT_GT(adaptador_->EnviosExportados(*this), recusados) << Relato();
  EXPECT_EQ(Pedidos(7202), 1);
  // Accepted and stamped: once the stock order 7202 took is sent, nothing more is.
  EXPECT_TRUE(Passa()) << Relato();
  const int aceita = adaptador_->EnviosExportados(*this);
  EXPECT_TRUE(Passa()) << Relato();
  EXPECT_EQ(adaptador_->EnviosExportados(*this), aceita) << Relato();
}

// (b) An order whose customer reply cannot be read or used is held whole and reported
// once; the other orders go in; once the reply is good, it goes in whole.
TEST_P(Contrato, AnOrderWhoseCustomerCannotBeReadIsHeldUntilTheReplyIsGood) {
  ROTEIRO(adaptador_->ClientePedido());
  for (int passagem = 1; passagem <= 2; ++passagem) {
    adaptador_->Lista(*this, {{7401}, {.numero = 7402, .clienteIlegivel = true}});
    EXPECT_FALSE(Passa()) << "pass " << passagem << "\n" << Relato();
    EXPECT_EQ(Pedidos(7401), 1) << Relato();
    EXPECT_EQ(Itens(7401), 2);
    EXPECT_EQ(Pedidos(7402), 0);
  }
  EXPECT_EQ(Falhas(), 1) << Relato();
  adaptador_->Lista(*this, {{7401}, {7402}});
  EXPECT_TRUE(Passa()) << Relato();
  EXPECT_EQ(Pedidos(7402), 1) << Relato();
  EXPECT_EQ(Itens(7402), 2);
  EXPECT_EQ(Pedidos(7401), 1);
  EXPECT_EQ(Falhas(), 1) << Relato();
}

// (c) A refused stock or price update leaves its row unstamped: the orders of the pass go
// in, the update is sent again every pass until the store accepts it, then no more.
TEST_P(Contrato, ARefusedStockUpdateIsSentAgainUntilAccepted) {
  ROTEIRO(adaptador_->Estoque(*this, true));
  EstoqueRecusado();
}

void Contrato::EstoqueRecusado() {
  adaptador_->Lista(*this, {{7301}});
  EXPECT_FALSE(Passa()) << Relato();
  EXPECT_EQ(Pedidos(7301), 1) << Relato();
  const int primeira = adaptador_->EnviosEstoque(*this);
  EXPECT_GE(primeira, 1) << Relato();
  EXPECT_FALSE(Passa()) << Relato();
  const int segunda = adaptador_->EnviosEstoque(*this);
  EXPECT_GT(segunda, primeira) << "sent again while refused\n" << Relato();
  adaptador_->Estoque(*this, false);
  EXPECT_TRUE(Passa()) << Relato();
  const int aceita = adaptador_->EnviosEstoque(*this);
  EXPECT_GT(aceita, segunda) << Relato();
  EXPECT_TRUE(Passa()) << Relato();
  EXPECT_EQ(adaptador_->EnviosEstoque(*this), aceita) << "stamped once accepted\n" << Relato();
}

// (ii) A reply whose status says success and whose body carries the platform's error is a
// refusal: the record is reported, not stamped and sent again next pass, as in (c) and (d).
TEST_P(Contrato, AnErrorInTheBodyOfAnAcceptedStockReplyIsNotStamped) {
  ROTEIRO(!adaptador_->CorpoDeErro().empty());
  adaptador_->RecusaNoCorpo(true);
  ROTEIRO(adaptador_->Estoque(*this, true));
  EstoqueRecusado();
}

TEST_P(Contrato, AnErrorInTheBodyOfAnAcceptedExportReplyIsNotStamped) {
  ROTEIRO(!adaptador_->CorpoDeErro().empty());
  adaptador_->RecusaNoCorpo(true);
  ExportacaoRecusada();
}

// (e) A later page that fails keeps the start date where it was; the next pass, with the
// page answering, brings every order in, none twice.
TEST_P(Contrato, AFailingLaterPageKeepsTheStartDateAndNoOrderIsWrittenTwice) {
  const int porPagina = adaptador_->PedidosPorPagina();
  ROTEIRO(porPagina > 0);
  std::vector<Pedido> primeira;
  for (int i = 0; i < porPagina; ++i) primeira.push_back({7500 + i});
  // Past every number of the first page (up to 200 of them).
  const std::vector<std::vector<Pedido>> paginas = {primeira, {{9600}}};
  const std::string inicio = DataPassada();
  adaptador_->ListaPaginas(*this, paginas, true);
  EXPECT_FALSE(Passa()) << Relato();
  EXPECT_EQ(DataSite(), inicio) << Relato();
  EXPECT_EQ(Pedidos(9600), 0);
  adaptador_->ListaPaginas(*this, paginas, false);
  EXPECT_TRUE(Passa()) << Relato();
  for (const auto& pagina : paginas)
    for (const Pedido& p : pagina) EXPECT_EQ(Pedidos(p.numero), 1) << p.numero;
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PEDIDO_001"), std::to_string(porPagina + 1));
  EXPECT_EQ(DataSite(), Hoje());
}

// (f) A reply of 200 that carries the platform's error is an error: the pass ends with
// problems and the start date stays, so the orders of the gap are asked again.
TEST_P(Contrato, AnErrorInA200ReplyKeepsTheStartDate) {
  const std::string inicio = DataPassada();
  ROTEIRO(adaptador_->ErroNaLista(*this));
  EXPECT_FALSE(Passa()) << Relato();
  EXPECT_EQ(DataSite(), inicio) << Relato();
  adaptador_->Lista(*this, {{7601}});
  EXPECT_TRUE(Passa()) << Relato();
  EXPECT_EQ(Pedidos(7601), 1) << Relato();
  EXPECT_EQ(DataSite(), Hoje());
}

// (g) A create request whose reply was lost may have gone through: the record is reported
// once and the pass ends with problems, its orders still go in; later passes, the store
// answering again, do not send it blindly: it is left for a person to check, or, where the
// store keeps one record per key and is asked by it, linked once the store lists it.
TEST_P(Contrato, ACreateWhoseReplyIsLostIsReportedOnceAndNotSentAgain) {
  ROTEIRO(adaptador_->Criacao(*this, true));
  CriacaoPerdida();
}

// (i) The same when the store closes a kept-alive connection just after reading the create,
// before any byte of the reply: nothing below the connector sends the create again on a new
// connection, so the loss reaches the kit as in (g).
TEST_P(Contrato, ACreateWhoseReplyIsLostOnAReusedConnectionIsNotSentAgain) {
  servidor_.SetDropMode(fakes::DropMode::BeforeReply);
  ROTEIRO(adaptador_->Criacao(*this, true));
  CriacaoPerdida();
}

void Contrato::CriacaoPerdida() {
  adaptador_->Lista(*this, {{7701}});
  EXPECT_FALSE(Passa()) << Relato();
  EXPECT_EQ(Pedidos(7701), 1) << Relato();
  EXPECT_EQ(adaptador_->EnviosCriacao(*this), 1) << Relato();
  EXPECT_EQ(Falhas(), 1) << "the record's one report\n" << Relato();
  adaptador_->Criacao(*this, false);
  for (int passagem = 2; passagem <= 3; ++passagem) {
    adaptador_->Lista(*this, {{7701}, {7702 + passagem}});
    Passa();
    EXPECT_EQ(adaptador_->EnviosCriacao(*this), 1) << "pass " << passagem << "\n" << Relato();
    EXPECT_EQ(Pedidos(7702 + passagem), 1) << Relato();
  }
  EXPECT_EQ(Pedidos(7701), 1);
  EXPECT_EQ(Falhas(), adaptador_->AssentaPelaLoja() ? 0 : 1) << Relato();
}

// (g) The control: with the reply answered, the record is created once and stamped, so
// the next pass sends nothing.
TEST_P(Contrato, ACreateAnsweredIsSentOnce) {
  ROTEIRO(adaptador_->Criacao(*this, false));
  adaptador_->Lista(*this, {{7801}});
  EXPECT_TRUE(Passa()) << Relato();
  EXPECT_EQ(adaptador_->EnviosCriacao(*this), 1) << Relato();
  EXPECT_TRUE(Passa()) << Relato();
  EXPECT_EQ(adaptador_->EnviosCriacao(*this), 1) << "stamped once created\n" << Relato();
  EXPECT_EQ(Pedidos(7801), 1);
  EXPECT_EQ(Falhas(), 0) << Relato();
}

// (h) An order whose mapping fails is held whole and reported once while it fails, the
// start date kept (or put back to the order's own) so it is listed again; the other order goes in;
// once it can be read, it goes in whole.
TEST_P(Contrato, AnOrderWhoseMappingFailsIsHeldWholeAndReportedOnce) {
  ROTEIRO(adaptador_->MapeamentoFalha(*this, 7902));
  const std::string inicio = DataPassada();
  for (int passagem = 1; passagem <= 2; ++passagem) {
    adaptador_->Lista(*this, {{7901}, {7902}});
    EXPECT_FALSE(Passa()) << "pass " << passagem << "\n" << Relato();
    EXPECT_EQ(Pedidos(7901), 1) << Relato();
    EXPECT_EQ(Itens(7901), 2);
    EXPECT_EQ(Pedidos(7902), 0);
    if (!adaptador_->ListaPorStatus()) {
      EXPECT_LE(rtl::StrToDate(DataSite()), rtl::StrToDate(inicio)) << Relato();
    }
  }
  EXPECT_EQ(Falhas(), 1) << Relato();
  adaptador_->MapeamentoFalha(*this, 0);
  adaptador_->Lista(*this, {{7901}, {7902}});
  EXPECT_TRUE(Passa()) << Relato();
  EXPECT_EQ(Pedidos(7902), 1) << Relato();
  EXPECT_EQ(Itens(7902), 2);
  EXPECT_EQ(Pedidos(7901), 1);
  EXPECT_EQ(Falhas(), 1) << Relato();
  EXPECT_EQ(DataSite(), Hoje());
}

// (iii) Pages linked by the "Link" header, the next page named before other links: every
// page is read and the start date moves. A full last page whose links name no next one is
// the end of the list, as is a full first page without links; a full later page without
// any Link header is a list cut short: its orders go in, the start date stays and the pass
// ends with problems.
TEST_P(Contrato, AnOrderListWhoseNextLinkIsNotTheLastIsReadToItsEnd) {
  const int cheia = adaptador_->PaginaLink();
  ROTEIRO(cheia > 0);
  DataPassada();
  const std::vector<std::vector<Pedido>> paginas = {{{7511}, {7512}}, {{7513}, {7514}}, {{7515}}};
  adaptador_->ListaPaginas(*this, paginas, false);
  EXPECT_TRUE(Passa()) << Relato();
  for (const auto& pagina : paginas)
    for (const Pedido& p : pagina) EXPECT_EQ(Pedidos(p.numero), 1) << p.numero << "\n" << Relato();
  EXPECT_EQ(DataSite(), Hoje());

  std::vector<Pedido> cheios;
  for (int i = 0; i < cheia; ++i) cheios.push_back({8000 + i});
  for (const auto& lista : {std::vector<std::vector<Pedido>>{{{7516}}, cheios}, {cheios}}) {
    DataPassada();
    adaptador_->ListaPaginas(*this, lista, false);
    EXPECT_TRUE(Passa()) << lista.size() << " pages\n" << Relato();
    EXPECT_EQ(Pedidos(8000 + cheia - 1), 1) << Relato();
    EXPECT_EQ(DataSite(), Hoje());
  }
  EXPECT_EQ(Pedidos(7516), 1) << Relato();

  const std::string inicio = DataPassada();
  adaptador_->ListaSemLinksNoFim(*this, {{{7517}}, cheios});
  EXPECT_FALSE(Passa()) << Relato();
  EXPECT_EQ(Pedidos(7517), 1) << Relato();
  EXPECT_EQ(DataSite(), inicio) << Relato();
  EXPECT_EQ(Falhas(), 1) << "the page not read\n" << Relato();
}

// (iv) A byte that is not UTF-8 in the customer's name (a store writing Latin-1 into its
// UTF-8 list) holds no order: every order goes in, the name with the byte read as
// Windows-1252, and the pass ends without problems.
TEST_P(Contrato, AByteThatIsNotUtf8InACustomerNameHoldsNoOrder) {
  const char* nome = adaptador_->NomeCliente();
  ROTEIRO(nome != nullptr);
  // Its last letter becomes 0xFF: the reply keeps its length.
  const std::string semUltima = std::string(nome).substr(0, std::string(nome).size() - 1);
  adaptador_->TrocaNasRespostas(*this, nome, semUltima + "\xFF");
  adaptador_->Lista(*this, {{8101}, {8102}});
  EXPECT_TRUE(Passa()) << Relato();
  EXPECT_EQ(Pedidos(8101), 1) << Relato();
  EXPECT_EQ(Pedidos(8102), 1);
  EXPECT_EQ(Itens(8101) + Itens(8102), 4);
  EXPECT_EQ(Falhas(), 0) << Relato();
  // The name as the store sent it, its last letter now "ÿ" (or what the connector's own
  // normalisation makes of it).
  std::string nomes;
  for (const auto& l : Linhas("SELECT NOME FROM ENTIDADE_001"))
    nomes += rtl::AnsiUpperCase(l[0]) + "|";
  EXPECT_NE(nomes.find(rtl::AnsiUpperCase(semUltima)), std::string::npos) << nomes;
  EXPECT_EQ(nomes.find(rtl::AnsiUpperCase(nome)), std::string::npos) << nomes;
}

// (v) An order asked for by a request of its own after the list is held when that request
// fails (refused, its reply cut, or the platform's error in a 200 reply): an "E" line names
// it, the pass ends with problems and the start date stays, so it is listed again; the other
// order goes in. Once the request answers, the order goes in once.
TEST_P(Contrato, AnOrderWhoseOwnFetchFailsKeepsTheStartDate) {
  const std::string caminho = adaptador_->PedidoAParte(8302);
  ROTEIRO(!caminho.empty());
  const auto falhas = FalhasDeConsulta();
  for (const auto& [nome, falha] : falhas) {
    const std::string inicio = DataPassada();
    servidor_.AlterReplies([&](const fakes::RecordedRequest& r, fakes::CannedReply& c) {
      if (r.path == caminho) falha(c);
    });
    const int erros = Erros("8302");
    adaptador_->Lista(*this, {{8301}, {8302}});
    EXPECT_FALSE(Passa()) << nome << "\n" << Relato();
    EXPECT_EQ(DataSite(), inicio) << nome << "\n" << Relato();
    EXPECT_GT(Erros("8302"), erros) << nome << "\n" << Relato();
    EXPECT_EQ(Pedidos(8301), 1) << nome << "\n" << Relato();
    EXPECT_EQ(Pedidos(8302), 0) << nome;
  }
  servidor_.AlterReplies({});
  adaptador_->Lista(*this, {{8301}, {8302}});
  EXPECT_TRUE(Passa()) << Relato();
  EXPECT_EQ(Pedidos(8302), 1) << Relato();
  EXPECT_EQ(Itens(8302), 2);
  EXPECT_EQ(Pedidos(8301), 1);
  EXPECT_EQ(DataSite(), Hoje());
}

// (vi) An order list answered 200 with its JSON cut in half is a failure: an "E" line, the
// pass ends with problems, nothing is written and the start date stays; the next pass, the
// list whole, brings every order in.
TEST_P(Contrato, AnOrderListAnsweredWithHalfItsJsonKeepsTheStartDate) {
  const std::string inicio = DataPassada();
  // Every reply naming the orders (the list and what follows it) breaks off.
  servidor_.AlterReplies([](const fakes::RecordedRequest&, fakes::CannedReply& c) {
    if (c.body.find("8401") != std::string::npos) fakes::FakePlatformServer::CutInHalf(c);
  });
  adaptador_->Lista(*this, {{8401}, {8402}});
  const int erros = Erros("");
  EXPECT_FALSE(Passa()) << Relato();
  EXPECT_EQ(DataSite(), inicio) << Relato();
  EXPECT_GT(Erros(""), erros) << Relato();
  EXPECT_EQ(Pedidos(8401) + Pedidos(8402), 0) << Relato();
  servidor_.AlterReplies({});
  adaptador_->Lista(*this, {{8401}, {8402}});
  EXPECT_TRUE(Passa()) << Relato();
  EXPECT_EQ(Pedidos(8401), 1) << Relato();
  EXPECT_EQ(Pedidos(8402), 1);
  EXPECT_EQ(DataSite(), Hoje());
}

// (vii) A create answered with its success status but a body that cannot be read, or one
// without the id, is an unknown outcome as in (g): reported once, held, nothing stamped.
TEST_P(Contrato, ACreateAnsweredWithHalfItsBodyIsHeldAndNotSentAgain) {
  servidor_.SetDropMode(fakes::DropMode::HalfBody);
  ROTEIRO(adaptador_->Criacao(*this, true));
  CriacaoPerdida();
  EXPECT_EQ(IdsVazios(), 0) << Relato();
}

TEST_P(Contrato, ACreateAnsweredWithoutItsIdIsHeldAndNotSentAgain) {
  servidor_.SetDropMode(fakes::DropMode::WithoutId);
  ROTEIRO(adaptador_->Criacao(*this, true));
  CriacaoPerdida();
  EXPECT_EQ(IdsVazios(), 0) << Relato();
}

// (viii) An update answered with its success status but half its body is an unknown
// outcome too, on a platform that may refuse inside such a reply: nothing is stamped, it is
// reported ("E" line, failed event), the pass ends with problems while the orders still go
// in, and it is sent again next pass (an update is safe to repeat) until a whole reply
// stamps it.
TEST_P(Contrato, AnUpdateAnsweredWithHalfItsBodyIsNotStampedAndSentAgain) {
  const Adaptador::Requisicoes atualizacao = adaptador_->Atualizacoes(*this);
  ROTEIRO(atualizacao);
  const auto envios = [&] {
    int n = 0;
    for (const auto& r : servidor_.Requests()) n += atualizacao(r);
    return n;
  };
  servidor_.AlterReplies([&](const fakes::RecordedRequest& r, fakes::CannedReply& c) {
    if (atualizacao(r)) fakes::FakePlatformServer::CutInHalf(c);
  });
  const std::string carimbos = Carimbos();
  const int erros = Erros("");
  adaptador_->Lista(*this, {{8501}});
  EXPECT_FALSE(Passa()) << Relato();
  EXPECT_EQ(Pedidos(8501), 1) << Relato();
  const int primeira = envios();
  EXPECT_GE(primeira, 1) << Relato();
  EXPECT_EQ(Carimbos(), carimbos) << "nothing stamped\n" << Relato();
  // Inovasse reports in LOG_INTEGRACAO only, its reader refusing a reply that is no JSON.
  if (linha_.plataforma != TComunicacao::cInovasse) {
    EXPECT_GT(Erros(""), erros) << Relato();
  }
  EXPECT_GE(Falhas(), 1) << Relato();
  EXPECT_FALSE(Passa()) << Relato();
  const int segunda = envios();
  EXPECT_GT(segunda, primeira) << "sent again\n" << Relato();
  EXPECT_EQ(Carimbos(), carimbos) << "nothing stamped\n" << Relato();
  servidor_.AlterReplies({});
  EXPECT_TRUE(Passa()) << Relato();
  const int aceita = envios();
  EXPECT_GT(aceita, segunda) << Relato();
  EXPECT_TRUE(Passa()) << Relato();
  EXPECT_EQ(envios(), aceita) << "stamped once accepted\n" << Relato();
}

// (ix) An order whose mapping needs a look-up that fails (its customer, addresses,
// payments or transactions refused, cut or answered with the platform's error in a 200
// reply; or a list read for the pass failing so) is held whole: never written with a blank
// or a default in place of the store's value. An "E" line names what failed, a failed event
// stands, the pass ends with problems and the start date stays (or goes back to the held
// order's own); an order that does not need the look-up goes in. A 429 waited out and
// repeated is no failure: the pass that follows it writes the held order whole.
TEST_P(Contrato, AnOrderWhoseLookUpFailsIsHeldWholeUntilTheStoreAnswers) {
  const std::size_t quantas = adaptador_->ConsultasDoPedido(8302).size();
  ROTEIRO(quantas > 0);
  const auto falhas = FalhasDeConsulta();
  for (std::size_t k = 0; k < quantas; ++k) {
    // Orders of their own for each look-up: 83k1 and 83k2.
    const int outro = 8301 + 10 * static_cast<int>(k), numero = outro + 1;
    const Adaptador::Consulta consulta = adaptador_->ConsultasDoPedido(numero).at(k);
    const std::string& caminho = consulta.caminho;
    for (const auto& [nome, falha] : falhas) {
      const std::string contexto = caminho + " " + nome + "\n";
      const std::string inicio = DataPassada();
      servidor_.AlterReplies([&](const fakes::RecordedRequest& r, fakes::CannedReply& c) {
        if (r.path == caminho) falha(c);
      });
      const int erros = Erros(consulta.nome);
      adaptador_->Lista(*this, {{outro}, {numero}});
      EXPECT_FALSE(Passa()) << contexto << Relato();
      EXPECT_EQ(Pedidos(numero), 0) << contexto << Relato();
      if (!consulta.todos) {
        EXPECT_EQ(Pedidos(outro), 1) << contexto << Relato();
      }
      // Kept, or put back to the held order's own date.
      if (!adaptador_->ListaPorStatus()) {
        EXPECT_LE(rtl::StrToDate(DataSite()), rtl::StrToDate(inicio)) << contexto << Relato();
      }
      EXPECT_GT(Erros(consulta.nome), erros) << contexto << Relato();
      EXPECT_GT(Falhas(), 0) << contexto << Relato();
    }
    // The store asks to wait (429, nothing to wait), then answers.
    auto pedidas = std::make_shared<int>(0);
    servidor_.AlterReplies(
        [caminho, pedidas](const fakes::RecordedRequest& r, fakes::CannedReply& c) {
          if (r.path == caminho && (*pedidas)++ == 0)
            c = fakes::CannedReply(429, R"({"tempo_ate_permitir_novamente":0})")
                    .WithHeader("Retry-After", "0");
        });
    adaptador_->Lista(*this, {{outro}, {numero}});
    EXPECT_TRUE(Passa()) << caminho << " after a 429\n" << Relato();
    EXPECT_GE(*pedidas, 1) << caminho;
    EXPECT_EQ(Pedidos(numero), 1) << caminho << "\n" << Relato();
    EXPECT_EQ(Itens(numero), 2) << caminho;
    EXPECT_EQ(Pedidos(outro), 1) << caminho;
    EXPECT_EQ(Itens(outro), 2) << caminho;
    EXPECT_EQ(DataSite(), Hoje()) << caminho;
    servidor_.AlterReplies({});
  }
}

// (x) A write answered with its expected status but a body that cannot be read (half its
// JSON, a PHP notice before the JSON, an HTML page) is judged by what it does, not by its
// method. A create reaches the store once: accepted on its status where nothing is read
// back, else held as an unknown outcome (reported once, nothing stamped). An update is not
// stamped and is sent again until a reply is read. Once the store is healed no record
// fails again at every pass, and the exit status says whether anything is still held.
void Contrato::EscritaIlegivel(const std::function<void(fakes::CannedReply&)>& ilegivel) {
  const Adaptador::Escritas escritas = adaptador_->EscritasDoConector(*this);
  ROTEIRO(escritas);
  using E = Adaptador::Efeito;
  // Requests of each kind the store received so far, by record.
  const auto enviadas = [&](E efeito) {
    std::map<std::string, int> n;
    for (const auto& r : servidor_.Requests())
      if (const auto e = escritas(r); e && e->efeito == efeito) ++n[e->registro];
    return n;
  };
  servidor_.AlterReplies([&](const fakes::RecordedRequest& r, fakes::CannedReply& c) {
    if (escritas(r)) ilegivel(c);
  });
  const std::string carimbos = Carimbos();
  adaptador_->Lista(*this, {{8601}});
  const bool primeira = Passa();
  EXPECT_EQ(Pedidos(8601), 1) << Relato();
  const auto atualizadas = enviadas(E::Atualizacao);
  const auto comId = enviadas(E::CriacaoComId);
  ASSERT_FALSE(atualizadas.empty() && comId.empty() && enviadas(E::Criacao).empty())
      << "the script sent no write\n" << Relato();
  // Only a create accepted on its status is done; anything else is held or sent again.
  EXPECT_EQ(primeira, atualizadas.empty() && comId.empty()) << Relato();
  if (!atualizadas.empty() || !comId.empty()) {
    EXPECT_EQ(Carimbos(), carimbos) << "nothing stamped before its reply is read\n" << Relato();
    EXPECT_GE(Falhas(), 1) << Relato();
  }
  EXPECT_EQ(IdsVazios(), 0) << Relato();

  servidor_.AlterReplies({});
  const bool segunda = Passa();
  for (const auto& [registro, n] : enviadas(E::Atualizacao))
    EXPECT_GT(n, atualizadas.count(registro) ? atualizadas.at(registro) : 0)
        << registro << " sent again once its reply was not read\n" << Relato();
  const int falhas = Falhas();
  const bool terceira = Passa();
  for (const E efeito : {E::Criacao, E::CriacaoComId})
    for (const auto& [registro, n] : enviadas(efeito))
      EXPECT_EQ(n, 1) << registro << " created once\n" << Relato();
  // Healed, nothing fails again; a create of unknown outcome stays held (its one event)
  // unless the store is asked for it.
  EXPECT_EQ(Falhas(), falhas) << "no record fails again at every pass\n" << Relato();
  const bool retida = !comId.empty() && !adaptador_->EscritaAssentadaPelaLoja();
  EXPECT_EQ(terceira, !retida) << Relato();
  EXPECT_EQ(segunda, terceira) << Relato();
  EXPECT_EQ(IdsVazios(), 0) << Relato();
}

TEST_P(Contrato, AWriteAnsweredWithHalfItsJsonIsJudgedByWhatItDoes) {
  EscritaIlegivel([](fakes::CannedReply& c) {
    if (c.body.empty()) c.body = R"({"id":)";
    fakes::FakePlatformServer::CutInHalf(c);
  });
}

TEST_P(Contrato, AWriteAnsweredWithAPhpNoticeIsJudgedByWhatItDoes) {
  EscritaIlegivel([](fakes::CannedReply& c) {
    c.body = "1<br />\n<b>Notice</b>:  Undefined index: order_id in "
             "/var/www/html/app/code/Loja/Model/Repositorio.php on line <b>88</b><br />\n" +
             c.body;
  });
}

TEST_P(Contrato, AWriteAnsweredWithAnHtmlPageIsJudgedByWhatItDoes) {
  EscritaIlegivel([](fakes::CannedReply& c) {
    c.body =
        "<!DOCTYPE html><html><head><title>Loja</title></head><body><p>Obrigado!</p></body></html>";
    c.contentType = "text/html; charset=UTF-8";
  });
}

std::string NomeLinha(const ::testing::TestParamInfo<Parametro>& info) {
  return std::string(Tabela()[std::get<0>(info.param)].nome) + "_" +
         erpteste::NomeTeste(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Conectores, Contrato,
                         ::testing::Combine(::testing::Range<std::size_t>(0, Tabela().size()),
                                            ::testing::Values(erpteste::Tipo::PostgreSQL,
                                                              erpteste::Tipo::FirebirdEmbarcado)),
                         NomeLinha);

}  // namespace
}  // namespace contrato
