#pragma once
// Test support for the Nuvemshop connector: a store on 127.0.0.1 that checks the access
// token header and answers categories, order pages, customers and the catalogue requests,
// the connector's settings, and the ERP rows the catalogue reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConectorTeste.h"
#include "jovlib/data/ClientDataSet.h"
#include "net/Json.h"
#include "plataformas/nuvemshop/TNuvemShop.h"
#include "rtl/Files.h"
#include "rtl/Strings.h"

namespace nuvemteste {

// The connector with the steps of a pass at hand.
class Conector : public TNuvemShop {
 public:
  bool Prepara() { return BuscaDadosINI() && MontaClientDataSets() && ConectaEndereco(); }
  bool Importa() { return BuscaDados() && CarregaCDS(); }
  bool Exporta() { return VerificaCampos() && EnviaProdutos(); }
  data::ClientDataSet& Clientes() { return *FCDSClientes; }
  data::ClientDataSet& Pedidos() { return *FCDSPedidos; }
  data::ClientDataSet& Itens() { return *FCDSPedItens; }
  data::ClientDataSet& CEPs() { return *FCDSCEPs; }
  const ListaIds& Categorias() const { return FLstCategorias; }
};

const char* const kLoja = "123456";
const char* const kToken = "nuv-t0ken-5ecret";
const char* const kUltimaPagina =
    R"({"code":404,"message":"Not Found","description":"Last page is 1"})";

// One order of a page.
struct Pedido {
  std::string id = "9001";
  std::string cliente = R"({"id":501})";  // the order's "customer" member; "" for none
  std::string produtos = R"([{"variant_id":"40001","quantity":"2","price":"49.90"}])";
  std::string frete = "0.00";

  std::string Json() const {
    return R"({"id":)" + id +
           R"(,"created_at":"2026-03-18T10:15:00-0300","discount":"5.00","shipping_cost_owner":")" +
           frete + "\"" + (cliente.empty() ? "" : ",\"customer\":" + cliente) +
           (produtos.empty() ? "" : ",\"products\":" + produtos) + "}";
  }
};

inline std::string Pagina(const std::vector<Pedido>& pedidos) {
  std::string lista;
  for (const Pedido& p : pedidos) lista += (lista.empty() ? "" : ",") + p.Json();
  return "[" + lista + "]";
}

// `quantos` orders numbered from `de`, all of customer 501 with item 40001.
inline std::vector<Pedido> Pedidos(int de, int quantos) {
  std::vector<Pedido> v;
  for (int i = 0; i < quantos; ++i) {
    Pedido p;
    p.id = std::to_string(de + i);
    v.push_back(p);
  }
  return v;
}

inline std::string Cliente(const std::string& documento = R"("390.533.447-05")",
                           const std::string& enderecos =
                               R"([{"address":"Rua das Flores","number":"120","locality":"ap 3",)"
                               R"("province":"Centro","zipcode":"01001-000","phone":"1133334444",)"
                               R"("city":"São Paulo"}])") {
  return R"({"id":501,"name":"Maria Souza","email":"maria@example.com","identification":)" +
         documento + R"(,"addresses":)" + enderecos + "}";
}

struct Opcoes {
  std::string produtos = "N", categorias = "N", descricao = "N", salvaExcecao = "S", status;
  std::string tabela = "01";
  std::string data;  // [Site] Data; empty: none (yesterday)
};

// JovECommerce.INI of a store at `base`.
inline std::string Configuracao(const std::string& base, const Opcoes& o) {
  return "[OPCAO]\r\nOpcao=21\r\n[Site]\r\nEndereco=" + base + "/v1/\r\nUsuarioNuvem=" + kLoja +
         "\r\nToken=" + kToken + "\r\nStatusPedido=" + o.status +
         (o.data.empty() ? "" : "\r\nData=" + o.data) + "\r\n[Exporta]\r\nTabela=" + o.tabela +
         "\r\nDeposito=01\r\nProdutos=" + o.produtos + "\r\nCategorias=" + o.categorias +
         "\r\nAlteraDescricaoProdutos=" + o.descricao + "\r\nSalvarExcecao=" + o.salvaExcecao +
         "\r\n";
}

// The catalogue columns a customer's ERP holds, product 1001 with its line, family,
// measures, barcodes and e-commerce title; 2001 has no e-commerce texts.
inline const std::vector<std::string> kCatalogo = erpteste::ComColunasCatalogo({
    "ALTER TABLE PRODUTO_001 ADD FAMILIA VARCHAR(5)",
    "ALTER TABLE TABPRECO_001 ADD PRECO_PROMO NUMERIC(15,4)",
    "CREATE TABLE FAMILIA_001 (CODIGO VARCHAR(5) NOT NULL PRIMARY KEY, DESCRICAO VARCHAR(40))",
    "INSERT INTO TABLIN_001 (CODIGO, DESCRICAO) VALUES ('01', 'Camisetas')",
    "INSERT INTO FAMILIA_001 (CODIGO, DESCRICAO) VALUES ('01', 'Vestuário')",
    "UPDATE PRODUTO_001 SET LINHA = '01', FAMILIA = '01', LARGURA = 20, ESPESSURA = 2, "
    "COMPRI = 30 WHERE CODIGO = '1001'",
    "UPDATE PA_ITEN_001 SET BARRA = EAN",
    // Only 1001 has its e-commerce texts: 2001 is not exported.
    "UPDATE PRODUTO_ECOM_001 SET TITULO = 'Camiseta Básica' WHERE CODIGO = '1001'",
});

class Cenario : public conectorteste::Cenario {
 protected:
  explicit Cenario(erpteste::Tipo tipo = erpteste::Tipo::FirebirdEmbarcado)
      : conectorteste::Cenario("nuvemshop", tipo) {}

  void SetUp() override {
    conectorteste::Cenario::SetUp();
    if (IsSkipped()) return;
    Configura({});
    servidor_.ExpectHeader("Authentication", std::string("bearer ") + kToken);
    servidor_.On("GET", Api("/categories"), {200, "[]"});
    servidor_.On("GET", Api("/orders"), {404, kUltimaPagina});
    servidor_.On("GET", Api("/customers/{id}"), {200, Cliente()});
  }

  static std::string Api(const std::string& recurso) {
    return std::string("/v1/") + kLoja + recurso;
  }

  void Configura(const Opcoes& o) { GravaConfiguracao(Configuracao(servidor_.BaseUrl(), o)); }

  void PreparaCatalogo() {
    for (const std::string& sql : kCatalogo) Executa(sql);
  }

  std::vector<fakes::RecordedRequest> Requisicoes(const std::string& metodo,
                                                  const std::string& inicio = "") const {
    return conectorteste::Cenario::Requisicoes(metodo, Api(inicio));
  }

  static net::Json Corpo(const fakes::RecordedRequest& r) { return net::Json::parse(r.body); }

  // The token in no event, log line or dump.
  void SemToken() {
    std::vector<std::string> textos = Eventos("NuvemShop");
    for (const auto& l : Log()) textos.push_back(l);
    for (const auto& nome : Dumps()) {
      std::string texto;
      rtl::ReadFileText(home_->Programa() + "Log/Excecao/" + nome, texto);
      textos.push_back(texto);
    }
    for (const auto& t : textos) EXPECT_EQ(t.find(kToken), std::string::npos) << t;
  }

  int EventosComecando(const std::string& inicio) {
    int n = 0;
    for (const auto& e : Eventos("NuvemShop")) n += e.rfind(inicio, 0) == 0;
    return n;
  }
};

}  // namespace nuvemteste
