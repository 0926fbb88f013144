/*
 * A scenario prepares the fake platform, the settings file and the ERP schema for each test. Tests
 * then install their own order lists built with Pedido, Lista and Pedidos. They drive the
 * connector through Conector's grouped steps and read the resulting datasets. The settings carry
 * the fake server's base URL, so the connector reaches only that server.
 */
#pragma once
// Test support for the Adsomos connector: a platform on 127.0.0.1 that answers the order
// list and the customers, the connector's settings, and ERP item rows with batches linked
// to the platform's option values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConectorTeste.h"
#include "jovlib/data/ClientDataSet.h"
#include "plataformas/adsomos/TADSomos.h"
#include "rtl/DateTime.h"
#include "rtl/Files.h"
#include "rtl/Strings.h"

namespace adsomosteste {

// Exposes the connector's protected steps in the groups a test runs. Each group chains with &&, so
// a failed step skips the rest and the group returns false.
class Conector : public TADSomos {
 public:
  bool Prepara() { return BuscaDadosINI() && MontaClientDataSets() && ConectaEndereco(); }
  bool Importa() { return BuscaDados() && CarregaCDS(); }
  bool Retorna() { return VerificaCampos() && GravaRetorno(); }
  bool Categorias() { return VerificaCampos() && EnviaCategorias(); }
  bool Produtos() { return VerificaCampos() && EnviaProdutos(); }
  // Something was reported that makes the pass end with problems.
  bool Problemas() const { return HouveProblemas(); }
  // These accessors dereference the connector's dataset pointers without a check.
  data::ClientDataSet& Clientes() { return *FCDSClientes; }
  data::ClientDataSet& Pedidos() { return *FCDSPedidos; }
  data::ClientDataSet& Itens() { return *FCDSPedItens; }
  data::ClientDataSet& Reservas() { return *FCDSPedReserva; }
};

const char* const kUsuario = "ads-user-1";
// SemSegredo searches every event, log line and dump for this exact text.
const char* const kSegredo = "ads-s3cr3t-42";

// One order of the list. `opcoes`: the option value ids of its items.
struct Pedido {
  std::string id = "5001";
  std::string cliente = R"({"customer_id":"77"})";
  // Each id becomes one product line with quantity 2 and a fixed price. In Esquema, 701 is product
  // 1001, color 001, size P.
  std::vector<std::string> opcoes = {"701"};
  std::string totais =
      R"([{"code":"SUB_TOTAL","value":"99.80"},{"code":"SHIPPING","value":"12.50"}])";

  // With opcoes {"701","702"}, the products array holds two items joined by a comma; an empty
  // opcoes gives an empty array.
  std::string Json() const {
    std::string itens;
    for (const auto& o : opcoes)
      itens += (itens.empty() ? "" : ",") + std::string(R"({"option":{"option_value_id":")") + o +
               R"("},"quantity":"2","price":"49.90"})";
    return R"({"order_id":")" + id + R"(","date_added":"2026-03-18 10:15:00","customer":)" +
           cliente + R"(,"totals":)" + totais + R"(,"products":[)" + itens + "]}";
  }
};

inline std::string Lista(const std::vector<Pedido>& pedidos) {
  std::string lista;
  // An empty vector gives [], the answer SetUp installs for the order list.
  for (const auto& p : pedidos) lista += (lista.empty() ? "" : ",") + p.Json();
  return "[" + lista + "]";
}

// Consecutive ids starting at de: Pedidos(5001, 3) gives 5001, 5002 and 5003, each with the
// default customer and item.
inline std::vector<Pedido> Pedidos(int de, int quantos) {
  std::vector<Pedido> v(quantos);
  for (int i = 0; i < quantos; ++i) v[i].id = std::to_string(de + i);
  return v;
}

// Its customer_id matches the one in Pedido's default customer, so the /customers/{id} route
// answers for every default order.
const char* const kCliente =
    R"({"customer_id":"77","firstname":"Maria Souza","identification":"390.533.447-05",)"
    R"("email":"maria@example.com","telephone":"11 3333-4444","main_address":{"street":"Rua A",)"
    R"("neighborhood":"Centro","postcode":"01001-000","city":"São Paulo"}})";

