#pragma once
// Test support for the Varejo Online connector: a platform on 127.0.0.1 answering the
// lists, the product and unit sends, the purchase orders and the quotes; the settings; and
// the ERP rows it reads (a store customer, product details, an unsent order).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConectorTeste.h"
#include "jovlib/data/ClientDataSet.h"
#include "plataformas/varejoonline/TVarejoOnline.h"
#include "rtl/Strings.h"

namespace varejoteste {

class Conector : public TVarejoOnline {
 public:
  bool Prepara() { return BuscaDadosINI() && MontaClientDataSets() && VerificaCampos(); }
  bool Conecta() { return ConectaEndereco(); }
  bool Produtos() { return EnviaProdutos(); }
  bool Compras() { return EnviaPedidos(); }
  bool Importa() { return BuscaDados() && CarregaCDS(); }
  data::ClientDataSet& Pedidos() { return *FCDSPedidos; }
  data::ClientDataSet& Itens() { return *FCDSPedItens; }
};

const char* const kApi = "/api/v1";
const char* const kToken = "tok&en/9=x";  // characters an address must encode

// One quote as the platform lists it.
struct Orcamento {
  std::string numero = "1234";
  std::string status = "aprovado";
  std::string documento = "11.444.777/0001-61";
  std::string emissao = "15/03/2024 10:20:00";
  std::string itens = R"([{"id":"40001","quantidade":2,"valorUnitario":49.9}])";

  std::string Json() const {
    return R"({"numeroPedidoCliente":)" + numero + R"(,"status":")" + status +
           R"(","documentoTerceiro":")" + documento + R"(","dataEmissao":")" + emissao +
           R"(","dataValidade":"20/03/2024","dataAlteracao":"16/03/2024","idRepresentante":"001",)"
           R"("observacao":"entregar cedo","valorFrete":12.5,"itens":)" +
           itens + "}";
  }
};

inline std::string Lista(const std::vector<std::string>& elementos) {
  std::string texto;
  for (const auto& e : elementos) texto += (texto.empty() ? "" : ",") + e;
  return "[" + texto + "]";
}

struct Opcoes {
  std::string produtos = "N", salvaExcecao = "S", token = kToken, colecao;
};

// The settings of a store on `base`.
inline std::string Configuracao(const std::string& base, const Opcoes& o) {
  return "[OPCAO]\r\nOpcao=6\r\n[Site]\r\nEndereco=" + base + kApi + "\r\nToken=" + o.token +
         "\r\nData=20/03/2026\r\n[Exporta]\r\nTabela=01\r\nDeposito=01\r\nColecao=" + o.colecao +
         "\r\nProdutos=" + o.produtos + "\r\nSalvarExcecao=" + o.salvaExcecao +
         "\r\n[PADRAO_PEDIDO]\r\nTIPO=1\r\n";
}

// The ERP rows the connector reads (`executa` runs a statement) and the platform's quiet
// routes: a store customer, product details, no quotes.
template <class Executa>
void PreparaLoja(Executa&& executa, fakes::FakePlatformServer& servidor) {
  for (const char* c :
       {"ENTIDADE_001 ADD NRLOJA VARCHAR(10)", "PRODUTO_001 ADD CUSTO NUMERIC(15,4)",
        "PRODUTO_001 ADD MINIMO NUMERIC(15,3)", "PRODUTO_001 ADD CODTRIB VARCHAR(5)",
        "PRODUTO_001 ADD FAMILIA VARCHAR(5)"})
    executa(std::string("ALTER TABLE ") + c);
  for (const char* t : {"TABTRI_001 (CODIGO", "FAMILIA_001 (CODIGO", "UNIDADE_001 (UNIDADE"})
    executa(std::string("CREATE TABLE ") + t +
            " VARCHAR(5) NOT NULL PRIMARY KEY, DESCRICAO VARCHAR(40))");
  executa("INSERT INTO UNIDADE_001 (UNIDADE, DESCRICAO) VALUES ('UN', 'Unidade')");
  executa("UPDATE PRODUTO_001 SET CUSTO = 20 WHERE CODIGO = '1001'");
  // The store customer; the seed's walk-in customer has no store number.
  executa(
      "INSERT INTO ENTIDADE_001 (CODCLI, NOME, CNPJ, NRLOJA, TIPO, ATIVO) VALUES ('00007', "
      "'Loja Centro', '11.444.777/0001-61', '77', '2', 'S')");
  executa("UPDATE ENTIDADE_001 SET NRLOJA = '' WHERE CODCLI = '00001'");
  const std::string api = kApi;
  servidor.On("GET", api + "/niveis-categoria-produto", {200, "[]"});
  servidor.On(
      "GET", api + "/unidades",
      {200, R"([{"id":5,"sigla":"un","ativo":true},{"id":6,"sigla":"CX","ativo":false}])"});
  servidor.On(
      "GET", api + "/terceiros",
      {200, R"([{"id":900,"documento":"11.444.777/0001-61"},{"id":901,"documento":""}])"});
  servidor.On("GET", api + "/produtos", {200, "[]"});
  servidor.On("GET", api + "/orcamentos", {200, "[]"});
}

// An unsent ERP order of the store customer: 10.00 x 3 of 1001-001-P and 5.00 x 2 of
// 1001-001-M, 10% off.
template <class Executa>
void PedidoErp(Executa&& executa, const std::string& numero = "000050",
               const std::string& codCli = "00007") {
  executa(
      "INSERT INTO PEDIDO_001 (NUMERO, CODCLI, DTDIGITA, DT_FATURA, ENTREGA, TAB_PRE, "
      "PER_DESC, OBS) VALUES ('" +
      numero + "', '" + codCli +
      "', '2026-03-10 09:00:00', '2026-03-12', '2026-04-10', '01', 10, 'urgente')");
  executa("INSERT INTO PED_ITEN_001 (NUMERO, ORDEM, CODIGO, COR, TAM, QTDE, PRECO) VALUES ('" +
          numero + "', 1, '1001', '001', 'P', 3, 10)");
  executa("INSERT INTO PED_ITEN_001 (NUMERO, ORDEM, CODIGO, COR, TAM, QTDE, PRECO) VALUES ('" +
          numero + "', 2, '1001', '001', 'M', 2, 5)");
}

class Cenario : public conectorteste::Cenario {
 protected:
  explicit Cenario(erpteste::Tipo tipo = erpteste::Tipo::FirebirdEmbarcado)
      : conectorteste::Cenario("varejo", tipo) {}

  void SetUp() override {
    conectorteste::Cenario::SetUp();
    if (IsSkipped()) return;
    Configura({});
    PreparaLoja([this](const std::string& sql) { Executa(sql); }, servidor_);
  }

  static std::string Api(const std::string& recurso) { return kApi + recurso; }

  void Configura(const Opcoes& o) { GravaConfiguracao(Configuracao(servidor_.BaseUrl(), o)); }

  void PedidoErp(const std::string& numero = "000050", const std::string& codCli = "00007") {
    varejoteste::PedidoErp([this](const std::string& sql) { Executa(sql); }, numero, codCli);
  }

  // Every request carried the token in its query and no line shows it.
  void TokenSempreMascarado() {
    for (const auto& r : servidor_.Requests()) EXPECT_EQ(r.Query("token"), kToken) << r.path;
    for (const auto& l : Log()) EXPECT_EQ(l.find("tok&en"), std::string::npos) << l;
  }
};

}  // namespace varejoteste
