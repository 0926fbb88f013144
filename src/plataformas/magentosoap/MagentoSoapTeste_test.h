#pragma once
// Test support for the Magento SOAP connectors: a PHP SoapServer store on 127.0.0.1 serving
// the reference service description, its answers given per test as JSON (and changeable
// between passes), the requests it decoded, and the connector fixture's test home, ERP
// database and captured log.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ConectorTeste.h"
#include "magento/MagentoBindings.h"
#include "magento/PhpSoapStore.h"
#include "net/Json.h"
#include "rtl/DateTime.h"

namespace magentosoapteste {

constexpr const char* kSessao = "SESSAO-c0nect0r";
constexpr const char* kChave = "good-key";
constexpr const char* kPortaWsi = "Mage_Api_Model_Server_Wsi_HandlerPort";
constexpr const char* kPortaRpc = "Mage_Api_Model_Server_V2_HandlerPort";

// Store answers: a SOAP fault, and an answer chosen by a request member's value.
inline net::Json Fault(const std::string& mensagem) {
  return {{"__fault", mensagem}};
}
inline net::Json Por(const std::string& membro, net::Json casos, net::Json padrao = nullptr) {
  return {{"__by", membro}, {"cases", std::move(casos)}, {"default", std::move(padrao)}};
}

// Answers of status 200 whose body cannot be read: half a SOAP reply, a PHP notice before a
// whole one (a store with display_errors on), an HTML page.
inline std::vector<std::pair<const char*, net::Json>> RespostasIlegiveis() {
  const std::string envelope =
      R"(<?xml version="1.0" encoding="UTF-8"?><SOAP-ENV:Envelope )"
      R"(xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/"><SOAP-ENV:Body>)"
      R"(<ns1:resultResponse><result>1</result></ns1:resultResponse></SOAP-ENV:Body>)"
      R"(</SOAP-ENV:Envelope>)";
  auto pagina = [](const std::string& corpo) { return net::Json{{"__http", 200}, {"body", corpo}}; };
  return {{"half a SOAP reply", pagina(envelope.substr(0, envelope.size() / 2))},
          {"a PHP notice before the reply",
           pagina("1<br />\n<b>Notice</b>:  Undefined index: order_id in "
                  "/var/www/html/app/code/core/Mage/Sales/Model/Api.php on line <b>88</b>"
                  "<br />\n" +
                  envelope)},
          {"an HTML page",
           pagina("<!DOCTYPE html><html><head><title>Loja</title></head><body><p>Obrigado!</p>"
                  "</body></html>")}};
}

// The store's order operations: `pedidos` (increment id → order) listed and each answered
// by its id.
inline net::Json OperacoesPedidos(const net::Json& pedidos) {
  net::Json lista = net::Json::array();
  for (const auto& [id, pedido] : pedidos.items()) lista.push_back({{"increment_id", id}});
  return {{"salesOrderList", lista}, {"salesOrderInfo", Por("orderIncrementId", pedidos)}};
}

// A store product as the product list answers it (every member the description requires).
inline net::Json Produto(const std::string& id, const std::string& sku, const std::string& tipo) {
  return {{"product_id", id},
          {"sku", sku},
          {"name", sku},
          {"set", "4"},
          {"type", tipo},
          {"category_ids", net::Json::array()},
          {"website_ids", net::Json::array({"1"})}};
}

// The first entry of a list the store decoded (PHP decodes a list of one as the entry).
inline const net::Json& Primeiro(const net::Json& lista) {
  return lista.is_array() ? lista.at(0) : lista;
}

// The store of one test: the PHP SoapServer on the reference description (`rpc`: the
// RPC/encoded one) and the file of its answers, in `pasta` (a temporary folder of its own,
// removed with it, when empty).
class LojaSoap {
 public:
  explicit LojaSoap(bool rpc, const std::string& pasta = "") : rpc_(rpc) {
    magento::RegisterMagentoBindings();
    if (pasta.empty()) {
      std::string modelo =
          (std::filesystem::temp_directory_path() / "jov-lojasoap-XXXXXX").string();
      if (!mkdtemp(modelo.data())) throw std::runtime_error("mkdtemp: " + modelo);
      temporaria_ = modelo;
    }
    dados_ = (pasta.empty() ? temporaria_ + "/" : pasta) + "loja.json";
    Responde(net::Json::object());
    loja_ = std::make_unique<magento::test::PhpSoapStore>(
        rpc_ ? magento::test::RpcReferenceWsdl() : magento::test::ReferenceWsdl(),
        JOV_CONNECTOR_STORE, std::vector<std::string>{"STORE_DATA=" + dados_});
  }
  ~LojaSoap() {
    loja_.reset();
    std::error_code e;
    if (!temporaria_.empty()) std::filesystem::remove_all(temporaria_, e);
  }
  LojaSoap(const LojaSoap&) = delete;
  LojaSoap& operator=(const LojaSoap&) = delete;

