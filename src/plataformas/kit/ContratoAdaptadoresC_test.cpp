// The contract's adapters for Varejo Online and Mercos.
#include <memory>
#include <set>
#include <utility>

#include "ContratoConectores_test.h"
#include "net/Json.h"
#include "plataformas/mercos/TMercos.h"
#include "plataformas/varejoonline/VarejoTeste_test.h"
#include "rtl/DateTime.h"

namespace contrato {
namespace {

// ---- Varejo Online: approved quotes of the store customer, items by the store's id ----
class Varejo : public AdaptadorDe<TVarejoOnline> {
 public:
  void Prepara(Loja& loja) const override {
    loja.VinculaItens();
    varejoteste::PreparaLoja([&](const std::string& sql) { loja.Sql(sql); }, loja.Servidor());
    loja.Configura(varejoteste::Configuracao(loja.Base(), {}));
  }
  void Lista(Loja& loja, const std::vector<Pedido>& pedidos) const override {
    std::vector<std::string> orcamentos;
    for (const Pedido& p : pedidos) {
      varejoteste::Orcamento o;
      o.numero = std::to_string(p.numero);
      o.itens = R"([{"id":"40001","quantidade":1,"valorUnitario":49.9},{"id":")" +
                std::string(SegundoId(p)) + R"(","quantidade":1,"valorUnitario":39.9}])";
      orcamentos.push_back(o.Json());
    }
    loja.Servidor().On("GET", std::string(varejoteste::kApi) + "/orcamentos",
                       {200, varejoteste::Lista(orcamentos)});
  }
  bool ErroNaLista(Loja& loja) const override {
    loja.Servidor().On("GET", std::string(varejoteste::kApi) + "/orcamentos",
                       {200, R"({"codigo":"ACESSO_NEGADO","mensagem":"Token inválido"})"});
    return true;
  }
  // An ERP order of the store customer goes as a purchase order.
  bool Criacao(Loja& loja, bool perde) const override {
    const std::string api = varejoteste::kApi;
    if (!std::exchange(preparado_, true))
      varejoteste::PedidoErp([&](const std::string& sql) { loja.Sql(sql); });
    const fakes::CannedReply criado(200, R"({"idRecurso":"557"})");
    loja.Servidor().On("POST", api + "/pedidos-compra",
                       perde ? fakes::CannedReply(criado).Drop() : criado);
    loja.Servidor().On("GET", api + "/pedidos-compra/{id}",
                       {200, R"({"numeroPedidoCompra":"31"})"});
    return true;
  }
  int EnviosCriacao(Loja& loja) const override {
    int n = 0;
    for (const auto& r : loja.Servidor().Requests())
      n += r.method == "POST" && r.path == std::string(varejoteste::kApi) + "/pedidos-compra";
    return n;
  }
  // Products exported, the one exportable row (2001-001-42) never sent: the store refuses
  // its create in the reply's message code, or takes it and names its id.
  void Exporta(Loja& loja, bool recusa) const override {
    const std::string api = varejoteste::kApi;
    if (!std::exchange(exporta_, true)) {
      loja.Sql("UPDATE PA_ITEN_001 SET ATIVO = 'N' WHERE NOT (CODIGO = '2001' AND TAM = '42')");
      loja.Sql("UPDATE PA_ITEN_001 SET ID_ECOM = NULL WHERE CODIGO = '2001' AND TAM = '42'");
      varejoteste::Opcoes o;
      o.produtos = "S";
      o.salvaExcecao = "N";
      loja.Configura(varejoteste::Configuracao(loja.Base(), o));
    }
    const fakes::CannedReply resposta =
        recusa ? fakes::CannedReply(200, R"({"codigoMensagem":3,"mensagem":"NCM inválido"})")
               : fakes::CannedReply(200, R"({"codigoMensagem":0,"idRecurso":40009})");
    loja.Servidor().On("POST", api + "/produtos", resposta);
    loja.Servidor().On("PUT", api + "/produtos/{id}", resposta);
  }
  int EnviosExportados(Loja& loja) const override {
    int n = 0;
    for (const auto& r : loja.Servidor().Requests())
      n += r.method != "GET" && r.path.rfind(std::string(varejoteste::kApi) + "/produtos", 0) == 0;
    return n;
  }
  // The exportable row, already on the store, is updated.
  Requisicoes Atualizacoes(Loja& loja) const override {
    Exporta(loja, false);
    loja.Sql("UPDATE PA_ITEN_001 SET ID_ECOM = '40009' WHERE CODIGO = '2001' AND TAM = '42'");
    return [](const fakes::RecordedRequest& r) {
      return r.method == "PUT" && r.path.starts_with(std::string(varejoteste::kApi) + "/produtos/");
    };
  }
  // Products exported: 2001-001-40 (linked) updated, 2001-001-42 created, of a unit the
  // store lacks, which is created first; an ERP order goes as a purchase order. A store
  // that received a create lists it: the unit among its units, the product by its SKU.
  Escritas EscritasDoConector(Loja& loja) const override {
    const std::string api = varejoteste::kApi;
    Exporta(loja, false);
    Criacao(loja, false);
    loja.Sql("UPDATE PA_ITEN_001 SET ATIVO = 'S' WHERE CODIGO = '2001' AND TAM = '40'");
    auto unidade = std::make_shared<bool>(false);
    auto produto = std::make_shared<bool>(false);
    loja.Servidor().OnRequest("GET", api + "/unidades", [unidade](const fakes::RecordedRequest&) {
      return fakes::CannedReply(
          200, *unidade ? R"([{"id":7,"sigla":"UN","ativo":true}])" : "[]");
    });
    loja.Servidor().OnRequest("POST", api + "/unidades", [unidade](const fakes::RecordedRequest&) {
      *unidade = true;
      return fakes::CannedReply(200, R"({"codigoMensagem":0,"mensagem":"ok","idRecurso":7})");
    });
    loja.Servidor().OnRequest("GET", api + "/produtos", [produto](const fakes::RecordedRequest& r) {
      return fakes::CannedReply(
          200, *produto && r.Query("codigoSistema") == "2001-001-42" ? R"([{"id":40009}])" : "[]");
    });
    loja.Servidor().OnRequest("POST", api + "/produtos", [produto](const fakes::RecordedRequest&) {
      *produto = true;
      return fakes::CannedReply(200, R"({"codigoMensagem":0,"idRecurso":40009})");
    });
    return [api](const fakes::RecordedRequest& r) -> std::optional<Escrita> {
      const net::Json corpo = net::Json::parse(r.body, nullptr, false);
      if (r.method == "POST" && r.path == api + "/unidades")
        return Escrita{Efeito::CriacaoComId, "unidade " + corpo.value("sigla", "")};
      if (r.method == "POST" && r.path == api + "/produtos")
        return Escrita{Efeito::CriacaoComId, "produto " + corpo.value("codigoSistema", "")};
      if (r.method == "PUT" && r.path.starts_with(api + "/produtos/"))
        return Escrita{Efeito::Atualizacao, r.path};
      if (r.method == "POST" && r.path == api + "/pedidos-compra")
        return Escrita{Efeito::CriacaoComId, "pedido de compra"};
      return std::nullopt;
    };
  }
  // A product created without its id is found by its SKU next pass and linked.
  bool EscritaAssentadaPelaLoja() const override { return true; }

 private:
  mutable bool preparado_ = false;
  mutable bool exporta_ = false;
};

