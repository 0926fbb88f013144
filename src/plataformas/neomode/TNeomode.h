#pragma once
// The Neomode connector: a bearer token from the client credentials, the seller's orders of
// the last days (every page) into the ERP, the invoice data of invoiced orders back, and the
// catalogue out: one product per code with a SKU per colour and size, then its price and
// its SKUs' stock.
#include <optional>
#include <string>
#include <vector>

#include "integracao/JsonNode.h"
#include "plataformas/kit/ConectorRest.h"

namespace db {
class TJovQuery;
}

class TNeomode : public plataformas::ConectorRest {
 public:
  TNeomode();
  ~TNeomode() override;

  // How the platform says "error" in the body of a reply it answered with success.
  std::optional<std::string> ErroNoCorpo(const integracao::JsonNode& raiz) const override;
  bool LeErroNoCorpo() const override { return true; }

 protected:
  bool ConectaEndereco() override;
  bool BuscaDados() override;
  bool CarregaCDS() override;
  bool GravaRetorno() override;
  bool EnviaProdutos() override;

  // The catalogue export's statement.
  void MontaSQLProdutos(db::TJovQuery& query, const std::string& colecao) const;

 private:
  // Working state of the catalogue export: the product being gathered.
  struct Produto;

  plataformas::ConfiguracaoRest Rest() const;
  // The seller code: the digits of the ERP company's CNPJ ("" when none).
  std::string BuscaCNPJEmpresa();

 protected:
  // Orders.
  plataformas::PedidoMapeado MapeiaPedido(const integracao::JsonNode& pedido) override;
  void FalhaPedido(const plataformas::ItemLido& pedido, const std::string& chave,
                   const std::string& motivo) override;

 private:
  // Catalogue.
  void LeLinha(db::TJovQuery& query, Produto& p);
  void EnviaProduto(plataformas::SessaoRest& sessao, Produto& p);
  // True when the platform accepted it.
  bool AtualizaPreco(plataformas::SessaoRest& sessao, const Produto& p);
  bool AtualizaEstoque(plataformas::SessaoRest& sessao, const Produto& p);

  // Invoices back.
  bool AbreSQLPedidosFaturados(db::TJovQuery& query);
  void EnviaNota(plataformas::SessaoRest& sessao, db::TJovQuery& query);

  std::string FToken;  // access token of the pass (not the settings' Site/Token)
  std::vector<plataformas::ItemLido> FPedidosLidos;
  bool FListaLida = false;  // the order list came back
};
