#pragma once
// Test support for the Ideris connector: a hub on 127.0.0.1 that logs in, lists orders page
// by page and answers each order's detail as Ideris does, a test home with the settings, and
// a fresh ERP database with the tables the connector reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConectorTeste.h"
#include "ErpTeste.h"
#include "PassosConector.h"
#include "fakes/FakePlatformServer.h"
#include "jovlib/data/ClientDataSet.h"
#include "net/Json.h"
#include "plataformas/ideris/TIderis.h"
#include "rtl/DateTime.h"
#include "rtl/Strings.h"

namespace ideristeste {

// The connector with the steps of a pass at hand.
using Conector = conectorteste::Passos<TIderis>;

const char* const kApi = "/api";
const char* const kToken = "tk-9f8e7d6c";

// One order's detail as the hub gives it.
struct Pedido {
  std::string id;
  std::string documento = "390.533.447-05";
  std::string primeiro = "Joao", sobrenome = "da Silva";
  std::string intermediador = "11.222.333/0001-81", marketplace = "Mercado Livre";
  std::string data = "2024-03-05T10:20:00";
  std::vector<std::string> skus = {"1001-001-P"};
};

inline net::Json Detalhe(const Pedido& p) {
  net::Json o;
  o["id"] = std::stoll(p.id);
  o["data"] = p.data;
  o["marketplace"] = p.marketplace;
  o["intermediadorCnpj"] = p.intermediador;
  o["compradorDocumento"] = p.documento;
  o["compradorPrimeiroNome"] = p.primeiro;
  o["compradorSobrenome"] = p.sobrenome;
  o["compradorEmail"] = "Joao@Example.com";
  o["compradorTelefone"] = "11 99999-0000";
  o["enderecoEntregaCompleto"] = "Rua das Flores";
  o["enderecoEntregaBairro"] = "Centro";
  o["enderecoEntregaComentario"] = "apto 3";
  o["enderecoEntregaNumero"] = "120";
  o["enderecoEntregaCep"] = "01310-100";
  o["enderecoEntregaCidade"] = "São Paulo";
  o["enderecoEntregaEstado"] = "São Paulo";
  o["valorDesconto"] = 5.5;
  o["Pagamento"] = net::Json::array(
      {{{"valorFrete", 12.3}, {"formaPagamento", "Cartão"}, {"numeroParcelasPagamento", 3}}});
  o["Item"] = net::Json::array();
  for (const std::string& sku : p.skus)
    o["Item"].push_back(
        {{"skuProdutoItem", " " + sku + " "}, {"quantidadeItem", 2}, {"precoUnitarioItem", 44.9}});
  return {{"result", net::Json::array({o})}};
}

// An order-list page with these ids.
inline std::string Pagina(const std::vector<std::string>& ids) {
  net::Json pagina = {{"result", net::Json::array()}};
  for (const std::string& id : ids) pagina["result"].push_back({{"id", std::stoll(id)}});
  return pagina.dump();
}

struct Opcoes {
  std::string produtos = "N", rastreio = "N", status = "", data, extra;
};

// JovECommerce.INI of a hub at `base`.
inline std::string Configuracao(const std::string& base, const Opcoes& o) {
  return "[OPCAO]\r\nOpcao=16\r\n[Site]\r\nEndereco=" + base + kApi +
         "\r\nUsuario=login-secreto\r\nStatusPedido=" + o.status +
         "\r\nData=" + (o.data.empty() ? rtl::DateToStr(rtl::Date()) : o.data) +
         "\r\n[Exporta]\r\nTabela=01\r\nDeposito=01\r\nProdutos=" + o.produtos +
         "\r\nRastreamento=" + o.rastreio +
         "\r\nSalvarExcecao=S\r\n[PADRAO_PEDIDO]\r\nTIPO=1\r\n" + o.extra;
}

// The login giving the token, and an empty order list.
inline void Rotas(fakes::FakePlatformServer& servidor) {
  const std::string api = kApi;
  servidor.ExpectHeader("Authorization", kToken);
  servidor.OpenRoute("POST", api + "/Login");
  servidor.On("POST", api + "/Login", {200, std::string("\"") + kToken + "\""});
  servidor.On("GET", api + "/ListaPedido", {200, Pagina({})});
}

class Cenario : public conectorteste::Cenario {
 protected:
  explicit Cenario(erpteste::Tipo tipo = erpteste::Tipo::FirebirdEmbarcado)
      : conectorteste::Cenario("ideris", tipo) {}

  void SetUp() override {
    conectorteste::Cenario::SetUp();
    if (IsSkipped()) return;
    Rotas(servidor_);
    for (const char* sql : {
             "ALTER TABLE NOTA_001 ADD SERIE VARCHAR(3)",
             "INSERT INTO REPRESEN_001 (CODREP, NOME, CNPJ) VALUES ('007', 'Mercado', "
             "'22333444000155')",
         })
      Executa(sql);
    Executa(std::string("CREATE TABLE NOTA_XML_001 (CHAVE VARCHAR(44), XML ") +
            (Tipo() == erpteste::Tipo::PostgreSQL ? "TEXT" : "BLOB SUB_TYPE TEXT") + ")");
    Configura({});
  }

  static std::string Api(const std::string& recurso) { return kApi + recurso; }

  void Configura(const Opcoes& o) { GravaConfiguracao(Configuracao(servidor_.BaseUrl(), o)); }

  // The hub lists these orders on one page and answers their details.
  void Lista(const std::vector<Pedido>& pedidos) {
    std::vector<std::string> ids;
    for (const Pedido& p : pedidos) {
      ids.push_back(p.id);
      servidor_.On("GET", Api("/Pedido/" + p.id), {200, Detalhe(p).dump()});
    }
    servidor_.On("GET", Api("/ListaPedido"), {200, Pagina(ids)});
  }

  std::vector<fakes::RecordedRequest> Requisicoes(const std::string& metodo,
                                                  const std::string& inicio = "") const {
    return conectorteste::Cenario::Requisicoes(metodo, Api(inicio));
  }

  static net::Json Corpo(const fakes::RecordedRequest& r) { return net::Json::parse(r.body); }
};

}  // namespace ideristeste
