#pragma once
// The Magento "Qel" connector: the settings' user as bearer token, the store's orders
// changed since the last pass page by page, new ones with their customers and the ERP
// products of their items into the ERP, known ones blocked, released or cancelled in the
// ERP from the store's status, invoices, dispatches and tracking back to the store, and the
// catalogue as one configurable product per code and colour over simple products by size.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "integracao/JsonNode.h"
#include "plataformas/magento2/ConectorMagento2.h"

namespace db {
class TJovQuery;
}

class TMagentoQel : public plataformas::ConectorMagento2 {
 public:
  TMagentoQel();
  ~TMagentoQel() override;

 protected:
  bool ConectaEndereco() override;
  bool BuscaDados() override;
  bool GravaRetorno() override;
  bool EnviaCores() override;
  bool EnviaProdutos() override;
  std::string TokenPortador() const override { return FUsuario; }
  // The catalogue rows to export with their open-order and dispatch quantities over every
  // company in `sufixos`, grouped by code, then colour, then size position.
  void MontaSQLProdutos(db::TJovQuery& query, const std::vector<std::string>& sufixos) const;
  // The table-name suffixes of the ERP's companies (EMPRESA.EMP_PAT); raises when none.
  std::vector<std::string> SufixosEmpresas();

  std::string ChavePedido(const integracao::JsonNode& pedido) const override;
  plataformas::PedidoMapeado MapeiaPedido(const integracao::JsonNode& pedido) override;
  void FalhaPedido(const plataformas::ItemLido& pedido, const std::string& chave,
                   const std::string& motivo) override;
  // Orders the ERP holds, and cancelled ones, only have their status applied.
  std::vector<plataformas::ItemLido> Novos(
      const std::vector<plataformas::ItemLido>& lidos) override;

  // The store's status of an order already imported, applied to its ERP row.
  void RegrasStatus(const std::string& numero, const std::string& id, const std::string& status);

  static constexpr int kTamanhoPagina = 20;

 private:
  std::string IdPedido(const integracao::JsonNode& pedido) const;
  bool LeCliente(const integracao::JsonNode& pedido, plataformas::PedidoMapeado& p);
  void LeCabecalho(const integracao::JsonNode& pedido, const std::string& id,
                   plataformas::LinhaCDS& c);
  void LeItens(const integracao::JsonNode& pedido, const std::string& id,
               std::vector<plataformas::LinhaCDS>& itens);
  std::string BuscaNumeroPedido(const std::string& chave);
  bool BuscaProdutoERP(const std::string& id, std::string& codigo, std::string& cor,
                       std::string& tam);
  // Order return: one row of a phase's query.
  struct LinhaRetorno {
    std::string numero, pedCli, pedSite, fatura, chaveNfe, documento, emissao;
  };
  void FaseRetorno(db::TJovQuery& query, const std::string& palavra, const std::string& sql,
                   int dias, const std::function<void(const LinhaRetorno&)>& acao);
  void AtualizaStatusPedidoAPI(const std::string& status, const std::string& comentario,
                               const std::string& estado, const LinhaRetorno& linha);
  void EnviaRastreio(const LinhaRetorno& linha);
  std::optional<integracao::JsonNode> BuscaPedidoAPI(const std::string& id);
  void AtualizaFinanceiroPedido(const std::string& numero, const std::string& valor);
  bool VerificaFinanceiroPedido(const std::string& numero, const std::string& valor);

  // Catalogue export.
  struct Exportacao;
  void EnviaLinha(plataformas::SessaoRest& sessao, db::TJovQuery& q, Exportacao& e);
  void FechaGrupo(plataformas::SessaoRest& sessao, Exportacao& e);
  void NovoGrupo(const db::TJovQuery& q, Exportacao& e);
  void EnviaReferencias(plataformas::SessaoRest& sessao, const std::string& codigo);
  std::string TabelaEmpresa(const std::string& tabela, const std::string& sufixo) const;
};
