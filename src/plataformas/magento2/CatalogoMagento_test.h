#pragma once
// The catalogue of the Magento 2 export tests: what a Magento customer's ERP holds besides
// the common test schema, and a store that takes options, products and configurable
// products and records them.
#include <map>
#include <string>
#include <vector>

#include "ConectorTeste.h"
#include "MagentoTeste_test.h"
#include "net/Json.h"

namespace magentoteste {

// The catalogue of a Magento customer's ERP: product 1001 (Preto P and M, Branco M) and 2001
// (Preto 40 and 42) with complete e-commerce records; 2001-001-42 has a stock of -2.
inline const std::vector<std::string> kCatalogo = erpteste::ComColunasCatalogo({
    "ALTER TABLE TABPRECO_001 ADD PRECO_PROMO NUMERIC(15,4)",
    "ALTER TABLE TABPRECO_001 ADD DT_PROMO DATE",
    "ALTER TABLE CADCOR_001 ADD PANTONE VARCHAR(20)",
    "UPDATE PRODUTO_001 SET COMP1 = 'Algodao', ORIGEM = '0' WHERE CODIGO = '1001'",
    "UPDATE PRODUTO_001 SET COMP1 = 'Jeans', ORIGEM = '9' WHERE CODIGO = '2001'",
    "UPDATE PRODUTO_ECOM_001 SET TITULO = 'Camiseta Basica', DETALHE = 'Gola redonda', "
    "GENERO_MEDIDA = 'Adulto', GENERO_MARKET = 'Unissex', MARCA = 'Jov', "
    "INTEGRA_MARKET = 'S', DESCRICAO = 'Camiseta de algodao', PALAVRA_CHAVE = 'camiseta', "
    "MODELAGEM = 'Reta' WHERE CODIGO = '1001'",
    "INSERT INTO PRODUTO_ECOM_001 (CODIGO, DESC_DETALHADA, TITULO, DETALHE, GENERO_MEDIDA, "
    "GENERO_MARKET, MARCA, INTEGRA_MARKET, DESCRICAO, PALAVRA_CHAVE, MODELAGEM) VALUES "
    "('2001', 'Calca jeans reta', 'Calca', 'Cinco bolsos', 'Adulto', 'Masculino', 'Jov', "
    "'N', 'Calca jeans', 'calca', 'Reta')",
    "UPDATE CADCOR_001 SET CORBASE = COR",
    "UPDATE CADCOR_001 SET PANTONE = '19-4005' WHERE COR = '001'",
    "UPDATE CADCOR_001 SET PANTONE = '11-0601' WHERE COR = '002'",
    "UPDATE PA_ITEN_001 SET BARRA = EAN",
    "UPDATE PA_ITEN_001 SET QUANTIDADE = -2 WHERE CODIGO = '2001' AND TAM = '42'",
    "UPDATE TABPRECO_001 SET PRECO_PROMO = 0",
});

// The options of one attribute as the store lists them.
inline void OpcoesLoja(fakes::FakePlatformServer& servidor, int atributo,
                       const std::vector<std::pair<std::string, std::string>>& opcoes) {
  net::Json lista = net::Json::array();
  for (const auto& [rotulo, valor] : opcoes) lista.push_back({{"label", rotulo}, {"value", valor}});
  servidor.On("GET",
              "/rest/default/V1/products/attributes/" + std::to_string(atributo) + "/options",
              {200, lista.dump()});
}

// The store: colour option PRETO (11) and size option p (21); new colours get ids from
// 12, sizes from 22, simple products from 9001; configurable products do not exist yet.
inline void LojaCatalogo(fakes::FakePlatformServer& servidor) {
  servidor.On("POST", "/rest/V1/integration/admin/token", {200, "\"adm-t0ken\""});
  servidor.On("GET", "/rest/default/V1/orders", {200, Pagina(net::Json::array(), 0).dump()});
  OpcoesLoja(servidor, 80, {{" ", ""}, {"PRETO", "11"}});
  OpcoesLoja(servidor, 133, {{"p", "21"}});
  servidor.OnSequence("POST", "/rest/default/V1/products/attributes/80/options",
                      {{200, "\"id_12\""}, {200, "\"id_13\""}});
  servidor.OnSequence("POST", "/rest/default/V1/products/attributes/133/options",
                      {{200, "\"id_22\""}, {200, "\"id_23\""}, {200, "\"id_24\""}});
  std::vector<fakes::CannedReply> ids;
  for (int id = 9001; id <= 9010; ++id)
    ids.push_back({200, net::Json{{"id", id}, {"sku", "x"}}.dump()});
  servidor.OnSequence("POST", "/rest/all/V1/products", ids);
  servidor.On("PUT", "/rest/all/V1/products/{sku}", {200, R"({"id": 1})"});
  servidor.On("GET", "/rest/default/V1/configurable-products/{sku}/children",
              {404, R"({"message": "The product that was requested doesn't exist."})"});
  servidor.On("POST", "/rest/all/V1/products/", {200, R"({"id": 7001})"});
  servidor.On("POST", "/rest/default/V1/configurable-products/{sku}/options", {200, "\"1\""});
  servidor.On("POST", "/rest/default/V1/configurable-products/{sku}/child", {200, "true"});
}

class Catalogo : public conectorteste::Cenario {
 protected:
  Catalogo(const std::string& prefixo, erpteste::Tipo tipo)
      : conectorteste::Cenario(prefixo, tipo) {}

  // Product 1001 (Preto P and M, Branco M) and 2001 (Preto 40 and 42) with complete
  // e-commerce records; 2001-001-42 has a stock of -2.
  void PreparaCatalogo() {
    for (const std::string& sql : kCatalogo) Executa(sql);
  }

  // `opcao`: 12 or 20; `tabela`: the price tables of the export.
  void Configura(int opcao, const std::string& tabela = "01", const std::string& extra = "") {
    GravaConfiguracao("[OPCAO]\r\nOpcao=" + std::to_string(opcao) +
                      "\r\n[Site]\r\nEndereco=" + servidor_.BaseUrl() +
                      "\r\nUsuario=loja-us3r\r\nSenha=s3nha\r\nStatusPedido=processing"
                      "\r\nData=06/03/2024\r\n[Exporta]\r\nTabela=" +
                      tabela +
                      "\r\nDeposito=01\r\nProdutos=S\r\nCores/Tamanhos=S\r\nSalvarExcecao=N\r\n" +
                      extra);
  }

  // The store of LojaCatalogo.
  void Loja() { LojaCatalogo(servidor_); }

  void Opcoes(int atributo, const std::vector<std::pair<std::string, std::string>>& opcoes) {
    OpcoesLoja(servidor_, atributo, opcoes);
  }

  // The bodies the store received, by the SKU they carry ("product"."sku").
  std::map<std::string, net::Json> Produtos(const std::string& metodo, const std::string& caminho) {
    std::map<std::string, net::Json> r;
    for (const auto& req : Requisicoes(metodo, caminho)) {
      if (req.path != caminho && metodo == "POST") continue;
      const net::Json corpo = net::Json::parse(req.body);
      r[corpo["product"].value("sku", req.path)] = corpo["product"];
    }
    return r;
  }

  // The value of a custom attribute of a product body ("<none>" without it).
  static net::Json Atributo(const net::Json& produto, const std::string& codigo) {
    for (const auto& a : produto["custom_attributes"])
      if (a["attribute_code"] == codigo) return a.contains("value") ? a["value"] : "<no value>";
    return "<none>";
  }

  // "id|md5 filled" of every PA_ITEN row, by code-colour-size.
  std::map<std::string, std::string> Carimbos(const std::string& colunaId) {
    std::map<std::string, std::string> r;
    for (const auto& l : Linhas("SELECT CODIGO, COR, TAM, " + colunaId +
                                ", MD5 FROM PA_ITEN_001 ORDER BY CODIGO, COR, TAM"))
      r[l[0] + "-" + l[1] + "-" + l[2]] =
          l[3] + "|" + (l[4].empty() || l[4] == "<null>" ? "sem md5" : "md5");
    return r;
  }

  // Requests that change the store's catalogue (everything but the token and reads).
  std::vector<std::string> Escritas() const {
    std::vector<std::string> r;
    for (const auto& req : servidor_.Requests())
      if (req.method != "GET" && req.path != "/rest/V1/integration/admin/token")
        r.push_back(req.method + " " + req.path);
    return r;
  }
};

}  // namespace magentoteste
