#pragma once
// Test support for the Loja Integrada connector: a store on 127.0.0.1 that answers the order
// search, the orders and the catalogue requests, the connector's settings, and the ERP
// rows the connector reads (payment types, a carrier, item links).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConectorTeste.h"
#include "jovlib/data/ClientDataSet.h"
#include "plataformas/lojaintegrada/TLojaIntegrada.h"
#include "rtl/Files.h"
#include "rtl/Strings.h"

namespace lojateste {

// The connector with the steps of a pass at hand.
class Conector : public TLojaIntegrada {
 public:
  bool Prepara() { return BuscaDadosINI() && MontaClientDataSets() && ConectaEndereco(); }
  bool Importa() { return BuscaDados() && CarregaCDS(); }
  bool Exporta() {
    return VerificaCampos() && (!FbExpCoresTamanhos || (EnviaCores() && EnviaTamanhos())) &&
           EnviaProdutos();
  }
  plataformas::PedidoMapeado Mapeia(const integracao::JsonNode& pedido) {
    return MapeiaPedido(pedido);
  }
  data::ClientDataSet& Clientes() { return *FCDSClientes; }
  data::ClientDataSet& Pedidos() { return *FCDSPedidos; }
  data::ClientDataSet& Itens() { return *FCDSPedItens; }
  data::ClientDataSet& CEPs() { return *FCDSCEPs; }
  const ListaCorTam& Cores() const { return FLstCores; }
};

const char* const kApi = "/api/v1";
const char* const kChaveApi = "api-k3y-9f8e";
const char* const kChaveAplicacao = "app-s3cr3t-77";

// One order as request 11 answers it.
struct Pedido {
  std::string numero = "101";
  std::string documento = "\"cpf\":\"39053344705\",\"cnpj\":null";
  std::string pagamento = R"({"pagamento_tipo":"bankInvoice"})";
  std::string produto = "40001";  // the store id of its one item
  std::string formaEnvio = "990042";

  std::string Json() const {
    return R"({"numero":)" + numero +
           R"(,"data_criacao":"2026-03-18T10:15:00.000000","valor_desconto":"5.00",)"
           R"("cliente":{)" +
           documento +
           R"(,"nome":"João da Silva","razao_social":"Silva Modas Ltda",)"
           R"("email":"joao@example.com","telefone_pricipal":"1133334444","telefone_celular":"11999998888"},)"
           R"("endereco_entrega":{"endereco":"Rua das Flores","numero":"120","complemento":"ap 3",)"
           R"("bairro":"Centro","cidade":"São Paulo","estado":"SP","cep":"01001-000"},)"
           R"("envios":[{"valor":"15.90","forma_envio":{"id":)" +
           formaEnvio + R"(,"nome":"PAC"}}],"pagamentos":[)" + pagamento +
           R"(],"itens":[{"produto":"/api/v1/produto/)" + produto +
           R"(","quantidade":"2.000","preco_venda":"49.90"}]})";
  }
};

// A search page listing these order numbers.
inline std::string Pagina(const std::vector<int>& numeros) {
  std::string lista;
  for (int n : numeros)
    lista += (lista.empty() ? "" : ",") + std::string(R"({"numero":)") + std::to_string(n) +
             R"(,"situacao":{"id":4}})";
  return R"({"meta":{"limit":50},"objects":[)" + lista + "]}";
}

inline std::vector<int> Numeros(int de, int quantos) {
  std::vector<int> n;
  for (int i = 0; i < quantos; ++i) n.push_back(de + i);
  return n;
}

struct Opcoes {
  std::string grade = "N", produtos = "N", descricao = "N", salvaExcecao = "S", status;
  std::string cor = "7", tamanho = "8", tabela = "01";
};

// The payment types and the carrier the orders name.
inline const char* const kLinhasErp[] = {
    "INSERT INTO MOEDA_001 (TIPO, ABREV, HISTORICO, SITUACAO) VALUES ('3', 'CC', "
    "'Cartao de credito', '07')",
    "INSERT INTO MOEDA_001 (TIPO, ABREV, HISTORICO, SITUACAO) VALUES ('2', 'BOL', "
    "'Boleto bancario', '05')",
    "INSERT INTO TABTRAN_001 (CODIGO, NOME) VALUES ('0042', 'PAC')"};

// JovECommerce.INI of a store at `base`.
inline std::string Configuracao(const std::string& base, const Opcoes& o) {
  return "[OPCAO]\r\nOpcao=11\r\n[Site]\r\nEndereco=" + base + kApi +
                      "\r\nUsuario=" + kChaveApi + "\r\nSenha=" + kChaveAplicacao +
                      "\r\nStatusPedido=" + o.status +
                      "\r\nData=20/03/2026\r\n[Exporta]\r\nTabela=" + o.tabela +
                      "\r\nDeposito=01\r\nCores/Tamanhos=" +
                      o.grade + "\r\nProdutos=" + o.produtos +
                      "\r\nAlteraDescricaoProdutos=" + o.descricao +
                      "\r\nSalvarExcecao=" + o.salvaExcecao + "\r\n[Atributo]\r\nCor=" + o.cor +
                      "\r\nTamanho=" + o.tamanho + "\r\n[PADRAO_PEDIDO]\r\nTIPO=1\r\n";
}

class Cenario : public conectorteste::Cenario {
 protected:
  explicit Cenario(erpteste::Tipo tipo = erpteste::Tipo::FirebirdEmbarcado)
      : conectorteste::Cenario("lojaintegrada", tipo) {}

  void SetUp() override {
    conectorteste::Cenario::SetUp();
    if (IsSkipped()) return;
    Configura({});
    // The later route wins: the search is not an order.
    servidor_.On("GET", Api("/pedido/{n}"), {200, Pedido().Json()});
    servidor_.On("GET", Api("/pedido/search"), {200, Pagina({})});
    for (const char* sql : kLinhasErp) Executa(sql);
  }

  static std::string Api(const std::string& recurso) { return kApi + recurso; }

  void Configura(const Opcoes& o) { GravaConfiguracao(Configuracao(servidor_.BaseUrl(), o)); }


  std::vector<fakes::RecordedRequest> Requisicoes(const std::string& metodo,
                                                  const std::string& inicio = "") const {
    return conectorteste::Cenario::Requisicoes(metodo, Api(inicio));
  }

  // No key of the store in any event, log line or dump.
  void SemChaves() {
    std::vector<std::string> textos = Eventos("Loja Integrada");
    for (const auto& l : Log()) textos.push_back(l);
    for (const auto& nome : Dumps()) {
      std::string texto;
      rtl::ReadFileText(home_->Programa() + "Log/Excecao/" + nome, texto);
      textos.push_back(texto);
    }
    for (const auto& t : textos)
      for (const char* chave : {kChaveApi, kChaveAplicacao})
        EXPECT_EQ(t.find(chave), std::string::npos) << t;
  }
};

}  // namespace lojateste
