#pragma once
// The Ideris connector: a login token first, then the stock of changed items out, the hub's
// orders of the last days (page by page, each order's detail) into the ERP, and the NF-e
// invoice of every invoiced order back. Its messages are LOG_INTEGRACAO events only.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "integracao/JsonNode.h"
#include "plataformas/kit/ConectorRest.h"

namespace db {
class TJovQuery;
}

class EstoqueIderis;

class TIderis : public plataformas::ConectorRest {
 public:
  TIderis();
  ~TIderis() override;

  // How the platform says "error" in the body of a reply it answered with success.
  std::optional<std::string> ErroNoCorpo(const integracao::JsonNode& raiz) const override;
  bool LeErroNoCorpo() const override { return true; }

  // The stock an item row offers: QUANTIDADE, QTDE_EXPEDICAO and QTDE_PEND count when the
  // company parameter VEN 20 is "S" or holds their letter ("E", "X", "P"); never below 0.
  static double Estoque(const std::string& paramVEN20, double quantidade, double expedicao,
                        double pendente);

 protected:
  bool ConectaEndereco() override;
  bool BuscaDados() override;
  bool CarregaCDS() override;
  bool GravaRetorno() override;
  bool EnviaProdutos() override;

  // The stock export's statement.
  void MontaSQLEstoque(db::TJovQuery& query, const std::string& colecao) const;

 private:
  friend class EstoqueIderis;  // one row of the stock export

  plataformas::ConfiguracaoRest Rest() const;

  // Orders.
  // The order's detail (its first "result" entry); none when the request failed, which
  // `reportado` then tells, or when the hub has no such order.
  std::shared_ptr<const integracao::JsonDocument> BuscaPedidoAPI(const std::string& id,
                                                                 bool& reportado);
  std::string ChavePedido(const integracao::JsonNode& pedido) const override;

 protected:
  plataformas::PedidoMapeado MapeiaPedido(const integracao::JsonNode& entrada) override;
  void FalhaPedido(const plataformas::ItemLido& pedido, const std::string& chave,
                   const std::string& motivo) override;

 private:
  void LeComprador(const integracao::JsonNode& pedido, plataformas::PedidoMapeado& p);
  void LeCabecalho(const integracao::JsonNode& pedido, const std::string& id,
                   plataformas::PedidoMapeado& p);
  void LeItens(const integracao::JsonNode& pedido, std::vector<plataformas::LinhaCDS>& itens);

  // Stock.
  bool EnviaEstoque();

  // Invoices back.
  bool AbreSQLPedidosFaturados(db::TJovQuery& query);
  bool EnviaNota(plataformas::SessaoRest& sessao, db::TJovQuery& query);

  std::string FToken;  // access token of the login (not the settings' Site/Token)
  std::vector<plataformas::ItemLido> FPedidosLidos;
  bool FListaLida = false;  // the first order page came back as a list
};