// JovECommerce.INI of a platform at `base`.
inline std::string Configuracao(const std::string& base, const std::string& status,
                                const std::string& rastreamento = "N",
                                const std::string& categorias = "N",
                                const std::string& produtos = "N",
                                const std::string& tabela = "01",
                                const std::string& deposito = "01") {
  // Lines end in CR LF. Only the status, tracking flag, export flags, price table and warehouse
  // vary; the other keys are fixed.
  return "[OPCAO]\r\nOpcao=18\r\n[Site]\r\nEndereco=" + base + "\r\nUsuario=" + kUsuario +
         "\r\nSenha=" + kSegredo + "\r\nStatusPedido=" + status +
         "\r\nData=20/03/2026\r\n[Exporta]\r\nTabela=" + tabela + "\r\nDeposito=" + deposito +
         "\r\nProdutos=" + produtos + "\r\nCategorias=" + categorias +
         "\r\nSalvarExcecao=S\r\nRastreamento=" + rastreamento +
         "\r\n[PADRAO_PEDIDO]\r\nTIPO=1\r\n";
}

// The item rows carry batches, the platform knows them by option value ids 701..705; and
// the catalogue texts the export reads.
inline std::vector<std::string> Esquema() {
  std::vector<std::string> sql;
  for (const char* c : {"ID_ECOM VARCHAR(15)", "MD5 VARCHAR(50)", "LOTE VARCHAR(30)"})
    sql.push_back(std::string("ALTER TABLE PA_ITEN_001 ADD ") + c);
  for (const char* c : {"TITULO VARCHAR(100)", "DESCRICAO VARCHAR(200)", "DETALHE VARCHAR(200)",
                        "PALAVRA_CHAVE VARCHAR(200)", "MODELAGEM VARCHAR(20)"})
    sql.push_back(std::string("ALTER TABLE PRODUTO_ECOM_001 ADD ") + c);
  sql.push_back("ALTER TABLE PRODUTO_001 ADD DATA_CAD DATE");
  sql.push_back(
      "UPDATE PRODUTO_ECOM_001 SET TITULO = 'Camiseta', DESCRICAO = 'Camiseta basica', "
      "DETALHE = 'Gola redonda' WHERE CODIGO = '1001'");
  // Each row gives product code, color, size and option value id.
  const char* lotes[][4] = {{"1001", "001", "P", "701"},
                            {"1001", "001", "M", "702"},
                            {"1001", "002", "M", "703"},
                            {"2001", "001", "40", "704"},
                            {"2001", "001", "42", "705"}};
  // The row {1001, 001, M, 702} sets ID_ECOM to 702 and LOTE to L702 on the item of product 1001,
  // color 001, size M.
  for (const auto& l : lotes)
    sql.push_back(std::string("UPDATE PA_ITEN_001 SET ID_ECOM = '") + l[3] + "', LOTE = 'L" +
                  l[3] + "' WHERE CODIGO = '" + l[0] + "' AND COR = '" + l[1] + "' AND TAM = '" +
                  l[2] + "'");
  return sql;
}

class Cenario : public conectorteste::Cenario {
 protected:
  // Defaults to an embedded Firebird ERP database.
  explicit Cenario(erpteste::Tipo tipo = erpteste::Tipo::FirebirdEmbarcado)
      : conectorteste::Cenario("adsomos", tipo) {}

  void SetUp() override {
    conectorteste::Cenario::SetUp();
    // A skipped scenario has no server or database to set up.
    if (IsSkipped()) return;
    // Fixes the clock at noon, half a day past the encoded date, so date-dependent output repeats
    // from run to run.
    rtl::SetClock([] { return rtl::EncodeDate(2026, 3, 21) + 0.5; });
    // Starts with an empty order status; tests call Configura again to change it.
    Configura("");
    servidor_.On("GET", "/orders", {200, "[]"});
    servidor_.On("GET", "/customers/{id}", {200, kCliente});
    for (const std::string& sql : Esquema()) Executa(sql);
  }

  void Configura(const std::string& status, const std::string& rastreamento = "N",
                 const std::string& categorias = "N", const std::string& produtos = "N",
                 const std::string& tabela = "01", const std::string& deposito = "01") {
    GravaConfiguracao(Configuracao(servidor_.BaseUrl(), status, rastreamento, categorias,
                                   produtos, tabela, deposito));
  }

  std::vector<std::string> Eventos() { return conectorteste::Cenario::Eventos("Adsomos"); }

  // The secret in no event, log line or dump.
  void SemSegredo() {
    std::vector<std::string> textos = Eventos();
    for (const auto& l : Log()) textos.push_back(l);
    for (const auto& nome : Dumps()) {
      std::string texto;
      // Dumps are read from the program's Log/Excecao folder.
      rtl::ReadFileText(home_->Programa() + "Log/Excecao/" + nome, texto);
      textos.push_back(texto);
    }
    // Prints the offending text along with the failure.
    for (const auto& t : textos) EXPECT_EQ(t.find(kSegredo), std::string::npos) << t;
  }
};

}  // namespace adsomosteste
