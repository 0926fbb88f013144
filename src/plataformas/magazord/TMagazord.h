#pragma once
// The Magazord connector: new orders with their customer and payment from the store into
// the ERP; the status of imported orders and their NF-e invoices back; the stock and,
// optionally, the price of every changed ERP item out. HTTP basic authentication.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "integracao/JsonNode.h"
#include "plataformas/kit/ConectorRest.h"

namespace data {
class DataSet;
}
namespace db {
class TJovQuery;
}
namespace plataformas {
class ExportaProdutos;
}

class TMagazord : public plataformas::ConectorRest {
 public:
  TMagazord();
  ~TMagazord() override;

  // How the platform says "error" in the body of a reply it answered with success.
  std::optional<std::string> ErroNoCorpo(const integracao::JsonNode& raiz) const override;
  bool LeErroNoCorpo() const override { return true; }

 protected:
  bool ConectaEndereco() override;
  bool BuscaDados() override;
  bool CarregaCDS() override;
  bool GravaRetorno() override;
  bool EnviaProdutos() override;

  std::optional<std::string> MensagemRetorno(const plataformas::SessaoRest& sessao) override;

  // The ERP item of an order line's store SKU.
  bool BuscaProdutoERP(const std::string& sku, std::string& codigo, std::string& cor,
                       std::string& tam);

  // The stock statement of the export: one row per item with its raw quantities.
  void MontaSQLEstoque(db::TJovQuery& query, const std::string& colecaoPedido) const;

  // Which of colour and size a store SKU carries ("3", "2", "1", "0"); hides the base's.
  std::string FParamPRO100;
  // Which quantities make up the stock ("S" all, else "E", "X", "P"); hides the base's.
  std::string FParamVEN20;
  std::string FDepositoAPI;  // the store's stock deposit

 private:
  plataformas::ConfiguracaoRest Rest() const;

  // Orders.
  bool LePaginasPedidos(plataformas::SessaoRest& sessao);
  std::string BuscaDeposito();
  std::shared_ptr<const integracao::JsonDocument> BuscaRegistro(const plataformas::Recurso& recurso,
                                                                const plataformas::Falha& retorno,
                                                                const plataformas::Falha& excecao);
  std::shared_ptr<const integracao::JsonDocument> BuscaPedidoAPI(const std::string& codigo);
  std::shared_ptr<const integracao::JsonDocument> BuscaClienteAPI(const std::string& id);
  std::shared_ptr<const integracao::JsonDocument> BuscaPagamentos(const std::string& codigo);
  std::string ChavePedido(const integracao::JsonNode& pedido) const override;

 protected:
  plataformas::PedidoMapeado MapeiaPedido(const integracao::JsonNode& entrada) override;
  void FalhaPedido(const plataformas::ItemLido& pedido, const std::string& chave,
                   const std::string& motivo) override;

 private:
  void LeCliente(const integracao::JsonNode& pessoa, const integracao::JsonNode& pedido,
                 plataformas::PedidoMapeado& p);
  void LePagamento(const std::string& codigo, plataformas::PedidoMapeado& p);
  void LeItens(const integracao::JsonNode& rastreio, std::vector<plataformas::LinhaCDS>& itens);
  int PaginaDe(const integracao::JsonNode& entrada) const;

  // Status and invoices back.
  bool AbreSQLPedidosPagos(db::TJovQuery& query);
  bool AbreSQLPedidosFaturados(db::TJovQuery& query);
  bool EnviaStatus(plataformas::SessaoRest& sessao, db::TJovQuery& query);
  void EnviaNota(plataformas::SessaoRest& sessao, db::TJovQuery& query);

  // Stock and price out.
  bool EnviaEstoque();
  bool ParametrosEstoque();
  void ExportaLinha(plataformas::SessaoRest& sessao, db::TJovQuery& query,
                    plataformas::ExportaProdutos& exporta, const std::string& sku);
  bool EnviaPreco(plataformas::SessaoRest& sessao, db::TJovQuery& query, const std::string& sku);
  std::string SKU(const std::string& codigo, const std::string& cor, const std::string& tam) const;

  std::vector<plataformas::ItemLido> FPedidosLidos;
  std::map<const net::Json*, int> FPaginaPedido;
};

// The text between an XML element's opening (given as "<tag") and its closing tag; the one
// character after the opening (its ">") is skipped. Empty when the opening is missing.
std::string ValorTagXML(const std::string& texto, const std::string& abertura);
// An NF-e emission time ("2024-03-05T14:30:00-03:00") as "2024-03-05 14:30:00".
std::string DataEmissaoNota(const std::string& emissao);
