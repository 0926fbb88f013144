#pragma once
// Test support for the Inovasse connector: a platform on 127.0.0.1 answering the order
// request and the stock updates, the settings, and the ERP rows it reads (payment types).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ConectorTeste.h"
#include "plataformas/inovasse/TInovasse.h"
#include "rtl/DateTime.h"
#include "rtl/Strings.h"

namespace inovasseteste {

using Conector = TInovasse;

const char* const kSenha = "s3nh4-inov@sse";

// A person's order: CPF customer with both addresses, one item by variant reference.
struct Pedido {
  std::string numero = "5001";
  std::string cliente =
      R"({"identityNumber":"39053344705","firstName":"Maria","lastName":"Souza","tradeName":"x",)"
      R"("email":"Maria@Example.com","primaryPhone":"11999990000","dateOfBirth":"1990-07-21",)"
      R"("gender":"1","address":{"street":"Rua A","district":"Centro","complement":"casa",)"
      R"("number":"12","postCode":"01001000","city":"São Paulo","state":"SP"},)"
      R"("address_delivery":{"street":"Rua B","district":"Sé","number":"7","postCode":"01002000",)"
      R"("city":"São Paulo","state":"SP"}})";
  std::string comissao = "-5";
  std::string alterado = "0000-00-00";
  std::string condicoes = "30-60";
  std::string extra = R"(,"forma_pagamento":"Cartão")";
  std::string itens =
      R"([{"variant":{"referenceCode":"1001-001-P"},"name":"ignorado","quantity":2,"unitPrice":49.9}])";

  std::string Json() const {
    return R"({"number":)" + numero + R"(,"createdAt":"2024-05-11 10:00:00","updatedAt":")" +
           alterado +
           R"(","vendor":"001","obs":"presente","priceTable":"01",)"
           R"("promotionDiscount":0,"commission":)" +
           comissao + R"(,"paymentConditions":")" + condicoes + "\"" + extra +
           (cliente.empty() ? "" : R"(,"customer":)" + cliente) + R"(,"items":)" + itens + "}";
  }
};

inline std::string Lista(const std::vector<std::string>& elementos) {
  std::string texto;
  for (const auto& e : elementos) texto += (texto.empty() ? "" : ",") + e;
  return "[" + texto + "]";
}

// The settings of a platform on `base`.
inline std::string Configuracao(const std::string& base, const std::string& produtos,
                                const std::string& alteraClientes = "N") {
  return "[OPCAO]\r\nOpcao=5\r\n[Site]\r\nEndereco=" + base + "\r\nSenha=" + kSenha +
         "\r\nData=10/05/2024\r\n[Importa]\r\nAlteraClientes=" + alteraClientes +
         "\r\n[Exporta]\r\nTabela=01\r\nDeposito=01\r\nProdutos=" + produtos +
         "\r\nSalvarExcecao=S\r\n";
}

// The ERP rows the connector reads (`executa` runs a statement): a card payment type.
template <class Executa>
void PreparaErp(Executa&& executa) {
  executa("ALTER TABLE MOEDA_001 ADD CODMOE VARCHAR(5)");
  executa(
      "INSERT INTO MOEDA_001 (TIPO, ABREV, HISTORICO, CODMOE) VALUES ('3', 'CC', 'Cartao', "
      "'07')");
}

// The platform's quiet routes: no orders, every stock update accepted.
inline void Rotas(fakes::FakePlatformServer& servidor) {
  servidor.On("POST", "/v1/get_pedidos", {200, "[]"});
  servidor.On("PUT", "/v1/add_estoque", {200, R"({"status":"ok"})"});
}

class Cenario : public conectorteste::Cenario {
 protected:
  explicit Cenario(erpteste::Tipo tipo = erpteste::Tipo::FirebirdEmbarcado)
      : conectorteste::Cenario("inovasse", tipo) {}

  void SetUp() override {
    conectorteste::Cenario::SetUp();
    if (IsSkipped()) return;
    Configura("N");
    PreparaErp([this](const std::string& sql) { Executa(sql); });
    Rotas(servidor_);
  }

  void Configura(const std::string& produtos, const std::string& alteraClientes = "N") {
    GravaConfiguracao(Configuracao(servidor_.BaseUrl(), produtos, alteraClientes));
  }

  bool Passa() {
    Conector c;
    return c.Executa();
  }

  // No event and no dump shows the password; every body carried it.
  void SenhaMascarada() {
    for (const auto& e : Eventos("Inovasse")) EXPECT_EQ(e.find(kSenha), std::string::npos) << e;
    for (const auto& r : servidor_.Requests())
      EXPECT_NE(r.body.find(std::string("\"token\":\"") + kSenha + "\""), std::string::npos);
    for (const auto& nome : Dumps()) {
      std::ifstream f(home_->Programa() + "Log/Excecao/" + nome);
      const std::string texto((std::istreambuf_iterator<char>(f)), {});
      EXPECT_EQ(texto.find(kSenha), std::string::npos) << nome;
    }
  }
};

}  // namespace inovasseteste