// ---- Mercos: an order list with the customer's document, items by code and grade ----
class Mercos_ : public AdaptadorDe<TMercos> {
 public:
  const char* NomeCliente() const override { return "Novo"; }
  std::string ColunaChave() const override { return "ART_CLI"; }
  void Prepara(Loja& loja) const override {
    loja.Servidor().ExpectHeader("ApplicationToken", "app-t0ken");
    // Every order names seller 7 and condition 30/60, which go to its OBS and PGTO.
    loja.Servidor().On("GET", "/v1/usuarios/",
                       {200, R"([{"id":7,"nome":"Carla Souza","excluido":false}])"});
    loja.Servidor().On("GET", "/v1/condicoes_pagamento/",
                       {200, R"([{"id":31,"nome":"30/60","excluido":false}])"});
    Lista(loja, {});
    Configura(loja, "");
  }
  // The lists of the pass every order's header is mapped with.
  std::vector<Consulta> ConsultasDoPedido(int numero) const override {
    (void)numero;
    return {{"/v1/usuarios/", "vendedores", true},
            {"/v1/condicoes_pagamento/", "cond. pagamentos", true}};
  }
  // The ERP's one customer is created on the store.
  bool Criacao(Loja& loja, bool perde) const override {
    if (!std::exchange(preparado_, true)) {
      Colunas(loja);
      Configura(loja, "Clientes=S\r\n");
    }
    const fakes::CannedReply criado = Criado("900");
    loja.Servidor().On("POST", "/v1/clientes/", perde ? fakes::CannedReply(criado).Drop() : criado);
    return true;
  }
  int EnviosCriacao(Loja& loja) const override {
    int n = 0;
    for (const auto& r : loja.Servidor().Requests())
      n += r.method == "POST" && r.path == "/v1/clientes/";
    return n;
  }
  // Products exported, one per code: the store refuses their creates or takes them, each
  // with an id of its own; later changes go by PUT.
  void Exporta(Loja& loja, bool recusa) const override {
    if (!std::exchange(preparado_, true)) {
      Colunas(loja);
      Configura(loja, "Produtos=S\r\nTabela=01\r\nDeposito=01\r\n");
    }
    if (recusa) {
      loja.Servidor().On("POST", "/v1/produtos/",
                         Recusa({400, R"({"erros":[{"mensagem":"Inválido"}]})"}, 201));
    } else {
      auto id = std::make_shared<int>(900);
      loja.Servidor().OnRequest("POST", "/v1/produtos/", [id](const fakes::RecordedRequest&) {
        return Criado(std::to_string(++*id));
      });
    }
    loja.Servidor().On("PUT", "/v1/produtos/{id}", {200, ""});
  }
  int EnviosExportados(Loja& loja) const override {
    int n = 0;
    for (const auto& r : loja.Servidor().Requests())
      n += r.method == "POST" && r.path == "/v1/produtos/";
    return n;
  }
  std::string CorpoDeErro() const override {
    return R"({"erros":[{"campo":"codigo","mensagem":"Código já cadastrado"}]})";
  }
  // (iv) The orders' customers new to the ERP, so their names are read from the store.
  void TrocaNasRespostas(Loja& loja, const std::string& texto,
                         const std::string& bytes) const override {
    clientesNovos_ = true;
    Adaptador::TrocaNasRespostas(loja, texto, bytes);
  }
  void Lista(Loja& loja, const std::vector<Pedido>& pedidos) const override {
    for (const Pedido& p : pedidos) {
      if (p.clienteIlegivel || clientesNovos_) novos_.insert(p.numero);
      if (!novos_.count(p.numero)) continue;
      // A customer the ERP lacks is fetched by its id: cut short, or whole.
      const std::string caminho = "/v1/clientes/" + std::to_string(p.numero);
      if (p.clienteIlegivel)
        loja.Servidor().On("GET", caminho, {200, R"({"id":)" + std::to_string(p.numero)});
      else
        loja.Servidor().On("GET", caminho, {200, ClienteNovo(p.numero)});
    }
    loja.Servidor().On("GET", "/v1/pedidos/", {200, Pagina(pedidos, kAlteracao, novos_)});
  }
  bool ClientePedido() const override { return true; }
  // The one product 1001 (grade mode "0") is taken; its price in table 01 goes apart and
  // the store refuses it or takes it.
  bool Estoque(Loja& loja, bool recusa) const override {
    if (!std::exchange(preparado_, true)) {
      Colunas(loja);
      loja.Sql("DELETE FROM TABPRECO_001 WHERE CODIGO = '2001'");
      loja.Sql(
          "INSERT INTO EMP_PARAM (CODIGO, TIPO, EMPRESA, VALOR) VALUES (100, 'PRO', '001', '0')");
      Configura(loja, "Produtos=S\r\nTabelasPrecos=S\r\nTabela=01\r\nDeposito=01\r\n");
      loja.Servidor().On("POST", "/v1/produtos/", Criado("501"));
      loja.Servidor().On("PUT", "/v1/produtos/{id}", {200, ""});
      loja.Servidor().On("POST", "/v1/tabelas_preco/", Criado("71"));
    }
    const fakes::CannedReply recusado =
        Recusa({503, R"({"erros":[{"mensagem":"Fora do ar"}]})"}, 201);
    loja.Servidor().On("POST", "/v1/produtos_tabela_preco/", recusa ? recusado : Criado("9001"));
    loja.Servidor().On("PUT", "/v1/produtos_tabela_preco/{id}", {200, "{}"});
    return true;
  }
  int EnviosEstoque(Loja& loja) const override {
    int n = 0;
    for (const auto& r : loja.Servidor().Requests())
      n += r.path.starts_with("/v1/produtos_tabela_preco/") &&
           (r.method == "POST" || r.method == "PUT");
    return n;
  }
  // Product 1001 (linked) updated, its price table and its price in it created, and the
  // ERP's customer created. Every create names its id in a reply header: its body is not
  // read, so its status is its acceptance.
  Escritas EscritasDoConector(Loja& loja) const override {
    Estoque(loja, false);
    Configura(loja, "Produtos=S\r\nTabelasPrecos=S\r\nTabela=01\r\nDeposito=01\r\nClientes=S\r\n");
    loja.Servidor().On("POST", "/v1/clientes/", Criado("900"));
    return [](const fakes::RecordedRequest& r) -> std::optional<Escrita> {
      if (r.method == "PUT") return Escrita{Efeito::Atualizacao, r.path};
      if (r.method != "POST" || r.path == "/v1/pedidos/") return std::nullopt;
      const net::Json corpo = net::Json::parse(r.body, nullptr, false);
      return Escrita{Efeito::Criacao, r.path + " " + corpo.dump()};
    };
  }
  // The store cuts a list short after this many orders (any number: the header says so).
  int PedidosPorPagina() const override { return 3; }
  // Each page's orders changed a day after the previous page's; a page is asked from the
  // last change time of the one before, and every page but the last says it was cut short.
  void ListaPaginas(Loja& loja, const std::vector<std::vector<Pedido>>& paginas,
                    bool falha) const override {
    std::vector<std::string> corpos, marcas;
    for (std::size_t i = 0; i < paginas.size(); ++i) {
      marcas.push_back("2024-03-" + std::to_string(10 + i) + " 10:00:00");
      corpos.push_back(Pagina(paginas[i], marcas.back()));
    }
    loja.Servidor().OnRequest("GET", "/v1/pedidos/",
                              [corpos, marcas, falha](const fakes::RecordedRequest& r) {
                                std::size_t k = 0;
                                for (std::size_t i = 0; i < marcas.size(); ++i)
                                  if (r.Query("alterado_apos") == marcas[i]) k = i + 1;
                                if (k >= corpos.size()) return fakes::CannedReply(200, "[]");
                                if (falha && k + 1 == corpos.size())
                                  return fakes::CannedReply(500, R"({"erro":"Erro interno"})");
                                fakes::CannedReply pagina(200, corpos[k]);
                                if (k + 1 < corpos.size())
                                  pagina.WithHeader("MEUSPEDIDOS_LIMITOU_REGISTROS", "1");
                                return pagina;
                              });
  }
  bool ErroNaLista(Loja& loja) const override {
    loja.Servidor().On("GET", "/v1/pedidos/", {200, R"({"erro":"Token inválido"})"});
    return true;
  }