  // The store's answers by operation (see tests/magento/connector_store.php).
  void Responde(const net::Json& operacoes, const std::string& chave = kChave) {
    net::Json d;
    d["apiKey"] = chave;
    d["ops"] = operacoes;
    if (!troca_.empty()) d["bytes"] = troca_;
    if (!acrescimos_.is_null()) d["operations"] = acrescimos_;
    std::ofstream(dados_) << d.dump();
  }
  // From the next Responde on, every `texto` of a reply goes out as `bytes` (of the same
  // length).
  void TrocaNasRespostas(const std::string& texto, const std::string& bytes) {
    static const char* const kHex = "0123456789abcdef";
    std::string hex;
    for (const unsigned char c : bytes) hex += {kHex[c >> 4], kHex[c & 15]};
    troca_ = {texto, hex};
  }
  // Operations the RPC/encoded description gains from the next answers on, as a store's
  // customised one has: {"<operation>": {"in": {"<part>": "<type>", ...}, "out": "<type>"}}.
  void Acrescenta(net::Json operacoes) { acrescimos_ = std::move(operacoes); }

  // The settings: the platform, the store's description and port, and more lines.
  std::string Configuracao(int opcao, const std::string& mais,
                           const std::string& senha = kChave) const {
    return "[OPCAO]\r\nOpcao=" + std::to_string(opcao) + "\r\n[Site]\r\nEndereco=" +
           loja_->WsdlUrl() + "\r\nPorta=" + (rpc_ ? kPortaRpc : kPortaWsi) +
           "\r\nUsuario=jovsync\r\nSenha=" + senha + "\r\nData=" +
           rtl::DateToStr(rtl::Date()) + "\r\n" + mais;
  }

  std::vector<net::Json> Requests() const { return loja_->Requests(); }
  const std::string& Dados() const { return dados_; }

  // The parameters of the requests the store decoded, of operation `op` (every one when
  // empty), from the `desde`-th request on.
  std::vector<net::Json> Pedidos(const std::string& op = "", std::size_t desde = 0) const {
    std::vector<net::Json> r;
    const std::vector<net::Json> todos = loja_->Requests();
    for (std::size_t i = desde; i < todos.size(); ++i)
      if (op.empty() || todos[i]["op"] == op) r.push_back(todos[i]["params"]);
    return r;
  }
  // Member `membro` of each of those, as JSON text.
  std::vector<std::string> Membro(const std::string& op, const std::string& membro,
                                  std::size_t desde = 0) const {
    std::vector<std::string> r;
    for (const net::Json& p : Pedidos(op, desde)) r.push_back(p[membro].dump());
    return r;
  }

 private:
  bool rpc_;
  std::string temporaria_, dados_;
  std::vector<std::string> troca_;
  net::Json acrescimos_;
  std::unique_ptr<magento::test::PhpSoapStore> loja_;
};

class Cenario : public conectorteste::Cenario {
 protected:
  Cenario(std::string prefixo, erpteste::Tipo tipo, bool rpc)
      : conectorteste::Cenario(std::move(prefixo), tipo), rpc_(rpc) {}

  void SetUp() override {
    if (std::string why = magento::test::PhpSoapStore::Unavailable(); !why.empty())
      GTEST_SKIP() << "No SOAP store: " << why;
    conectorteste::Cenario::SetUp();
    if (IsSkipped()) return;
    loja_ = std::make_unique<LojaSoap>(rpc_, home_->Programa());
  }

  void TearDown() override {
    // What the connector logged, to tell why a test failed.
    if (HasFailure())
      for (const std::string& l : Log()) std::cerr << "  log: " << l << "\n";
    conectorteste::Cenario::TearDown();
  }

  void Loja(const net::Json& operacoes, const std::string& chave = kChave) {
    loja_->Responde(operacoes, chave);
  }
  void Configura(int opcao, const std::string& mais, const std::string& senha = kChave) {
    GravaConfiguracao(loja_->Configuracao(opcao, mais, senha));
  }
  std::vector<net::Json> Pedidos(const std::string& op = "", std::size_t desde = 0) const {
    return loja_->Pedidos(op, desde);
  }
  std::vector<std::string> Membro(const std::string& op, const std::string& membro,
                                  std::size_t desde = 0) const {
    return loja_->Membro(op, membro, desde);
  }

  // Failed events of products the store refused, one per record while it stands.
  int ProdutosRecusados() {
    return std::stoi(Valor(
        "SELECT COUNT(*) FROM LOG_INTEGRACAO WHERE STATUS = '2' AND EVENTO = 'Envio de Produto'"));
  }

  // Every file under the test home whose text holds `segredo`, but the settings file,
  // which holds the credentials.
  std::vector<std::string> ArquivosCom(const std::string& segredo) const {
    std::vector<std::string> achados;
    for (const auto& e : std::filesystem::recursive_directory_iterator(home_->Pasta())) {
      if (!e.is_regular_file() || e.path().string() == loja_->Dados() ||
          e.path().filename() == "JovECommerce.INI")
        continue;
      std::ifstream in(e.path());
      std::stringstream s;
      s << in.rdbuf();
      if (s.str().find(segredo) != std::string::npos) achados.push_back(e.path().string());
    }
    return achados;
  }
  std::string ComSegredo(const std::string& segredo) const {
    std::string nomes;
    for (const std::string& a : ArquivosCom(segredo)) nomes += a + " ";
    return nomes;
  }
  // Log lines holding `segredo`.
  std::vector<std::string> LinhasCom(const std::string& segredo) {
    std::vector<std::string> r;
    for (const std::string& l : Log())
      if (l.find(segredo) != std::string::npos) r.push_back(l);
    return r;
  }

  bool rpc_;
  std::unique_ptr<LojaSoap> loja_;
};

}  // namespace magentosoapteste
