#pragma once
// Test support for the Tray Corp connector: a store on 127.0.0.1 answering as Tray Corp
// does, a test home with its settings, a fresh ERP database with the columns and tables the
// connector reads, and the service log captured.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConectorTeste.h"
#include "ErpTeste.h"
#include "fakes/FakePlatformServer.h"
#include "jovlib/data/ClientDataSet.h"
#include "net/Json.h"
#include "plataformas/traycorp/TTrayCorp.h"
#include "rtl/DateTime.h"
#include "rtl/Strings.h"

namespace traycorpteste {

// The connector with the steps of a pass at hand.
class Conector : public TTrayCorp {
 public:
  bool Prepara() { return BuscaDadosINI() && MontaClientDataSets() && ConectaEndereco(); }
  bool Importa() { return BuscaDados() && CarregaCDS(); }
  bool Categorias() { return EnviaCategorias(); }
  bool Marcas() { return EnviaMarcas(); }
  bool Produtos() { return EnviaProdutos(); }
  bool Retorna() { return GravaRetorno(); }
  data::ClientDataSet& Clientes() { return *FCDSClientes; }
  data::ClientDataSet& Pedidos() { return *FCDSPedidos; }
  data::ClientDataSet& Itens() { return *FCDSPedItens; }
  data::ClientDataSet& CEPs() { return *FCDSCEPs; }
  const ListaIds& ListaMarcas() const { return FLstMarcas; }
  const ListaIds& ListaEnvio() const { return FLstFormaEnvio; }
  const ListaIds& ListaPagamento() const { return FLstFormaPagamento; }
  const std::string& Deposito() const { return FDepositoAPI; }
};

const char* const kApi = "/web_api";
const char* const kChave = "dHJheWNvcnA6c2VncmVkbw==";

// One order of the store's list; `extra` replaces or adds members.
inline net::Json Pedido(int id, const std::string& documento, int formaPagamento,
                        const std::string& frete, const std::vector<int>& variantes) {
  net::Json itens = net::Json::array();
  for (int v : variantes)
    itens.push_back({{"produtoVarianteId", v}, {"quantidade", 2}, {"precoVenda", 44.9}});
  net::Json usuario{{"nome", "João D'Ávila"},
                    {"email", "joao.avila@example.com"},
                    {"telefoneResidencial", "11 5555-0101"}};
  if (documento.size() > 14)
    usuario["cnpj"] = documento;
  else
    usuario["cpf"] = documento;
  net::Json pagamento = net::Json::array();
  if (formaPagamento)
    pagamento.push_back({{"formaPagamentoId", formaPagamento}, {"numeroParcelas", "3"}});
  return {{"pedidoId", id},
          {"data", "2024-03-06T10:15:00"},
          {"valorFrete", 15.5},
          {"pagamento", pagamento},
          {"usuario", usuario},
          {"pedidoEndereco", net::Json::array({{{"endereco", "Rua das Flores"},
                                                {"numero", "120"},
                                                {"complemento", "ap 1"},
                                                {"bairro", "Jardim Paulista"},
                                                {"cep", "01415-001"},
                                                {"cidade", "São Paulo"},
                                                {"estado", "SP"}}})},
          {"frete", {{"freteContrato", frete}}},
          {"itens", itens}};
}

// The first page: two orders of one CPF (card, then pix), one of a CNPJ by boleto.
inline std::string PaginaPedidos() {
  net::Json lista = net::Json::array();
  lista.push_back(Pedido(501, "390.533.447-05", 3, "Sédex", {40001, 40002, 99999}));
  lista.push_back(Pedido(502, "11.444.777/0001-61", 1, "PAC", {40004}));
  lista.push_back(Pedido(506, "390.533.447-05", 5, "", {40003}));
  return lista.dump();
}

struct Opcoes {
  std::string produtos = "N", rastreio = "N", categorias = "N", marcas = "N", descricao = "N";
  std::string status, data, extra;
};

// JovECommerce.INI of a store at `base`.
inline std::string Configuracao(const std::string& base, const Opcoes& o) {
  return "[OPCAO]\r\nOpcao=15\r\n[Site]\r\nEndereco=" + base + kApi + "\r\nUsuario=" + kChave +
         "\r\nStatusPedido=" + o.status +
         "\r\nData=" + (o.data.empty() ? rtl::DateToStr(rtl::Date()) : o.data) +
         "\r\n[Exporta]\r\nTabela=01\r\nDeposito=01\r\nProdutos=" + o.produtos +
         "\r\nRastreamento=" + o.rastreio + "\r\nCategorias=" + o.categorias +
         "\r\nMarcaProduto=" + o.marcas + "\r\nAlteraDescricaoProdutos=" + o.descricao +
         "\r\nSalvarExcecao=S\r\n[PADRAO_PEDIDO]\r\nTIPO=1\r\n" + o.extra;
}

// Its carrier and payment kinds, and the invoice and carrier columns the status return
// reads.
inline const char* const kEsquema[] = {
    "ALTER TABLE PEDIDO_001 ADD RASTREIO_ECOM VARCHAR(3)",
    "ALTER TABLE PEDIDO_001 ALTER COLUMN PGTO TYPE VARCHAR(30)",
    "ALTER TABLE NOTA_001 ADD SERIE VARCHAR(3)",
    "ALTER TABLE NOTA_001 ADD VALOR NUMERIC(15,2)",
    "ALTER TABLE NOTA_001 ADD NATUREZA VARCHAR(6)",
    "ALTER TABLE NOTA_001 ADD TRANSPORT VARCHAR(5)",
    "ALTER TABLE TABTRAN_001 ADD SITE VARCHAR(100)",
    "INSERT INTO TABTRAN_001 (CODIGO, NOME, SITE) VALUES ('2345', 'Correios', "
    "'https://rastreio.example.com')",
    "INSERT INTO MOEDA_001 (TIPO, ABREV, HISTORICO) VALUES ('3', 'CC', 'CARTAO')",
    "INSERT INTO MOEDA_001 (TIPO, ABREV, HISTORICO) VALUES ('2', 'BL', 'BOLETO')",
    "INSERT INTO MOEDA_001 (TIPO, ABREV, HISTORICO) VALUES ('0', 'PX', 'PIX')",
};

// The store's credentials and its lookups: brands, carriers, payment kinds and deposits.
inline void Rotas(fakes::FakePlatformServer& servidor) {
  const std::string api = kApi;
  servidor.ExpectHeader("Authorization", std::string("Basic ") + kChave);
  servidor.On("GET", api + "/fabricantes",
              {200, R"([{"fabricanteId": 7, "nome": "jovém"}, "x"])"});
  servidor.On("GET", api + "/fretes", {200, R"([{"freteId": 2345, "nome": "Sedex", "ativo": true},
                           {"freteId": 77, "nome": "PAC", "ativo": false}])"});
  servidor.On("GET", api + "/formasPagamento",
              {200, R"([{"formaPagamentoId": 1, "nome": "Boleto Bancário"},
                        {"formaPagamentoId": 3, "nome": "Cartão de Crédito"},
                        {"formaPagamentoId": 5, "nome": "Pix"}])"});
  servidor.On("GET", api + "/centrosdistribuicao", {200, R"([{"id": 4}, {"id": 9}])"});
}

// The store texts of product 1001 (2001 has none and is never exported), its line and
// the category id of "Camisetas".
inline const char* const kCatalogo[] = {
    "ALTER TABLE PRODUTO_ECOM_001 ADD TITULO VARCHAR(100)",
    "ALTER TABLE PRODUTO_ECOM_001 ADD DETALHE VARCHAR(200)",
    "ALTER TABLE PRODUTO_ECOM_001 ADD INTEGRA_MARKET VARCHAR(1)",
    "ALTER TABLE ETQ_PROD_001 ADD ID_ECOM VARCHAR(15)",
    "UPDATE PRODUTO_ECOM_001 SET TITULO = 'Camiseta Básica', DETALHE = 'Gola redonda', "
    "INTEGRA_MARKET = 'S' WHERE CODIGO = '1001'",
    "INSERT INTO TABLIN_001 (CODIGO, DESCRICAO) VALUES ('1', 'Masculino')",
    "UPDATE PRODUTO_001 SET LINHA = '1', LARGURA = 20, COMPRI = 30, ESPESSURA = 2 "
    "WHERE CODIGO = '1001'",
    "UPDATE ETQ_PROD_001 SET ID_ECOM = '31' WHERE CODIGO = '01'",
    "UPDATE CADCOR_001 SET DESCRICAO = 'PRETO' WHERE COR = '001'",
};

// A store that takes every variant, link and text sent: variants created as 9001, 9002...
inline void RotasCatalogo(fakes::FakePlatformServer& servidor) {
  const auto api = [](const std::string& recurso) { return kApi + recurso; };
  servidor.On("GET", api("/pedidos"), {200, "[]"});
  servidor.OnSequence(
      "POST", api("/produtos"),
      {{201, "9001", "text/plain"}, {201, "9002", "text/plain"}, {201, "9003", "text/plain"}});
  servidor.On("PUT", api("/produtos/{id}"), {200, "true"});
  servidor.On("POST", api("/produtos/{sku}/categorias"), {200, "true"});
  servidor.On("GET", api("/produtos/{sku}/categorias"),
              {200, R"([{"id": 31, "categoriaPrincipal": true},
                        {"id": 40, "categoriaPrincipal": false}])"});
  servidor.On("DELETE", api("/produtos/{sku}/categorias/{id}"), {200, "true"});
  servidor.On("GET", api("/produtos/{sku}/informacoes"), {404, R"({"message": "nada"})"});
  servidor.On("POST", api("/produtos/{sku}/informacoes"), {200, "true"});
}

class Cenario : public conectorteste::Cenario {
 protected:
  explicit Cenario(erpteste::Tipo tipo = erpteste::Tipo::FirebirdEmbarcado)
      : conectorteste::Cenario("traycorp", tipo) {}