 private:
  mutable bool preparado_ = false;
  // Orders whose customer the ERP does not have (asked by the order's number as its id).
  mutable std::set<int> novos_;
  mutable bool clientesNovos_ = false;
  static constexpr const char* kAlteracao = "2024-03-06 10:00:00";
  static constexpr const char* kDocumentoNovo = "111.444.777-35";
  // A create taken, the new record's id in the reply's header.
  static fakes::CannedReply Criado(const std::string& id) {
    return fakes::CannedReply(201, "").WithHeader("MeusPedidosID", id);
  }
  static std::string ClienteNovo(int id) {
    return net::Json({{"id", id},
                      {"cnpj", "11144477735"},
                      {"razao_social", "Cliente Novo"},
                      {"nome_fantasia", ""},
                      {"rua", "Rua Dois"},
                      {"bairro", "Centro"},
                      {"complemento", ""},
                      {"cep", "01002-000"},
                      {"cidade", "São Paulo"},
                      {"estado", "SP"},
                      {"emails", net::Json::array({{{"email", "novo@example.com"}}})},
                      {"telefones", net::Json::array({{{"numero", "11 3333-4444"}}})}})
        .dump();
  }
  static std::string Pagina(const std::vector<Pedido>& pedidos, const std::string& alteracao,
                            const std::set<int>& novos = {}) {
    net::Json lista = net::Json::array();
    for (const Pedido& p : pedidos) {
      auto grade = [](const char* cor, const char* tam) {
        return net::Json::array({{{"cor", cor}, {"tamanho", tam}, {"quantidade", 1}}});
      };
      const bool novo = novos.count(p.numero) > 0;
      lista.push_back(
          {{"id", p.numero},
           {"numero", p.numero},
           {"cliente_id", novo ? p.numero : 55},
           {"cliente_cnpj", novo ? kDocumentoNovo : "529.982.247-25"},
           {"cliente_razao_social", "Cliente Balcão"},
           {"data_emissao", "2024-03-04"},
           {"ultima_alteracao", alteracao},
           {"criador_id", 7},
           {"condicao_pagamento", "30/60"},
           {"observacoes", "Entregar pela manhã"},
           {"extras", net::Json::array()},
           {"items", net::Json::array({{{"produto_codigo", "1001"},
                                        {"quantidade", 1},
                                        {"preco_bruto", 49.9},
                                        {"preco_liquido", 49.9},
                                        {"quantidade_grades", grade("001-BRANCA", "P")}},
                                       {{"produto_codigo", p.desconhecido ? "9999" : "1001"},
                                        {"quantidade", 1},
                                        {"preco_bruto", 39.9},
                                        {"preco_liquido", 39.9},
                                        {"quantidade_grades",
                                         grade("001-BRANCA", p.desconhecido ? "P" : "M")}}})}});
    }
    return lista.dump();
  }
  // Customer columns the ERP has and the test schema leaves out.
  static void Colunas(Loja& loja) {
    for (const char* coluna : {"SUFRAMA VARCHAR(20)", "OBS VARCHAR(200)"})
      loja.Sql(std::string("ALTER TABLE ENTIDADE_001 ADD ") + coluna);
  }
  static void Configura(Loja& loja, const std::string& exporta) {
    loja.Configura("[OPCAO]\r\nOpcao=3\r\n[Site]\r\nEndereco=" + loja.Base() +
                   "/v1\r\nUsuario=emp-t0ken\r\nSenha=app-t0ken\r\nData=" +
                   rtl::DateToStr(rtl::Date()) + "\r\n[Exporta]\r\nSalvarExcecao=N\r\n" + exporta);
  }
};

}  // namespace

std::unique_ptr<Adaptador> Mercos() {
  return std::make_unique<Mercos_>();
}
std::unique_ptr<Adaptador> VarejoOnline() {
  return std::make_unique<Varejo>();
}

}  // namespace contrato
