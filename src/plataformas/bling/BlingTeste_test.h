#pragma once
// Test support for the Bling connector: a platform on 127.0.0.1 that answers the deposit,
// the order pages and the products, the connector's settings, and the item rows linked to
// platform product codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConectorTeste.h"
#include "jovlib/data/ClientDataSet.h"
#include "plataformas/bling/TBling.h"
#include "rtl/DateTime.h"
#include "rtl/Files.h"
#include "rtl/Strings.h"

namespace blingteste {

// The connector with the steps of a pass at hand.
class Conector : public TBling {
 public:
  bool Prepara() { return BuscaDadosINI() && MontaClientDataSets() && ConectaEndereco(); }
  bool Importa() { return BuscaDados() && CarregaCDS(); }
  bool Exporta() { return VerificaCampos() && EnviaProdutos(); }
  std::string Filtros() const { return TBling::Filtros(); }
  const std::string& Deposito() const { return FDepositoSite; }
  data::ClientDataSet& Clientes() { return *FCDSClientes; }
  data::ClientDataSet& Pedidos() { return *FCDSPedidos; }
  data::ClientDataSet& Itens() { return *FCDSPedItens; }
  data::ClientDataSet& CEPs() { return *FCDSCEPs; }
};

const char* const kChave = "bl1ng-k3y/9f+8e";
const char* const kDepositos =
    R"({"retorno":{"depositos":[{"deposito":{"id":"14886","descricao":"Geral"}},)"
    R"({"deposito":{"id":"99","descricao":"Outro"}}]}})";
const char* const kSemPedidos =
    R"({"retorno":{"erros":[{"erro":{"cod":14,"msg":"A informacao desejada nao foi encontrada"}}]}})";

// One order as a page lists it.
struct Pedido {
  std::string numero = "101";
  std::string cliente =
      R"("nome":"João da Silva","cnpj":"","cpf":"390.533.447-05","email":"Joao@Example.com",)"
      R"("fone":"(11) 3333-4444","celular":"(11) 99999-8888","endereco":"Rua das Flores",)"
      R"("numero":"120","complemento":"ap 3","bairro":"Centro","cep":"01.001-000",)"
      R"("cidade":"São Paulo","uf":"SP")";
  std::string parcelas = R"([{"parcela":{"valor":"99.80","forma_pagamento":{"descricao":"PIX"}}}])";
  // The "item" objects of the order.
  std::vector<std::string> itens = {
      R"({"codigo":"40001","quantidade":"2.0000","valorunidade":"49.90","descontoItem":"0"})"};

  std::string Json() const {
    std::string lista;
    for (const auto& i : itens)
      lista += (lista.empty() ? "" : ",") + std::string("{\"item\":") + i + "}";
    return R"({"pedido":{"numero":")" + numero +
           R"(","data":"2026-03-18","valorfrete":"15.90","desconto":"5,00",)"
           R"("observacoes":"Entregar à tarde","cliente":{)" +
           cliente + R"(},"itens":[)" + lista + R"(],"parcelas":)" + parcelas + "}}";
  }
};

// A page of orders.
inline std::string Pagina(const std::vector<Pedido>& pedidos) {
  std::string lista;
  for (const auto& p : pedidos) lista += (lista.empty() ? "" : ",") + p.Json();
  return R"({"retorno":{"pedidos":[)" + lista + "]}}";
}

// `quantos` orders numbered from `de`.
inline std::vector<Pedido> Pedidos(int de, int quantos) {
  std::vector<Pedido> v(quantos);
  for (int i = 0; i < quantos; ++i) v[i].numero = std::to_string(de + i);
  return v;
}

// A product as request 4 answers it; `estrutura`: its components (a kit).
inline std::string Produto(const std::string& codigo, const std::string& estrutura = "") {
  return R"({"retorno":{"produtos":[{"produto":{"codigo":")" + codigo + R"(")" +
         (estrutura.empty() ? "" : R"(,"estrutura":)" + estrutura) + "}}]}}";
}

struct Opcoes {
  std::string status, salvaExcecao = "S", deposito = "01", padraoPedido;
};

// The settings of a platform on `base`.
inline std::string Configuracao(const std::string& base, const Opcoes& o) {
  return "[OPCAO]\r\nOpcao=10\r\n[Site]\r\nEndereco=" + base + "\r\nUsuario=" + kChave +
         "\r\nSenha=nao-usada\r\nStatusPedido=" + o.status +
         "\r\nData=20/03/2026\r\n[Exporta]\r\nTabela=01\r\nDeposito=" + o.deposito +
         "\r\nProdutos=S\r\nSalvarExcecao=" + o.salvaExcecao +
         "\r\n[PADRAO_PEDIDO]\r\nTIPO=1\r\n" + o.padraoPedido;
}

// The address of order page `numero` (the first one ends in a slash).
inline std::string CaminhoPagina(int numero) {
  return "/v2/pedidos/page=" + std::to_string(numero) + (numero == 1 ? "/json/" : "/json");
}

// The platform's quiet routes: two deposits, no orders, every product a plain one.
inline void Rotas(fakes::FakePlatformServer& servidor) {
  servidor.On("GET", "/v2/depositos/json", {200, kDepositos});
  servidor.On("GET", "/v2/pedidos/*", {200, kSemPedidos});
  servidor.On("GET", "/v2/produto/{codigo}/json", {200, Produto("40001")});
}

class Cenario : public conectorteste::Cenario {
 protected:
  explicit Cenario(erpteste::Tipo tipo = erpteste::Tipo::FirebirdEmbarcado)
      : conectorteste::Cenario("bling", tipo) {}

  void SetUp() override {
    conectorteste::Cenario::SetUp();
    if (IsSkipped()) return;
    rtl::SetClock([] { return rtl::EncodeDate(2026, 3, 21) + 0.5; });
    Configura({});
    Rotas(servidor_);
  }

  void Configura(const Opcoes& o) {
    GravaConfiguracao(blingteste::Configuracao(servidor_.BaseUrl(), o));
  }

  void PaginaPedidos(int numero, const std::string& resposta, int status = 200) {
    servidor_.On("GET", CaminhoPagina(numero), {status, resposta});
  }

  std::vector<std::string> Eventos() { return conectorteste::Cenario::Eventos("Bling"); }
  bool TemEvento(const std::string& evento) {
    for (const auto& e : Eventos())
      if (e == evento) return true;
    return false;
  }

  // The API key in no event, log line or dump.
  void SemChave() {
    std::vector<std::string> textos = Eventos();
    for (const auto& l : Log()) textos.push_back(l);
    for (const auto& nome : Dumps()) {
      std::string texto;
      rtl::ReadFileText(home_->Programa() + "Log/Excecao/" + nome, texto);
      textos.push_back(texto);
    }
    for (const auto& t : textos) {
      EXPECT_EQ(t.find(kChave), std::string::npos) << t;
      EXPECT_EQ(t.find("bl1ng-k3y%2F9f%2B8e"), std::string::npos) << t;
    }
  }
};

}  // namespace blingteste