  void SetUp() override {
    conectorteste::Cenario::SetUp();
    if (IsSkipped()) return;
    Rotas(servidor_);
    servidor_.On("GET", Api("/pedidos"), {200, PaginaPedidos()});
    PreparaErp();
    Configura({});
  }

  static std::string Api(const std::string& recurso) { return kApi + recurso; }

  void Configura(const Opcoes& o) { GravaConfiguracao(Configuracao(servidor_.BaseUrl(), o)); }

  // The store's variant ids on the item rows (40001..40005) and what a Tray Corp
  // customer's ERP holds besides the common test schema.
  void PreparaErp() {
    VinculaItens();
    for (const char* sql : kEsquema) Executa(sql);
  }

  // The catalogue of product 1001, the store's ids cleared: every variant is new.
  void PreparaCatalogo() {
    for (const char* sql : kCatalogo) Executa(sql);
    Executa("UPDATE PA_ITEN_001 SET ID_ECOM = NULL");
  }

  void RotasCatalogo() { traycorpteste::RotasCatalogo(servidor_); }

  std::vector<fakes::RecordedRequest> Requisicoes(const std::string& metodo,
                                                  const std::string& inicio = "") const {
    return conectorteste::Cenario::Requisicoes(metodo, Api(inicio));
  }

  static net::Json Corpo(const fakes::RecordedRequest& r) { return net::Json::parse(r.body); }
};

}  // namespace traycorpteste
