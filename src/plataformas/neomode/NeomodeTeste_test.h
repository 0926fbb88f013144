#pragma once
// Test support for the Neomode connector: a platform on 127.0.0.1 that hands out a bearer
// token for the client credentials and lists the seller's orders, a test home with the
// settings, and a fresh ERP database with the columns the connector reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConectorTeste.h"
#include "ErpTeste.h"
#include "PassosConector.h"
#include "fakes/FakePlatformServer.h"
#include "jovlib/data/ClientDataSet.h"
#include "net/Json.h"
#include "plataformas/neomode/TNeomode.h"
#include "rtl/DateTime.h"
#include "rtl/Strings.h"

namespace neomodeteste {

// The connector with the steps of a pass at hand.
using Conector = conectorteste::Passos<TNeomode>;

const char* const kApi = "/api";
const char* const kToken = "at-neo-5c1d";
const char* const kPedidos = "/management/commerce/sellers/11222333000181/orders/";

// One order as the platform lists it.
inline net::Json Pedido(const std::string& id, const std::string& cpf,
                        const std::vector<std::string>& skus = {"1001-001-P"}) {
  net::Json p = {{"id", id}, {"createDate", "2024-03-05T10:00:00.000Z"}, {"city", "Campinas"}};
  if (!cpf.empty())
    p["buyer"] = {{"cpf", cpf},
                  {"fullName", "Maria Souza"},
                  {"email", "maria@x.com"},
                  {"street", "Rua A"},
                  {"neighborhood", "Centro"},
                  {"cep", "13010-000"},
                  {"phoneNumber", "19 3333-0000"}};
  p["items"] = net::Json::array();
  for (const std::string& sku : skus)
    p["items"].push_back(
        {{"quantity", 2}, {"sku", {{"product", {{"code", sku}, {"unitPrice", 49.9}}}}}});
  return p;
}

struct Opcoes {
  std::string produtos = "N", rastreio = "N", data, extra;
};

// JovECommerce.INI of a platform at `base`.
inline std::string Configuracao(const std::string& base, const Opcoes& o) {
  return "[OPCAO]\r\nOpcao=17\r\n[Site]\r\nEndereco=" + base + kApi +
         "\r\nUsuario=cliente-neo\r\nSenha=segredo-neo-77\r\nData=" +
         (o.data.empty() ? rtl::DateToStr(rtl::Date()) : o.data) +
         "\r\n[Exporta]\r\nTabela=01\r\nDeposito=01\r\nProdutos=" + o.produtos +
         "\r\nRastreamento=" + o.rastreio +
         "\r\nSalvarExcecao=S\r\n[PADRAO_PEDIDO]\r\nTIPO=1\r\n" + o.extra;
}

// The seller's CNPJ and the invoice series the connector reads.
inline const char* const kEsquema[] = {
    "ALTER TABLE EMPRESA ADD EMP_CNPJ VARCHAR(18)",
    "UPDATE EMPRESA SET EMP_CNPJ = '11.222.333/0001-81'",
    "ALTER TABLE NOTA_001 ADD SERIE VARCHAR(3)",
};

// The product columns a Neomode customer's ERP holds, and the texts of product 1001.
inline const char* const kCatalogo[] = {
    "ALTER TABLE PRODUTO_001 ADD DATA_CAD DATE",
    "ALTER TABLE PRODUTO_ECOM_001 ADD DESCRICAO VARCHAR(200)",
    "ALTER TABLE PRODUTO_ECOM_001 ADD PALAVRA_CHAVE VARCHAR(200)",
    "ALTER TABLE PRODUTO_ECOM_001 ADD TITULO VARCHAR(100)",
    "UPDATE PRODUTO_ECOM_001 SET TITULO = 'Camiseta Básica', DESCRICAO = 'Camiseta', "
    "PALAVRA_CHAVE = 'camiseta,algodao' WHERE CODIGO = '1001'",
    "UPDATE PRODUTO_001 SET DATA_CAD = '2024-02-01', COMPRI = 30.4, LARGURA = 20, "
    "ESPESSURA = 2 WHERE CODIGO = '1001'",
    "UPDATE PA_ITEN_001 SET BARRA = '7891234567895' WHERE CODIGO = '1001' AND TAM = 'P'",
};

// The token for the client credentials, and an empty order list.
inline void Rotas(fakes::FakePlatformServer& servidor) {
  const std::string api = kApi;
  servidor.ExpectBearer(kToken);
  servidor.OpenRoute("POST", api + "/auth/token/anonymous");
  servidor.On("POST", api + "/auth/token/anonymous",
              {200, std::string(R"({"access_token":")") + kToken + R"(","expires_in":3600})"});
  servidor.On("GET", api + kPedidos, {200, "[]"});
}

class Cenario : public conectorteste::Cenario {
 protected:
  explicit Cenario(erpteste::Tipo tipo = erpteste::Tipo::FirebirdEmbarcado)
      : conectorteste::Cenario("neomode", tipo) {}

  void SetUp() override {
    conectorteste::Cenario::SetUp();
    if (IsSkipped()) return;
    Rotas(servidor_);
    for (const char* sql : kEsquema) Executa(sql);
    Configura({});
  }

  static std::string Api(const std::string& recurso) { return kApi + recurso; }

  void Configura(const Opcoes& o) { GravaConfiguracao(Configuracao(servidor_.BaseUrl(), o)); }

  // The product columns a Neomode customer's ERP holds, and the texts of product 1001.
  void PreparaCatalogo() {
    for (const char* sql : kCatalogo) Executa(sql);
  }

  std::vector<fakes::RecordedRequest> Requisicoes(const std::string& metodo,
                                                  const std::string& inicio = "") const {
    return conectorteste::Cenario::Requisicoes(metodo, Api(inicio));
  }

  static net::Json Corpo(const fakes::RecordedRequest& r) { return net::Json::parse(r.body); }
};

}  // namespace neomodeteste
